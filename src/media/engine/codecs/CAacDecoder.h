// The AAC decoding unit of CAACCodec, over libavcodec's native AAC decoder.
// It starts on raw access units described by an AudioSpecificConfig it builds
// from the stream description, and switches once to ADTS when a stream turns
// out to carry ADTS headers. Output is 16-bit interleaved PCM.
//
// Used by one thread at a time (its codec's); no lock.
#pragma once

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class CAacDecoder {
  public:
    CAacDecoder();
    ~CAacDecoder();
    CAacDecoder(const CAacDecoder&) = delete;
    CAacDecoder& operator=(const CAacDecoder&) = delete;

    // Stream description (bit rate in bit/s); builds the configuration.
    // 1, or 0 for a channel count outside 1..6.
    int SetParameters(int bitRate, int sampleRate, int channels, int bits);
    // Opens the raw decoder with the configuration. 1 or 0.
    int Open();
    void Close();
    // Decodes one access unit (raw or ADTS). fill = 0 asks for a concealed
    // frame without input. 1 with *pcmBytes set; 0 on failure or when the
    // frame does not fit capacity.
    int Decode(const uint8_t* data, int length, uint8_t* pcm, int capacity, int* pcmBytes,
               int fill);

    const std::vector<uint8_t>& AudioSpecificConfig() const { return asc_; }
    bool IsAdts() const { return adts_; }
    int ObjectType() const { return objectType_; }

  private:
    int OpenContext(bool adts);
    int Receive(uint8_t* pcm, int capacity, int* pcmBytes);
    static void ReleaseInput(void* self, uint8_t* data);

    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::vector<uint8_t> input_;  // the access unit with libavcodec's padding
    // Lent to libavcodec, which reads it in place instead of copying it for
    // every unit. Should the decoder hold it past a send, it is kept aside
    // (its bytes unchanged) and later units are copied.
    std::vector<uint8_t> heldInput_;
    bool inputHeld_ = false;           // libavcodec holds the lent input
    bool inputKeptByDecoder_ = false;  // it held one past a send: lend no more
    std::vector<uint8_t> asc_;
    std::vector<int16_t> scratch_;
    bool adts_ = false;
    int objectType_ = 0;
    int bitRate_ = 20000;
    int sampleRate_ = 44100;
    int channels_ = 2;
    int bits_ = 16;
    int lastFrameBytes_ = 0;  // size of the last decoded frame, for concealment
};
