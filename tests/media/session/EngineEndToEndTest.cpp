// The engine end to end against the media stand-in on loopback: the join
// and its edge cases, three mics decoded from the fixture streams and
// compared with the reference decode (pictures by content, PCM sample by
// sample in its place), receive switches stopping and resuming
// the server's streams, the leave on close, and every engine thread gone
// afterwards.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "DroppingRelay.h"
#include "PcmReference.h"
#include "SessionFixture.h"
#include "media/engine/proxies/CUDP.h"
#include "platform/foundation/Log.h"

using namespace sessiontest;
using namespace std::chrono_literals;

namespace {

class EngineEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(engine.Open(), 1);
        engine.SetMsgBus(&EventSink::Bus, &events);
    }
    // port: where the engine joins (the stand-in's own by default).
    void Join(uint32_t token = 7654321, uint16_t port = 0) {
        engine.SetToken(token);
        ASSERT_EQ(engine.ConnMediaServer(kUser, "127.0.0.1", port ? port : server.port(), nullptr,
                                         1, room),
                  1);
        ASSERT_TRUE(events.log.waitFor("3:", 1, 10s));
    }

    int64_t room = kRoom;
    EventSink events;  // outlives the engine's threads
    ls::MediaService server;
    ls::MediaSessionScript script{server};
    CChatRoomVideo engine;
};

TEST_F(EngineEndToEnd, JoinAnswerFormsAllJoin) {
    script.setAnswerForm(ls::JoinAnswerForm::Pack71);
    Join();
    EXPECT_EQ(events.log.events().front(), "3:1");
    auto joins = script.joins();
    ASSERT_FALSE(joins.empty());
    EXPECT_EQ(joins[0].packType, 11);
    EXPECT_EQ(joins[0].userId, kUser);
    EXPECT_EQ(joins[0].version, 734);
    EXPECT_EQ(joins[0].token, 7654321u);
}

TEST_F(EngineEndToEnd, RefusalReportsTheServersCode) {
    script.setJoinPolicy(ls::JoinPolicy::Refuse, 7);
    Join();
    EXPECT_EQ(events.log.events().front(), "3:7");
}

TEST_F(EngineEndToEnd, OtherTokenRaisesTokenChangedAndKeepsJoining) {
    script.setJoinPolicy(ls::JoinPolicy::OtherToken, 0, 424242);
    engine.SetToken(111);
    ASSERT_EQ(engine.ConnMediaServer(kUser, "127.0.0.1", server.port(), nullptr, 1, kRoom), 1);
    ASSERT_TRUE(events.log.waitFor("9:1:424242", 2, 10s));  // each resent join gets the same
    EXPECT_EQ(events.log.count("3:"), 0u);
    EXPECT_GE(script.joins().size(), 2u);
}

TEST_F(EngineEndToEnd, StringTokenJoinIsAnswered) {
    engine.SetStrToken(0, "device-4711-abcdef", 19);
    ASSERT_EQ(engine.ConnMediaServer(kUser, "127.0.0.1", server.port(), nullptr, 1, kRoom), 1);
    ASSERT_TRUE(events.log.waitFor("3:", 1, 10s));
    EXPECT_EQ(events.log.events().front(), "3:1");
    EXPECT_EQ(script.joins()[0].packType, 103);
    EXPECT_EQ(script.joins()[0].strToken, "device-4711-abcdef");
    EXPECT_EQ(script.joins()[0].clientId, 19u);
}

TEST_F(EngineEndToEnd, AlternateServerJoinLeavesTheFirst) {
    Join();
    ls::MediaService second;
    ls::MediaSessionScript secondScript{second};
    ASSERT_EQ(engine.ConnMediaServer(kUser, "127.0.0.1", second.port(), nullptr, 1, kRoom), 1);
    ASSERT_TRUE(events.log.waitFor("3:1", 2, 10s));
    EXPECT_TRUE(rctest::waitUntil([&] { return script.leaves() == 1; }, 5s));
    EXPECT_FALSE(secondScript.joins().empty());
    engine.Close();
}

// errno of a bind of a fresh datagram socket to address:port (0 when bound).
int BindError(const char* address, uint16_t port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address, &a.sin_addr);
    const int error = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 0 : errno;
    close(fd);
    return error;
}

// The media socket leaves the other interfaces when the first server is
// known: bound to the address that routes to the server (on lo, 127.0.0.1
// for all of 127/8), from before the join, which comes from there.
class EngineSocketToward : public ::testing::TestWithParam<const char*> {};

TEST_P(EngineSocketToward, BoundToTheAddressThatRoutesToTheServer) {
    ls::MediaService server(0, GetParam());
    ls::MediaSessionScript script{server};
    EventSink events;
    CChatRoomVideo engine;
    ASSERT_EQ(engine.Open(), 1);
    engine.SetMsgBus(&EventSink::Bus, &events);
    uint16_t openPort = 0;
    ASSERT_EQ(engine.EndPoint()->LocalPort(&openPort), 1);
    EXPECT_STREQ(engine.EndPoint()->Transfer()->Socket()->GetBindAddress(), "");
    EXPECT_EQ(BindError("127.0.0.5", openPort), EADDRINUSE);  // every interface
    std::string route;
    ASSERT_TRUE(LocalAddressToward(GetParam(), server.port(), &route));
    EXPECT_EQ(route, "127.0.0.1");
    engine.SetToken(31);
    ASSERT_EQ(engine.ConnMediaServer(kUser, GetParam(), server.port(), nullptr, 1, kRoom), 1);
    ASSERT_TRUE(events.log.waitFor("3:1", 1, 10s));
    EXPECT_EQ(engine.EndPoint()->Transfer()->Socket()->GetBindAddress(), route);
    uint16_t port = 0;
    ASSERT_EQ(engine.EndPoint()->LocalPort(&port), 1);
    EXPECT_GT(port, openPort);
    EXPECT_LE(port, openPort + 50);
    auto joins = script.joins();
    ASSERT_FALSE(joins.empty());
    EXPECT_EQ(joins[0].address, route);
    EXPECT_EQ(joins[0].port, port);
    // Held on that address only.
    EXPECT_EQ(BindError(route.c_str(), port), EADDRINUSE);
    EXPECT_EQ(BindError("127.0.0.5", port), 0);
    EXPECT_EQ(BindError("127.0.0.5", openPort), 0);  // the first socket is gone
    engine.Close();
    EXPECT_TRUE(rctest::waitUntil([&] { return script.leaves() == 1; }, 5s));
}

INSTANTIATE_TEST_SUITE_P(ServerAddresses, EngineSocketToward,
                         ::testing::Values("127.0.0.1", "127.0.0.2"));

TEST(EngineJoinTimeout, NoAnswerReportsZeroAfterThreeSeconds) {
    platform::ManualClock clock;
    ls::MediaService server;
    ls::MediaSessionScript script{server};
    script.setJoinPolicy(ls::JoinPolicy::Silence);
    EventSink events;
    CChatRoomVideo engine(clock);
    ASSERT_EQ(engine.Open(), 1);
    engine.SetMsgBus(&EventSink::Bus, &events);
    engine.SetToken(9);
    ASSERT_EQ(engine.ConnMediaServer(kUser, "127.0.0.1", server.port(), nullptr, 1, kRoom), 1);
    for (int i = 0; i < 59; ++i) {
        const uint64_t before = engine.Session().AlivePasses();
        clock.advance(50);
        ASSERT_TRUE(rctest::waitUntil([&] { return engine.Session().AlivePasses() > before; }));
    }
    EXPECT_EQ(events.log.count("3:"), 0u);
    clock.advance(50);
    ASSERT_TRUE(events.log.waitFor("3:0", 1, 5s));
    EXPECT_TRUE(rctest::waitUntil([&] { return script.joins().size() == 60; }, 5s));
    engine.Close();
}

class ThreeMics : public EngineEndToEnd {
  protected:
    // The sinks go before the engine does: close it first.
    void TearDown() override {
        streamer.stop();
        engine.Close();
    }
    // planesMic: the mic whose pictures come as lent planes (0: none).
    void OpenMics(int width, int height, const std::string& aac = "aac_44100", int planesMic = 0) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        reference =
            referenceFrames(fixture("h264_" + size + ".yuv"), size_t(width) * height * 3 / 2);
        ASSERT_FALSE(reference.empty());
        for (int mic = 1; mic <= 3; ++mic) {
            sinks[mic].mic = mic;
            sinks[mic].reference = &reference;
            ASSERT_EQ(engine.CreateMic(uint32_t(mic)), 1);
            ASSERT_EQ(engine.SetMicAudioInfo(uint32_t(mic), audioInfo(mic)), 1);
            ASSERT_EQ(engine.SetMicVideoInfo(uint32_t(mic), videoInfo(mic, width, height)), 1);
            if (mic == planesMic) {
                ASSERT_EQ(engine.OpenMicPlanes(uint32_t(mic), &MicSink::Planes, &sinks[mic],
                                               &MicSink::Audio, &sinks[mic]),
                          1);
            } else {
                ASSERT_EQ(engine.OpenMic(uint32_t(mic), &MicSink::Video, &sinks[mic],
                                         &MicSink::Audio, &sinks[mic]),
                          1);
            }
            ls::StreamMic s;
            s.mic = mic;
            s.audioChannel = audioChannel(mic);
            s.videoChannel = videoChannel(mic);
            s.aacPath = fixture(aac + ".aac");
            s.h264Path = fixture("h264_" + size + ".h264");
            ASSERT_TRUE(streamer.addMic(s));
        }
        script.onRecvState([this](const ls::RecvStateSeen& s) {
            streamer.setSending(int(s.mic), int(s.mediaType), s.state != 0);
        });
        streamer.start();
    }
    bool AllMicsHave(uint64_t frames, uint64_t blocks, std::chrono::milliseconds timeout = 30s) {
        return rctest::waitUntil(
            [&] {
                for (int mic = 1; mic <= 3; ++mic)
                    if (sinks[mic].Frames() < frames || sinks[mic].Blocks() < blocks) return false;
                return true;
            },
            timeout);
    }
    // What each mic delivered so far, for a failure message.
    std::string MicCounts() {
        std::string out;
        for (int mic = 1; mic <= 3; ++mic)
            out += "mic " + std::to_string(mic) + ": " + std::to_string(sinks[mic].Frames()) +
                   " frames, " + std::to_string(sinks[mic].Blocks()) + " blocks; ";
        return out;
    }

    // The PCM of every mic against the reference; the checks run after the
    // engine is closed, when no callback comes any more.
    void ExpectPcm(const PcmCheck& c, int mic, size_t atLeast) {
        SCOPED_TRACE("mic " + std::to_string(mic));
        EXPECT_EQ(c.fault, "");
        EXPECT_GE(c.matched, atLeast);
        RecordProperty("mic" + std::to_string(mic) + "_pcm",
                       "start " + std::to_string(c.start) + " matched " +
                           std::to_string(c.matched) + " concealed " + std::to_string(c.concealed) +
                           " after_gap " + std::to_string(c.afterGap) + " worst " +
                           std::to_string(c.worst));
    }

    std::set<std::string> reference;
    ls::FixtureStreamer streamer{server};
    MicSink sinks[4];
};

// One step. The engine and ffmpeg's converter each turn the decoder's float
// samples into 16 bits on their own (nearest, ties to even, then clipped),
// so they agree bit for bit here (the largest difference seen is 0); the one
// step leaves room for a converter that rounds the other way at a tie or
// truncates, and no more: a decoding fault moves samples by far more.
constexpr int kPcmBound = 1;
// The first block is looked for in the first frames of the reference.
constexpr size_t kAlignWindow = 4 * 1024;

TEST_F(ThreeMics, DecodedFramesMatchTheReferenceDecode) {
    platform::LogCapture logs;
    Join();
    // Mic 3 takes its pictures as the decoder's planes, the others packed.
    OpenMics(352, 288, "aac_44100", 3);
    EXPECT_EQ(engine.FirstSendMixMode(), 2);
    ASSERT_TRUE(AllMicsHave(20, 60));
    for (int mic = 1; mic <= 3; ++mic) {
        std::lock_guard<std::mutex> lock(sinks[mic].mutex);
        SCOPED_TRACE(mic);
        EXPECT_EQ(sinks[mic].width, 352u);
        EXPECT_EQ(sinks[mic].height, 288u);
        EXPECT_EQ(sinks[mic].matched, sinks[mic].frames);
        EXPECT_GT(sinks[mic].loudBlocks, 0u);
        EXPECT_EQ(sinks[mic].pcmBytes % 4096, 0u);  // 1024 stereo samples a block
    }
    streamer.stop();
    engine.Close();
    for (int mic = 1; mic <= 3; ++mic) {
        EXPECT_EQ(sinks[mic].endOfVideo, 1);
        EXPECT_EQ(sinks[mic].endOfAudio, 1);
    }
    EXPECT_TRUE(rctest::waitUntil([&] { return script.leaves() == 1; }, 5s));
    for (const auto& line : logs.lines())
        EXPECT_EQ(line.find("7654321"), std::string::npos) << line;
    // Nothing lost: every block in order, from the first on, as ffmpeg
    // decodes the looping stream.
    const PcmReference pcm(fixture("aac_44100_loop.pcm"), 2);
    ASSERT_GT(pcm.Frames(), 0u);
    for (int mic = 1; mic <= 3; ++mic)
        ExpectPcm(CheckInOrder(pcm, sinks[mic].pcm, kAlignWindow, kPcmBound), mic, 60);
}

// GCC says so with __SANITIZE_THREAD__ / __SANITIZE_ADDRESS__, clang with
// __has_feature.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif
#else
constexpr bool kUnderSanitizer = false;
#endif

// Three mics at 1280x720, their key frames sent at the same moments: the
// socket's receive buffer holds them all and every picture arrives whole
// (a 64 KB buffer lost about a third of them), and the channel's ring holds
// the packets of the first playout wait (600 slots overflowed). Runs in real
// time: about three seconds of stream, three key-frame cycles per mic, after
// about five seconds of loading the reference pictures.
TEST_F(ThreeMics, LargePicturesFromThreeMicsAllArrive) {
    Join();
    OpenMics(1280, 720);
    // An instrumented build sharing two cores with other test programs
    // decodes three such streams far slower than real time.
    ASSERT_TRUE(AllMicsHave(45, 60, kUnderSanitizer ? 90s : 30s)) << MicCounts();
    streamer.stop();
    for (int mic = 1; mic <= 3; ++mic) {
        SCOPED_TRACE(mic);
        uint32_t lost = 0;
        engine.EndPoint()->Session()->WithRecvChannel(videoChannel(mic), [&](CRecvChannel& c) {
            lost = c.CumulativeLost();
            return 1;
        });
        // An instrumented build on a busy machine cannot keep up with three
        // 1280x720 streams in real time: with six such runs on two cores a
        // mic lost up to 28% of its packets, close to the third that a 64 KB
        // buffer lost. So the loss is checked only in an uninstrumented build;
        // the buffer's size is checked on its own in the transfer tests. What
        // does arrive must be whole in every build.
        if (!kUnderSanitizer) {
            EXPECT_EQ(lost, 0u);
        }
        std::lock_guard<std::mutex> lock(sinks[mic].mutex);
        EXPECT_EQ(sinks[mic].width, 1280u);
        EXPECT_EQ(sinks[mic].height, 720u);
        EXPECT_EQ(sinks[mic].matched, sinks[mic].frames);
    }
}

TEST_F(ThreeMics, SwitchingStopsAndResumesTheStreamAtTheServer) {
    Join();
    OpenMics(176, 144, "aac_44100_nopns");
    ASSERT_TRUE(AllMicsHave(5, 20));
    ASSERT_EQ(engine.SwitchRecvVideo(2, 0, 0), 1);
    ASSERT_TRUE(events.log.waitFor("7:2/2/0", 1, 10s));
    const uint64_t videoAtOff = streamer.counts(2).videoPackets;
    const uint64_t audioAtOff = streamer.counts(2).audioPackets;
    // Time passes (audio keeps coming), no video is sent for mic 2.
    ASSERT_TRUE(
        rctest::waitUntil([&] { return streamer.counts(2).audioPackets > audioAtOff + 20; }, 10s));
    EXPECT_EQ(streamer.counts(2).videoPackets, videoAtOff);
    EXPECT_GT(streamer.counts(3).videoPackets, 0u);
    ASSERT_EQ(engine.SwitchRecvVideo(2, 1, 0), 1);
    ASSERT_TRUE(events.log.waitFor("7:2/2/1", 1, 10s));
    const uint64_t framesAtOn = sinks[2].Frames();
    ASSERT_TRUE(rctest::waitUntil([&] { return sinks[2].Frames() > framesAtOn + 3; }, 20s));

    ASSERT_EQ(engine.SwitchRecvAudio(1, 0, 0), 1);
    ASSERT_TRUE(events.log.waitFor("7:1/1/0", 1, 10s));
    const uint64_t audio1 = streamer.counts(1).audioPackets;
    const uint64_t audio3 = streamer.counts(3).audioPackets;
    ASSERT_TRUE(
        rctest::waitUntil([&] { return streamer.counts(3).audioPackets > audio3 + 20; }, 10s));
    EXPECT_EQ(streamer.counts(1).audioPackets, audio1);
    ASSERT_EQ(engine.SwitchRecvAudio(1, 1, 0), 1);
    ASSERT_TRUE(events.log.waitFor("7:1/1/1", 1, 10s));
    const uint64_t blocksAtOn = sinks[1].Blocks();
    ASSERT_TRUE(rctest::waitUntil([&] { return sinks[1].Blocks() > blocksAtOn + 10; }, 20s));
    streamer.stop();
    engine.Close();
    // Mic 1's audio comes back further on, its first frame without the one
    // before it; the others' audio never stopped.
    const PcmReference pcm(fixture("aac_44100_nopns_loop.pcm"), 2);
    const PcmCheck resumed =
        CheckWholeBlocks(pcm, sinks[1].pcm, kAlignWindow, kPcmBound, 400, true);
    ExpectPcm(resumed, 1, 30);
    EXPECT_GE(resumed.afterGap, 1u);
    for (int mic = 2; mic <= 3; ++mic)
        ExpectPcm(CheckInOrder(pcm, sinks[mic].pcm, kAlignWindow, kPcmBound), mic, 40);
}

TEST_F(ThreeMics, LossAndReorderingAreRepairedOrHidden) {
    ls::LossPlan plan;
    plan.seed = 3;
    plan.lossPercent = 10;
    plan.reorderPercent = 10;
    streamer.setLossPlan(plan);
    Join();
    // Without noise substitution a frame's decode depends on it and the one
    // before only, so every frame after a gap but the first must match.
    OpenMics(176, 144, "aac_44100_nopns");
    ASSERT_TRUE(AllMicsHave(20, 60));
    EXPECT_GT(streamer.resendsAnswered(), 0u);
    for (int mic = 1; mic <= 3; ++mic) {
        std::lock_guard<std::mutex> lock(sinks[mic].mutex);
        SCOPED_TRACE(mic);
        EXPECT_EQ(sinks[mic].matched, sinks[mic].frames);  // no damaged picture is shown
    }
    streamer.stop();
    engine.Close();
    const PcmReference pcm(fixture("aac_44100_nopns_loop.pcm"), 2);
    ASSERT_GT(pcm.Frames(), 0u);
    for (int mic = 1; mic <= 3; ++mic)
        ExpectPcm(CheckWholeBlocks(pcm, sinks[mic].pcm, 64 * 1024, kPcmBound, 64), mic, 40);
}

TEST_F(ThreeMics, UnrepairedLossIsConcealedAndTheFramesAfterItMatchTheirPlaces) {
    // Mic 1's audio frames 40-42 and 70 never arrive, resends included.
    // One packet a frame; the channel's sequence numbers start at 65507.
    const std::set<size_t> lostFrames = {40, 41, 42, 70};
    std::set<uint16_t> lost;
    for (size_t f : lostFrames) lost.insert(uint16_t(65507 + f));
    DroppingRelay relay(server.port(), [&](const ls::RtpHeader& h) {
        return h.payloadType == ls::FixtureStreamer::kAudioPayloadType &&
               h.ssrc == audioChannel(1) && lost.count(h.sequence) > 0;
    });
    Join(7654321, relay.port());
    OpenMics(176, 144, "aac_44100_nopns");
    ASSERT_TRUE(AllMicsHave(5, 110));
    streamer.stop();
    engine.Close();
    EXPECT_GE(relay.dropped(), lostFrames.size());
    const PcmReference pcm(fixture("aac_44100_nopns_loop.pcm"), 2);
    const PcmCheck c = CheckWholeBlocks(pcm, sinks[1].pcm, kAlignWindow, kPcmBound, 64);
    ExpectPcm(c, 1, 90);
    EXPECT_EQ(c.start, 0);
    EXPECT_GE(c.concealed, 2u);                 // at least one for each gap
    EXPECT_LE(c.concealed, lostFrames.size());  // at most one for each lost frame
    EXPECT_EQ(c.afterGap, 2u);
    // Missing from the places: the lost frames and the one decoded right
    // after each gap, nothing else.
    EXPECT_EQ(UnmatchedFrames(c, 1024), (std::set<size_t>{40, 41, 42, 43, 70, 71}));
    for (int mic = 2; mic <= 3; ++mic)
        ExpectPcm(CheckInOrder(pcm, sinks[mic].pcm, kAlignWindow, kPcmBound), mic, 90);
}

// ---- Hostile and failing peers ----------------------------------------------

// Room ids 1, 2 and 3 are also mic numbers: every mic still delivers.
class ThreeMicsInRoom : public ThreeMics, public ::testing::WithParamInterface<int64_t> {};

TEST_P(ThreeMicsInRoom, EveryMicDelivers) {
    room = GetParam();
    Join();
    OpenMics(176, 144, "aac_44100_nopns");
    EXPECT_TRUE(AllMicsHave(5, 10, 20s)) << "room " << room << ": " << sinks[1].Frames() << " "
                                         << sinks[2].Frames() << " " << sinks[3].Frames();
}

INSTANTIATE_TEST_SUITE_P(RoomIds, ThreeMicsInRoom, ::testing::Values(1, 2, 3));

// 500 in-order packets per channel with jumped numbers and timestamps, from
// the server's own address, paced with the genuine stream, leave the real
// mics delivering throughout.
TEST_F(ThreeMics, ForgedBurstLeavesTheRealMicsDelivering) {
    Join();
    OpenMics(176, 144, "aac_44100_nopns");
    ASSERT_TRUE(AllMicsHave(5, 10));
    uint64_t frames[4], blocks[4];
    for (int mic = 1; mic <= 3; ++mic) {
        frames[mic] = sinks[mic].Frames();
        blocks[mic] = sinks[mic].Blocks();
    }
    auto sent = [&] {
        uint64_t n = 0;
        for (int mic = 1; mic <= 3; ++mic)
            n += streamer.counts(mic).audioPackets + streamer.counts(mic).videoPackets;
        return n;
    };
    const uint64_t base = sent();
    for (uint16_t k = 0; k < 500; ++k) {
        // One forged packet per channel for every genuine packet sent.
        ASSERT_TRUE(rctest::waitUntil([&] { return sent() > base + k; }, 10s));
        for (int mic = 1; mic <= 3; ++mic) {
            for (uint32_t channel : {audioChannel(mic), videoChannel(mic)}) {
                ls::RtpHeader h;
                h.payloadType = channel == videoChannel(mic)
                                    ? ls::FixtureStreamer::kVideoPayloadType
                                    : ls::FixtureStreamer::kAudioPayloadType;
                h.sequence = uint16_t(30000 + k);
                h.timestamp = 0x70000000u + k * 40u;
                h.ssrc = channel;
                h.marker = true;
                server.sendRaw(ls::makeRtp(h, ls::Bytes(100, uint8_t(k))));
            }
        }
    }
    // During the burst (about a third of a second per 100 genuine packets)
    // every mic kept delivering.
    for (int mic = 1; mic <= 3; ++mic) {
        EXPECT_GE(sinks[mic].Frames(), frames[mic] + 10) << "mic " << mic;
        EXPECT_GE(sinks[mic].Blocks(), blocks[mic] + 20) << "mic " << mic;
        frames[mic] = sinks[mic].Frames();
        blocks[mic] = sinks[mic].Blocks();
    }
    EXPECT_TRUE(rctest::waitUntil(
        [&] {
            for (int mic = 1; mic <= 3; ++mic)
                if (sinks[mic].Frames() < frames[mic] + 10 ||
                    sinks[mic].Blocks() < blocks[mic] + 20)
                    return false;
            return true;
        },
        20s));
}

// A media server that goes away mid-session: the probes go unanswered and
// event 5 reaches the caller; the server back on its port takes the join.
// Whichever way the server answered the join: with the token answer and its
// session number (the project's stand-in), or only as the records say (the
// 16-byte join answer, no session number, keep-alives answered only for
// its members).
struct SilenceServer {
    const char* name;
    bool recordsOnly;
};

std::unique_ptr<ls::MediaSessionScript> MakeScript(ls::MediaService& server, bool recordsOnly) {
    if (!recordsOnly) return std::make_unique<ls::MediaSessionScript>(server);
    auto script = std::make_unique<ls::MediaSessionScript>(server, 0u);
    script->setAnswerForm(ls::JoinAnswerForm::Pack21);
    script->setTokenAnswer(false);
    script->setAnswerStrangers(false);
    return script;
}

void PrintTo(const SilenceServer& c, std::ostream* os) {
    *os << c.name;
}

class EngineServerRestart : public ::testing::TestWithParam<SilenceServer> {};

TEST_P(EngineServerRestart, SilenceRaisesEventFiveAndTheRestartedServerTakesTheJoin) {
    platform::ManualClock clock;
    EventSink events;
    auto server = std::make_unique<ls::MediaService>();
    auto script = MakeScript(*server, GetParam().recordsOnly);
    const uint16_t port = server->port();
    CChatRoomVideo engine(clock);
    ASSERT_EQ(engine.Open(), 1);
    engine.SetMsgBus(&EventSink::Bus, &events);
    engine.SetToken(9);
    ASSERT_EQ(engine.ConnMediaServer(kUser, "127.0.0.1", port, nullptr, 1, kRoom), 1);
    ASSERT_TRUE(events.log.waitFor("3:1", 1, 10s));
    MicSink sink;
    ASSERT_EQ(engine.CreateMic(1), 1);
    ASSERT_EQ(engine.SetMicAudioInfo(1, audioInfo(1)), 1);
    ASSERT_EQ(engine.OpenMic(1, nullptr, nullptr, &MicSink::Audio, &sink), 1);
    // Advances the manual clock alive pass by alive pass.
    auto run = [&](int64_t ms) {
        for (int64_t t = 0; t < ms; t += CRtpCommunication::kAlivePassMs) {
            const uint64_t before = engine.Session().AlivePasses();
            clock.advance(CRtpCommunication::kAlivePassMs);
            if (!rctest::waitUntil([&] { return engine.Session().AlivePasses() > before; }))
                return false;
        }
        return true;
    };
    // While the server answers the probes, stalls raise nothing.
    ASSERT_TRUE(run(16000));
    EXPECT_EQ(events.log.count("5"), 0u);
    script.reset();
    server.reset();
    ASSERT_TRUE(run(16000));
    // The stall notices come from the transfer's timer thread, which may see
    // the clock's last steps later than the alive thread, and an answer the
    // server sent before it went may still be read after it, starting the
    // count of unanswered stalls again: go on pass by pass (bounded, four
    // more stall checks) until the third notice's countdown has run out.
    for (int pass = 0; pass < 400 && events.log.count("5") == 0; ++pass) {
        ASSERT_TRUE(run(CRtpCommunication::kAlivePassMs));
        events.log.waitFor("5", 1, 5ms);
    }
    EXPECT_TRUE(events.log.waitFor("5", 1, 5s))
        << ::testing::PrintToString(events.log.events()) << " alive passes "
        << engine.Session().AlivePasses();
    // The server comes back on its port; the caller joins again.
    server = std::make_unique<ls::MediaService>(port);
    script = MakeScript(*server, GetParam().recordsOnly);
    ASSERT_EQ(engine.ConnMediaServer(kUser, "127.0.0.1", port, nullptr, 1, kRoom), 1);
    EXPECT_TRUE(events.log.waitFor("3:1", 2, 10s));
    engine.Close();
}

INSTANTIATE_TEST_SUITE_P(Servers, EngineServerRestart,
                         ::testing::Values(SilenceServer{"TokenAnswer", false},
                                           SilenceServer{"RecordsOnly", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A media server that restarts within the stall count: the new one answers
// the keep-alives and the probes (which end every stall wait) but knows
// nothing of the client and sends nothing. Its answers say another session
// number: event 5 comes at the first of them, and a later connect joins the
// new server. A server that says no number (0), or its old one, is judged
// by the probes alone: its answers keep event 5 away.
struct RestartCase {
    const char* name;
    bool newSession;        // the restarted server says another session number
    uint32_t sessionAfter;  // otherwise: the number it says (0: none)
};

class EngineServerRestartWithin : public ::testing::TestWithParam<RestartCase> {};

TEST_P(EngineServerRestartWithin, IsFoundByTheServersSessionNumber) {
    const RestartCase& c = GetParam();
    platform::ManualClock clock;
    EventSink events;
    MicSink sink;  // outlives the engine
    auto server = std::make_unique<ls::MediaService>();
    auto script = std::make_unique<ls::MediaSessionScript>(*server);
    const uint32_t firstSession = script->serverSession();
    const uint16_t port = server->port();
    CChatRoomVideo engine(clock);
    ASSERT_EQ(engine.Open(), 1);
    engine.SetMsgBus(&EventSink::Bus, &events);
    engine.SetToken(9);
    ASSERT_EQ(engine.ConnMediaServer(kUser, "127.0.0.1", port, nullptr, 1, kRoom), 1);
    ASSERT_TRUE(events.log.waitFor("3:1", 1, 10s));
    ASSERT_EQ(engine.CreateMic(1), 1);
    ASSERT_EQ(engine.SetMicAudioInfo(1, audioInfo(1)), 1);
    ASSERT_EQ(engine.OpenMic(1, nullptr, nullptr, &MicSink::Audio, &sink), 1);
    auto run = [&](int64_t ms) {
        for (int64_t t = 0; t < ms; t += CRtpCommunication::kAlivePassMs) {
            const uint64_t before = engine.Session().AlivePasses();
            clock.advance(CRtpCommunication::kAlivePassMs);
            if (!rctest::waitUntil([&] { return engine.Session().AlivePasses() > before; }))
                return false;
        }
        return true;
    };
    // The joined server's number is known from its token answer.
    ASSERT_TRUE(
        rctest::waitUntil([&] { return engine.Session().ServerSession() == firstSession; }));
    // Past the first stall check (its probes answered), then down for 10 s:
    // two stall notices, fewer than the silence needs.
    ASSERT_TRUE(run(3000));
    script.reset();
    server.reset();
    ASSERT_TRUE(run(10000));
    EXPECT_EQ(events.log.count("5"), 0u);
    server = std::make_unique<ls::MediaService>(port);
    script = c.newSession ? std::make_unique<ls::MediaSessionScript>(*server)
                          : std::make_unique<ls::MediaSessionScript>(
                                *server, c.sessionAfter ? firstSession : 0u);
    // Up again: it answers the next keep-alive or probe within a stall check.
    // The clock runs far faster than the loopback here: after each pass the
    // answers to every keep-alive and probe sent since the server came back
    // are awaited before the clock moves on (else a stall wait could end
    // before its answer, as no real second does).
    const uint64_t sentBefore = engine.Session().AlivesSent();
    const uint64_t answersBefore = engine.Session().AliveAnswers();
    auto answeredPass = [&] {
        if (!run(CRtpCommunication::kAlivePassMs)) return false;
        return rctest::waitUntil([&] {
            return engine.Session().AliveAnswers() - answersBefore >=
                   engine.Session().AlivesSent() - sentBefore;
        });
    };
    for (int pass = 0; pass < 300 && events.log.count("5") == 0; ++pass)
        ASSERT_TRUE(answeredPass());
    if (!c.newSession) {
        // The probes are answered: no silence, and no restart to see.
        for (int pass = 0; pass < 320; ++pass) ASSERT_TRUE(answeredPass());
        EXPECT_EQ(events.log.count("5"), 0u) << ::testing::PrintToString(events.log.events());
        engine.Close();
        return;
    }
    ASSERT_TRUE(events.log.waitFor("5", 1, 5s)) << ::testing::PrintToString(events.log.events());
    EXPECT_GT(script->alives().size(), 0u);
    // Once per restart: the new number is taken from the next answer on.
    for (int pass = 0; pass < 400 && engine.Session().ServerSession() == 0; ++pass)
        ASSERT_TRUE(answeredPass());
    for (int pass = 0; pass < 120; ++pass) ASSERT_TRUE(answeredPass());
    EXPECT_EQ(events.log.count("5"), 1u) << ::testing::PrintToString(events.log.events());
    EXPECT_EQ(engine.Session().ServerSession(), script->serverSession());
    // A later connect of the same session joins the new server and takes
    // its number.
    ASSERT_EQ(engine.ConnMediaServer(kUser, "127.0.0.1", port, nullptr, 1, kRoom), 1);
    ASSERT_TRUE(events.log.waitFor("3:1", 2, 10s));
    EXPECT_TRUE(rctest::waitUntil(
        [&] { return engine.Session().ServerSession() == script->serverSession(); }));
    engine.Close();
}

INSTANTIATE_TEST_SUITE_P(Restarts, EngineServerRestartWithin,
                         ::testing::Values(RestartCase{"NewSession", true, 0},
                                           RestartCase{"SameSession", false, 1},
                                           RestartCase{"NoSessionSaid", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EngineThreads, CloseEndsEveryEngineThread) {
    ls::MediaService server;
    ls::MediaSessionScript script{server};
    const int before = liveThreads();
    {
        CChatRoomVideo engine;
        ASSERT_EQ(engine.Open(), 1);
        engine.SetToken(5);
        ASSERT_EQ(engine.ConnMediaServer(kUser, "127.0.0.1", server.port(), nullptr, 1, kRoom), 1);
        MicSink sink;
        ASSERT_EQ(engine.CreateMic(1), 1);
        engine.SetMicAudioInfo(1, audioInfo(1));
        engine.SetMicVideoInfo(1, videoInfo(1, 176, 144));
        ASSERT_EQ(engine.OpenMic(1, &MicSink::Video, &sink, &MicSink::Audio, &sink), 1);
        EXPECT_GT(liveThreads(), before);
        engine.Close();
        // Joined threads leave the task list a moment after they end.
        EXPECT_TRUE(rctest::waitUntil([&] { return liveThreads() == before; }, 5s))
            << liveThreads() << " threads, " << before << " before";
        EXPECT_FALSE(engine.IsOpened());
        // Open again after a close.
        ASSERT_EQ(engine.Open(), 1);
        engine.Close();
        EXPECT_TRUE(rctest::waitUntil([&] { return liveThreads() == before; }, 5s))
            << liveThreads() << " threads, " << before << " before";
    }
    EXPECT_TRUE(rctest::waitUntil([&] { return script.leaves() == 1; }, 5s));
}

}  // namespace
