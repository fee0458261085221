/*
 * Puts one codec interface over a separate decoder and encoder unit and handles the 8-byte frame
 * header between them and the caller. SetParameters stores the stream description, Open creates
 * the unit for the requested mode and hands it that description, and Decode or Encode then work on
 * that unit until Close destroys it. Decode strips the header when it is there; Encode writes it
 * in front of every unit it returns.
 */
#include "media/engine/codecs/CAACCodec.h"

#include <cstring>
#include <new>

#include "media/engine/codecs/CAacDecoder.h"
#include "media/engine/codecs/CAacEncoder.h"
#include "platform/foundation/Log.h"

CAACCodec::CAACCodec() = default;

CAACCodec::~CAACCodec() {
    Close();
}

int CAACCodec::Open(int mode) {
    mode_ = mode;
    if (mode == kEncoder) {
        if (!encoder_) {
            encoder_.reset(new (std::nothrow) CAacEncoder());
            if (!encoder_) return 0;
        }
        if (!encoder_->SetParameters(bitRate_, sampleRate_, channels_, bits_)) return 0;
        return encoder_->Open();
    }
    if (!decoder_) {
        decoder_.reset(new (std::nothrow) CAacDecoder());
        if (!decoder_) return 0;
    }
    // The stored description is applied before opening, because the decoder builds its
    // configuration from it; a refused description fails the open.
    if (!decoder_->SetParameters(bitRate_, sampleRate_, channels_, bits_)) return 0;
    return decoder_->Open();
}

int CAACCodec::Close() {
    decoder_.reset();
    encoder_.reset();
    return 1;
}

int CAACCodec::Decode(const uint8_t* input, int inputLength, uint8_t* output, int capacity,
                      int* outputLength, int flag) {
    if (!decoder_ || !outputLength) return 0;
    if (input && inputLength >= 2) {
        uint16_t magic;
        // Copied out rather than read through a cast, since input may have any alignment.
        std::memcpy(&magic, input, 2);
        if (magic == kFrameMagic) {
            if (inputLength < kFrameHeaderBytes) return 0;
            // A 108-byte framed input reaches the decoder as 100 bytes, a bare header as length 0,
            // which the decoder answers with a quiet frame.
            input += kFrameHeaderBytes;
            inputLength -= kFrameHeaderBytes;
        }
    }
    return decoder_->Decode(input, inputLength, output, capacity, outputLength, flag);
}

int CAACCodec::Encode(const uint8_t* input, int length, uint8_t* output, int, int* outputLength,
                      int* outValue) {
    if (!outputLength) return 0;
    // Read before the next line clears it: the same variable carries the capacity in and the
    // length out.
    const int capacity = *outputLength;
    *outputLength = 0;
    if (outValue) *outValue = 0;
    if (!encoder_ || !encoder_->IsOpen() || !output) return 0;
    if (input && length > 0 && !encoder_->Push(input, length)) return 0;
    if (encoder_->Ready() > 0) {
        int bytes = 0;
        // At most one unit leaves per call, even if Push completed several; the rest are counted
        // in *outValue. A capacity of 8 or less fails before Pop, so the unit stays queued.
        if (capacity <= kFrameHeaderBytes ||
            !encoder_->Pop(output + kFrameHeaderBytes, capacity - kFrameHeaderBytes, &bytes))
            return 0;
        const uint16_t magic = kFrameMagic;
        const uint16_t size = uint16_t(bytes);
        const uint32_t zero = 0;
        std::memcpy(output, &magic, 2);
        std::memcpy(output + 2, &size, 2);
        std::memcpy(output + 4, &zero, 4);
        *outputLength = bytes + kFrameHeaderBytes;
    }
    if (outValue) *outValue = int(encoder_->Ready());
    return 1;
}

int CAACCodec::SetParameters(int bitRate, int sampleRate, int channels, int bits) {
    // 64 becomes 64000; 1000 and above is kept as bit/s.
    bitRate_ = bitRate < 1000 ? bitRate * 1000 : bitRate;
    sampleRate_ = sampleRate;
    channels_ = uint16_t(channels);
    bits_ = uint16_t(bits);
    if (decoder_) decoder_->SetParameters(bitRate_, sampleRate_, channels_, bits_);
    if (encoder_) encoder_->SetParameters(bitRate_, sampleRate_, channels_, bits_);
    return 1;
}
