// A video receive channel's output: every 30 ms its period pulls a frame,
// waits after a loss for the next frame a decoder can start from (marker
// bit), decodes it to I420 and hands the picture to the mic's callback.
// The picture buffer follows a stream larger than configured (it grows, up
// to a bound); nothing is ever written past it.
//
// Configured by the channel's controlling thread; ticks on its own period
// thread (or a test's thread when opened without one).
#pragma once

#include <cstdint>
#include <vector>

#include "media/engine/common/CPeriod.h"
#include "media/engine/common/MediaRecords.h"
#include "media/engine/receive/COutputDevice.h"

class CVideoOutputDevice : public COutputDevice {
  public:
    static constexpr int kPeriodMs = 30;
    static constexpr int64_t kMaxPictureBytes = 1920 * 1088 * 3 / 2;

    explicit CVideoOutputDevice(platform::Clock& clock = platform::steadyClock());
    ~CVideoOutputDevice() override;

    // Only while no width is set.
    void SetFrameInfo(int width, int height, int bitCount);
    void SetCallback(VideoFrameCallback callback, void* context);
    // Allocates the buffers and starts the 30 ms period. 1, or 0 when the
    // frame size is 0 or memory cannot be had.
    int Open() override { return SetFrameSize(runThread_); }
    // Without a thread the owner calls FrameTick itself (tests, benchmarks).
    void SetRunThread(bool run) { runThread_ = run; }
    int SetFrameSize(bool runThread);
    int Close() override;
    // Pauses and joins the period.
    void Stop();

    // One period: read a frame and hand it on.
    void FrameTick();
    // Decodes one frame and calls the callback. 1 or 0.
    int WriteFrame(const uint8_t* data, int length);

    uint32_t FrameBytes() const { return frameBytes_; }
    uint32_t CompressedCapacity() const { return frameBytes_ / 4; }
    size_t PictureCapacity() const { return picture_.size(); }
    bool Synced() const { return synced_; }
    CPeriod& Period() { return period_; }

  private:
    static void TickThunk(void* self) { static_cast<CVideoOutputDevice*>(self)->FrameTick(); }

    CPeriod period_;
    VideoFrameCallback callback_ = nullptr;
    void* context_ = nullptr;
    std::vector<uint8_t> compressed_;  // frame bytes / 4, plus decoder padding
    std::vector<uint8_t> picture_;
    uint32_t frameBytes_ = 0;
    bool synced_ = false;
    STRU_VIDEO_FRAME frame_ = {};
    int width_ = 0;
    int height_ = 0;
    uint16_t bitCount_ = 24;
    bool runThread_ = true;
};
