// The older H.264 codec (codec number 10, "h264"). It decodes through a
// table of entry points that this edition never supplies, so it never opens
// and a channel with this number does not start; it keeps the frame format
// rule: byte 0 key flag, byte 1 frame sequence (0..249), then the data.
#pragma once

#include <cstdint>

#include "media/engine/Codec.h"

class CX264Codec : public CCodec {
  public:
    CX264Codec(int width, int height, int bitCount);
    ~CX264Codec() override;

    int Open(int mode) override;
    int Close() override;
    int Decode(const uint8_t* input, int inputLength, uint8_t* output, int capacity,
               int* outputLength, int flag) override;
    int Encode(const uint8_t* input, int length, uint8_t* output, int value, int* outputLength,
               int* outValue) override;
    int GetPictureInfo(int* width, int* height, int* bitCount) override;

  private:
    uint16_t width_;
    uint16_t height_;
    uint16_t bitCount_;
    int openMode_ = -1;
    bool opened_ = false;
};
