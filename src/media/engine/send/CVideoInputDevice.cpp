/*
 * Thins out captured pictures by time and passes the remaining ones through the codec to the send
 * channel. SetCaptureSize must come before Open, which sizes the encode buffer, and SendFrame
 * needs that buffer as well as the codec and channel pointers. The frame counter and the two
 * timestamps carry the key-frame and pacing state from one picture to the next.
 */
#include "media/engine/send/CVideoInputDevice.h"

#include <cstdlib>
#include <new>

#include "media/engine/codecs/CCodec.h"
#include "media/engine/common/EngineClock.h"
#include "platform/foundation/Log.h"

CVideoInputDevice::CVideoInputDevice(platform::Clock& clock) : CInputDevice(clock) {}

CVideoInputDevice::~CVideoInputDevice() = default;

int CVideoInputDevice::SetCaptureSize(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return 0;
    captureWidth_ = width;
    captureHeight_ = height;
    width_ = width;
    height_ = height;
    try {
        rgb_.assign(size_t(width) * size_t(height) * 3, 0);
    } catch (const std::bad_alloc&) {
        rgb_.clear();
        return 0;
    }
    return 1;
}

int CVideoInputDevice::Open() {
    if (captureWidth_ <= 0 || captureHeight_ <= 0) {
        RC_LOGE("CVideoInputDevice::OpenDevice 失败");
        return 0;
    }
    const int64_t pixels = int64_t(captureWidth_) * captureHeight_;
    // Pictures below 352 x 288 share one fixed size: 320 x 240 at 24 bits gets 24 * 3168 = 76032
    // bytes. 640 x 480 gets its full 921600.
    const int64_t bytes =
        pixels < 352 * 288 ? int64_t(bitCount_) * 3168 : std::llabs(pixels * bitCount_) / 8;
    try {
        encodeBuffer_.assign(size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
        RC_LOGE("CVideoInputDevice::OpenDevice 失败");
        return 0;
    }
    // Lets the first picture pass both timing checks and, with the count at 0, makes it a key
    // frame.
    frameCount_ = 0;
    haveCapture_ = haveSent_ = false;
    return 1;
}

int CVideoInputDevice::Close() {
    encodeBuffer_.clear();
    encodeBuffer_.shrink_to_fit();
    rgb_.clear();
    rgb_.shrink_to_fit();
    return 1;
}

int CVideoInputDevice::SetSize(int width, int height, int bitCount) {
    width_ = width;
    height_ = height;
    bitCount_ = bitCount;
    return 1;
}

int CVideoInputDevice::GetSize(int* width, int* height, int* bitCount) const {
    if (width) *width = width_;
    if (height) *height = height_;
    if (bitCount) *bitCount = bitCount_;
    return 1;
}

int CVideoInputDevice::SetFrameRate(int fps) {
    if (fps <= 0) return 0;
    // 15 fps gives 66 - 10 = 56 ms. From 100 fps up the result is zero or negative, leaving only
    // the 40 ms capture gap to limit the rate.
    frameInterval_ = int16_t(1000 / fps - 10);
    return 1;
}

int CVideoInputDevice::SetKeyFrameInterval(int value) {
    keyFrameInterval_ = value >= 1 && value <= 20 ? value : 5;
    return 1;
}

int CVideoInputDevice::AdaptRate(uint32_t value) {
    if (!adapterEnabled_ || !adapter_.Enabled()) return 0;
    if (adapter_.Feed(value)) {
        SetFrameRate(adapter_.Current());
        SetKeyFrameInterval(adapter_.Current());
    }
    return 1;
}

int CVideoInputDevice::SendFrame(const uint8_t* rgb, int length) {
    if (rgb == nullptr || length <= 0) return 0;
    const uint32_t now = media::MsNow(clock_);
    // A dropped picture does not move the reference time: with arrivals at 0, 30 and 45 ms, the
    // one at 30 is dropped and the one at 45 passes.
    if (haveCapture_ && media::MsDiff(now, lastCapture_) < kMinCaptureGapMs) return 0;
    haveCapture_ = true;
    lastCapture_ = now;
    // Drawn before the send checks, so the preview goes on while nothing is being sent.
    Draw(rgb, uint32_t(length), uint32_t(captureWidth_), uint32_t(captureHeight_));
    if (!SendState() || codec_ == nullptr || channel_ == nullptr || encodeBuffer_.empty()) return 0;
    if (haveSent_ && media::MsDiff(now, lastSend_) < frameInterval_) return 0;
    haveSent_ = true;
    lastSend_ = now;
    const bool key = frameCount_ % uint32_t(keyFrameInterval_) == 0;
    int result = 0;
    try {
        // Goes in as the buffer's capacity and is read afterwards as the encoded length.
        int bytes = int(encodeBuffer_.size());
        int producedKey = 0;
        if (codec_->Encode(rgb, length, encodeBuffer_.data(), key ? 1 : 0, &bytes, &producedKey) !=
            1) {
            RC_LOGW(
                "CVideoInputDevice::SendFrame: EnCodec Video Data Failed,Length = %d,"
                "FrameCount = %d! ",
                length, int(frameCount_));
        } else if (bytes > 0) {
            channel_->SendFrame(encodeBuffer_.data(), bytes, key || producedKey != 0, now);
            result = 1;
        }
    } catch (...) {
        RC_LOGE("CVideoInputDevice::SendFrame:catch Exception!");
    }
    // Counts failed attempts too, so the key-frame rhythm follows attempts, not successes.
    ++frameCount_;
    return result;
}
