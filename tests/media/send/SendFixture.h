// An engine object on a manual clock, joined to the media stand-in on
// loopback, whose endpoint carries the send channels under test; and a
// libavcodec decoder used on the stand-in's side, apart from the engine's
// codec classes.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "localservice/media/MediaService.h"
#include "localservice/media/SentMedia.h"
#include "localservice/media/session/MediaSessionScript.h"
#include "media/engine/facade/CChatRoomVideo.h"
#include "platform/foundation/Clock.h"
#include "tests/support/Threads.h"
#include "tests/support/Wait.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace sendtest {

using namespace std::chrono_literals;
using rctest::liveThreadNames;
using rctest::liveThreads;
using rctest::settledThreadBaseline;

struct Events {
    static int Bus(void* ctx, uint32_t type, void* data) {
        auto* self = static_cast<Events*>(ctx);
        std::string e = std::to_string(type);
        if (type == kAvsConnMediaServerDone)
            e += ":" + std::to_string(static_cast<STRU_CONN_MEDIA_SERVER_DONE*>(data)->result);
        if (type == kAvsChannelNetState) {
            auto* s = static_cast<STRU_CHANNEL_NET_STATE*>(data);
            e += ":" + std::to_string(s->channelId) + ":" + std::to_string(s->lossFraction) + ":" +
                 std::to_string(s->peerLoss);
        }
        self->log.add(e);
        return 0;
    }
    rctest::EventLog log;
};

constexpr int64_t kUser = 770022;
constexpr int64_t kRoom = 3344;

// An engine joined to the stand-in. The clock moves only when a test moves
// it, so the capture timing rules are exact.
class JoinedEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(engine.Open(), 1);
        engine.SetMsgBus(&Events::Bus, &events);
        engine.SetToken(4242);
        ASSERT_EQ(engine.ConnMediaServer(kUser, "127.0.0.1", server.port(), nullptr, 1, kRoom), 1);
        // The join goes out on the session's 50 ms passes.
        for (int i = 0; i < 60 && events.log.count("3:") == 0; ++i) {
            const uint64_t before = engine.Session().AlivePasses();
            clock.advance(50);
            ASSERT_TRUE(rctest::waitUntil([&] { return engine.Session().AlivePasses() > before; }));
            events.log.waitFor("3:", 1, 20ms);
        }
        ASSERT_TRUE(events.log.waitFor("3:1", 1, 5s));
        endpoint = engine.EndPoint();
        ASSERT_NE(endpoint, nullptr);
    }
    void TearDown() override { engine.Close(); }

    // Moves the clock, letting the endpoint thread run each 100 ms tick.
    void AdvanceTicks(int ms) {
        for (int done = 0; done < ms; done += 100) {
            const uint64_t before = endpoint->Ticks();
            clock.advance(100);
            ASSERT_TRUE(rctest::waitUntil([&] { return endpoint->Ticks() > before; }));
        }
    }

    platform::ManualClock clock;
    Events events;
    ls::MediaService server;
    ls::MediaSessionScript script{server};
    CChatRoomVideo engine{clock};
    CEndPoint* endpoint = nullptr;
};

inline STRU_SEND_CHANNEL_PARAMS audioParams(uint32_t rate = 44100, uint16_t channels = 2,
                                            uint16_t kbps = 128) {
    STRU_SEND_CHANNEL_PARAMS p;
    p.audio.mbyCodec = 11;
    p.audio.miSampleRate = rate;
    p.audio.miChannels = channels;
    p.audio.miBits = 16;
    p.audio.miBitRate = kbps;
    return p;
}

inline STRU_SEND_CHANNEL_PARAMS videoParams(int width = 320, int height = 240, int fps = 15,
                                            int kbps = 800, uint8_t codec = 29) {
    STRU_SEND_CHANNEL_PARAMS p;
    p.video.mbyCodec = codec;
    p.video.miCaptureWidth = width;
    p.video.miCaptureHeight = height;
    p.video.miFrameRate = uint16_t(fps);
    p.video.miKeyFrame = uint16_t(2 * fps);
    p.video.miBitRate = uint16_t(kbps);
    return p;
}

// A stereo tone of 16-bit samples, continuing across blocks.
struct Tone {
    double frequency = 1000;
    double amplitude = 8000;
    int rate = 44100;
    int channels = 2;
    uint64_t at = 0;
    std::vector<uint8_t> block(int samplesPerChannel) {
        std::vector<uint8_t> out(size_t(samplesPerChannel) * size_t(channels) * 2);
        for (int s = 0; s < samplesPerChannel; ++s, ++at) {
            const auto v = int16_t(std::lround(
                amplitude * std::sin(2 * M_PI * frequency * double(at) / double(rate))));
            for (int c = 0; c < channels; ++c)
                std::memcpy(&out[(size_t(s) * size_t(channels) + size_t(c)) * 2], &v, 2);
        }
        return out;
    }
};

// A picture as a camera hands it: rows bottom-up, pixels B, G, R; smooth
// gradients with a bright square whose place depends on n.
inline std::vector<uint8_t> testPicture(int width, int height, int n) {
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = &out[size_t(height - 1 - y) * size_t(width) * 3];  // top-down y
        for (int x = 0; x < width; ++x) {
            int r = 40 + 160 * x / width, g = 40 + 160 * y / height, b = 120;
            const int sx = 40 + 4 * n, sy = 60;
            if (x >= sx && x < sx + 48 && y >= sy && y < sy + 48) r = g = b = 230;
            row[x * 3 + 0] = uint8_t(b);
            row[x * 3 + 1] = uint8_t(g);
            row[x * 3 + 2] = uint8_t(r);
        }
    }
    return out;
}

// Luma of the picture by the BT.601 formula in floating point, top-down.
inline std::vector<double> referenceLuma(const std::vector<uint8_t>& bgr, int width, int height) {
    std::vector<double> y(size_t(width) * size_t(height));
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &bgr[(size_t(height - 1 - row) * size_t(width) + size_t(x)) * 3];
            y[size_t(row) * size_t(width) + size_t(x)] =
                16 + 0.2568 * p[2] + 0.5041 * p[1] + 0.0979 * p[0];
        }
    return y;
}

// libavcodec's decoder on the stand-in's side.
class LibavDecoder {
  public:
    explicit LibavDecoder(AVCodecID id) {
        const AVCodec* codec = avcodec_find_decoder(id);
        context_ = avcodec_alloc_context3(codec);
        context_->thread_count = 1;
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        ok_ = codec && avcodec_open2(context_, codec, nullptr) >= 0;
    }
    ~LibavDecoder() {
        avcodec_free_context(&context_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
    }
    bool ok() const { return ok_; }
    // Decodes one unit; calls got(frame) for each frame it yields.
    template <class Fn>
    void decode(const std::vector<uint8_t>& unit, Fn&& got) {
        std::vector<uint8_t> padded(unit);
        padded.resize(unit.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        packet_->data = padded.data();
        packet_->size = int(unit.size());
        if (avcodec_send_packet(context_, packet_) < 0) return;
        while (avcodec_receive_frame(context_, frame_) >= 0) {
            got(frame_);
            av_frame_unref(frame_);
        }
    }

  private:
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool ok_ = false;
};

// Power of a frequency in a signal (Goertzel).
inline double tonePower(const std::vector<float>& x, double frequency, double rate) {
    const double w = 2 * M_PI * frequency / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

}  // namespace sendtest
