// libavcodec's libx264 encoder behind the send side's H.264 codecs: one
// I420 picture in, one Annex B access unit out (SPS and PPS repeated before
// every IDR picture, so a receiver can start at any key frame). The fast
// preset tuned for zero latency: no B frames, no look-ahead, every picture
// comes out at once.
//
// The encoder settings arrive as the engine's settings text: lines
// "name:value " ending in CR LF. input-res and fps set the picture size and
// rate; every other line is handed to x264 as the option of that name (a
// value "a:b" as "a,b").
//
// Used by one thread at a time (its codec's); no lock.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class CH264Encoder {
  public:
    CH264Encoder();
    ~CH264Encoder();
    CH264Encoder(const CH264Encoder&) = delete;
    CH264Encoder& operator=(const CH264Encoder&) = delete;

    // The settings text as (name, value) pairs.
    static std::vector<std::pair<std::string, std::string>> ParseSettings(const std::string& text);
    // The x264 option string ("a=1:b=2") of a settings text, without the
    // lines the context takes (input-res, fps).
    static std::string X264Params(const std::string& text);

    // Even sizes only. bitRateKbps 0: no rate limit beyond the settings.
    int Open(int width, int height, int frameRate, int bitRateKbps, const std::string& settings);
    void Close();
    bool IsOpen() const { return context_ != nullptr; }

    // Encodes one I420 picture of the opened size; key asks for an IDR
    // picture. 1 with *length bytes written (0 when the encoder held the
    // picture back), 0 on failure or when the unit does not fit capacity.
    int Encode(const uint8_t* i420, bool key, uint8_t* out, int capacity, int* length,
               bool* wasKey);

    int Width() const { return width_; }
    int Height() const { return height_; }

  private:
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int64_t pts_ = 0;
};
