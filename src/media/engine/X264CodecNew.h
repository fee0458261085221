// H.264 video codec of a receive channel (codec number 29, "x264"), decoding
// through libavcodec. Pictures are delivered as I420 at their real size:
// a stream that differs from the configured size is followed, and a picture
// larger than the caller's buffer is never written into it (Decode answers
// kPictureTooLarge and CopyPicture delivers it once the caller has room).
//
// Owned by its receive channel; used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "media/engine/Codec.h"
#include "media/engine/H264Decoder.h"

class CX264CodecNew : public CCodec {
  public:
    using SizeCallback = void (*)(void* context, int width, int height, int bitCount, int bytes);
    static constexpr int kPictureTooLarge = CH264Decoder::kPictureTooLarge;

    CX264CodecNew(int width, int height, int bitCount);
    ~CX264CodecNew() override;

    // The decoder only (encoder mode gives 0).
    int Open(int mode) override;
    int Close() override;
    // No input: *outputLength = width x height x 3 and 1, nothing decoded.
    int Decode(const uint8_t* input, int inputLength, uint8_t* output, int capacity,
               int* outputLength, int flag) override;
    // This edition sends nothing (0).
    int Encode(const uint8_t* input, int length, uint8_t* output, int value, int* outputLength,
               int* outValue) override;
    // The last decoded picture's size; the configured one before any.
    int GetPictureInfo(int* width, int* height, int* bitCount) override;

    int CopyPicture(uint8_t* output, int capacity, int* outputLength) const;
    void SetSize(int width, int height, int bitCount);
    void SetSizeCallback(SizeCallback callback, void* context);

  private:
    std::unique_ptr<CH264Decoder> decoder_;
    int width_;
    int height_;
    int bitCount_;
    bool decoded_ = false;
    SizeCallback sizeCallback_ = nullptr;
    void* sizeContext_ = nullptr;
};
