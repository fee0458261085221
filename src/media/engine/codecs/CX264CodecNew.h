// H.264 video codec (codec number 29, "x264"): decodes through libavcodec
// for a receive channel; for a send channel it converts captured pictures
// (bottom-up B, G, R rows) to I420 and encodes them with libx264 under the
// engine's settings text, or hands the I420 picture to an encoder callback
// when one is set. Pictures are delivered as I420 at their real size:
// a stream that differs from the configured size is followed, and a picture
// larger than the caller's buffer is never written into it (Decode answers
// kPictureTooLarge and CopyPicture delivers it once the caller has room).
//
// Owned by its receive channel; used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/engine/codecs/CCodec.h"
#include "media/engine/codecs/CH264Decoder.h"
#include "media/engine/codecs/CH264Encoder.h"

class CX264CodecNew : public CCodec {
  public:
    using SizeCallback = void (*)(void* context, int width, int height, int bitCount, int bytes);
    // (context, I420 picture, its bytes, 0, then Encode's output, value,
    // output length and out value); the result is Encode's.
    using EncoderCallback = int (*)(void* context, const uint8_t* picture, int bytes, int zero,
                                    uint8_t* output, int value, int* outputLength, int* outValue);
    static constexpr int kPictureTooLarge = CH264Decoder::kPictureTooLarge;
    static constexpr int kInputPadding = CH264Decoder::kInputPadding;

    CX264CodecNew(int width, int height, int bitCount);
    ~CX264CodecNew() override;

    // Decoder, or libx264 encoder for the configured size with the settings
    // (SetEncoderSettings). 1 or 0.
    int Open(int mode) override;
    int Close() override;
    // No input: *outputLength = width x height x 3 and 1, nothing decoded.
    int Decode(const uint8_t* input, int inputLength, uint8_t* output, int capacity,
               int* outputLength, int flag) override;
    // input: a bottom-up BGR picture of the configured size; value 1 asks
    // for a key frame; *outValue: 1 when the unit is a key frame.
    int Encode(const uint8_t* input, int length, uint8_t* output, int value, int* outputLength,
               int* outValue) override;
    // The last decoded picture's size; the configured one before any.
    int GetPictureInfo(int* width, int* height, int* bitCount) override;

    // Decodes an access unit followed by CH264Decoder::kInputPadding zero
    // bytes without copying it; the picture is kept for CopyPicture and
    // Planes. 1: a picture; 0: none.
    int DecodePadded(const uint8_t* input, int inputLength);
    int CopyPicture(uint8_t* output, int capacity, int* outputLength) const;
    // The kept picture's planes, valid until the next decode. 1, or 0.
    int Planes(const uint8_t* plane[3], int stride[3]) const;
    void SetSize(int width, int height, int bitCount);
    void SetSizeCallback(SizeCallback callback, void* context);
    void SetEncoderCallback(EncoderCallback callback, void* context);
    // The settings text (kept as composed) and the rate the encoder opens with.
    void SetEncoderSettings(const std::string& text, int frameRate, int bitRateKbps);
    const std::string& EncoderSettings() const { return settings_; }

  private:
    // A picture was decoded: its size is the real one from now on.
    void Decoded();

    std::unique_ptr<CH264Decoder> decoder_;
    std::unique_ptr<CH264Encoder> encoder_;
    std::vector<uint8_t> picture_;  // the converted I420 picture
    std::string settings_;
    int frameRate_ = 15;
    int bitRateKbps_ = 0;
    EncoderCallback encoderCallback_ = nullptr;
    void* encoderContext_ = nullptr;
    int width_;
    int height_;
    int bitCount_;
    bool decoded_ = false;
    SizeCallback sizeCallback_ = nullptr;
    void* sizeContext_ = nullptr;
};
