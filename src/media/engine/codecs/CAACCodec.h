// AAC audio codec (codec number 11). Frames arrive as one access unit behind
// the engine's 8-byte header {0x676C, payload length, 0} (16-bit fields in
// native order), as bare access units, or as ADTS. In encoder mode it makes
// such frames: one access unit (raw, or ADTS where the receiving decoder
// would otherwise assume HE-AAC; see CAacEncoder) behind the 8-byte header.
//
// Owned by its receive channel; used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "media/engine/codecs/CCodec.h"

class CAacDecoder;
class CAacEncoder;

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
    // Takes a PCM block (or none) and writes the next access unit behind
    // the 8-byte header; *outputLength 0 while the encoder fills its first
    // frames. *outValue: units still waiting (drain them with no input).
    int Encode(const uint8_t* input, int length, uint8_t* output, int value, int* outputLength,
               int* outValue) override;
    // A bit rate below 1000 is taken as kbit/s.
    int SetParameters(int bitRate, int sampleRate, int channels, int bits) override;

    CAacDecoder* Decoder() { return decoder_.get(); }
    CAacEncoder* Encoder() { return encoder_.get(); }
    int BitRate() const { return bitRate_; }

  private:
    int mode_ = kDecoder;
    std::unique_ptr<CAacDecoder> decoder_;
    std::unique_ptr<CAacEncoder> encoder_;
    int bitRate_ = 20000;
    int sampleRate_ = 44100;
    uint16_t channels_ = 2;
    uint16_t bits_ = 16;
};
