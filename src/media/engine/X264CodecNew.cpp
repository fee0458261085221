/*
 * Decodes H.264 through a CH264Decoder that exists from a successful Open until Close. After a
 * decoded picture the optional callback is told its real size, and GetPictureInfo changes from the
 * configured size to that one.
 */
#include "media/engine/X264CodecNew.h"

#include <new>

CX264CodecNew::CX264CodecNew(int width, int height, int bitCount)
    : width_(width), height_(height), bitCount_(bitCount) {
    capability_ |= kSendReceiveH264;
}

CX264CodecNew::~CX264CodecNew() {
    Close();
}

int CX264CodecNew::Open(int mode) {
    if (mode != kDecoder) return 0;
    // Open always starts with a fresh decoder, so nothing from an earlier stream carries over.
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
    return 1;
}

int CX264CodecNew::Decode(const uint8_t* input, int inputLength, uint8_t* output, int capacity,
                          int* outputLength, int flag) {
    if (!outputLength) return 0;
    // A size query that works before Open as well: 640 x 480 gives 921600 bytes.
    if (!input || inputLength <= 0) {
        *outputLength = width_ * height_ * 3;
        return 1;
    }
    if (!decoder_) return 0;
    const int r = decoder_->Decode(input, inputLength, output, capacity, outputLength);
    // Other answers, kPictureTooLarge among them, go back unchanged, without the callback and
    // without marking a picture as decoded.
    if (r != 1) return r;
    decoded_ = true;
    if (sizeCallback_) {
        // Called after each successful decode, not just when the size changes. The first call
        // carries the configured bit count; later ones carry 24 unless SetSize changes it.
        sizeCallback_(sizeContext_, decoder_->Width(), decoder_->Height(), bitCount_,
                      *outputLength);
        bitCount_ = 24;
    }
    return 1;
}

int CX264CodecNew::CopyPicture(uint8_t* output, int capacity, int* outputLength) const {
    if (!decoder_) return 0;
    return decoder_->CopyPicture(output, capacity, outputLength);
}

int CX264CodecNew::Encode(const uint8_t*, int, uint8_t*, int, int* outputLength, int*) {
    if (outputLength) *outputLength = 0;
    return 0;
}

int CX264CodecNew::GetPictureInfo(int* width, int* height, int* bitCount) {
    // decoded_ stays true after Close, so the decoder is tested too; without that test this would
    // go through a null pointer.
    const bool real = decoded_ && decoder_;
    if (width) *width = real ? decoder_->Width() : width_;
    if (height) *height = real ? decoder_->Height() : height_;
    if (bitCount) *bitCount = bitCount_;
    return 1;
}

// Changes the configured values alone; the decoder keeps following the stream's own size.
void CX264CodecNew::SetSize(int width, int height, int bitCount) {
    width_ = width;
    height_ = height;
    bitCount_ = bitCount;
}

void CX264CodecNew::SetSizeCallback(SizeCallback callback, void* context) {
    sizeCallback_ = callback;
    sizeContext_ = context;
}
