// The endpoint's audio mixer ("CWavePlay" in its log lines). Its 20 ms
// period makes a pass at the steps at which some audio channel has a frame
// due (it sleeps past the others): each channel's output device decodes its
// due frames and hands them to the mic's callback, which is where the
// client takes its sound. Only while something consumes the mix does a pass
// ask each device for one block of PCM, copy it into a slot and mix the
// blocks into slot 0 with m = m + x - m*x and saturation, for that consumer.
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

    // What takes the mix: the mixed block (block bytes of 16-bit samples)
    // after each pass that read PCM. Set while the mixer is stopped (or from
    // the thread that makes the passes).
    using MixConsumer = void (*)(void* context, const int16_t* samples, uint32_t count);
    void SetMixConsumer(MixConsumer consumer, void* context);

    // One pass: the due frames decoded and handed on; with a mix consumer,
    // a block of each channel's PCM mixed for it.
    void DealMixSound();
    // A pass would do nothing: no channel's device has PCM left or a packet
    // queued.
    bool Idle();
    // When a pass would next have work: the earliest of the channels'
    // devices' next due times.
    int64_t NextDueMs();
    uint32_t MixCount() const { return mixCount_.load(); }
    // Slot 0 after a pass: the mix (or the one channel's block).
    const int16_t* Mixed() const { return slots_.get(); }
    const int16_t* Slot(int k) const { return slots_.get() + size_t(k) * kSlotSamples; }

    // The mix of k blocks of samples into out (exposed for its arithmetic).
    static void Mix(const int16_t* const* blocks, int k, uint32_t samples, int16_t* out);

  private:
    static void Thunk(void* self) { static_cast<CWaveMixPlay*>(self)->DealMixSound(); }
    static int64_t DueThunk(void* self) { return static_cast<CWaveMixPlay*>(self)->NextDueMs(); }
    int16_t* SlotData(int k) { return slots_.get() + size_t(k) * kSlotSamples; }
    struct Free {
        void operator()(int16_t* p) const { std::free(p); }
    };

    bool running_ = false;
    std::atomic<uint32_t> mixCount_{0};
    std::atomic<uint32_t> blockBytes_{480};
    std::atomic<MixConsumer> consumer_{nullptr};
    std::atomic<void*> consumerContext_{nullptr};
    int parameters_[2] = {0, 0};
    CMutex listLock_;
    CPtrList channels_ GUARDED_BY(listLock_);
    // The kSlots slots of kSlotSamples, one after the other in one block.
    std::unique_ptr<int16_t[], Free> slots_;
};
