// The AAC encoding unit of CAACCodec, over libavcodec's native AAC encoder
// (AAC-LC: no HE-AAC encoder is at hand). PCM blocks of any length go in;
// access units of 1024 samples per channel come out, one at a time.
//
// Framing: when the stream description implies AAC-LC for the receiving
// decoder (which builds its configuration from the same description), the
// units go out raw; otherwise each carries an ADTS header, which makes the
// receiving decoder switch to ADTS and read the real (LC) configuration
// from the stream instead of the HE-AAC one it would assume.
//
// Used by one thread at a time (its codec's); no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class CAacEncoder {
  public:
    static constexpr int kFrameSamples = 1024;

    CAacEncoder();
    ~CAacEncoder();
    CAacEncoder(const CAacEncoder&) = delete;
    CAacEncoder& operator=(const CAacEncoder&) = delete;

    // Bit rate in bit/s. 1, or 0 for channel counts outside 1..2, bits other
    // than 16 or a rate the encoder does not take.
    int SetParameters(int bitRate, int sampleRate, int channels, int bits);
    int Open();
    void Close();
    bool IsOpen() const { return context_ != nullptr; }

    // Takes interleaved 16-bit PCM (any number of whole sample frames).
    // 1, or 0 when the encoder refused it.
    int Push(const uint8_t* pcm, int bytes);
    // The next access unit (with its ADTS header when framed so) into out;
    // 1 with *length set, 0 when none is ready or it does not fit.
    int Pop(uint8_t* out, int capacity, int* length);
    size_t Ready() const { return units_.size(); }
    bool Adts() const { return adts_; }
    int SampleRate() const { return sampleRate_; }

    // The 7-byte ADTS header of an LC frame of payloadBytes (no CRC).
    static void WriteAdtsHeader(uint8_t out[7], int sampleRate, int channels, int payloadBytes);

  private:
    int EncodeFrame(bool flush);
    int Drain();

    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::vector<int16_t> pending_;  // interleaved samples not yet encoded
    std::deque<std::vector<uint8_t>> units_;
    bool adts_ = false;
    int bitRate_ = 128000;
    int sampleRate_ = 44100;
    int channels_ = 2;
    int bits_ = 16;
};
