// The bridge over the real engine when the media stand-in goes away for a
// while and comes back on its port, knowing nothing of the client: the
// engine raises event 5 (a silent server after 25 s, a new session after
// 10 s), the bridge joins again, reopens the mics and they play again. The
// stand-in is the project's (token answer, session number) or one that
// speaks only the records (the 16-byte join answer, no session number, and
// a restarted server answers no keep-alive of a client it does not know):
// that one is found lost by the stream and the probes alone. One
// manual clock runs the engine and the bridge's main loop; the sockets are
// real. While the server is away the clock runs ahead (nothing comes to
// wait for); while it streams, the clock keeps to the stream's real pace.
#include <gtest/gtest.h>

#include <memory>

#include "localservice/media/MediaService.h"
#include "localservice/media/session/FixtureStreamer.h"
#include "localservice/media/session/MediaSessionScript.h"
#include "media/engine/facade/CChatRoomVideo.h"
#include "platform/foundation/Log.h"
#include "services/media/LRMediaWebclientManger.h"
#include "tests/model/current/CurrentRoomTestEnvironment.h"
#include "tests/support/Wait.h"

using namespace services::media;
using namespace std::chrono_literals;

namespace {

constexpr int64_t kUser = 880021;
constexpr int64_t kRoom = 5577;
constexpr int kW = 176, kH = 144;

std::string fixture(const std::string& name) {
    return std::string(RC_MEDIA_FIXTURES) + "/" + name;
}
uint32_t audioChannel(int mic) {
    return 0x11000u + uint32_t(mic);
}
uint32_t videoChannel(int mic) {
    return 0x21000u + uint32_t(mic);
}

// The engine of this test, on the test's clock, reached through a table of
// the bridge's engine functions; each mic's PCM is counted on its way.
CChatRoomVideo* gEngine = nullptr;
struct AudioTap {
    std::atomic<AvsAudioCallback> next{nullptr};
    std::atomic<void*> context{nullptr};
    std::atomic<int> blocks{0};
};
AudioTap gTaps[4];

int tapAudio(void* context, const uint8_t* pcm, uint32_t size) {
    auto* tap = static_cast<AudioTap*>(context);
    if (pcm && size > 0) ++tap->blocks;
    AvsAudioCallback next = tap->next;
    return next ? next(tap->context, pcm, size) : 0;
}

AvsEngineTable testEngine() {
    AvsEngineTable t;
    t.OpenAvsMedia = [] { return gEngine->Open(); };
    t.CloseAvsMedia = [] { gEngine->Close(); };
    t.SetAvsToken = [](uint32_t token) { gEngine->SetToken(token); };
    t.SetAvsMsgBus = [](AvsMsgBusCallback fn, void* user) { return gEngine->SetMsgBus(fn, user); };
    t.ConnAvsMediaServer = [](int64_t user, const char* address, uint16_t port,
                              const STRU_PROXY_INFO* proxy, int value, int64_t room) {
        return gEngine->ConnMediaServer(user, address, port, proxy, value, room);
    };
    t.CreateAvsMic = [](uint32_t n) { return gEngine->CreateMic(n); };
    t.DeleteAvsMic = [](uint32_t n) { return gEngine->DeleteMic(n); };
    t.OpenAvsMic = [](uint32_t n, AvsVideoCallback video, void* vctx, AvsAudioCallback audio,
                      void* actx) {
        AudioTap& tap = gTaps[n & 3];
        tap.next = audio;
        tap.context = actx;
        return gEngine->OpenMic(n, video, vctx, &tapAudio, &tap);
    };
    t.CloseAvsMic = [](uint32_t n) { return gEngine->CloseMic(n); };
    t.SetAvsMicAudioInfo = [](uint32_t n, const STRU_AUDIO_INFO& i) {
        return gEngine->SetMicAudioInfo(n, i);
    };
    t.SetAvsMicVideoInfo = [](uint32_t n, const STRU_VIDEO_INFO& i) {
        return gEngine->SetMicVideoInfo(n, i);
    };
    t.SwitchAvsRecvAudio = [](uint8_t n, int on, int local) {
        return gEngine->SwitchRecvAudio(n, on, local);
    };
    t.SwitchAvsRecvVideo = [](uint8_t n, int on, int local) {
        return gEngine->SwitchRecvVideo(n, on, local);
    };
    return t;
}

class Screen : public LRMediaWebclientMangerDelegate {
  public:
    void OnConnectionMediaResult(int result) override { results.push_back(result); }
    bool wantsMicVideo() const override { return true; }
    void playMicVideo(const uint8_t*, int width, int height, int index) override {
        if (index >= 1 && index <= 3 && width == kW && height == kH) ++frames[index];
    }
    std::vector<int> results;  // main loop only
    std::atomic<int> frames[4] = {};
};

// The stand-in's three parts, made and destroyed together (a server start
// and a server end). It streams to a client only once the client joined it,
// and follows the client's receive-state changes.
struct Server {
    explicit Server(bool recordsOnly, uint16_t port = 0)
        : service(port),
          script(service, recordsOnly ? std::optional<uint32_t>(0) : std::nullopt),
          streamer(service) {
        if (recordsOnly) {
            script.setAnswerForm(ls::JoinAnswerForm::Pack21);
            script.setTokenAnswer(false);
            script.setAnswerStrangers(false);
        }
        for (int mic = 1; mic <= 3; ++mic) {
            ls::StreamMic s;
            s.mic = mic;
            s.audioChannel = audioChannel(mic);
            s.videoChannel = videoChannel(mic);
            s.aacPath = fixture("aac_44100.aac");
            s.h264Path = fixture("h264_176x144.h264");
            ok = streamer.addMic(s) && ok;
        }
        script.onRecvState([this](const ls::RecvStateSeen& s) {
            streamer.setSending(int(s.mic), int(s.mediaType), s.state != 0);
        });
    }
    ~Server() { streamer.stop(); }
    // Starts the streams once a join came in.
    void streamToJoined() {
        if (!streaming && !script.joins().empty()) {
            streamer.start();
            streaming = true;
        }
    }
    bool streaming = false;
    ls::MediaService service;
    ls::MediaSessionScript script;
    ls::FixtureStreamer streamer;
    bool ok = true;
};

struct Outage {
    int seconds;
    bool recordsOnly;
};

void PrintTo(const Outage& o, std::ostream* os) {
    *os << o.seconds << " s" << (o.recordsOnly ? ", records-only server" : "");
}

class MediaRestart : public ::testing::TestWithParam<Outage>, public RoomFixture {
  protected:
    void SetUp() override {
        engine = std::make_unique<CChatRoomVideo>(env->clockValue);
        gEngine = engine.get();
        table = testEngine();
        user = std::make_shared<LRCurrentUserItem>();
        user->ID.set(kUser);
        room->ID.set(kRoom);
        room->token.set(7654321);
        user->currentRoomItem.set(room);
        for (int i = 0; i < 4; ++i) {
            auto m = std::make_shared<LRMicInfoItem>();
            m->initWithMicIndex(i, true, 0, 0, 0, 0);
            room->addMicInfoItem(m);
        }
        for (int mic = 1; mic <= 3; ++mic) {
            auto u = enter(2000 + mic, "speaker");
            u->micIndex.set(mic);
            auto a = std::make_shared<LRAvsAudioInfoItem>();
            a->mbyCodecType.set(4);
            a->mlSamplesPerSec.set(44100);
            a->mwKBitsPerSec.set(128);
            a->mbyChannels.set(2);
            a->mbyBitsPerSample.set(16);
            a->mulChannelID.set(audioChannel(mic));
            u->audioInfoItem.set(a);
            auto v = std::make_shared<LRAvsVideoInfoItem>();
            v->mbyCodecType.set(7);
            v->mbyFramePerSecond.set(15);
            v->mwFrameWidth.set(kW);
            v->mwFrameHeight.set(kH);
            v->mwBitCount.set(24);
            v->mulChannelID.set(videoChannel(mic));
            u->videoInfoItem.set(v);
            room->addSpeakerItem(u);
        }
        server = std::make_unique<Server>(GetParam().recordsOnly);
        ASSERT_TRUE(server->ok);
        port = server->service.port();
        MediaBridgeHooks hooks;
        hooks.currentUser = [this] { return user; };
        hooks.isGetNetWorkType = [] { return true; };
        hooks.userSwitchAudio = [] { return true; };
        hooks.userSwitchVideo = [] { return true; };
        hooks.isWWAN = [] { return false; };
        hooks.stopVideoWhenWWAN = [] { return false; };
        bridge = LRMediaWebclientManger::create(table, env->loop, hooks);
        screen = std::make_shared<Screen>();
        bridge->setDelegate(screen);
    }
    void TearDown() override {
        if (bridge) bridge->closeAvsMedia();
        bridge.reset();
        server.reset();
        engine.reset();
        gEngine = nullptr;
    }

    // Moves the one clock on pass by pass: the main loop's timers at their
    // times, and after each step the engine's alive thread caught up. Paced:
    // the clock never runs ahead of the real time the stream takes.
    bool step(int64_t ms, bool paced = true) {
        using Steady = std::chrono::steady_clock;
        const auto realStart = Steady::now();
        int64_t moved = 0;
        for (int64_t t = 0; t < ms; t += CRtpCommunication::kAlivePassMs) {
            const uint64_t before = engine->Session().AlivePasses();
            env->loop.advance(CRtpCommunication::kAlivePassMs);
            moved += CRtpCommunication::kAlivePassMs;
            if (!rctest::waitUntil([&] { return engine->Session().AlivePasses() > before; }))
                return false;
            env->loop.runUntilIdle();
            if (server) server->streamToJoined();
            if (paced && !rctest::waitUntil([&] {
                    env->loop.runUntilIdle();
                    return Steady::now() - realStart >= std::chrono::milliseconds(moved);
                }))
                return false;
        }
        return true;
    }
    // Steps until done, at most limitMs of the clock.
    bool stepUntil(const std::function<bool()>& done, int64_t limitMs) {
        for (int64_t t = 0; t < limitMs && !done(); t += CRtpCommunication::kAlivePassMs)
            if (!step(CRtpCommunication::kAlivePassMs)) return false;
        return done();
    }
    // Every mic delivered this many more pictures and PCM blocks.
    std::function<bool()> micsPlayed(int frames, int blocks) {
        int f0[4], b0[4];
        for (int mic = 1; mic <= 3; ++mic) {
            f0[mic] = screen->frames[mic];
            b0[mic] = gTaps[mic].blocks;
        }
        return [=, this] {
            for (int mic = 1; mic <= 3; ++mic)
                if (screen->frames[mic] < f0[mic] + frames || gTaps[mic].blocks < b0[mic] + blocks)
                    return false;
            return true;
        };
    }

    std::string counts() {
        std::string out;
        for (int mic = 1; mic <= 3; ++mic)
            out += " mic " + std::to_string(mic) + ": " + std::to_string(screen->frames[mic]) +
                   " pictures, " + std::to_string(gTaps[mic].blocks) + " PCM blocks;";
        return out;
    }

    std::unique_ptr<CChatRoomVideo> engine;
    AvsEngineTable table;
    std::unique_ptr<Server> server;
    uint16_t port = 0;
    std::shared_ptr<LRCurrentUserItem> user;
    std::shared_ptr<LRMediaWebclientManger> bridge;
    std::shared_ptr<Screen> screen;
};

TEST_P(MediaRestart, TheMicsPlayAgainAfterTheServerComesBack) {
    const int64_t outageMs = GetParam().seconds * 1000;
    auto s = std::make_shared<LRAVSInfoItem>();
    s->initWithNameIpString(std::nullopt, "127.0.0.1", port);
    bridge->setAvsInfoList({s});
    bridge->createAvsMeaia();
    ASSERT_TRUE(stepUntil([&] { return !screen->results.empty(); }, 5000));
    ASSERT_EQ(screen->results, std::vector<int>{1});
    ASSERT_TRUE(stepUntil(micsPlayed(5, 20), 20000))
        << "the mics did not play at first: " << counts();

    platform::LogCapture log;
    server.reset();
    ASSERT_TRUE(step(outageMs, /*paced=*/false));
    server = std::make_unique<Server>(GetParam().recordsOnly, port);
    ASSERT_TRUE(server->ok);
    // Back within a stall check, and a rejoin of at most a few back-off
    // steps: the new server streams only to a client that joined it.
    ASSERT_TRUE(stepUntil([&] { return server->streaming; }, 60000))
        << "no join reached the new server; results " << ::testing::PrintToString(screen->results)
        << (log.contains("the media server is lost") ? "" : "; the bridge heard no event 5");
    EXPECT_TRUE(log.contains("the media server is lost"));
    // Its streams reach the screen again: pictures and PCM of every mic.
    ASSERT_TRUE(stepUntil(micsPlayed(5, 20), 20000))
        << "the mics did not play again (" << counts() << ")";
    for (int mic = 1; mic <= 3; ++mic) EXPECT_GT(server->streamer.counts(mic).videoFrames, 0u);
    EXPECT_FALSE(bridge->isRejoining());
    EXPECT_EQ(screen->results.back(), 1);
    EXPECT_TRUE(bridge->isQueryAvsSuc);
    EXPECT_GE(server->script.joins().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(OutageSeconds, MediaRestart,
                         ::testing::Values(Outage{10, false}, Outage{25, false}, Outage{10, true},
                                           Outage{25, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.seconds) + "s" +
                                    (info.param.recordsOnly ? "RecordsOnly" : "");
                         });

}  // namespace
