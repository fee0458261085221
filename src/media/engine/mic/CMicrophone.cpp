/*
 * Turns one mic's audio and video info into a terminal and receive channels on the endpoint. The
 * terminal comes first and exists only when there is an audio channel; video is opened on that
 * same terminal. Info and receive switches set while detached are only remembered and applied on
 * attaching; changed later, they rebuild or reopen the channels concerned. The endpoint pointer is
 * borrowed, so the mic must be detached or destroyed before the endpoint is.
 */
#include "media/engine/mic/CMicrophone.h"

#include <strings.h>

#include "media/engine/session/CEndPoint.h"
#include "media/engine/session/CRtpCommunication.h"
#include "platform/foundation/Log.h"

CMicrophone::CMicrophone(int micIndex) : micIndex_(micIndex) {}

CMicrophone::~CMicrophone() {
    if (endpoint_ != nullptr) RemoveEndPoint();
}

// Mic 0 has its own delay whatever lowDelay_ says; other mics share it only when that flag is set.
uint32_t CMicrophone::AudioDelayMs() const {
    return (micIndex_ == 0 || lowDelay_) ? kMic0AudioDelayMs : kAudioDelayMs;
}

int CMicrophone::MakeTerminal() {
    if (terminalId_ != 0) return 1;
    if (endpoint_ == nullptr) return 0;
    // A terminal id of 0 means "no terminal", so mic 0 takes 1000 instead. The others use their
    // index, mic 5 being terminal 5, and with 16 slots none comes near 1000.
    const int64_t id = micIndex_ == 0 ? 1000 : micIndex_;
    if (endpoint_->AddTerminal(id) != 1) return 0;
    terminalId_ = id;
    std::string address;
    uint16_t port = 0;
    CRtpCommunication::ServerAddress(&address, &port);
    endpoint_->SetTerminalAddress(id, address.c_str(), port, 0);
    return 1;
}

// State 1 opens the channel for delivery, state 2 with receiving switched off. A channel id of 0
// or a codec name without a number opens nothing and returns 0.
int CMicrophone::OpenAudioChannel(uint8_t state) {
    if (audio_.miChannelId == 0 || endpoint_ == nullptr) return 0;
    const int codec = media::AudioCodecNumber(audio_.mszCodecName);
    if (codec == 0) return 0;
    STRU_CHANNEL_PARAMS p;
    p.mbyCodec = uint8_t(codec);
    p.mbyVideo = 0;
    p.miPlayoutDelay = AudioDelayMs();
    p.miReserved2 = 4 * p.miPlayoutDelay;
    p.mpAudioCallback = &CMediaDevice::AudioTrampoline;
    p.mpAudioContext = static_cast<CMediaDevice*>(this);
    // This codec gets a fixed format, whatever rate or channel count the info carries; the name is
    // compared without regard to case.
    if (strcasecmp(audio_.mszCodecName, "g7221") == 0) {
        p.miBitRate = 24;
        p.miSampleRate = 16000;
        p.miChannels = 1;
        p.miBitsPerSample = 16;
    } else {
        p.miBitRate = uint16_t(audio_.miBitRate);
        p.miSampleRate = uint32_t(audio_.miSampleRate);
        p.miChannels = uint16_t(audio_.miChannels);
        p.miBitsPerSample = uint16_t(audio_.miBitsPerSample);
    }
    return endpoint_->CreateRecvChannel(terminalId_, audio_.miChannelId, kMediaAudio, p, state);
}

int CMicrophone::OpenVideoChannel(uint8_t state) {
    if (video_.miChannelId == 0 || endpoint_ == nullptr) return 0;
    const int codec = media::VideoCodecNumber(video_.mszCodecName);
    if (codec == 0) return 0;
    STRU_CHANNEL_PARAMS p;
    p.mbyCodec = uint8_t(codec);
    p.mbyVideo = 1;
    p.miWidth = int16_t(video_.miWidth);
    p.miHeight = int16_t(video_.miHeight);
    p.miBitCount = int16_t(video_.miBitCount);
    p.mpVideoCallback = &CMediaDevice::VideoTrampoline;
    p.mpVideoContext = static_cast<CMediaDevice*>(this);
    if (WantsVideoPlanes()) {
        // Lent the decoder's planes: no packed copy, no picture buffer.
        p.mpVideoPlanesCallback = &CMediaDevice::VideoPlanesTrampoline;
        p.mpVideoPlanesContext = static_cast<CMediaDevice*>(this);
    }
    return endpoint_->CreateRecvChannel(terminalId_, video_.miChannelId, kMediaVideo, p, state);
}

// Returns 1 once the endpoint is taken, even if no channel could be opened. Without an audio
// channel the mic is attached but has no terminal; SetAudioInfo makes it later.
int CMicrophone::AddEndPoint(CEndPoint* endpoint) {
    if (endpoint_ != nullptr || endpoint == nullptr) return 0;
    endpoint_ = endpoint;
    if (audio_.miChannelId != 0 && MakeTerminal() == 1) {
        OpenAudioChannel(audioOn_ ? 1 : 2);
        OpenVideoChannel(videoOn_ ? 1 : 2);
    }
    return 1;
}

// Takes down channels and terminal but keeps the endpoint pointer, so that SetAudioInfo can build
// a new terminal on the same endpoint. Detach is what lets go of it.
int CMicrophone::RemoveEndPoint() {
    if (terminalId_ == 0) {
        RC_LOGD("CMicrophone::RemoveEndPoint 终端不存在！");
        return 1;
    }
    if (video_.miChannelId != 0) {
        // The channel goes first and the closing call to the caller follows.
        endpoint_->RemoveRecvChannel(video_.miChannelId, 1);
        ClearVideo();
    }
    if (audio_.miChannelId != 0) {
        endpoint_->RemoveRecvChannel(audio_.miChannelId, 1);
        ClearAudio();
    }
    endpoint_->RemoveTerminal(terminalId_);
    terminalId_ = 0;
    return 1;
}

int CMicrophone::Detach() {
    if (endpoint_ != nullptr) {
        RemoveEndPoint();
        endpoint_ = nullptr;
    }
    return 1;
}

// New audio info replaces the whole terminal, so the video channel goes with it and its id is set
// to 0. The caller has to give the video info again afterwards, even when it has not changed.
int CMicrophone::SetAudioInfo(const STRU_AUDIO_INFO_EX& info) {
    if (endpoint_ != nullptr) {
        RemoveEndPoint();
        audio_ = info;
        video_.miChannelId = 0;
        if (audio_.miChannelId != 0 && MakeTerminal() == 1) OpenAudioChannel(audioOn_ ? 1 : 2);
    } else {
        audio_ = info;
        video_.miChannelId = 0;
    }
    return 1;
}

int CMicrophone::SetVideoInfo(const STRU_VIDEO_INFO_EX& info) {
    // While attached, the channel id alone decides whether anything is new: info with the same id
    // is ignored, even if its size or codec differs.
    if (endpoint_ != nullptr && info.miChannelId == video_.miChannelId) return 1;
    if (endpoint_ != nullptr && terminalId_ != 0) {
        if (video_.miChannelId != 0) {
            endpoint_->RemoveRecvChannel(video_.miChannelId, 1);
            ClearVideo();
        }
        video_ = info;
        OpenVideoChannel(videoOn_ ? 1 : 2);
        return 1;
    }
    // With no terminal to open a channel on, the info is only stored.
    video_ = info;
    return 1;
}

// Any nonzero value counts as on, and a repeated state returns without touching the endpoint.
// Without a terminal the switch is only remembered, and read when the channel is opened.
int CMicrophone::SetAudioRecvState(uint8_t on) {
    on = on ? 1 : 0;
    if (on == audioOn_) return 1;
    audioOn_ = on;
    if (terminalId_ != 0 && endpoint_ != nullptr) {
        // Pause is the inverse of on: switching off gives pause 1 and state 2, switching on gives
        // pause 0 and state 1.
        endpoint_->SetOutputPause(audio_.miChannelId, on ? 0 : 1);
        // The transfer delivers again what it only kept while receiving was
        // off (a channel opened with receiving off would stay silent).
        OpenAudioChannel(on ? 1 : 2);
    }
    return 1;
}

int CMicrophone::SetVideoRecvState(uint8_t on) {
    on = on ? 1 : 0;
    if (on == videoOn_) return 1;
    videoOn_ = on;
    if (terminalId_ != 0 && endpoint_ != nullptr) {
        // Same two steps as for audio: the output is paused or resumed, then the channel is asked
        // for again with the new state.
        endpoint_->SetOutputPause(video_.miChannelId, on ? 0 : 1);
        OpenVideoChannel(on ? 1 : 2);
    }
    return 1;
}
