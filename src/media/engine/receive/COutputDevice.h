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
    // The channel has taken a packet: a device whose thread sleeps while
    // its channel is empty looks again. Any thread.
    virtual void WakeIdle() {}

  protected:
    CCodec* codec_ = nullptr;
    IFrameSource* channel_ = nullptr;
    uint32_t channelId_ = 0;
    std::atomic<uint8_t> stop_{0};
};
