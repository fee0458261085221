// The preview road end to end: the bridge over the real engine asks the web
// stand-in for the local room's media server and mic configuration through
// its own request queues, joins the media stand-in with the device
// identifier, takes the speakers from the mic notice and shows the chosen
// mic's pictures. Also: the requests' 5 s time-out on the manual clock
// against a stand-in that holds every request.
#include <gtest/gtest.h>

#include <map>

#include "FakeEngine.h"
#include "localservice/media/MediaService.h"
#include "localservice/media/session/FixtureStreamer.h"
#include "localservice/media/session/MediaSessionScript.h"
#include "localservice/web/HallService.h"
#include "localservice/web/SmallWebService.h"
#include "localservice/web/WebStandin.h"
#include "services/media/LRLivePreviewRequests.h"
#include "services/media/LRMediaWebclientManger.h"
#include "tests/model/current/CurrentRoomTestEnvironment.h"
#include "tests/support/Wait.h"

using namespace services::media;
using namespace std::chrono_literals;

namespace {

constexpr int64_t kPreviewRoom = 10001;
constexpr const char* kDevice = "0a1b2c3d4e5f";

std::string previewFixture(const std::string& name) {
    return std::string(RC_MEDIA_FIXTURES) + "/" + name;
}

// Delegate that counts pictures per mic and keeps the connection results. Its fields are read by
// the test through the same mutex the callbacks take.
class Tile : public LRMediaWebclientMangerDelegate {
  public:
    void OnConnectionMediaResult(int result) override {
        platform::MutexLock l(mutex);
        results.push_back(result);
    }
    bool wantsMicVideo() const override { return true; }
    void playMicVideo(const uint8_t* rgb, int width, int height, int index) override {
        platform::MutexLock l(mutex);
        // Only mics 1 to 3 are counted, so frames[0] stays 0 and a stray index cannot write past
        // the array. The stored size is that of the latest counted picture, whichever mic it came
        // from.
        if (index < 1 || index > 3) return;
        ++frames[index];
        width_ = width;
        height_ = height;
    }
    int framesOf(int mic) {
        platform::MutexLock l(mutex);
        // There is no range check here, so mic must lie within 0 to 3.
        return frames[mic];
    }
    std::vector<int> resultsSeen() {
        platform::MutexLock l(mutex);
        return results;
    }
    platform::Mutex mutex;
    std::vector<int> results GUARDED_BY(mutex);
    int frames[4] GUARDED_BY(mutex) = {};
    int width_ GUARDED_BY(mutex) = 0;
    int height_ GUARDED_BY(mutex) = 0;
};

MediaBridgeHooks previewHooks(const std::shared_ptr<LRCurrentUserItem>& user,
                              const std::string& base, LRLivePreviewRequests& requests) {
    MediaBridgeHooks hooks;
    hooks.currentUser = [user] { return user; };
    hooks.isGetNetWorkType = [] { return true; };
    hooks.userSwitchAudio = [] { return true; };
    hooks.userSwitchVideo = [] { return true; };
    hooks.isWWAN = [] { return false; };
    hooks.stopVideoWhenWWAN = [] { return false; };
    hooks.examineNetWorkStatus = [] { return 1; };
    hooks.deviceIdentifier = [] { return std::string(kDevice); };
    hooks.addressBase = base;
    hooks.hallInfoBase = base;
    hooks.previewGet = requests.hook();
    return hooks;
}

class PreviewEndToEnd : public ::testing::Test, public RoomFixture {
  protected:
    void SetUp() override {
        user = std::make_shared<LRCurrentUserItem>();
        user->ID.set(kMe);
        ASSERT_TRUE(web.start(0));
        ls::web::SmallServiceConfig config;
        config.mediaPort = server.port();
        config.localRoomId = kPreviewRoom;
        config.pictureBase = web.base();
        ls::web::installHallService(web, config);
        for (int mic = 1; mic <= 3; ++mic) {
            ls::StreamMic s;
            s.mic = mic;
            // Mic 2 gets audio channel 0x10002 and video channel 0x20002. The mic notice in the
            // test has to name the same channels.
            s.audioChannel = 0x10000u + uint32_t(mic);
            s.videoChannel = 0x20000u + uint32_t(mic);
            s.aacPath = previewFixture("aac_44100.aac");
            s.h264Path = previewFixture("h264_176x144.h264");
            ASSERT_TRUE(streamer.addMic(s));
        }
        // The streamer follows the client's receive switches: a mic's audio or video is sent while
        // its last reported state is not 0.
        script.onRecvState([this](const ls::RecvStateSeen& s) {
            streamer.setSending(int(s.mic), int(s.mediaType), s.state != 0);
        });
        // Built from the bottom up: the client runs on the loop, the requests use the client, and
        // the bridge gets its preview hook from the requests.
        http = std::make_unique<services::web::HttpClient>(env->loop);
        requests = std::make_unique<LRLivePreviewRequests>(*http);
        bridge = LRMediaWebclientManger::create(realAvsEngine(), env->loop,
                                                previewHooks(user, web.base(), *requests));
        tile = std::make_shared<Tile>();
        bridge->setDelegate(tile);
    }
    void TearDown() override {
        streamer.stop();
        // GoogleTest runs TearDown even when an ASSERT ended SetUp early, so the bridge may still
        // be null. The streamer stops first and the bridge is closed before the requests and the
        // client below it go away.
        if (bridge) bridge->closeAvsMedia();
        requests.reset();
        bridge.reset();
        http.reset();
        web.stop();
    }
    // Runs the loop on the test's thread until done() holds or ms have passed. The result must be
    // asserted, or a time-out would go unnoticed.
    bool pump(const std::function<bool()>& done, int64_t ms = 20000) {
        return env->loop.runUntil(done, ms);
    }

    ls::web::WebStandin web;
    // Declared before script and streamer, which are built from it; members are destroyed in
    // reverse order, so the server outlives both.
    ls::MediaService server;
    ls::MediaSessionScript script{server};
    ls::FixtureStreamer streamer{server};
    std::shared_ptr<LRCurrentUserItem> user;
    std::unique_ptr<services::web::HttpClient> http;
    std::unique_ptr<LRLivePreviewRequests> requests;
    std::shared_ptr<LRMediaWebclientManger> bridge;
    std::shared_ptr<Tile> tile;
};

TEST_F(PreviewEndToEnd, LocalRoomGivesPicturesOfTheChosenMic) {
    ASSERT_TRUE(bridge->openAvsMediaWithOurRoom(kPreviewRoom, 2));
    ASSERT_TRUE(pump([&] { return !script.joins().empty(); }));
    // The join must carry the device identifier from the hook as its text token and the user set
    // in SetUp.
    const auto join = script.joins().front();
    EXPECT_EQ(join.packType, 103);
    EXPECT_EQ(join.strToken, kDevice);
    EXPECT_EQ(join.clientId, 19u);
    EXPECT_EQ(join.userId, kMe);
    ASSERT_TRUE(pump([&] { return !tile->resultsSeen().empty(); }));
    EXPECT_EQ(tile->resultsSeen(), (std::vector<int>{1}));
    ASSERT_TRUE(pump([&] { return bridge->isGetRoomMicInfo.load(); }));
    // One more than the three mics that were given to the streamer.
    EXPECT_EQ(bridge->roomMicNum.load(), 4);

    // Speakers 776, 777 and 778 sit on mics 1 to 3, so the chosen mic 2 must show 777 below.
    std::vector<ls::MicNoticeEntry> notice;
    for (int mic = 1; mic <= 3; ++mic)
        notice.push_back({775 + mic, 0x10000u + uint32_t(mic), 0x20000u + uint32_t(mic)});
    script.sendMicNotice(2, notice);
    streamer.start();
    // Waiting for several frames shows a running stream rather than a single picture.
    ASSERT_TRUE(pump([&] { return tile->framesOf(2) >= 5; })) << tile->framesOf(2);

    // The speakers came from the notice; mics 1 and 3 have their video off.
    EXPECT_EQ(bridge->previewSpeaker(2)->ID.get(), 777);
    EXPECT_EQ(bridge->previewSpeaker(2)->videoInfoItem.get()->mulChannelID.get(), 0x20002u);
    // Receive states are replayed in order, so the last video state of each mic wins; audio
    // entries are passed over.
    std::map<uint32_t, uint32_t> lastVideo;
    for (const auto& s : script.recvStates())
        if (s.mediaType == 2) lastVideo[s.mic] = s.state;
    EXPECT_EQ(lastVideo[1], 0u);
    EXPECT_EQ(lastVideo[2], 1u);
    EXPECT_EQ(lastVideo[3], 0u);
    {
        // The size fields are guarded and have no getter, so the test takes the tile's lock
        // itself.
        platform::MutexLock l(tile->mutex);
        EXPECT_EQ(tile->width_, 176);
        EXPECT_EQ(tile->height_, 144);
    }
    // Each comparison adds 0 or 1, so both sums must end at 1: one address query and one hall
    // query for this room, with no repeats.
    const auto reqs = web.requests();
    int address = 0, hall = 0;
    for (const auto& r : reqs) {
        address += r.path == "/fcgi_bin/get_multavs_crs_info.fcgi" && r.value("id") == "10001";
        hall += r.path == "/fcgi_bin/get_hall_info.fcgi" && r.value("id") == "10001";
    }
    EXPECT_EQ(address, 1);
    EXPECT_EQ(hall, 1);
}

// The address requests time out after 5 s of the loop's clock, five times.
TEST(PreviewTimeouts, FiveHeldAddressRequestsTimeOutIntoResultTen) {
    RoomFixture previewFixture;
    // The fake engine is shared by the process, so results and calls of other tests are cleared
    // first.
    mediatest::fakeEngine().reset();
    platform::ManualClock clock;
    platform::RunLoop loop(clock);
    ls::web::WebStandin web;
    ASSERT_TRUE(web.start(0));
    ls::web::Answer held;
    // A held answer keeps the request open, so nothing but the client's own time-out can end it.
    held.hold = true;
    web.script("/fcgi_bin/get_multavs_crs_info.fcgi", held);
    auto user = std::make_shared<LRCurrentUserItem>();
    user->ID.set(RoomFixture::kMe);
    services::web::HttpClient http(loop);
    auto requests = std::make_unique<LRLivePreviewRequests>(http);
    auto bridge = LRMediaWebclientManger::create(mediatest::fakeEngineTable(), loop,
                                                 previewHooks(user, web.base(), *requests));
    auto tile = std::make_shared<Tile>();
    bridge->setDelegate(tile);
    ASSERT_TRUE(bridge->openAvsMediaWithOurRoom(kPreviewRoom, 1));
    for (int i = 1; i <= 5; ++i) {
        // Every request stays open at the stand-in until the end.
        ASSERT_TRUE(web.waitHeld(size_t(i), 10000)) << "request " << i;
        // At 4999 ms the try must still be running, and the next millisecond completes the 5000.
        // In round 3 the counter therefore reads 2 before the last step and 3 after it.
        loop.advance(4999);
        loop.runUntilIdle();
        EXPECT_EQ(bridge->getAvsAdressNum.load(), i - 1);
        loop.advance(1);
        // The time-out's answer runs on the address queue, which asks again.
        ASSERT_TRUE(loop.runUntil([&] { return bridge->getAvsAdressNum.load() == i; }, 10000));
    }
    ASSERT_TRUE(loop.runUntil([&] { return !tile->resultsSeen().empty(); }, 10000));
    EXPECT_EQ(tile->resultsSeen(), (std::vector<int>{10}));
    // A further minute must bring neither a sixth request nor a second result.
    loop.advance(60000);
    loop.runUntilIdle();
    EXPECT_EQ(tile->resultsSeen().size(), 1u);
    EXPECT_EQ(web.held(), 5u);
    web.release();
    requests.reset();
    bridge->closeAvsMedia();
    bridge.reset();
    web.stop();
}

}  // namespace
