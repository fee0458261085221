// The send path end to end: an endpoint joined to the media stand-in on
// loopback takes PCM blocks and captured pictures; the stand-in reassembles
// the RTP pieces it got and decodes them with libavcodec on its own. Also
// the media mask deciding what goes out, the send devices of the engine
// object, and every thread gone after the channels and the engine close.
#include <gtest/gtest.h>

#include <cstring>

#include "SendFixture.h"
#include "media/engine/send/CAudioInputDevice.h"
#include "media/engine/session/CRtpCommunication.h"
#include "platform/foundation/Log.h"

using namespace sendtest;

namespace {

// Feeds PCM and pictures to a joined endpoint and judges the result from what the server received.
// Channels are created by media type, and the id each one gets is also the SSRC by which its
// packets are picked out on the server. Time moves only through the manual clock, while packets
// arrive on real threads, so the tests wait for a condition before they look at received data. The
// last test builds its own engine instead of using the fixture, because it counts threads from
// before the engine exists.
class SendEndToEnd : public JoinedEngine {};

TEST_F(SendEndToEnd, ToneAndPicturesDecodeOnTheServerSide) {
    uint32_t audio = 0, video = 0;
    ASSERT_EQ(endpoint->CreateSendChannelByType(0, audioParams(44100, 2, 128), &audio), 1);
    ASSERT_EQ(endpoint->CreateSendChannelByType(1, videoParams(320, 240, 15, 800), &video), 1);
    EXPECT_EQ(endpoint->CreateSendChannelByType(1, videoParams(), nullptr), 0);  // one per type

    Tone tone;
    std::vector<std::vector<uint8_t>> pictures;
    const int kPictures = 12;
    for (int n = 0; n < kPictures; ++n) {
        pictures.push_back(testPicture(320, 240, n));
        ASSERT_EQ(
            endpoint->SendVideoFrame(video, pictures.back().data(), int(pictures.back().size()), 0),
            1)
            << n;
        for (int b = 0; b < 3; ++b) {
            // At 44100 Hz, 882 samples last 20 ms, so three blocks match the 60 ms the clock moves
            // per picture. Twelve rounds give 36 blocks, or 31752 samples per channel.
            const auto block = tone.block(882);  // 20 ms
            ASSERT_EQ(endpoint->SendAudioFrame(audio, block.data(), int(block.size()), 0), 1);
        }
        clock.advance(60);
    }
    // Starts at -1 so that the 0 expected below must have been written by the query.
    int silent = -1;
    EXPECT_EQ(endpoint->AudioCaptureQuery(&silent), 1);
    EXPECT_EQ(silent, 0);

    std::vector<ls::SentFrame> videoFrames, audioFrames;
    // Each poll rebuilds both lists, so the checks below work on the snapshot that met the
    // condition. 31752 samples fill 31 AAC frames of 1024, and waiting for 30 leaves one to spare.
    ASSERT_TRUE(server.waitUntil([&] {
        const auto got = server.received();
        videoFrames = ls::sentFrames(got, video);
        audioFrames = ls::sentFrames(got, audio);
        return videoFrames.size() >= size_t(kPictures) && audioFrames.size() >= 30;
    })) << videoFrames.size()
        << " video, " << audioFrames.size() << " audio";

    // Video: key frames every fifth picture; each picture decodes close to
    // the one fed.
    LibavDecoder h264(AV_CODEC_ID_H264);
    ASSERT_TRUE(h264.ok());
    ASSERT_EQ(videoFrames.size(), size_t(kPictures));
    int decoded = 0;
    for (size_t n = 0; n < videoFrames.size(); ++n) {
        const auto& f = videoFrames[n];
        SCOPED_TRACE(n);
        EXPECT_EQ(f.payloadType, 29);
        // With twelve pictures the marker is expected on 0, 5 and 10 only.
        EXPECT_EQ(f.marker, n % 5 == 0);
        if (n > 0) {
            // The bound is 4 below the 60 ms step of the clock.
            EXPECT_GE(f.timestamp - videoFrames[n - 1].timestamp, 56u);
        }
        const auto reference = referenceLuma(pictures[n], 320, 240);
        // The decoder is never flushed and each unit is compared with the picture of the same
        // index, so the stream must yield every picture at once; reordered or delayed frames would
        // break the pairing.
        h264.decode(f.data, [&](AVFrame* frame) {
            // A failed ASSERT leaves only this lambda, not the test, and the picture is then
            // missing from the decoded count.
            ASSERT_EQ(frame->width, 320);
            ASSERT_EQ(frame->height, 240);
            double error = 0;
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x)
                    error += std::abs(double(frame->data[0][y * frame->linesize[0] + x]) -
                                      reference[size_t(y) * 320 + size_t(x)]);
            // Mean absolute difference per pixel, on a luma scale of 0 to 255.
            EXPECT_LT(error / (320 * 240), 6.0);
            ++decoded;
        });
    }
    EXPECT_EQ(decoded, kPictures);

    // Audio: one unit per frame behind the engine's header, ADTS for this
    // configuration; the decoded tone is the one fed.
    LibavDecoder aacDecoder(AV_CODEC_ID_AAC);
    ASSERT_TRUE(aacDecoder.ok());
    std::vector<float> left;
    for (size_t n = 0; n < audioFrames.size(); ++n) {
        const auto& f = audioFrames[n];
        ASSERT_EQ(f.payloadType, 11);
        ASSERT_EQ(f.pieces, 1);
        ASSERT_GE(f.data.size(), 8u);
        ASSERT_EQ(f.data[0], 0x6C);
        ASSERT_EQ(f.data[1], 0x67);
        // Bytes 2 and 3 hold the payload length, low byte first, without the 8 header bytes. A
        // 300-byte frame would carry 292, stored as 0x24 0x01.
        ASSERT_EQ(size_t(f.data[2] | f.data[3] << 8) + 8, f.data.size());
        EXPECT_EQ(f.marker, n == 0);  // the first frame of the talk spurt
        if (n > 0) {
            // Equal timestamps are allowed, since three blocks go in at one clock reading.
            EXPECT_GE(f.timestamp, audioFrames[n - 1].timestamp);
        }
        aacDecoder.decode(std::vector<uint8_t>(f.data.begin() + 8, f.data.end()), [&](AVFrame* fr) {
            ASSERT_EQ(fr->sample_rate, 44100);
            ASSERT_EQ(fr->format, AV_SAMPLE_FMT_FLTP);
            const auto* p = reinterpret_cast<const float*>(fr->extended_data[0]);
            // The planar format keeps each channel in its own plane, so plane 0 is the left one.
            // Scaling by 32768 brings the samples back to the 16-bit units of the tone's
            // amplitude.
            for (int s = 0; s < fr->nb_samples; ++s) left.push_back(p[s] * 32768.0f);
        });
    }
    // The 30 frames waited for give 30 * 1024 = 30720 samples.
    ASSERT_GT(left.size(), 30000u);
    // Drops the first four frames' worth, where the encoder's delay and start-up would distort the
    // measurement.
    std::vector<float> tail(left.begin() + 4096, left.end());
    const double at = tonePower(tail, 1000, 44100);
    // A factor of 100 in power means each other frequency lies at least 20 dB below the tone.
    for (double other : {500.0, 1500.0, 2000.0, 4000.0})
        EXPECT_GT(at, 100 * tonePower(tail, other, 44100)) << other;
    double energy = 0;
    for (float v : tail) energy += double(v) * v;
    // A sine of amplitude 8000 has an RMS of about 5657; the tolerance of 1200 accepts roughly
    // 4457 to 6857.
    EXPECT_NEAR(std::sqrt(energy / double(tail.size())), 8000 / std::sqrt(2.0), 8000 * 0.15);

    EXPECT_EQ(endpoint->RemoveSendChannel(audio), 1);
    EXPECT_EQ(endpoint->RemoveSendChannel(video), 1);
    EXPECT_EQ(endpoint->Session()->SendChannelCount(), 0);
}

TEST_F(SendEndToEnd, MediaMaskDecidesWhatGoesOut) {
    uint32_t audio = 0, video = 0;
    ASSERT_EQ(endpoint->CreateSendChannelByType(0, audioParams(), &audio), 1);
    ASSERT_EQ(endpoint->CreateSendChannelByType(1, videoParams(160, 120, 10, 200), &video), 1);
    uint32_t mask = 0;
    ASSERT_EQ(endpoint->GetTerminalMask(CRtpCommunication::RoomTerminalId(kRoom), &mask), 1);
    EXPECT_EQ(mask, 0xFFFFFFFFu);  // the send devices' bits on the room's entry
    // Audio only: the video device stops encoding.
    ASSERT_EQ(endpoint->SetTerminalMask(CRtpCommunication::RoomTerminalId(kRoom), 0x1), 1);
    const auto picture = testPicture(160, 120, 0);
    // The refusal shows in the return value, before anything could reach the server.
    EXPECT_EQ(endpoint->SendVideoFrame(video, picture.data(), int(picture.size()), 0), 0);
    Tone tone;
    for (int b = 0; b < 5; ++b) {
        const auto block = tone.block(882);
        endpoint->SendAudioFrame(audio, block.data(), int(block.size()), 0);
    }
    // Audio arriving first shows that the path works, which gives the absence of video below its
    // meaning.
    ASSERT_TRUE(
        server.waitUntil([&] { return ls::sentSsrcs(server.received()).count(audio) > 0; }));
    EXPECT_EQ(ls::sentSsrcs(server.received()).count(video), 0u);
    // Every type again: video goes out.
    ASSERT_EQ(endpoint->SetTerminalMask(CRtpCommunication::RoomTerminalId(kRoom), 0xFFFFFFFFu), 1);
    // Moves well past the 100 ms between pictures at 10 per second, so capture timing can't be
    // what holds the next one back.
    clock.advance(200);
    EXPECT_EQ(endpoint->SendVideoFrame(video, picture.data(), int(picture.size()), 0), 1);
    EXPECT_TRUE(
        server.waitUntil([&] { return ls::sentSsrcs(server.received()).count(video) > 0; }));
}

TEST_F(SendEndToEnd, WrongIdsAreRefusedWithTheirLines) {
    uint32_t video = 0;
    ASSERT_EQ(endpoint->CreateSendChannelByType(1, videoParams(160, 120, 10, 200), &video), 1);
    platform::LogCapture log;
    const auto picture = testPicture(160, 120, 0);
    EXPECT_EQ(endpoint->SendVideoFrame(video + 1, picture.data(), int(picture.size()), 0), 0);
    EXPECT_TRUE(log.contains("CSendDevice::SendAudioFrame 通道ID不匹配"));
    // The id exists but belongs to the video channel, so a matching number alone isn't enough.
    EXPECT_EQ(endpoint->SendAudioFrame(video, picture.data(), 100, 0), 0);  // no audio channel
    int w = 0, h = 0, bits = 0;
    EXPECT_EQ(endpoint->GetVideoCaptureValues(&w, &h, &bits), 1);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(endpoint->SetVideoCaptureValues(video + 1, 1, 2, 3), 0);
    EXPECT_EQ(endpoint->SetAudioMute(video, 1), 0);  // not an audio channel
    EXPECT_EQ(endpoint->RemoveSendChannel(video + 1), 0);
}

TEST_F(SendEndToEnd, SendDeviceChannelGoesWithTheDevice) {
    CSendDevice& device = engine.SendDevice(0);
    ASSERT_TRUE(device.Attached());
    // The device has its audio id before any channel exists, and the channel made next must take
    // that id.
    ASSERT_NE(device.AudioChannelId(), 0u);
    ASSERT_EQ(device.CreateSendChannel(0, audioParams()), 1);
    EXPECT_EQ(endpoint->Session()->AudioSendChannelId(), device.AudioChannelId());
    EXPECT_EQ(device.CreateSendChannel(0, audioParams()), 0);  // one each
    device.Close();
    EXPECT_FALSE(device.Attached());
    EXPECT_EQ(endpoint->Session()->SendChannelCount(), 0);
    uint32_t mask = 0;
    ASSERT_EQ(endpoint->GetTerminalMask(CRtpCommunication::RoomTerminalId(kRoom), &mask), 1);
    EXPECT_EQ(mask, 0xFFFFFFFFu);  // the cleared bits fall on the free entry
}

TEST(SendCloseOrder, RemovingChannelsAndClosingTheEngineEndsEveryThread) {
    // Taken before the server and engine exist, so their threads all count as extra until they
    // end.
    const int baseline = settledThreadBaseline();
    {
        // Declaration order matters: the engine comes last and is destroyed first, while the
        // clock, event sink and server it uses still exist.
        platform::ManualClock clock;
        Events events;
        ls::MediaService server;
        ls::MediaSessionScript script{server};
        CChatRoomVideo engine{clock};
        ASSERT_EQ(engine.Open(), 1);
        engine.SetMsgBus(&Events::Bus, &events);
        engine.SetToken(1);
        ASSERT_EQ(engine.ConnMediaServer(kUser, "127.0.0.1", server.port(), nullptr, 1, kRoom), 1);
        // Stops at any result of the join, after at most 60 * 50 = 3000 ms of manual time; the
        // assertion after the loop then demands result 1.
        for (int i = 0; i < 60 && events.log.count("3:") == 0; ++i) {
            clock.advance(50);
            events.log.waitFor("3:", 1, 50ms);
        }
        ASSERT_TRUE(events.log.waitFor("3:1", 1, 5s));
        CEndPoint* ep = engine.EndPoint();
        uint32_t audio = 0, video = 0;
        ASSERT_EQ(ep->CreateSendChannelByType(0, audioParams(), &audio), 1);
        ASSERT_EQ(ep->CreateSendChannelByType(1, videoParams(160, 120, 10, 200), &video), 1);
        Tone tone;
        const auto picture = testPicture(160, 120, 1);
        for (int n = 0; n < 4; ++n) {
            const auto block = tone.block(882);
            ep->SendAudioFrame(audio, block.data(), int(block.size()), 0);
            ep->SendVideoFrame(video, picture.data(), int(picture.size()), 0);
            clock.advance(120);
        }
        // One channel goes by explicit removal and the other with the engine, so both ways of
        // ending a channel's threads are covered.
        EXPECT_EQ(ep->RemoveSendChannel(audio), 1);
        // The video channel is left for the close to take.
        engine.Close();
        EXPECT_EQ(engine.EndPoint(), nullptr);
    }
    // Checked outside the block, once the server is destroyed too, and polled for up to 5 s for
    // the count to settle.
    EXPECT_TRUE(rctest::waitUntil([&] { return liveThreads() == baseline; }, 5s))
        << liveThreads() << " threads (" << liveThreadNames() << "), " << baseline << " before";
}

}  // namespace
