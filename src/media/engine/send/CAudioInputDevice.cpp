/*
 * Turns captured PCM into timed, encoded frames for the send channel. SendAudioFrame works on its
 * own copy of the block, lets the analyser judge a second copy, and gathers encoded units in
 * pending_ until SendPending passes them on. The key flag, clock base and sample count carry over
 * between blocks and describe the current talk spurt. The codec and channel must be set first:
 * speech without a codec returns 0, and pending units without a channel are dropped.
 */
#include "media/engine/send/CAudioInputDevice.h"

#include <algorithm>
#include <cstring>

#include "media/engine/codecs/CCodec.h"
#include "media/engine/common/EngineClock.h"

CAudioInputDevice::CAudioInputDevice(platform::Clock& clock) : CInputDevice(clock) {
    preFilter_.Configure(uint32_t(sampleRate_), channels_);
    unit_.resize(kPendingCapacity);
}

CAudioInputDevice::~CAudioInputDevice() = default;

// Pending units are discarded, not sent. Format, FIR coefficients and frames per packet survive.
int CAudioInputDevice::Close() {
    pendingBytes_ = 0;
    framesEncoded_ = 0;
    key_ = true;
    haveBase_ = false;
    vad_.Reset();
    preFilter_.Reset();
    fir_.Reset();
    return 1;
}

int CAudioInputDevice::SetFramesPerPacket(int frames, const uint16_t* processing) {
    framesPerPacket_ = frames >= 1 ? frames : 1;
    if (processing) std::memcpy(processing_, processing, sizeof processing_);
    return 1;
}

int CAudioInputDevice::SetFormat(int channels, int sampleRate, int bits) {
    // A refused format changes nothing. The rate must be positive because TimestampNow divides by
    // it.
    if (channels < 1 || channels > 2 || bits != 16 || sampleRate <= 0) return 0;
    channels_ = channels;
    sampleRate_ = sampleRate;
    bits_ = bits;
    bytesPerSampleFrame_ = channels * bits / 8;
    preFilter_.Configure(uint32_t(sampleRate), channels);
    return 1;
}

int CAudioInputDevice::SetNoiseReduse(int value) {
    noiseReduction_ = value;
    return 1;
}

void CAudioInputDevice::SetText(const wchar_t* text, uint32_t bytes) {
    const uint32_t n = text ? std::min(bytes, kTextCapacity) : 0;
    text_.assign(reinterpret_cast<const uint8_t*>(text),
                 reinterpret_cast<const uint8_t*>(text) + n);
}

void CAudioInputDevice::SetAnalyserMode(uint8_t mode, int16_t value) {
    vad_.Settings().mbyMode = mode;
    vad_.Settings().miValue = value;
}

uint32_t CAudioInputDevice::TimestampNow() {
    // Computed from the running total, so truncation does not add up: at 44100 Hz, 43 units are
    // 44032 samples, giving 998 ms.
    return baseMs_ + uint32_t(samplesSent_ * 1000u / uint64_t(sampleRate_));
}

void CAudioInputDevice::SendPending() {
    if (pendingBytes_ > 0 && channel_)
        channel_->SendFrame(pending_, pendingBytes_, key_, TimestampNow());
    pendingBytes_ = 0;
    framesEncoded_ = 0;
}

int CAudioInputDevice::SendAudioFrame(const uint8_t* data, int length) {
    const int frame = bytesPerSampleFrame_ > 0 ? bytesPerSampleFrame_ : 2;
    // For 4-byte sample frames, 10 bytes become 8.
    length -= length % frame;  // whole sample frames only
    if (data == nullptr || length <= 0) return 0;
    const size_t samples = size_t(length) / 2;
    block_.resize(samples);
    std::memcpy(block_.data(), data, size_t(length));
    if (fir_.Active()) fir_.Process(block_.data(), samples);
    Draw(reinterpret_cast<const uint8_t*>(block_.data()), uint32_t(length), 0, 0);
    if (mute_ || !SendState()) return 1;
    analysis_ = block_;
    preFilter_.Process(analysis_.data(), samples);
    if (vad_.Analyse(analysis_.data(), samples) == CVoiceActivityAnalyser::kSilent) {
        // Flush first: SendPending reads the key flag and clock base of the spurt that is ending.
        SendPending();
        key_ = true;
        haveBase_ = false;  // the next talk spurt takes the clock again
        return 1;
    }
    if (codec_ == nullptr) return 0;
    if (!haveBase_) {
        haveBase_ = true;
        baseMs_ = media::MsNow(clock_);
        samplesSent_ = 0;
    }
    const uint8_t* input = reinterpret_cast<const uint8_t*>(block_.data());
    int inputLength = length;
    for (;;) {
        int bytes = int(unit_.size());
        int waiting = 0;
        // The first pass feeds the block; later passes give no input and only fetch units still
        // waiting.
        if (codec_->Encode(input, inputLength, unit_.data(), 0, &bytes, &waiting) != 1) return 0;
        input = nullptr;
        inputLength = 0;
        if (bytes <= 0) break;
        // With 1500 bytes pending, a 700-byte unit would pass 2048, so the 1500 go out first.
        if (pendingBytes_ + bytes > kPendingCapacity) SendPending();
        if (bytes <= kPendingCapacity) {
            std::memcpy(pending_ + pendingBytes_, unit_.data(), size_t(bytes));
            pendingBytes_ += bytes;
            ++framesEncoded_;
        }
        if (framesEncoded_ >= framesPerPacket_) {
            // Sent before the count advances, so the timestamp marks the packet's start. Two units
            // per packet at 44100 Hz move the next one by 46 ms.
            SendPending();
            key_ = false;
            samplesSent_ += uint64_t(framesPerPacket_) * 1024u;
        }
        if (waiting <= 0) break;
    }
    return 1;
}
