// AAC audio codec of a receive channel (codec number 11). Frames arrive as
// one access unit behind the engine's 8-byte header {0x676C, payload length,
// 0} (16-bit fields in native order), as bare access units, or as ADTS.
//
// Owned by its receive channel; used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "media/engine/Codec.h"

class CAacDecoder;

class CAACCodec : public CAudioCodec {
  public:
    static constexpr uint16_t kFrameMagic = 0x676C;  // bytes 6C 67: "lg"
    static constexpr int kFrameHeaderBytes = 8;

    CAACCodec();
    ~CAACCodec() override;

    int Open(int mode) override;
    int Close() override;
    int Decode(const uint8_t* input, int inputLength, uint8_t* output, int capacity,
               int* outputLength, int flag) override;
    // This edition sends nothing: there is no encoder (0).
    int Encode(const uint8_t* input, int length, uint8_t* output, int value, int* outputLength,
               int* outValue) override;
    // A bit rate below 1000 is taken as kbit/s.
    int SetParameters(int bitRate, int sampleRate, int channels, int bits) override;

    CAacDecoder* Decoder() { return decoder_.get(); }
    int BitRate() const { return bitRate_; }

  private:
    int mode_ = kDecoder;
    std::unique_ptr<CAacDecoder> decoder_;
    int bitRate_ = 20000;
    int sampleRate_ = 44100;
    uint16_t channels_ = 2;
    uint16_t bits_ = 16;
};
