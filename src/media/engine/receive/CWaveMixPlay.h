// The endpoint's audio mixer ("CWavePlay" in its log lines): every 20 ms it
// asks each audio receive channel's output device for one block of PCM (the
// devices hand their decoded audio to the mics' callbacks while doing so),
// then mixes the blocks into slot 0 with m = m + x - m*x and saturation.
//
// Started and stopped by the session's controlling thread; DealMixSound runs
// on the mixer's period thread. The channel list is under its own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "RoomKernel/base/CMutex.h"
#include "media/engine/common/CPeriod.h"
#include "media/engine/common/CPtrList.h"

class CRecvChannel;

class CWaveMixPlay : public CPeriod {
  public:
    static constexpr int kPeriodMs = 20;
    static constexpr int kSlots = 16;
    static constexpr uint32_t kSlotSamples = 22050;

    explicit CWaveMixPlay(platform::Clock& clock = platform::steadyClock());
    ~CWaveMixPlay() override;

    // Starts the 20 ms period (after closing the device). 1 or 0.
    int Start();
    // Pauses and joins the period.
    void Stop();
    // Stops when running and empties the channel list.
    void CloseDevice();
    bool IsRunning() const { return running_; }

    int AddChannel(CRecvChannel* channel);
    // Unlinks the first channel with this id; 1 when found.
    int RemoveChannel(uint32_t channelId);
    int ChannelCount();
    void SetParameters(int first, int second);
    // At most one slot (44100 bytes).
    void SetBlockBytes(uint32_t bytes);
    uint32_t BlockBytes() const { return blockBytes_.load(); }

    // One mixing pass.
    void DealMixSound();
    // A pass would do nothing: no channel's device has PCM left or a packet
    // queued.
    bool Idle();
    uint32_t MixCount() const { return mixCount_.load(); }
    // Slot 0 after a pass: the mix (or the one channel's block).
    const int16_t* Mixed() const { return slots_.get(); }
    const int16_t* Slot(int k) const { return slots_.get() + size_t(k) * kSlotSamples; }

    // The mix of k blocks of samples into out (exposed for its arithmetic).
    static void Mix(const int16_t* const* blocks, int k, uint32_t samples, int16_t* out);

  private:
    static void Thunk(void* self) { static_cast<CWaveMixPlay*>(self)->DealMixSound(); }
    static bool IdleThunk(void* self) { return static_cast<CWaveMixPlay*>(self)->Idle(); }
    int16_t* SlotData(int k) { return slots_.get() + size_t(k) * kSlotSamples; }
    struct Free {
        void operator()(int16_t* p) const { std::free(p); }
    };

    bool running_ = false;
    std::atomic<uint32_t> mixCount_{0};
    std::atomic<uint32_t> blockBytes_{480};
    int parameters_[2] = {0, 0};
    CMutex listLock_;
    CPtrList channels_ GUARDED_BY(listLock_);
    // The kSlots slots of kSlotSamples, one after the other in one block.
    std::unique_ptr<int16_t[], Free> slots_;
};
