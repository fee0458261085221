// libavcodec's H.264 decoder behind the engine's decoder wrapper: one Annex B
// access unit in, one planar YUV 4:2:0 picture out, copied tightly packed
// (Y, then U, then V) into the caller's buffer, never past its capacity.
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
    // Copies the last decoded picture; same results as Decode.
    int CopyPicture(uint8_t* output, int capacity, int* outputLength) const;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // I420 bytes of the current picture size.
    int64_t PictureBytes() const { return int64_t(planeSize_[0]) + planeSize_[1] + planeSize_[2]; }

  private:
    void SetPictureSize(int width, int height);

    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::vector<uint8_t> input_;  // the access unit with libavcodec's padding
    bool havePicture_ = false;
    int width_ = 352;
    int height_ = 288;
    int planeWidth_[3] = {352, 176, 176};
    int planeHeight_[3] = {288, 144, 144};
    int planeSize_[3] = {101376, 25344, 25344};
};
