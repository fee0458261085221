// The older H.264 codec (codec number 10, "h264"). Its decoder needs a
// table of entry points that this edition never supplies, so it never opens
// as a decoder and a receive channel with this number does not start. As an
// encoder it runs over libx264 and writes its frame format: byte 0 key flag,
// byte 1 frame sequence (previous + 1 modulo 250), then the Annex B data.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/engine/codecs/CCodec.h"

class CH264Encoder;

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
    // What the encoder opens with.
    void SetEncoderParameters(int frameRate, int bitRateKbps);
    int EncoderBitRate() const { return bitRateKbps_; }

  private:
    uint16_t width_;
    uint16_t height_;
    uint16_t bitCount_;
    int openMode_ = -1;
    bool opened_ = false;
    int frameRate_ = 15;
    int bitRateKbps_ = 0;
    uint8_t sequence_ = 0;  // 0..249
    std::unique_ptr<CH264Encoder> encoder_;
    std::vector<uint8_t> picture_;
};
