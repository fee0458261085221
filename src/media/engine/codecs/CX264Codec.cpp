/*
 * Wraps CH264Encoder for bottom-up 24-bit BGR pictures and puts a two-byte header before each
 * unit. SetEncoderParameters has to run before Open to take effect, because Open builds the
 * encoder from the stored rates and sizes the I420 buffer. Encode converts into that buffer,
 * encodes behind the header's place and fills the header in last. Decode gives no picture.
 */
#include "media/engine/codecs/CX264Codec.h"

#include <new>

#include "media/engine/codecs/CH264Encoder.h"
#include "media/engine/codecs/RgbToI420.h"
#include "platform/foundation/Log.h"

CX264Codec::CX264Codec(int width, int height, int bitCount)
    : width_(uint16_t(width)), height_(uint16_t(height)), bitCount_(uint16_t(bitCount)) {
    capability_ |= kRepeatsFrames;
}

CX264Codec::~CX264Codec() {
    Close();
}

void CX264Codec::SetEncoderParameters(int frameRate, int bitRateKbps) {
    frameRate_ = frameRate > 0 ? frameRate : 15;
    bitRateKbps_ = bitRateKbps;
}

int CX264Codec::Open(int mode) {
    // Close comes before openMode_ changes, because it chooses its log lines by the mode that was
    // open.
    Close();
    openMode_ = mode;
    opened_ = false;
    // No decoder entry points exist for this path.
    if (mode != kEncoder || bitCount_ != 24) return 0;
    // Pictures narrower than 352 get at most 64 kbps: at width 176 a rate of 200 becomes 64. The
    // lowered rate is stored, so later opens use it too until SetEncoderParameters is called
    // again.
    if (width_ < 352 && bitRateKbps_ > 64) bitRateKbps_ = 64;
    encoder_.reset(new (std::nothrow) CH264Encoder());
    if (!encoder_ || !encoder_->Open(width_, height_, frameRate_, bitRateKbps_, std::string())) {
        encoder_.reset();
        return 0;
    }
    picture_.assign(size_t(width_) * height_ * 3 / 2, 0);
    sequence_ = 0;
    opened_ = true;
    return 1;
}

int CX264Codec::Close() {
    if (opened_) {
        if (openMode_ == kDecoder) {
            RC_LOGI("CX264Codec::Close:Mfi_Close Close Begin");
            RC_LOGI("CX264Codec::Close:Mfi_Close Close end");
            RC_LOGI("CX264Codec::Close:Decoder Close Begin");
            RC_LOGI("CX264Codec::Close:Decoder Close End");
        } else {
            RC_LOGI("CX264Codec::Close:Encoder Close Begin");
            encoder_.reset();
            RC_LOGI("CX264Codec::Close:Encoder Close End");
        }
        RC_LOGI("CX264Codec::Close:Codec Closed!");
    }
    encoder_.reset();
    opened_ = false;
    return 1;
}

int CX264Codec::Decode(const uint8_t*, int, uint8_t*, int, int* outputLength, int) {
    if (outputLength) *outputLength = 0;
    return 0;
}

int CX264Codec::Encode(const uint8_t* input, int length, uint8_t* output, int value,
                       int* outputLength, int* outValue) {
    if (!outputLength) return 0;
    // outputLength carries the buffer's size in and the unit's size out, so the capacity is read
    // before it is cleared.
    const int capacity = *outputLength;
    *outputLength = 0;
    if (outValue) *outValue = 0;
    if (!encoder_ || input == nullptr || output == nullptr || capacity < 2) return 0;
    if (length < int64_t(width_) * height_ * 3) return 0;
    if (!media::RgbToI420(input, width_, height_, picture_.data())) return 0;
    int bytes = 0;
    bool key = false;
    if (!encoder_->Encode(picture_.data(), value != 0, output + 2, capacity - 2, &bytes, &key))
        return 0;
    // Nothing came out: this is success with length 0, and the sequence does not advance.
    if (bytes == 0) return 1;
    // The first unit after Open carries 1, and 249 is followed by 0.
    sequence_ = uint8_t((sequence_ + 1) % 250);
    output[0] = key ? 1 : 0;
    output[1] = sequence_;
    *outputLength = bytes + 2;
    if (outValue) *outValue = key ? 1 : 0;
    return 1;
}

int CX264Codec::GetPictureInfo(int* width, int* height, int* bitCount) {
    if (width) *width = width_;
    if (height) *height = height_;
    if (bitCount) *bitCount = bitCount_;
    return 1;
}
