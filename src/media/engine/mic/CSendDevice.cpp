/*
 * Ties one send slot to an endpoint, makes at most one audio and one video send channel on it at a
 * time, and undoes this on Close. Attach must come before CreateSendChannel, and the endpoint must
 * stay alive until Close, which still calls it. AudioFilter does not need the endpoint: it
 * rewrites a block of 16-bit samples in place, filtering first and mixing second.
 */
#include "media/engine/mic/CSendDevice.h"

#include <cstring>

#include "media/engine/common/SendRandom.h"
#include "media/engine/session/CEndPoint.h"

CSendDevice::CSendDevice() = default;

CSendDevice::~CSendDevice() {
    Close();
}

int CSendDevice::Attach(CEndPoint* endpoint) {
    if (endpoint == nullptr) return 0;
    // Ids survive Close, so a slot that is attached again keeps the ones it drew.
    if (audioChannelId_ == 0) audioChannelId_ = media::RandomChannelId();
    if (videoChannelId_ == 0) videoChannelId_ = media::RandomChannelId();
    endpoint_ = endpoint;
    if (sendFlag_) {
        uint32_t old = 0;
        endpoint->GetTerminalMask(terminalId_, &old);
        setMask_ = endpoint->SetTerminalMask(terminalId_, 0xFFFFFFFFu) == 1;
    }
    return 1;
}

void CSendDevice::Close() {
    if (endpoint_ != nullptr) {
        if (audioSendChannel_ != 0) {
            endpoint_->RemoveSendChannel(audioSendChannel_);
            audioSendChannel_ = 0;
            SetAudioCallback(nullptr, nullptr);
        }
        if (setMask_) {
            // The current mask is read back first, so changes made since Attach are kept except
            // for the bits the constant clears: 0xFFFFFFFF becomes 0xDFFFEBC5.
            uint32_t mask = 0;
            if (endpoint_->GetTerminalMask(terminalId_, &mask) == 1)
                endpoint_->SetTerminalMask(terminalId_, mask & kClearedMaskBits);
            setMask_ = false;
        }
        if (videoSendChannel_ != 0) {
            endpoint_->RemoveSendChannel(videoSendChannel_);
            videoSendChannel_ = 0;
            SetVideoCallback(nullptr, nullptr);
        }
        scratch_.clear();
        scratch_.shrink_to_fit();
        endpoint_ = nullptr;
    }
    filterBank_.Reset();
}

int CSendDevice::CreateSendChannel(uint8_t mediaType, const STRU_SEND_CHANNEL_PARAMS& params) {
    if (endpoint_ == nullptr || mediaType > 1) return 0;
    uint32_t& made = mediaType == 0 ? audioSendChannel_ : videoSendChannel_;
    if (made != 0) return 0;
    const uint32_t id = mediaType == 0 ? audioChannelId_ : videoChannelId_;
    if (endpoint_->CreateSendChannel(id, mediaType, params) != 1) return 0;
    // Recorded after the endpoint has accepted the channel, so Close removes no channel that was
    // not made.
    made = id;
    return 1;
}

void CSendDevice::MixSaturating(int16_t* a, const int16_t* b, size_t samples) {
    for (size_t i = 0; i < samples; ++i) {
        // Added as int because a 16-bit sum can overflow: 30000 + 10000 gives 40000, cut to 32767.
        const int sum = int(a[i]) + int(b[i]);
        a[i] = int16_t(sum >= 32768 ? 32767 : (sum <= -32768 ? -32767 : sum));
    }
}

int CSendDevice::AudioFilter(STRU_AUDIO_BLOCK* block) {
    if (block == nullptr || block->mpData == nullptr || block->miLength < 2) return 1;
    // An odd last byte belongs to no whole sample and stays as it came.
    const size_t samples = block->miLength / 2;
    // The block may sit at any address: work on an aligned copy.
    std::vector<int16_t> pcm(samples);
    std::memcpy(pcm.data(), block->mpData, samples * 2);
    filterBank_.Process(pcm.data(), samples);
    if (mixSource_) {
        scratch_.assign(samples * 2, 0);
        int got = mixSource_(scratch_.data(), int(samples * 2));
        // A failed source counts as silence, and a short one is padded with zeros below.
        if (got < 0) got = 0;
        if (size_t(got) < scratch_.size())
            std::memset(scratch_.data() + got, 0, scratch_.size() - size_t(got));
        std::vector<int16_t> other(samples);
        std::memcpy(other.data(), scratch_.data(), samples * 2);
        MixSaturating(pcm.data(), other.data(), samples);
    }
    std::memcpy(block->mpData, pcm.data(), samples * 2);
    return 1;
}
