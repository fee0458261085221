// An audio receive channel's output. Its frames are decoded as they fall
// due and every decoded block goes to the mic's callback; a lost frame is
// hidden by repeating the last block (each further loss in a row 0.616581
// times quieter). Where something consumes the mixer's mix, the mixer asks
// the device every 20 ms for a block of PCM instead (ReadPcm), which reads
// and decodes frames to fill it; where decoded and repeated audio meet in
// that PCM, a short cross-fade removes the click.
//
// Configured by the channel's controlling thread; ReadPcm runs on the
// mixer's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "media/engine/common/CPeriod.h"
#include "media/engine/common/MediaRecords.h"
#include "media/engine/receive/COutputDevice.h"

class CAudioOutputDevice : public COutputDevice {
  public:
    static constexpr uint32_t kPcmBytes = 44100;
    static constexpr uint32_t kFrameBytes = 2048;
    static constexpr float kConcealGain = 0.616581f;
    static constexpr uint32_t kFadeSamples = 64;  // per channel

    CAudioOutputDevice();
    ~CAudioOutputDevice() override;

    int Open() override;
    int Close() override;
    void SetCallback(AudioBlockCallback callback, void* context);
    void SetChannelId(uint32_t id) override;
    void SetFormat(int channels, int sampleRate, int bits);
    uint32_t BlockBytes() const { return blockBytes_; }

    // Fills buffer with up to wanted bytes. 1 when anything was delivered
    // (*delivered says how much), else 0.
    int ReadPcm(uint8_t* buffer, uint32_t wanted, uint32_t* delivered);
    // Reads and decodes every frame that is due and hands each block (or a
    // lost frame's repeat) to the callback; no PCM is kept for a mix. The
    // blocks handed on, in the order ReadPcm would hand them.
    int DecodeDue();
    // No PCM left over and nothing queued in the channel.
    bool Idle();
    // When a read would next have work: at once with PCM left over, else
    // the channel's next due frame (IFrameSource::NextDueMs).
    int64_t NextDueMs();
    // The period that pulls this device (the mixer's), woken when the
    // channel takes a packet; null when none. The mixer clears it before it
    // goes, and inserts must not overlap its end (the session's receive lock
    // keeps them apart).
    void SetPuller(CPeriod* puller) { puller_.store(puller); }
    bool PullerWaits() const override {
        CPeriod* p = puller_.load();
        return p && p->WaitsForWork();
    }
    void WakeFor(int64_t dueMs) override {
        if (CPeriod* p = puller_.load()) p->WakeFor(dueMs);
    }

    bool Concealing() const { return concealing_; }

  private:
    void Deliver(const uint8_t* pcm, uint32_t length);
    enum class Step { kBlock, kSkipped, kNothing, kStopped };
    // Reads one frame: decoded (or repeated for a loss) into pcm_ and handed
    // to the callback (kBlock), a loss before anything was heard (kSkipped),
    // nothing due or a failed decode (kNothing), or the stop flag (kStopped).
    Step NextBlock();

    std::atomic<CPeriod*> puller_{nullptr};
    AudioBlockCallback callback_ = nullptr;
    void* context_ = nullptr;
    std::vector<uint8_t> pcm_;    // the decoder's output
    std::vector<uint8_t> frame_;  // one compressed frame
    std::vector<int16_t> tail_;   // the last samples handed out, for the fade
    uint32_t decoded_ = 0;        // bytes decoded into pcm_
    uint32_t remaining_ = 0;      // bytes of pcm_ not yet handed out
    uint32_t lastBlock_ = 0;      // length of the last block
    bool concealing_ = false;
    bool fadePending_ = false;  // the next copy starts at a seam
    STRU_AUDIO_BLOCK block_ = {};
    uint16_t channels_ = 2;
    uint16_t bits_ = 16;
    uint32_t sampleRate_ = 44100;
    uint32_t blockBytes_ = 480;
};
