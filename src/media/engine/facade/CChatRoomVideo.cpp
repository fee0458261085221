/*
 * Carries the engine from open to close. Open makes the endpoint and finds it a port; the session
 * then joins a server through that endpoint, and mics, which may be created before or after, are
 * attached to it. A mic takes its audio info before its video info, because new audio info clears
 * the video channel. Events from the endpoint and the session come back through OnEngineEvent,
 * which uses them up or forwards them to the caller's callback under a separate lock. Close undoes
 * it all, mics and callback included.
 */
#include "media/engine/facade/CChatRoomVideo.h"

#include <cstdlib>
#include <new>

#include "RoomKernel/base/pack/MicRecords.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"

// Clock and settings are kept by reference and must outlive the engine. The session and the probes
// run on the same clock, so a manual clock drives both.
CChatRoomVideo::CChatRoomVideo(platform::Clock& clock, const platform::Settings& settings)
    : clock_(clock), settings_(settings), session_(clock), probes_(clock) {}

CChatRoomVideo::~CChatRoomVideo() {
    Close();
}

// A local static is built on the first call, safely even when threads race for it, and is
// destroyed at process exit, where the destructor closes an engine still open.
CChatRoomVideo& ChatRoomVideo() {
    static CChatRoomVideo g_chatRoomVideo;
    return g_chatRoomVideo;
}

bool CChatRoomVideo::IsOpened() {
    CAutoLock lock(&lock_);
    return opened_ != 0;
}

// The lock covers only the lookup. The pointer is good until DeleteMic or Close destroys the mic,
// so the caller must not keep it across either.
CMicrophone* CChatRoomVideo::Mic(uint32_t index) {
    CAutoLock lock(&lock_);
    return index < kMicSlots ? mics_[index].get() : nullptr;
}

// A slot counts only when both its holder and its mic are there. The range test comes first, so
// that an index of 16 or more never reaches the arrays.
bool CChatRoomVideo::SlotExists(uint32_t index) const {
    return index < kMicSlots && holders_[index] && mics_[index];
}

int CChatRoomVideo::Open() {
    CAutoLock lock(&lock_);
    // A second open is a success that changes nothing: same endpoint, same port.
    if (opened_) return 1;
    if (!endpoint_) {
        endpoint_.reset(new (std::nothrow) CEndPoint(clock_, settings_));
        if (!endpoint_) return 0;
        CEndPoint* ep = endpoint_.get();
        probes_.SetSender(
            [ep](const uint8_t* data, int length, const char* address, uint16_t port) {
                return ep->SendRaw(data, length, address, port, 0);
            });
    }
    // Set before a port is found, because Close tears down only when this is nonzero. The failure
    // path below relies on that to release the endpoint.
    opened_ = 1;
    for (int i = 0; i < kPortTries; ++i) {
        // A draw of 37 gives port 5037. Draws are independent, so one port may come up twice among
        // the tries.
        const int port = choosePort_
                             ? choosePort_()
                             : int(platform::processRandom().below(kPortRange)) + kFirstPort;
        const int opened = endpoint_->Open(uint16_t(port));
        if (opened == CEndPoint::kOpenProxyFailed) break;  // another port would fail the same way
        if (opened != 1) continue;
        // Both event sources are connected only once a port is open, and both lead to the same
        // handler.
        endpoint_->SetEventCallback(&CChatRoomVideo::OnEngineEvent, this);
        session_.SetEventCallback(&CChatRoomVideo::OnEngineEvent, this);
        endpoint_->SetRtcpPeerFilter(
            [this](const char* address, uint16_t p) { return probes_.HasProbeFor(address, p); });
        // Attaching lets the first free terminal entry (the room's, once
        // joined) take every media type, so the RTCP reports and any sent
        // media reach the media server.
        for (auto& device : sendDevices_) device.Attach(endpoint_.get());
        return 1;
    }
    // A failed open is a full Close: mics created before it, the message callback and the parsed
    // room configuration go as well, and the caller has to set them again.
    Close();
    return 0;
}

// The order matters: the session says its goodbye while the endpoint still sends, the mics let go
// while the endpoint still exists, and only then is the endpoint destroyed. Calling it on an
// engine that is not open only drops the room configuration.
void CChatRoomVideo::Close() {
    CAutoLock lock(&lock_);
    if (opened_) {
        session_.AliveConnectStop();
        // The leave goes out while the endpoint can still send it.
        session_.Leave();
        if (endpoint_) endpoint_->Stop();
        session_.Close();
        probes_.Clear();
        for (auto& device : sendDevices_) device.Close();
        // Each mic removes its channels and terminal through its bare endpoint pointer, so this
        // must come before the endpoint goes. The callers' audio and video callbacks get their
        // closing empty call here.
        for (auto& mic : mics_)
            if (mic) mic->Detach();
        if (endpoint_) {
            endpoint_->Close();
            endpoint_.reset();
        }
        // The sender captured the bare endpoint pointer; left in place, it would let a probe made
        // after Close call into a destroyed object.
        probes_.SetSender(nullptr);
        opened_ = 0;
        sendingMicIndex_ = -1;
        openedRemoteMics_ = 0;
        {
            // Cleared after the teardown, so events raised during it still reach the caller. A
            // caller that opens again must call SetMsgBus again.
            CAutoLock cb(&callbackLock_);
            callback_ = nullptr;
            userData_ = nullptr;
        }
        for (int i = 0; i < kMicSlots; ++i) {
            holders_[i].reset();
            mics_[i].reset();
        }
    }
    // Outside the test above, so a configuration parsed before any open is dropped too.
    micConfigUsed_ = 0;
}

// The unnamed int is ignored. A zero user id, a null address or port 0 fails before anything is
// touched, and so does a call without an endpoint, that is before Open or after Close.
int CChatRoomVideo::ConnMediaServer(int64_t userId, const char* address, uint16_t port,
                                    const STRU_PROXY_INFO* proxy, int, int64_t roomId) {
    if (userId == 0 || address == nullptr || port == 0) return 0;
    CAutoLock lock(&lock_);
    if (!endpoint_) return 0;
    // The first server is known: the media socket leaves the other
    // interfaces before the join goes out.
    if (!session_.Connected() && proxy == nullptr) endpoint_->BindToward(address, port);
    // The endpoint's own connect is not called, so the CNAME of the
    // reports names user 0.
    return session_.ConnectServer(endpoint_.get(), userId, address, port, proxy, roomId);
}

void CChatRoomVideo::SetStrToken(uint32_t token, const char* strToken, uint32_t clientId) {
    session_.SetTocken(token, strToken, clientId);
}

void CChatRoomVideo::SetToken(uint32_t token) {
    session_.SetTocken(token);
}

// Needs an empty slot but no open engine. Holder and mic are both made first and moved in at the
// end, so a failure leaves the slot empty rather than half filled.
int CChatRoomVideo::CreateMic(uint32_t index) {
    CAutoLock lock(&lock_);
    if (index >= kMicSlots || holders_[index] || mics_[index]) return 0;
    std::unique_ptr<STRU_MIC_CONFIG_EX> holder(new (std::nothrow) STRU_MIC_CONFIG_EX());
    std::unique_ptr<CMicrophone> mic(new (std::nothrow) CMicrophone(int(index)));
    if (!holder || !mic) return 0;
    // Without a parsed room configuration the holder keeps its default values.
    if (micConfigUsed_) {
        STRU_AUDIO_CONFIG_EX audio;
        micConfig_.AudioSettings(int(index), &audio);
        holder->audio = audio;
        RC_LOGD("mbIsUsedString chiAudioChannel:%d,biAudioSampleBit:%d", audio.miChannels,
                audio.miBitsPerSample);
        STRU_VIDEO_CONFIG_EX video;
        micConfig_.VideoSettings(int(index), &video);
        holder->video = video;
        RC_LOGD("mbIsUsedString wiVideoWidth:%d,hiVideoHeight:%d", video.miWidth, video.miHeight);
    }
    holders_[index] = std::move(holder);
    mics_[index] = std::move(mic);
    return 1;
}

int CChatRoomVideo::DeleteMic(uint32_t index) {
    CAutoLock lock(&lock_);
    if (!SlotExists(index)) return 0;
    holders_[index].reset();
    if (int(index) == sendingMicIndex_) {
        sendingMicIndex_ = -1;
        sendDevices_[0].Close();
    }
    mics_[index].reset();  // detaches it from the endpoint
    return 1;
}

// Answers from the holder filled at creation. SetMicAudioInfo changes the mic and not the holder,
// so its values do not show up here; the video counterpart works the same way.
int CChatRoomVideo::GetMicAudioConfig(uint32_t index, STRU_AUDIO_SUMMARY* out) {
    CAutoLock lock(&lock_);
    if (!SlotExists(index) || out == nullptr) return 0;
    const STRU_AUDIO_CONFIG_EX config = holders_[index]->audio;
    media::AudioSummary(config, out);
    return 1;
}

int CChatRoomVideo::GetMicVideoConfig(uint32_t index, STRU_VIDEO_SUMMARY* out) {
    CAutoLock lock(&lock_);
    if (!SlotExists(index) || out == nullptr) return 0;
    const STRU_VIDEO_CONFIG_EX config = holders_[index]->video;
    media::VideoSummary(config, out);
    return 1;
}

int CChatRoomVideo::OpenMic(uint32_t index, AvsVideoCallback video, void* videoContext,
                            AvsAudioCallback audio, void* audioContext) {
    CAutoLock lock(&lock_);
    if (!opened_ || !endpoint_ || !SlotExists(index)) return 0;
    // Set before attaching, because attaching may open the channels at once and the first picture
    // can follow directly.
    mics_[index]->SetVideoCallback(video, videoContext);
    return AttachMic(index, audio, audioContext);
}

int CChatRoomVideo::OpenMicPlanes(uint32_t index, AvsVideoPlanesCallback video, void* videoContext,
                                  AvsAudioCallback audio, void* audioContext) {
    CAutoLock lock(&lock_);
    if (!opened_ || !endpoint_ || !SlotExists(index)) return 0;
    // Set before the channels are made, so that they lend their planes.
    mics_[index]->SetVideoPlanesCallback(video, videoContext);
    return AttachMic(index, audio, audioContext);
}

// Attaches the mic to the endpoint. A mic that is already attached gets the new audio callback,
// but AddEndPoint returns 0 and the count stays as it was.
int CChatRoomVideo::AttachMic(uint32_t index, AvsAudioCallback audio, void* audioContext) {
    CMicrophone* mic = mics_[index].get();
    mic->SetAudioCallback(audio, audioContext);
    const int attached = mic->AddEndPoint(endpoint_.get());
    // Mic 0 is not counted. The first remote mic takes the count from 0 to 1 and leaves the mix
    // mode alone; the second finds 1, sets mode 2 and makes it 2.
    if (index != 0 && attached == 1) {
        if (openedRemoteMics_ > 0) sendDevices_[0].SetMixMode(2);
        ++openedRemoteMics_;
    }
    return attached;
}

// Only detaches: the slot, its configuration and its callbacks stay, so OpenMic can attach the mic
// again without CreateMic.
int CChatRoomVideo::CloseMic(uint32_t index) {
    CAutoLock lock(&lock_);
    if (!SlotExists(index)) {
        RC_LOGW("CChatRoomVideo::CloseMic 指定的麦:%u 不存在。", index);
        return 0;
    }
    if (int(index) == sendingMicIndex_) {
        sendingMicIndex_ = -1;
        sendDevices_[0].Close();
    }
    mics_[index]->Detach();
    // With three remote mics open, closing one leaves 2 and keeps the mix mode; closing the next
    // leaves 1 and sets mode 0.
    if (index != 0 && openedRemoteMics_ > 0) {
        --openedRemoteMics_;
        if (openedRemoteMics_ <= 1) sendDevices_[0].SetMixMode(0);
    }
    return 1;
}

int CChatRoomVideo::SetMicAudioInfo(uint32_t index, const STRU_AUDIO_INFO& info) {
    // Converted before the lock is taken, since it touches only the caller's record.
    const STRU_AUDIO_INFO_EX ex =
        media::AudioInfoEx(info.codecId, uint32_t(info.samplesPerSecond), info.bitRateKbps,
                           info.channels, info.bitsPerSample, info.channelId);
    CAutoLock lock(&lock_);
    if (!SlotExists(index)) return 0;
    if (int(index) == sendingMicIndex_ && index != 0) return 0;
    return mics_[index]->SetAudioInfo(ex);
}

int CChatRoomVideo::SetMicVideoInfo(uint32_t index, const STRU_VIDEO_INFO& info) {
    // A bit count of 0 would size the picture buffers to nothing: keep 24.
    const uint16_t bits = info.bitCount != 0 ? info.bitCount : 24;
    const STRU_VIDEO_INFO_EX ex = media::VideoInfoEx(info.codecId, info.framesPerSecond, info.width,
                                                     info.height, bits, info.channelId);
    CAutoLock lock(&lock_);
    if (!SlotExists(index)) return 0;
    return mics_[index]->SetVideoInfo(ex);
}

// Takes only the callback lock, so it works before Open. A null function turns the events off.
int CChatRoomVideo::SetMsgBus(AvsMsgBusCallback fn, void* userData) {
    CAutoLock lock(&callbackLock_);
    callback_ = fn;
    userData_ = userData;
    return 1;
}

// The user id is not used. The result tells only about the probe's start; the measured time
// arrives later as a kAvsCalcRTTDone event.
int CChatRoomVideo::CalcRTT(int64_t, const char* address, uint16_t port, int64_t serverId) {
    if (address == nullptr) return 0;
    {
        // Before the probe leaves: its answer is timed when it is read.
        CAutoLock lock(&lock_);
        if (endpoint_) endpoint_->ReadPromptlyFor(kProbeAnswerWindowMs);
    }
    return probes_.Probe(serverId, address, port);
}

int CChatRoomVideo::SetRoomMicConfig(const char* text, int* micCount, uint8_t* bigVideo) {
    CAutoLock lock(&lock_);  // CreateMic reads the parsed configuration
    const int result = micConfig_.Parse(text, micCount, bigVideo);
    // Affects only mics created from now on; existing holders keep their values. A text that fails
    // to parse also switches off an earlier configuration.
    micConfigUsed_ = uint8_t(result == 1);
    return result;
}

// The result speaks for the local mic alone. With an empty slot it is 0, yet unless localOnly is
// set the session is still told, with channel 0.
int CChatRoomVideo::SwitchRecvAudio(uint8_t index, int on, int localOnly) {
    CAutoLock lock(&lock_);
    uint32_t channel = 0;
    int result = 0;
    if (SlotExists(index)) {
        channel = mics_[index]->AudioChannelId();
        result = mics_[index]->SetAudioRecvState(uint8_t(on != 0)) != 0 ? 1 : 0;
    }
    if (!localOnly) session_.ChangeUserRecvState(index, channel, 1, on != 0 ? 1 : 0);
    return result;
}

int CChatRoomVideo::SwitchRecvVideo(uint8_t index, int on, int localOnly) {
    CAutoLock lock(&lock_);
    uint32_t channel = 0;
    int result = 0;
    if (SlotExists(index)) {
        channel = mics_[index]->VideoChannelId();
        result = mics_[index]->SetVideoRecvState(uint8_t(on != 0)) != 0 ? 1 : 0;
    }
    if (!localOnly) {
        RC_LOGD("CChatRoomVideo::SuspendVideo 接收音频数据：index:%u,state:%d", index, on);
        // Kind 2 stands for video here, as kind 1 does for audio in SwitchRecvAudio.
        session_.ChangeUserRecvState(index, channel, 2, on != 0 ? 1 : 0);
    }
    return result;
}

int CChatRoomVideo::OnEngineEvent(void* context, uint32_t type, void* data) {
    auto* self = static_cast<CChatRoomVideo*>(context);
    if (self == nullptr) return 0;
    // Only the low 16 bits choose the case; the callback gets the type whole, upper bits included.
    switch (type & 0xFFFF) {
        case kAvsCalcRTTDone:
            // A round-trip result that matches no probe is dropped and never reaches the caller.
            if (data != nullptr && self->probes_.Match(static_cast<STRU_RTT_RESULT*>(data)) == 1)
                self->Forward(type, data);
            break;
        case kAvsTransferStall:
            // A stall goes to the session and is not forwarded; an event without data counts as 0.
            self->session_.OnTransferStall(data != nullptr ? *static_cast<const int*>(data) : 0);
            break;
        default:
            self->Forward(type, data);
            break;
    }
    return 0;
}

void CChatRoomVideo::Forward(uint32_t type, void* data) {
    // Held while calling, so Close or a new SetMsgBus waits for a callback in
    // progress and the old one is never called afterwards.
    CAutoLock lock(&callbackLock_);
    // Engine threads take turns here, so a slow callback holds up the other events and a Close as
    // well.
    if (callback_) callback_(userData_, type, data);
}
