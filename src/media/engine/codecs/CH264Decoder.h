// libavcodec's H.264 decoder behind the engine's decoder wrapper: one Annex B
// access unit in, one planar YUV 4:2:0 picture out, copied tightly packed
// (Y, then U, then V) into the caller's buffer, never past its capacity, or
// lent as its planes until the next decode.
//
// Used by one thread at a time (its codec's); no lock.
#pragma once

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class CH264Decoder {
  public:
    static constexpr int kPictureTooLarge = -2;
    // Zero bytes the decoder may read past the end of an access unit (its
    // bitstream reader works in whole words).
    static constexpr int kInputPadding = 64;

    CH264Decoder();
    ~CH264Decoder();
    CH264Decoder(const CH264Decoder&) = delete;
    CH264Decoder& operator=(const CH264Decoder&) = delete;

    // Finds the decoder and makes its context (preset to 352 x 288). 1 or 0.
    int Create();
    // 1 or 0.
    int Open();
    void Close();

    // 1: a picture was copied, *outputLength bytes. 0: the input did not
    // decode to a picture. kPictureTooLarge: the picture needs more than
    // capacity bytes (*outputLength says how many); it is kept and
    // CopyPicture can deliver it into a larger buffer.
    int Decode(const uint8_t* input, int length, uint8_t* output, int capacity, int* outputLength);
    // Decodes an access unit followed by kInputPadding zero bytes in place,
    // without copying it, and keeps the picture. 1: a picture is kept; 0: none.
    int DecodePadded(const uint8_t* input, int length);
    // Copies the last decoded picture; same results as Decode.
    int CopyPicture(uint8_t* output, int capacity, int* outputLength) const;
    // The last decoded picture's planes (rows of its width, stride bytes
    // apart), valid until the next decode or close. 1, or 0 when none.
    int Planes(const uint8_t* plane[3], int stride[3]) const;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // I420 bytes of the current picture size.
    int64_t PictureBytes() const { return int64_t(planeSize_[0]) + planeSize_[1] + planeSize_[2]; }

  private:
    void SetPictureSize(int width, int height);
    static void ReleaseInput(void* self, uint8_t* data);

    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::vector<uint8_t> input_;  // Decode's copy of the access unit, with the padding
    bool havePicture_ = false;
    bool inputHeld_ = false;           // libavcodec holds the lent input
    bool inputKeptByDecoder_ = false;  // it held one past a send: lend no more
    int width_ = 352;
    int height_ = 288;
    int planeWidth_[3] = {352, 176, 176};
    int planeHeight_[3] = {288, 144, 144};
    int planeSize_[3] = {101376, 25344, 25344};
};
