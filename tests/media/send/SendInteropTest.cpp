// One engine's output on another's input: what a send channel of engine A
// sent to its media server is handed, datagram for datagram, by a second
// media server to engine B, which receives it on a mic whose channel ids are
// A's send channels, decodes it with its own receive path and hands PCM and
// pictures to the mic callbacks.
#include <gtest/gtest.h>

#include <mutex>

#include "RoomKernel/base/pack/MicRecords.h"
#include "SendFixture.h"

using namespace sendtest;

namespace {

struct Sink {
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<float> left;
    static int Video(void* ctx, STRU_VIDEO_FRAME* f) {
        auto* s = static_cast<Sink*>(ctx);
        if (f == nullptr || f->miWidth != 320 || f->miHeight != 240) return 0;
        std::lock_guard<std::mutex> lock(s->mutex);
        s->pictures.emplace_back(f->mpData, f->mpData + f->miSize);
        return 0;
    }
    static int Audio(void* ctx, const uint8_t* pcm, uint32_t size) {
        auto* s = static_cast<Sink*>(ctx);
        if (pcm == nullptr) return 0;
        std::lock_guard<std::mutex> lock(s->mutex);
        for (uint32_t i = 0; i + 3 < size; i += 4) {
            int16_t v;
            std::memcpy(&v, pcm + i, 2);
            s->left.push_back(float(v));
        }
        return 0;
    }
    size_t Pictures() {
        std::lock_guard<std::mutex> lock(mutex);
        return pictures.size();
    }
    size_t Samples() {
        std::lock_guard<std::mutex> lock(mutex);
        return left.size();
    }
};

class Interop : public JoinedEngine {};

TEST_F(Interop, OneEnginesOutputPlaysOnAnother) {
    uint32_t audio = 0, video = 0;
    ASSERT_EQ(endpoint->CreateSendChannelByType(0, audioParams(44100, 2, 128), &audio), 1);
    ASSERT_EQ(endpoint->CreateSendChannelByType(1, videoParams(320, 240, 15, 800), &video), 1);

    // Engine B, on the real clock, joined to its own server, mic 0 tuned to
    // A's channels.
    Events eventsB;
    ls::MediaService serverB;
    ls::MediaSessionScript scriptB{serverB};
    Sink sink;
    CChatRoomVideo b;
    ASSERT_EQ(b.Open(), 1);
    b.SetMsgBus(&Events::Bus, &eventsB);
    b.SetToken(99);
    ASSERT_EQ(b.ConnMediaServer(kUser + 1, "127.0.0.1", serverB.port(), nullptr, 1, kRoom), 1);
    ASSERT_TRUE(eventsB.log.waitFor("3:1", 1, 10s));
    STRU_AUDIO_INFO a;
    a.codecId = 4;  // aac
    a.samplesPerSecond = 44100;
    a.bitRateKbps = 128;
    a.channels = 2;
    a.bitsPerSample = 16;
    a.channelId = audio;
    STRU_VIDEO_INFO v;
    v.codecId = 7;  // x264
    v.framesPerSecond = 15;
    v.width = 320;
    v.height = 240;
    v.bitCount = 24;
    v.channelId = video;
    ASSERT_EQ(b.CreateMic(0), 1);
    ASSERT_EQ(b.SetMicAudioInfo(0, a), 1);
    ASSERT_EQ(b.SetMicVideoInfo(0, v), 1);
    ASSERT_EQ(b.OpenMic(0, &Sink::Video, &sink, &Sink::Audio, &sink), 1);

    // A sends 1.2 s of tone and pictures.
    Tone tone;
    std::vector<std::vector<uint8_t>> pictures;
    for (int n = 0; n < 20; ++n) {
        pictures.push_back(testPicture(320, 240, n));
        ASSERT_EQ(
            endpoint->SendVideoFrame(video, pictures.back().data(), int(pictures.back().size()), 0),
            1);
        for (int k = 0; k < 3; ++k) {
            const auto block = tone.block(882);
            ASSERT_EQ(endpoint->SendAudioFrame(audio, block.data(), int(block.size()), 0), 1);
        }
        clock.advance(60);
    }
    std::vector<ls::Received> media;
    ASSERT_TRUE(server.waitUntil([&] {
        media.clear();
        for (const auto& r : server.received())
            if (r.bytes.size() >= 12 && (r.bytes[1] & 0x7f) < 100 && !(r.bytes[1] >= 200))
                media.push_back(r);
        return ls::sentFrames(server.received(), video).size() >= 20;
    }));
    for (const auto& r : media) serverB.sendRaw(r.bytes);

    ASSERT_TRUE(
        rctest::waitUntil([&] { return sink.Pictures() >= 10 && sink.Samples() > 22050; }, 30s))
        << sink.Pictures() << " pictures, " << sink.Samples() << " samples";
    b.Close();

    std::lock_guard<std::mutex> lock(sink.mutex);
    // Every picture B shows is one of those A captured.
    for (size_t i = 0; i < sink.pictures.size(); ++i) {
        double best = 1e9;
        for (const auto& p : pictures) {
            const auto reference = referenceLuma(p, 320, 240);
            double error = 0;
            for (size_t k = 0; k < reference.size(); ++k)
                error += std::abs(double(sink.pictures[i][k]) - reference[k]);
            best = std::min(best, error / double(reference.size()));
        }
        EXPECT_LT(best, 6.0) << "picture " << i;
    }
    // B plays the tone.
    std::vector<float> loud;
    for (float s : sink.left)
        if (std::abs(s) > 0) loud.push_back(s);
    ASSERT_GT(loud.size(), 11025u);
    std::vector<float> tail(loud.begin() + long(loud.size() / 4), loud.end());
    const double at = tonePower(tail, 1000, 44100);
    for (double other : {500.0, 1500.0, 2000.0, 4000.0})
        EXPECT_GT(at, 100 * tonePower(tail, other, 44100)) << other;
}

}  // namespace
