/*
 * Drives a CH264Decoder or a CH264Encoder, as Open's mode asks. When decoding, Decode and
 * DecodePadded both finish in Decoded(), which reports the picture's size, while Planes and
 * CopyPicture read the picture that the decoder keeps. When encoding, Encode converts the BGR
 * input into picture_, which Open allocates, and passes it to the callback or to libx264. The
 * encoder settings take effect only at Open, so they must be set before it.
 */
#include "media/engine/codecs/CX264CodecNew.h"

#include <new>

#include "media/engine/codecs/RgbToI420.h"

CX264CodecNew::CX264CodecNew(int width, int height, int bitCount)
    : width_(width), height_(height), bitCount_(bitCount) {
    capability_ |= kSendReceiveH264;
}

CX264CodecNew::~CX264CodecNew() {
    Close();
}

int CX264CodecNew::Open(int mode) {
    if (mode == kEncoder) {
        // Negative sizes count as 0 here, since cast to size_t they would ask for a huge buffer;
        // 352 x 288 gives 152064 bytes.
        picture_.assign(size_t(width_ > 0 ? width_ : 0) * size_t(height_ > 0 ? height_ : 0) * 3 / 2,
                        0);
        // With a callback set no libx264 encoder is made; only the picture buffer is needed.
        if (encoderCallback_) return picture_.empty() ? 0 : 1;
        encoder_.reset(new (std::nothrow) CH264Encoder());
        if (!encoder_) return 0;
        if (!encoder_->Open(width_, height_, frameRate_, bitRateKbps_, settings_)) {
            encoder_.reset();
            return 0;
        }
        return 1;
    }
    if (mode != kDecoder) return 0;
    decoder_.reset(new (std::nothrow) CH264Decoder());
    if (!decoder_) return 0;
    if (!decoder_->Create() || !decoder_->Open()) {
        decoder_.reset();
        return 0;
    }
    decoded_ = false;
    return 1;
}

int CX264CodecNew::Close() {
    decoder_.reset();
    encoder_.reset();
    return 1;
}

int CX264CodecNew::Decode(const uint8_t* input, int inputLength, uint8_t* output, int capacity,
                          int* outputLength, int flag) {
    if (!outputLength) return 0;
    // This answer comes before the decoder check, so it can be had without an open decoder; 352 x
    // 288 gives 304128.
    if (!input || inputLength <= 0) {
        *outputLength = width_ * height_ * 3;
        return 1;
    }
    if (!decoder_) return 0;
    const int r = decoder_->Decode(input, inputLength, output, capacity, outputLength);
    if (r != 1) return r;
    Decoded();
    return 1;
}

int CX264CodecNew::DecodePadded(const uint8_t* input, int inputLength) {
    if (!decoder_ || decoder_->DecodePadded(input, inputLength) != 1) return 0;
    Decoded();
    return 1;
}

void CX264CodecNew::Decoded() {
    decoded_ = true;
    if (sizeCallback_) {
        sizeCallback_(sizeContext_, decoder_->Width(), decoder_->Height(), bitCount_,
                      int(decoder_->PictureBytes()));
        // Set after the call, so the first callback still sees the configured bit count and later
        // ones see 24, until SetSize changes it.
        bitCount_ = 24;
    }
}

int CX264CodecNew::Planes(const uint8_t* plane[3], int stride[3]) const {
    return decoder_ ? decoder_->Planes(plane, stride) : 0;
}

int CX264CodecNew::CopyPicture(uint8_t* output, int capacity, int* outputLength) const {
    if (!decoder_) return 0;
    return decoder_->CopyPicture(output, capacity, outputLength);
}

int CX264CodecNew::Encode(const uint8_t* input, int length, uint8_t* output, int value,
                          int* outputLength, int* outValue) {
    if (!outputLength) return 0;
    const int capacity = *outputLength;
    *outputLength = 0;
    if (outValue) *outValue = 0;
    if (!encoderCallback_ && !encoder_) return 0;
    const int64_t need = int64_t(width_) * height_ * 3;
    if (input == nullptr || length < need || picture_.empty()) return 0;
    if (!media::RgbToI420(input, width_, height_, picture_.data())) return 0;
    // The callback gets the caller's length pointer, so the capacity cleared above is put back for
    // it to read.
    if (encoderCallback_) {
        *outputLength = capacity;
        return encoderCallback_(encoderContext_, picture_.data(), int(picture_.size()), 0, output,
                                value, outputLength, outValue);
    }
    bool key = false;
    if (!encoder_->Encode(picture_.data(), value != 0, output, capacity, outputLength, &key))
        return 0;
    if (outValue) *outValue = key ? 1 : 0;
    return 1;
}

void CX264CodecNew::SetEncoderCallback(EncoderCallback callback, void* context) {
    encoderCallback_ = callback;
    encoderContext_ = context;
}

void CX264CodecNew::SetEncoderSettings(const std::string& text, int frameRate, int bitRateKbps) {
    settings_ = text;
    // CH264Encoder::Open refuses a rate of 0 or less, so such values become 15.
    frameRate_ = frameRate > 0 ? frameRate : 15;
    bitRateKbps_ = bitRateKbps;
}

int CX264CodecNew::GetPictureInfo(int* width, int* height, int* bitCount) {
    // Close drops the decoder, so the configured size is reported again even though decoded_ stays
    // set.
    const bool real = decoded_ && decoder_;
    if (width) *width = real ? decoder_->Width() : width_;
    if (height) *height = real ? decoder_->Height() : height_;
    if (bitCount) *bitCount = bitCount_;
    return 1;
}

void CX264CodecNew::SetSize(int width, int height, int bitCount) {
    width_ = width;
    height_ = height;
    bitCount_ = bitCount;
}

void CX264CodecNew::SetSizeCallback(SizeCallback callback, void* context) {
    sizeCallback_ = callback;
    sizeContext_ = context;
}
