/*
 * Turns a receive channel's audio frames into PCM, pushed to a callback and, when asked, copied
 * into a caller's buffer. Both paths go through NextBlock, which decodes one frame into pcm_ or
 * replays what pcm_ still holds after a loss. DecodeDue runs it until nothing is due and keeps no
 * remainder; ReadPcm runs it until the buffer is full and leaves the rest in remaining_ for its
 * next call. The channel and the codec must be set before frames can be decoded.
 */
#include "media/engine/receive/CAudioOutputDevice.h"

#include <algorithm>
#include <cstring>

#include "media/engine/codecs/CCodec.h"
#include "media/engine/receive/IFrameSource.h"

namespace {
constexpr int kMaxReadsPerRequest = 64;  // bound on frames read for one request
}

CAudioOutputDevice::CAudioOutputDevice()
    : pcm_(kPcmBytes, 0), frame_(kFrameBytes, 0), tail_(2, 0) {}

CAudioOutputDevice::~CAudioOutputDevice() {
    Close();
}

int CAudioOutputDevice::Open() {
    decoded_ = remaining_ = lastBlock_ = 0;
    concealing_ = fadePending_ = false;
    std::fill(tail_.begin(), tail_.end(), 0);
    block_.miChannelId = channelId_;
    return 1;
}

// Drops the callback as well, and Open does not bring it back: SetCallback must be called again
// before blocks are handed on.
int CAudioOutputDevice::Close() {
    callback_ = nullptr;
    context_ = nullptr;
    return 1;
}

void CAudioOutputDevice::SetCallback(AudioBlockCallback callback, void* context) {
    callback_ = callback;
    context_ = context;
}

void CAudioOutputDevice::SetChannelId(uint32_t id) {
    channelId_ = id;
    block_.miChannelId = id;
}

void CAudioOutputDevice::SetFormat(int channels, int sampleRate, int bits) {
    // At least one channel, because ReadPcm takes a remainder by this number.
    channels_ = uint16_t(channels > 0 ? channels : 1);
    sampleRate_ = uint32_t(sampleRate);
    bits_ = uint16_t(bits);
    // Bytes in 20 ms: 2 channels at 44100 Hz and 16 bits give 3528. The 64-bit product cannot wrap
    // before the cap is applied.
    const uint64_t bytes = uint64_t(channels_) * sampleRate_ * bits_ * 20 / 8000;
    blockBytes_ = uint32_t(std::min<uint64_t>(bytes, kPcmBytes));
    tail_.assign(channels_, 0);
}

void CAudioOutputDevice::Deliver(const uint8_t* pcm, uint32_t length) {
    block_.miChannelId = channelId_;
    // The block points into pcm_ itself, so its contents last only until the next decode or
    // repeat.
    block_.mpData = const_cast<uint8_t*>(pcm);
    block_.miLength = length;
    if (callback_) callback_(context_, &block_);
}

bool CAudioOutputDevice::Idle() {
    return remaining_ == 0 && channel_ && channel_->Empty();
}

int64_t CAudioOutputDevice::NextDueMs() {
    if (remaining_ > 0) return IFrameSource::kDueNow;
    if (!channel_) return IFrameSource::kNoDue;
    return channel_->NextDueMs(false);
}

CAudioOutputDevice::Step CAudioOutputDevice::NextBlock() {
    uint32_t length = 0;
    bool marker = false;
    const int r = channel_->ReadFrame(frame_.data(), kFrameBytes, &length, &marker);
    // Tested after the read, so a frame taken while the flag was being set is neither decoded nor
    // delivered.
    if (stop_.load()) return Step::kStopped;
    if (r == IFrameSource::kFrame) {
        int out = 0;
        if (!codec_ ||
            codec_->Decode(frame_.data(), int(length), pcm_.data(), int(kPcmBytes), &out, 1) != 1 ||
            out <= 0) {
            return Step::kNothing;
        }
        decoded_ = remaining_ = lastBlock_ = uint32_t(out);
        Deliver(pcm_.data(), lastBlock_);
        if (concealing_) {
            concealing_ = false;
            fadePending_ = true;
        }
        return Step::kBlock;
    }
    if (r == IFrameSource::kNothing) return Step::kNothing;
    if (lastBlock_ == 0) return Step::kSkipped;  // nothing heard yet to repeat
    if (concealing_) {
        for (uint32_t i = 0; i + 1 < lastBlock_; i += 2) {
            int16_t s;
            std::memcpy(&s, &pcm_[i], 2);
            // Scaled in place, so the gain builds up over a run of losses: a sample of 10000 is
            // repeated as 10000, then 6165, then 3801.
            s = int16_t(float(s) * kConcealGain);
            std::memcpy(&pcm_[i], &s, 2);
        }
    } else {
        fadePending_ = true;
    }
    decoded_ = remaining_ = lastBlock_;
    Deliver(pcm_.data(), lastBlock_);
    concealing_ = true;
    return Step::kBlock;
}

int CAudioOutputDevice::DecodeDue() {
    if (!channel_) return 0;
    channel_->Flush();
    int blocks = 0;
    for (int reads = 0; reads < kMaxReadsPerRequest; ++reads) {
        const Step s = NextBlock();
        // Handed on whole: nothing is left over for a mix.
        remaining_ = 0;
        if (s == Step::kStopped || s == Step::kNothing) break;
        if (s == Step::kBlock) ++blocks;
    }
    return blocks;
}

int CAudioOutputDevice::ReadPcm(uint8_t* buffer, uint32_t wanted, uint32_t* delivered) {
    if (!delivered) return 0;
    *delivered = 0;
    const uint32_t frameSamples = channels_;
    auto copyRemaining = [&] {
        const uint32_t n = std::min(remaining_, wanted - *delivered);
        if (n == 0) return;
        uint8_t* to = buffer + *delivered;
        // Starts where the last copy ended: with 4096 bytes decoded and 568 remaining, at byte
        // 3528.
        std::memcpy(to, pcm_.data() + (decoded_ - remaining_), n);
        if (fadePending_ && bits_ == 16) {
            // Ramp from the last samples handed out into the new material.
            const uint32_t samples = n / 2;
            const uint32_t fade = std::min<uint32_t>(kFadeSamples * frameSamples, samples);
            for (uint32_t i = 0; i < fade; ++i) {
                int16_t s;
                std::memcpy(&s, to + 2 * i, 2);
                const int32_t from = tail_[i % frameSamples];
                // Linear per interleaved sample: from 1000 towards 5000 with a fade of 128, sample
                // 64 becomes 3000. Sample 0 equals the last one handed out, so there is no step.
                const int32_t v = from + int32_t((int64_t(s) - from) * int64_t(i) / fade);
                const int16_t out = int16_t(v);
                std::memcpy(to + 2 * i, &out, 2);
            }
            fadePending_ = false;
        }
        // A copy shorter than one sample per channel leaves tail_ as it was.
        if (bits_ == 16 && n >= 2u * frameSamples) {
            std::memcpy(tail_.data(), to + n - 2u * frameSamples, 2u * frameSamples);
        }
        remaining_ -= n;
        *delivered += n;
    };

    copyRemaining();
    if (*delivered >= wanted) return 1;
    if (!channel_) return *delivered ? 1 : 0;
    channel_->Flush();
    for (int reads = 0; reads < kMaxReadsPerRequest; ++reads) {
        const Step s = NextBlock();
        if (s == Step::kStopped) return 0;
        if (s == Step::kNothing) break;
        if (s == Step::kSkipped) continue;
        copyRemaining();
        if (*delivered >= wanted) return 1;
    }
    return *delivered ? 1 : 0;
}
