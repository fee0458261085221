// The audio capture device of a send channel: each PCM block passes the
// optional FIR stage and the draw callback; unless muted, a copy is
// pre-filtered for the voice-activity analyser. Silence sends what was
// pending and marks the next frame as a key frame; speech is encoded, and
// every frames-per-packet access units go out as one frame.
//
// Threads: as CInputDevice.
#pragma once

#include <cstdint>
#include <vector>

#include "media/engine/send/CAudioPreFilter.h"
#include "media/engine/send/CFirStage.h"
#include "media/engine/send/CInputDevice.h"
#include "media/engine/send/CVoiceActivityAnalyser.h"

class CAudioInputDevice : public CInputDevice {
  public:
    static constexpr int kPendingCapacity = 2048;
    static constexpr uint32_t kTextCapacity = 4096;

    explicit CAudioInputDevice(platform::Clock& clock = platform::steadyClock());
    ~CAudioInputDevice() override;

    int Open() override { return 1; }
    int Close() override;

    // frames: access units per sent frame (at least 1); processing values
    // are kept for the caller.
    int SetFramesPerPacket(int frames, const uint16_t* processing = nullptr);
    // channels x bits / 8 bytes per sample frame.
    int SetFormat(int channels, int sampleRate, int bits);
    int SetNoiseReduse(int value);
    void SetMute(uint8_t mute) { mute_ = mute; }
    // The caller's wide text (at most 4096 bytes are kept).
    void SetText(const wchar_t* text, uint32_t bytes);
    void SetAnalyserMode(uint8_t mode, int16_t value);

    // One captured block. 1 (also when it was only shown or was silence),
    // 0 for a block that is empty or that the codec refused.
    int SendAudioFrame(const uint8_t* data, int length);

    CFirStage& FilterStage() { return fir_; }
    CVoiceActivityAnalyser& Analyser() { return vad_; }
    int PendingBytes() const { return pendingBytes_; }
    bool KeyFlag() const { return key_; }
    int FramesPerPacket() const { return framesPerPacket_; }
    int BytesPerSampleFrame() const { return bytesPerSampleFrame_; }
    int NoiseReduction() const { return noiseReduction_; }
    uint8_t Mute() const { return mute_; }

  private:
    void SendPending();
    uint32_t TimestampNow();

    uint8_t pending_[kPendingCapacity] = {};
    int pendingBytes_ = 0;
    int framesEncoded_ = 0;
    int framesPerPacket_ = 1;
    uint16_t processing_[5] = {};
    bool key_ = true;
    int noiseReduction_ = 0;
    int channels_ = 2;
    int sampleRate_ = 44100;
    int bits_ = 16;
    int bytesPerSampleFrame_ = 4;
    CFirStage fir_;
    CAudioPreFilter preFilter_;
    CVoiceActivityAnalyser vad_;
    uint8_t mute_ = 0;
    std::vector<uint8_t> text_;
    std::vector<int16_t> block_;     // the block as it is encoded
    std::vector<int16_t> analysis_;  // the pre-filtered copy
    std::vector<uint8_t> unit_;      // one encoded unit
    // Timestamps: milliseconds of the clock at the start of a talk spurt,
    // plus the samples encoded since.
    bool haveBase_ = false;
    uint32_t baseMs_ = 0;
    uint64_t samplesSent_ = 0;
};
