// Where a receive channel's decoded media leaves the engine. The device
// pulls frames from its channel (as a frame source), decodes them with the channel's codec and
// hands the result to its callback (the mic slot's sink).
//
// Configured by the channel's controlling thread; runs on its pulling thread
// (the video period or the mixer). The stop flag may be set from any thread.
#pragma once

#include <atomic>
#include <cstdint>

class CCodec;
class IFrameSource;

class COutputDevice {
  public:
    virtual ~COutputDevice() = default;
    virtual int Open() = 0;
    virtual int Close() = 0;

    void SetCodec(CCodec* codec) { codec_ = codec; }
    void SetRecvChannel(IFrameSource* channel) { channel_ = channel; }
    IFrameSource* RecvChannel() const { return channel_; }
    virtual void SetChannelId(uint32_t id) { channelId_ = id; }
    uint32_t ChannelId() const { return channelId_; }
    void SetStopFlag(uint8_t value) { stop_.store(value); }
    uint8_t StopFlag() const { return stop_.load(); }
    // Whether the thread that pulls this device sleeps for want of work, so
    // that a packet completing a frame may have to wake it; and that wake,
    // for work due at dueMs (IFrameSource::NextDueMs), which reaches the
    // thread only when the work falls due before the call it sleeps until.
    // Any thread.
    virtual bool PullerWaits() const { return false; }
    virtual void WakeFor(int64_t dueMs) { (void)dueMs; }

  protected:
    CCodec* codec_ = nullptr;
    IFrameSource* channel_ = nullptr;
    uint32_t channelId_ = 0;
    std::atomic<uint8_t> stop_{0};
};
