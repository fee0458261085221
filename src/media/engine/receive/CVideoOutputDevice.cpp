/*
 * Pulls compressed frames from the channel, decodes them and lends the pictures to a callback. The
 * size and callbacks are set first; SetFrameSize then allocates buffers to match and may start the
 * period, whose thread enters at FrameTick. FrameTick reads into compressed_ and calls WriteFrame,
 * which decodes into picture_ itself or leaves H.264 to WriteDecoded. These buffers have no lock,
 * so the period must be stopped before they are replaced or freed.
 */
#include "media/engine/receive/CVideoOutputDevice.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "media/engine/codecs/CCodec.h"
#include "media/engine/codecs/CX264CodecNew.h"
#include "media/engine/receive/IFrameSource.h"
#include "platform/foundation/Log.h"

namespace {
constexpr size_t kInputPadding = CX264CodecNew::kInputPadding;
}

CVideoOutputDevice::CVideoOutputDevice(platform::Clock& clock) : period_(clock) {
    period_.SetThreadName("VideoOut");
    period_.SetDueCheck(&CVideoOutputDevice::DueThunk);
}

CVideoOutputDevice::~CVideoOutputDevice() {
    // The period thread has to be joined here: period_ is declared before the buffers and so is
    // destroyed after them, and a late tick would use freed memory.
    Close();
}

void CVideoOutputDevice::SetFrameInfo(int width, int height, int bitCount) {
    // The first non-zero width fixes height and bit count too; later calls change nothing.
    if (width_ != 0) return;
    width_ = width;
    height_ = height;
    bitCount_ = uint16_t(bitCount);
    frame_.miReserved = 0;
    RC_LOGI("CVideoOutputDevice SetFrameInfo width:%d,height:%d", width, height);
}

void CVideoOutputDevice::SetCallback(VideoFrameCallback callback, void* context) {
    callback_ = callback;
    context_ = context;
}

void CVideoOutputDevice::SetPlanesCallback(VideoPlanesCallback callback, void* context) {
    planesCallback_ = callback;
    planesContext_ = context;
}

// One luma plane plus two chroma planes whose sides are halved and rounded up: 5x3 gives 15 + 2 *
// 3 * 2 = 27. A negative side counts by its magnitude.
int64_t CVideoOutputDevice::PictureBytesFor(int width, int height) {
    const int64_t w = std::llabs(width), h = std::llabs(height);
    return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
}

int CVideoOutputDevice::SetFrameSize(bool runThread) {
    Stop();  // a reopen replaces the buffers the old thread reads
    // Widened to 64 bits before multiplying, so the product cannot overflow an int. 640x480 at 24
    // bits gives 921600 bytes, hence a compressed capacity of 230400.
    const int64_t bytes = std::llabs(int64_t(width_) * height_ * int16_t(bitCount_)) / 8;
    frameBytes_ = uint32_t(bytes);
    if (frameBytes_ == 0) {
        RC_LOGW("CVideoOutputDevice OpenDevice width:%d,height:%d,msBitCounts:%d", width_, height_,
                int(bitCount_));
        return 0;
    }
    try {
        // The configured picture, which the decoder delivers as I420 whatever
        // the bit count says.
        if (planesCallback_)
            picture_.clear();
        else
            picture_.assign(size_t(PictureBytesFor(width_, height_)), 0);
        // The padding comes on top of the capacity, so a frame that fills the capacity still
        // leaves room for FrameTick's zeroes.
        compressed_.reset(new uint8_t[size_t(CompressedCapacity()) + kInputPadding]);
    } catch (const std::bad_alloc&) {
        RC_LOGE("CVideoOutputDevice::SetFrameSize: malloc momory failed!");
        // With compressed_ null, FrameTick returns at once, so a failed open leaves nothing half
        // usable.
        frameBytes_ = 0;
        picture_.clear();
        compressed_.reset();
        return 0;
    }
    synced_ = false;
    period_.SetCallback(&CVideoOutputDevice::TickThunk, this);
    if (runThread) {
        // Resumed before the thread starts: a thread that saw the pause left
        // by Stop() would skip its first tick.
        period_.Resume();
        if (period_.CreateThreadPeriod(kPeriodMs) != 1) return 0;
    }
    return 1;
}

void CVideoOutputDevice::Stop() {
    period_.Pause();
    period_.DeleteThreadPeriod();
}

int CVideoOutputDevice::Close() {
    // Joined before the callback is cleared: WriteFrame tests callback_ and DeliverPicture calls
    // it later, so clearing it under a running tick could make that tick call null.
    Stop();
    callback_ = nullptr;
    context_ = nullptr;
    return 1;
}

bool CVideoOutputDevice::Idle() {
    if (!channel_ || !compressed_) return false;
    // A repeating codec has work even when the queue is empty, because FrameTick answers
    // kRepeatDue with a decode.
    if (codec_ && (codec_->GetCapability() & CCodec::kRepeatsFrames)) return false;
    return channel_->Empty();
}

int64_t CVideoOutputDevice::NextDueMs() {
    if (!channel_ || !compressed_) return IFrameSource::kDueNow;
    const int64_t due =
        channel_->NextDueMs(codec_ && (codec_->GetCapability() & CCodec::kRepeatsFrames));
    // Returned before the cap below, otherwise an empty queue would still wake the thread every
    // 200 ms. With now at 1000, a due time of 5000 becomes 1200 while 1050 stays.
    if (due == IFrameSource::kNoDue) return due;
    return std::min(due, period_.clock().nowMs() + kLongestWaitMs);
}

void CVideoOutputDevice::FrameTick() {
    if (!channel_ || !compressed_) return;
    try {
        uint32_t length = 0;
        bool marker = false;
        const int r =
            channel_->ReadFrame(compressed_.get(), CompressedCapacity(), &length, &marker);
        switch (r) {
            case IFrameSource::kLoss:
                // Frames after a loss are still read, but dropped until one carries the marker.
                synced_ = false;
                break;
            case IFrameSource::kRepeatDue:
                if (codec_ && (codec_->GetCapability() & CCodec::kRepeatsFrames))
                    WriteFrame(nullptr, 0);
                break;
            case IFrameSource::kFrame:
                if (marker) synced_ = true;
                if (synced_) {
                    // The padding starts where this frame ends, so it is zeroed per frame; a short
                    // frame would otherwise be followed by bytes of a longer earlier one.
                    std::memset(compressed_.get() + length, 0, kInputPadding);
                    WriteFrame(compressed_.get(), int(length));
                }
                break;
            default:
                break;
        }
    } catch (...) {
        // A failed tick ends only this tick.
    }
}

int CVideoOutputDevice::WriteFrame(const uint8_t* data, int length) {
    if (stop_.load() || !codec_) return 0;
    if (codec_->GetCapability() & CCodec::kSendReceiveH264) return WriteDecoded(data, length);
    // A planes callback leaves picture_ empty, so only the H.264 path can serve it.
    if (picture_.empty()) return 0;
    try {
        int out = 0;
        if (codec_->Decode(data, length, picture_.data(), int(picture_.size()), &out, 1) != 1) {
            RC_LOGD("CVideoOutputDevice::WriteFrame: DeCodec Video Data Failed! ");
            return 0;
        }
        if (callback_) {
            int w = 0, h = 0, bits = 0;
            codec_->GetPictureInfo(&w, &h, &bits);
            DeliverPicture(out, w, h);
        }
    } catch (...) {
    }
    return 1;
}

// The callback gets a pointer into picture_, which the next decode overwrites and a resize may
// move. Callers check callback_ first.
void CVideoOutputDevice::DeliverPicture(int bytes, int width, int height) {
    frame_.mpData = picture_.data();
    frame_.miSize = uint32_t(bytes);
    frame_.miWidth = uint32_t(width);
    frame_.miHeight = uint32_t(height);
    callback_(context_, &frame_);
}

// data is followed by kInputPadding zero bytes (FrameTick's buffer).
int CVideoOutputDevice::WriteDecoded(const uint8_t* data, int length) {
    // The cast is unchecked and relies on WriteFrame coming here only when the codec reports
    // kSendReceiveH264.
    auto* codec = static_cast<CX264CodecNew*>(codec_);
    if (!planesCallback_ && picture_.empty()) return 0;
    try {
        if (codec->DecodePadded(data, length) != 1) {
            RC_LOGD("CVideoOutputDevice::WriteFrame: DeCodec Video Data Failed! ");
            return 0;
        }
        int w = 0, h = 0, bits = 0;
        codec->GetPictureInfo(&w, &h, &bits);
        if (planesCallback_) {
            // The bound the picture buffer follows a stream up to.
            if (PictureBytesFor(w, h) > kMaxPictureBytes) {
                RC_LOGD("CVideoOutputDevice::WriteFrame: DeCodec Video Data Failed! ");
                return 0;
            }
            STRU_VIDEO_PLANES planes = {};
            if (codec->Planes(planes.mpPlane, planes.miStride) != 1) return 0;
            planes.miWidth = uint32_t(w);
            planes.miHeight = uint32_t(h);
            planesCallback_(planesContext_, &planes);
            return 1;
        }
        int out = 0;
        int r = codec->CopyPicture(picture_.data(), int(picture_.size()), &out);
        // The failed copy leaves the needed size in out. A device set to 640x480 holds 460800
        // bytes; a 1280x720 stream needs 1382400, so the buffer grows once and later pictures of
        // that size fit at the first try.
        if (r == CX264CodecNew::kPictureTooLarge && out > 0 && out <= kMaxPictureBytes) {
            // The stream is larger than configured: follow it.
            picture_.resize(size_t(out));
            r = codec->CopyPicture(picture_.data(), int(picture_.size()), &out);
        }
        if (r != 1) {
            RC_LOGD("CVideoOutputDevice::WriteFrame: DeCodec Video Data Failed! ");
            return 0;
        }
        if (callback_) DeliverPicture(out, w, h);
    } catch (...) {
    }
    return 1;
}
