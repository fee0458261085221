// The codec interface every receive channel's decoder implements.
//
// A codec is owned by its receive channel and used on the channel's output
// thread (and opened and closed by the thread that starts and stops the
// channel, never at the same time), or by a send channel and used on the
// thread that feeds it; it has no lock of its own.
#pragma once

#include <cstdint>

class CCodec {
  public:
    enum Mode { kDecoder = 0, kEncoder = 1 };
    // Capability flags.
    static constexpr uint32_t kRepeatsFrames = 1u << 0;    // the older H.264 path
    static constexpr uint32_t kSendReceiveH264 = 1u << 1;  // the libavcodec H.264 path

    virtual ~CCodec() = default;
    // 1 or 0.
    virtual int Open(int mode) = 0;
    virtual int Close() = 0;
    // Decodes one frame of input into output (capacity bytes); 1 with
    // *outputLength set, 0 on failure. Some codecs give other codes, below.
    virtual int Decode(const uint8_t* input, int inputLength, uint8_t* output, int capacity,
                       int* outputLength, int flag) = 0;
    // Encodes input (the send side). *outputLength holds the output's
    // capacity on entry and the bytes written on return (0: nothing ready
    // yet). value: the key-frame request of video codecs; *outValue (when
    // given): 1 for a key frame (video), the units still waiting (audio).
    // 1, or 0 on failure.
    virtual int Encode(const uint8_t* input, int length, uint8_t* output, int value,
                       int* outputLength, int* outValue) = 0;
    // Size of the last decoded picture (video codecs); 0 when the codec has
    // none to tell.
    virtual int GetPictureInfo(int* width, int* height, int* bitCount) { return 0; }

    uint32_t GetCapability() const { return capability_; }

  protected:
    uint32_t capability_ = 0;
};

class CAudioCodec : public CCodec {
  public:
    // Stream description; does nothing here.
    virtual int SetParameters(int bitRate, int sampleRate, int channels, int bits) { return 0; }
};
