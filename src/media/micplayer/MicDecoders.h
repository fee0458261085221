// The player's two decoders behind one small interface: kind 0 decodes AAC
// access units to interleaved 16-bit PCM, kind 1 decodes H.264 to packed
// RGB24 with its rows stored bottom-up. Both are made from the stream's
// sequence header and replaced when a new one arrives.
//
// Each decoder belongs to one mic's decoding thread; no lock of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace micplayer {

// Given with event 3.
struct MicAudioInfo {
    uint8_t channels = 2;
    uint16_t bitRate = 0;
    uint32_t sampleRate = 44100;
    uint16_t bitsPerSample = 16;
};

// Given with event 4.
struct MicVideoInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 12;
    uint32_t value = 10;
};

// The AVC sequence header (FLV video body with packet type 0) as Annex B:
// 00 00 00 01 SPS 00 00 00 01 PPS. False when a length runs past the body.
bool AvcSequenceHeaderToAnnexB(const uint8_t* body, size_t length, std::vector<uint8_t>* out);

// Rewrites every 4-byte big-endian NAL length of an access unit into a start
// code, in place. False when a length runs past the data.
bool LengthPrefixedToAnnexB(uint8_t* data, size_t length);

// The AudioSpecificConfig an encoder would announce for this stream when the
// sequence header carries none: 44100 Hz stereo, object type 29 when
// 16000 <= rate <= 44000, else 5, with explicit hierarchical signalling.
std::vector<uint8_t> BuildAudioSpecificConfig(uint32_t bitRate);

class MicDecoderOps {
  public:
    enum Kind { kAudio = 0, kVideo = 1 };
    virtual ~MicDecoderOps() = default;
    virtual Kind kind() const = 0;
    // 0, or -1 when the decoder cannot be opened from this header.
    virtual int Open(const uint8_t* body, size_t length, uint32_t bitRate) = 0;
    // 1 with *outBytes set when output came out; 0 when none did (no
    // picture yet); -1 on a decoding error or output larger than capacity.
    virtual int Decode(const uint8_t* data, size_t length, uint8_t* out, size_t capacity,
                       size_t* outBytes) = 0;
    virtual void Close() = 0;
};

class MicAudioDecoder : public MicDecoderOps {
  public:
    MicAudioDecoder() = default;
    ~MicAudioDecoder() override { Close(); }
    Kind kind() const override { return kAudio; }
    int Open(const uint8_t* body, size_t length, uint32_t bitRate) override;
    int Decode(const uint8_t* data, size_t length, uint8_t* out, size_t capacity,
               size_t* outBytes) override;
    void Close() override;
    const MicAudioInfo& info() const { return info_; }

  private:
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::vector<uint8_t> input_;
    MicAudioInfo info_;
};

class MicVideoDecoder : public MicDecoderOps {
  public:
    MicVideoDecoder() = default;
    ~MicVideoDecoder() override { Close(); }
    Kind kind() const override { return kVideo; }
    int Open(const uint8_t* body, size_t length, uint32_t bitRate) override;
    int Decode(const uint8_t* data, size_t length, uint8_t* out, size_t capacity,
               size_t* outBytes) override;
    void Close() override;
    const MicVideoInfo& info() const { return info_; }

  private:
    int Send(const uint8_t* data, size_t length);
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    int scalerWidth_ = 0;
    int scalerHeight_ = 0;
    std::vector<uint8_t> input_;
    std::vector<uint8_t> rgb_;  // the picture top-down, before the row flip
    MicVideoInfo info_;
};

}  // namespace micplayer
