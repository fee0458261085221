/*
 * Fills the codec interface without coding anything: Open, Decode and Encode answer 0, and the
 * last two also set the output length to zero. The picture size given at construction can still be
 * asked for.
 */
#include "media/engine/X264Codec.h"

#include "platform/foundation/Log.h"

CX264Codec::CX264Codec(int width, int height, int bitCount)
    : width_(uint16_t(width)), height_(uint16_t(height)), bitCount_(uint16_t(bitCount)) {
    capability_ |= kRepeatsFrames;
}

CX264Codec::~CX264Codec() {
    Close();
}

// The mode is remembered for the log text in Close, which is written for an opened codec.
int CX264Codec::Open(int mode) {
    openMode_ = mode;
    // No entry points exist for this path.
    opened_ = false;
    return 0;
}

int CX264Codec::Close() {
    if (opened_) {
        RC_LOGI(openMode_ == kDecoder ? "CX264Codec::Close:Decoder Close End"
                                      : "CX264Codec::Close:Encoder Close End");
        RC_LOGI("CX264Codec::Close:Codec Closed!");
    }
    opened_ = false;
    return 1;
}

int CX264Codec::Decode(const uint8_t*, int, uint8_t*, int, int* outputLength, int) {
    // Cleared so that a caller who looks at the length alone sees no output.
    if (outputLength) *outputLength = 0;
    return 0;
}

int CX264Codec::Encode(const uint8_t*, int, uint8_t*, int, int* outputLength, int*) {
    if (outputLength) *outputLength = 0;
    return 0;
}

int CX264Codec::GetPictureInfo(int* width, int* height, int* bitCount) {
    if (width) *width = width_;
    if (height) *height = height_;
    if (bitCount) *bitCount = bitCount_;
    return 1;
}
