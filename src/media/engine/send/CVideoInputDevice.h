// The video capture device of a send channel: each captured picture
// (bottom-up B, G, R rows) is shown to the draw callback; pictures closer
// than 40 ms to the last one, and those inside the frame interval since the
// last sent frame, go no further; every key-frame-interval-th sent picture
// is a key frame. The frame-rate adapter, when enabled, steers the frame
// rate and key-frame interval from the figures AdaptRate is given.
//
// Threads: as CInputDevice.
#pragma once

#include <cstdint>
#include <vector>

#include "media/engine/send/CFrameRateAdapter.h"
#include "media/engine/send/CInputDevice.h"

class CVideoInputDevice : public CInputDevice {
  public:
    static constexpr int kMinCaptureGapMs = 40;
    static constexpr int kFrameBuffers = 5;
    static constexpr int kMaxSide = 4096;

    explicit CVideoInputDevice(platform::Clock& clock = platform::steadyClock());
    ~CVideoInputDevice() override;

    // Allocates the encode buffer for the capture size. 1, or 0 (writing
    // "CVideoInputDevice::OpenDevice 失败") for a size it cannot take.
    int Open() override;
    int Close() override;

    int GetCaptureDeviceType() const { return captureType_; }
    // Allocates the RGB buffer (width x height x 3).
    int SetCaptureSize(int width, int height);
    // 1 when the picture was encoded and handed to the channel; 0 when it
    // was skipped by the timing rules or the encoder failed.
    int SendFrame(const uint8_t* rgb, int length);
    int SetSize(int width, int height, int bitCount);
    int GetSize(int* width, int* height, int* bitCount) const;
    // Frame interval = 1000 / fps - 10 ms. 0 for fps <= 0 (unchanged).
    int SetFrameRate(int fps);
    // 1..20, anything else gives 5.
    int SetKeyFrameInterval(int value);
    // Feeds the adapter when it is enabled.
    int AdaptRate(uint32_t value);
    void SetAdapterEnabled(bool on) { adapterEnabled_ = on; }

    int16_t FrameInterval() const { return frameInterval_; }
    int KeyFrameInterval() const { return keyFrameInterval_; }
    uint32_t FrameCount() const { return frameCount_; }
    size_t EncodeBufferSize() const { return encodeBuffer_.size(); }
    int CaptureWidth() const { return captureWidth_; }
    int CaptureHeight() const { return captureHeight_; }
    CFrameRateAdapter& Adapter() { return adapter_; }

  private:
    int width_ = 0;
    int height_ = 0;
    int bitCount_ = 24;
    int16_t frameInterval_ = 0;
    bool haveCapture_ = false;
    uint32_t lastCapture_ = 0;
    bool haveSent_ = false;
    uint32_t lastSend_ = 0;
    std::vector<uint8_t> encodeBuffer_;
    uint32_t frameCount_ = 0;
    int keyFrameInterval_ = 15;
    int captureType_ = 0;
    int captureWidth_ = 0;
    int captureHeight_ = 0;
    std::vector<uint8_t> rgb_;
    std::vector<uint8_t> frameBuffers_[kFrameBuffers];
    CFrameRateAdapter adapter_;
    bool adapterEnabled_ = false;
};
