// The glue over the real mic-stream player: nginx's RTMP module fed by
// ffmpeg (as the player's own tests start them), the hall's stream list from
// a small HTTP stand-in. The bridge's player plays mics 0 and 1: their
// pictures reach the screen at the sizes the video events gave, their PCM
// reaches the OpenAL player, and leaving the room destroys the player.
#include <gtest/gtest.h>

#include <set>

#include "AlsoftHeadless.h"
#include "platform/foundation/Settings.h"
#include "services/media/LRMediaWebclientManger.h"
#include "tests/media/micplayer/TestPeers.h"
#include "tests/model/current/CurrentRoomTestEnvironment.h"
#include "tests/support/Peers.h"
#include "tests/support/Wait.h"

using namespace services::media;
using namespace std::chrono_literals;

namespace {

// Pictures are recorded under the mutex because they can come in on another thread than the
// test's. The two start events come on the main loop, so their sets need no lock as long as the
// test reads them there too.
class GlueScreen : public LRMediaWebclientMangerDelegate {
  public:
    bool wantsMicVideo() const override { return true; }
    void playMicVideo(const uint8_t*, int width, int height, int index) override {
        platform::MutexLock l(mutex);
        sizes.insert(std::to_string(index) + " " + std::to_string(width) + "x" +
                     std::to_string(height));
        // The screen's mics count from 1, so slot 0 stays at zero; the range check keeps a stray
        // index from writing outside the array.
        if (index >= 1 && index <= 3) ++frames[index];
    }
    void OnMediaMessageStart(int mic) override { started.insert(mic); }  // main
    void OnAudioMessageStart(int mic) override { audio.insert(mic); }    // main
    int framesOf(int mic) {
        platform::MutexLock l(mutex);
        return frames[mic];
    }
    bool saw(const std::string& size) {
        platform::MutexLock l(mutex);
        return sizes.count(size) != 0;
    }
    platform::Mutex mutex;
    std::set<std::string> sizes GUARDED_BY(mutex);
    int frames[4] GUARDED_BY(mutex) = {};
    std::set<int> started, audio;
};

struct Peers {
    std::string dir;
    std::unique_ptr<mptest::HttpStandIn> http;
    std::unique_ptr<mptest::Nginx> nginx;
    std::vector<mptest::Child> publishers;
    int rtmpPort = 0;
    bool ready = false;
    ~Peers() {
        publishers.clear();
        nginx.reset();
        http.reset();
    }
};

class MicStreamGlueEndToEnd : public ::testing::Test, public RoomFixture {
  protected:
    // Two outcomes are kept apart for SetUp: a missing program leaves peers_ null, while programs
    // that are there but fail to start leave peers_ set with ready false, which fails the test.
    static void SetUpTestSuite() {
        if (!mptest::Nginx::Available() || !mptest::HaveProgram("/usr/bin/ffmpeg")) return;
        peers_ = new Peers;
        peers_->dir = std::string(RC_BINARY_DIR) + "/glue-peers-" + std::to_string(getpid());
        peers_->http = std::make_unique<mptest::HttpStandIn>();
        rctest::HeldPort held;  // until nginx has bound it
        peers_->rtmpPort = held.port();
        peers_->nginx = std::make_unique<mptest::Nginx>(
            peers_->dir, peers_->rtmpPort,
            "http://127.0.0.1:" + std::to_string(peers_->http->port()) + "/pub");
        if (!peers_->nginx->waitListening(10000)) return;
        const std::string log = peers_->dir + "/ffmpeg-";
        peers_->publishers.push_back(
            mptest::Publish(url("g_0"), "testsrc2=size=176x144:rate=15", "", log + "0"));
        // This size differs from the 176 x 144 a mic item starts with, so 160 x 120 on mic 2 can
        // only have come from the stream's own video event.
        peers_->publishers.push_back(
            mptest::Publish(url("g_1"), "testsrc2=size=160x120:rate=15", "", log + "1"));
        // One POST is expected for each of the two publishers; having started ffmpeg alone would
        // not prove that a stream can be played.
        peers_->ready = peers_->http->requests().waitFor("POST", 2, 20s);
    }
    static void TearDownTestSuite() {
        delete peers_;
        peers_ = nullptr;
    }
    static std::string url(const std::string& name) {
        return "rtmp://127.0.0.1:" + std::to_string(peers_->rtmpPort) + "/live/" + name;
    }
    void SetUp() override {
        RC_REQUIRE_PEER(peers_, "nginx with libnginx-mod-rtmp or ffmpeg");
        ASSERT_TRUE(peers_->ready) << "the publishers did not reach nginx; see " << peers_->dir;
        (void)mediatest::alsoftWaveFile();
        settings_.set("/micplayer/streamListHost",
                      "http://127.0.0.1:" + std::to_string(peers_->http->port()));
        std::string sdp = "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=hall\r\nc=IN IP4 127.0.0.1\r\n";
        // Each stream gets its own video section, whose control attribute carries the RTMP address
        // to play. The answer must be in place before the bridge asks for the list.
        for (const char* name : {"g_0", "g_1"})
            sdp += "m=video 0 RTMP 96\r\na=control:" + url(name) + "\r\n";
        peers_->http->setAnswer(200, sdp);

        user = std::make_shared<LRCurrentUserItem>();
        user->ID.set(kMe);
        room->ID.set(7);
        user->currentRoomItem.set(room);
        for (int i = 0; i < 4; ++i) {
            auto m = std::make_shared<LRMicInfoItem>();
            m->initWithMicIndex(i, true, 0, 0, 0, 0);
            room->addMicInfoItem(m);
        }
        MediaBridgeHooks hooks;
        hooks.currentUser = [this] { return user; };
        hooks.settings = &settings_;
        bridge = LRMediaWebclientManger::create(realAvsEngine(), env->loop, hooks);
        screen = std::make_shared<GlueScreen>();
        bridge->setDelegate(screen);
    }
    // The bridge was given a plain pointer to settings_, so it is let go while the fixture's
    // members still exist.
    void TearDown() override { bridge.reset(); }
    // Keeps the main loop running while it waits, since the start events are delivered there;
    // gives false if the condition is not met within 20000 ms.
    bool pump(const std::function<bool()>& done) { return env->loop.runUntil(done, 20000); }

    static Peers* peers_;
    platform::Settings settings_;  // the shipped defaults and the stand-in's stream list
    std::shared_ptr<LRCurrentUserItem> user;
    std::shared_ptr<LRMediaWebclientManger> bridge;
    std::shared_ptr<GlueScreen> screen;
};

Peers* MicStreamGlueEndToEnd::peers_ = nullptr;

TEST_F(MicStreamGlueEndToEnd, PlaysTheHallsStreamsUntilTheRoomIsLeft) {
    bridge->openPlayer();
    env->loop.runUntilIdle();
    bridge->createMediaWithRoomID(7, kMe, 64);
    ASSERT_TRUE(bridge->micPlayerRunning());
    EXPECT_TRUE(
        peers_->http->requests().waitFor("GET /interface/inf_tms_hall.php?hall=7&entry=19"));

    ASSERT_TRUE(pump([&] { return screen->started.size() == 2 && screen->audio.size() == 2; }));
    // The two sets count differently: a video start is told with the screen's index, which is the
    // player's mic plus one, an audio start with the player's own. Player mics 0 and 1 thus give
    // {1, 2} here and {0, 1} for audio.
    EXPECT_EQ(screen->started, (std::set<int>{1, 2}));
    EXPECT_EQ(screen->audio, (std::set<int>{0, 1}));
    // Item 2 of the room's list belongs to player mic 1, the 160 x 120 stream.
    EXPECT_EQ(room->micList()[2]->videoWidth.get(), 160);
    EXPECT_EQ(room->micList()[2]->videoHeight.get(), 120);
    ASSERT_TRUE(pump([&] { return screen->saw("2 160x120") && screen->framesOf(1) >= 5; }));
    EXPECT_TRUE(screen->saw("1 176x144"));
    // Only player mics 0 and 1 are started for a given room, so nothing may be shown at index 3.
    EXPECT_EQ(screen->framesOf(3), 0);

    // The PCM of both mics reaches its OpenAL row.
    ASSERT_TRUE(pump([&] {
        // Counted afresh on each pass: both rows must hold PCM at the same moment, not one after
        // the other. The player pointer can be null, hence the check before each query.
        int rows = 0;
        bridge->withPlayer([&](OpenALPlayer* p) {
            for (uint32_t row = 0; row < 2; ++row)
                if (p && OpenALPlayerQueuedCount(p, row) > 0) ++rows;
        });
        return rows == 2;
    }));

    // Leaving the room destroys the player: no frame after that.
    bridge->closeMedia();
    EXPECT_FALSE(bridge->micPlayerRunning());
    // The count is taken after closeMedia has returned, so a picture delivered while it was
    // closing is allowed and only a later one fails the test.
    const int after = screen->framesOf(1);
    env->loop.runUntilIdle();
    EXPECT_EQ(screen->framesOf(1), after);  // no frame once destroyed
}

}  // namespace
