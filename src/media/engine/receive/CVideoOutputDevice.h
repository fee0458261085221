// A video receive channel's output: every 30 ms its period pulls a frame,
// waits after a loss for the next frame a decoder can start from (marker
// bit), decodes it to I420 and hands the picture to the mic's callback. The
// period sleeps past the 30 ms steps at which no frame is due: until the
// step at or after the channel's next due time, or, with nothing queued,
// until a packet completes a frame.
// The frame is read into a buffer with the decoder's zero padding behind it
// and decoded from there. A planes callback is lent the decoder's own planes;
// the picture callback gets a tightly packed copy in the picture buffer,
// which is sized for the I420 picture it holds and follows a stream larger
// than configured (it grows, up to a bound); nothing is ever written past it.
//
// Configured by the channel's controlling thread; ticks on its own period
// thread (or a test's thread when opened without one).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/engine/common/CPeriod.h"
#include "media/engine/common/MediaRecords.h"
#include "media/engine/receive/COutputDevice.h"

class CVideoOutputDevice : public COutputDevice {
  public:
    static constexpr int kPeriodMs = 30;
    // The channel's due times for pictures hang on the audio playing on (or
    // on audio that has not come yet): while pictures wait, the period does
    // not sleep longer than this on them, as the audio may start or jump.
    static constexpr int64_t kLongestWaitMs = 200;
    static constexpr int64_t kMaxPictureBytes = 1920 * 1088 * 3 / 2;

    explicit CVideoOutputDevice(platform::Clock& clock = platform::steadyClock());
    ~CVideoOutputDevice() override;

    // Only while no width is set.
    void SetFrameInfo(int width, int height, int bitCount);
    void SetCallback(VideoFrameCallback callback, void* context);
    // Set before open; takes the place of the picture callback.
    void SetPlanesCallback(VideoPlanesCallback callback, void* context);
    // Allocates the buffers (no picture buffer for a planes callback) and
    // starts the 30 ms period. 1, or 0 when the frame size is 0 or memory
    // cannot be had.
    int Open() override { return SetFrameSize(runThread_); }
    // Without a thread the owner calls FrameTick itself (tests, benchmarks).
    void SetRunThread(bool run) { runThread_ = run; }
    int SetFrameSize(bool runThread);
    int Close() override;
    // Pauses and joins the period.
    void Stop();

    // One period: read a frame and hand it on.
    void FrameTick();
    // A tick would do nothing: the channel is empty and the codec does not
    // repeat pictures.
    bool Idle();
    // When a tick would next have work (IFrameSource::NextDueMs), at most
    // kLongestWaitMs from now while pictures wait.
    int64_t NextDueMs();
    bool PullerWaits() const override { return period_.WaitsForWork(); }
    void WakeFor(int64_t dueMs) override { period_.WakeFor(dueMs); }
    // Decodes one frame and calls the callback. 1 or 0. For the libavcodec
    // codec data is decoded in place: CX264CodecNew::kInputPadding zero bytes
    // must follow it, as they do in FrameTick's buffer.
    int WriteFrame(const uint8_t* data, int length);

    // Width x height x bit count / 8 of the configured size; a quarter of it
    // is the most a compressed frame may take.
    uint32_t FrameBytes() const { return frameBytes_; }
    uint32_t CompressedCapacity() const { return frameBytes_ / 4; }
    size_t PictureCapacity() const { return picture_.size(); }
    // I420 bytes of a width x height picture.
    static int64_t PictureBytesFor(int width, int height);
    bool Synced() const { return synced_; }
    CPeriod& Period() { return period_; }

  private:
    static void TickThunk(void* self) { static_cast<CVideoOutputDevice*>(self)->FrameTick(); }
    static int64_t DueThunk(void* self) {
        return static_cast<CVideoOutputDevice*>(self)->NextDueMs();
    }
    // The libavcodec path: decodes in place, then lends or copies the picture.
    int WriteDecoded(const uint8_t* data, int length);
    // Hands the packed picture (bytes of picture_) to the picture callback.
    void DeliverPicture(int bytes, int width, int height);

    CPeriod period_;
    VideoFrameCallback callback_ = nullptr;
    void* context_ = nullptr;
    VideoPlanesCallback planesCallback_ = nullptr;
    void* planesContext_ = nullptr;
    // Compressed capacity plus the decoder's padding; left uninitialised
    // (only what a frame fills is touched), the padding zeroed per frame.
    std::unique_ptr<uint8_t[]> compressed_;
    std::vector<uint8_t> picture_;
    uint32_t frameBytes_ = 0;
    bool synced_ = false;
    STRU_VIDEO_FRAME frame_ = {};
    int width_ = 0;
    int height_ = 0;
    uint16_t bitCount_ = 24;
    bool runThread_ = true;
};
