/*
 * Decodes AAC frames through a CAacDecoder that exists between Open and Close. The stream
 * parameters are kept here, so they can be set before Open and are handed over when it runs.
 * Decode removes the engine's header when a frame carries one and passes other input on as it
 * came.
 */
#include "media/engine/AACCodec.h"

#include <cstring>
#include <new>

#include "media/engine/AacDecoder.h"
#include "platform/foundation/Log.h"

CAACCodec::CAACCodec() = default;

CAACCodec::~CAACCodec() {
    Close();
}

int CAACCodec::Open(int mode) {
    mode_ = mode;
    if (mode == kEncoder) {
        RC_LOGE("Unable to open encoder");
        return 0;
    }
    // A second Open without Close keeps the same decoder object and gives it the parameters again.
    if (!decoder_) {
        decoder_.reset(new (std::nothrow) CAacDecoder());
        if (!decoder_) return 0;
    }
    if (!decoder_->SetParameters(bitRate_, sampleRate_, channels_, bits_)) return 0;
    return decoder_->Open();
}

int CAACCodec::Close() {
    decoder_.reset();
    return 1;
}

int CAACCodec::Decode(const uint8_t* input, int inputLength, uint8_t* output, int capacity,
                      int* outputLength, int flag) {
    if (!decoder_ || !outputLength) return 0;
    if (input && inputLength >= 2) {
        uint16_t magic;
        // Copied rather than read through a cast pointer, because the input may not be aligned for
        // 16-bit access.
        std::memcpy(&magic, input, 2);
        if (magic == kFrameMagic) {
            // A marked frame must hold the whole header. One of 108 bytes goes on as 100 bytes of
            // payload, one of exactly 8 as none.
            if (inputLength < kFrameHeaderBytes) return 0;
            input += kFrameHeaderBytes;
            inputLength -= kFrameHeaderBytes;
        }
    }
    return decoder_->Decode(input, inputLength, output, capacity, outputLength, flag);
}

int CAACCodec::Encode(const uint8_t*, int, uint8_t*, int, int* outputLength, int*) {
    if (outputLength) *outputLength = 0;
    return 0;
}

int CAACCodec::SetParameters(int bitRate, int sampleRate, int channels, int bits) {
    // 64 becomes 64000, while 1000 and above stay as given.
    bitRate_ = bitRate < 1000 ? bitRate * 1000 : bitRate;
    sampleRate_ = sampleRate;
    channels_ = uint16_t(channels);
    bits_ = uint16_t(bits);
    if (decoder_) decoder_->SetParameters(bitRate_, sampleRate_, channels_, bits_);
    return 1;
}
