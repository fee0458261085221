// The media bridge over the fake engine table: server choice, the join and
// the mics it opens, the switches, frame delivery and the delegate swap, the
// player under close and reopen, and the background timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "AlsoftHeadless.h"
#include "FakeEngine.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Device.h"
#include "services/media/ColorTables.h"
#include "services/media/LRMediaWebclientManger.h"
#include "services/web/LRWebClientManager.h"
#include "tests/model/current/CurrentRoomTestEnvironment.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Wait.h"

using namespace services::media;
using mediatest::fakeEngine;

namespace {

// Keeps a count and the labels of the latest frame instead of the picture, enough to tell that a
// frame arrived and how it was described. The frame fields are atomics because the delegate swap
// test delivers frames from a second thread while the test thread polls the count.
class Recorder : public LRMediaWebclientMangerDelegate {
  public:
    // Passing false makes a delegate that declines video, which no frame may reach.
    explicit Recorder(bool video = true) : video_(video) {}
    void OnConnectionMediaResult(int result) override { results.push_back(result); }
    bool wantsMicVideo() const override { return video_; }
    void playMicVideo(const uint8_t* rgb, int width, int height, int index) override {
        // The count goes up before the other fields are stored, so another thread that sees a new
        // count may still read the previous frame's size. The tests read those fields only after a
        // delivery on their own thread.
        frames.fetch_add(1);
        lastWidth = width;
        lastHeight = height;
        lastIndex = index;
        firstPixel = rgb[0];
    }
    std::vector<int> results;  // main thread only
    std::atomic<int> frames{0};
    // firstPixel starts at -1, which no byte can be, so "no frame yet" differs from a black one.
    std::atomic<int> lastWidth{0}, lastHeight{0}, lastIndex{0}, firstPixel{-1};

  private:
    bool video_;
};

// Puts the bridge on the fake engine table and the test environment's loop. The hooks capture the
// fixture and read its fields when called, so a test can change the ISP word, the user or the
// network flags after the bridge exists.
class MediaBridge : public ::testing::Test, public RoomFixture {
  protected:
    void SetUp() override {
        (void)mediatest::alsoftWaveFile();
        // The fake engine outlives a single test, and some tests leave a result such as connResult
        // at 0, so each test has to start from a reset one.
        fakeEngine().reset();
        user = std::make_shared<LRCurrentUserItem>();
        // These ids come back in the expected engine calls: the user as 500 and the room as 7001
        // in ConnAvsMediaServer, the token as 4242 in SetAvsToken.
        user->ID.set(kMe);
        room->ID.set(7001);
        room->token.set(4242);
        user->currentRoomItem.set(room);
        MediaBridgeHooks hooks;
        hooks.currentUser = [this] { return haveUser ? user : nullptr; };
        hooks.networkTypeString = [this] { return isp; };
        hooks.isGetNetWorkType = [] { return true; };
        hooks.userSwitchAudio = [] { return true; };
        hooks.userSwitchVideo = [] { return true; };
        hooks.isWWAN = [this] { return wwan.load(); };
        hooks.stopVideoWhenWWAN = [this] { return stopOnWwan.load(); };
        bridge = LRMediaWebclientManger::create(mediatest::fakeEngineTable(), env->loop, hooks);
        recorder = std::make_shared<Recorder>();
        bridge->setDelegate(recorder);
    }
    // The bridge has to go before the fixture's members do: recorder, isp and the flags are
    // declared after it, so without this they would be destroyed first while the hooks still refer
    // to them.
    void TearDown() override { bridge.reset(); }

    std::shared_ptr<LRAVSInfoItem> server(const char* name, const char* ip, uint16_t port) {
        auto s = std::make_shared<LRAVSInfoItem>();
        // A null name becomes a server with no name at all, which the server choice treats
        // differently from a name that does not match.
        s->initWithNameIpString(name ? model::OptionalText(name) : std::nullopt, ip, port);
        return s;
    }
    // Mics 0 to 3; a real speaker on each mic named in `real`.
    void micsWithSpeakers(std::initializer_list<int> real) {
        for (int i = 0; i < 4; ++i) {
            auto m = std::make_shared<LRMicInfoItem>();
            m->initWithMicIndex(i, true, 0, 0, 0, 0);
            room->addMicInfoItem(m);
        }
        for (int mic : real) {
            auto u = enter(600 + mic, "speaker");
            u->micIndex.set(mic);
            auto a = std::make_shared<LRAvsAudioInfoItem>();
            a->mlSamplesPerSec.set(22050);
            a->mbyChannels.set(1);
            a->mbyBitsPerSample.set(16);
            // Channel ids carry the mic number: mic 3 gets audio channel 103 and video channel
            // 203. A mixed-up mic or kind therefore shows in the recorded calls, and a loss report
            // for channel 102 must lead back to mic 2.
            a->mulChannelID.set(uint32_t(100 + mic));
            u->audioInfoItem.set(a);
            auto v = std::make_shared<LRAvsVideoInfoItem>();
            v->mwFrameWidth.set(176);
            v->mwFrameHeight.set(144);
            v->mulChannelID.set(uint32_t(200 + mic));
            u->videoInfoItem.set(v);
            room->addSpeakerItem(u);
        }
    }
    // Plays the engine's part in a join: sends the "connect done" message through the bus callback
    // the bridge registered, then runs the main loop, where the outcome is delivered. Needs
    // connect() first. A result of 1 is a successful join, 0 a failed one.
    void joinWith(int result) {
        AvsMsgBusCallback bus;
        void* data;
        {
            // The callback is copied out under the lock and called after its release, because
            // handling the message makes the bridge call back into the fake engine.
            platform::MutexLock l(fakeEngine().mutex);
            bus = fakeEngine().bus;
            data = fakeEngine().busData;
        }
        // A failure here returns from this helper only; the calling test goes on.
        ASSERT_NE(bus, nullptr);
        STRU_CONN_MEDIA_SERVER_DONE done;
        done.result = uint16_t(result);
        bus(data, kAvsConnMediaServerDone, &done);
        runMain();
    }
    // Goes only as far as the request to the server. The bridge counts as joined once joinWith(1)
    // has answered it.
    void connect() {
        bridge->setAvsInfoList({server("电信", "10.0.0.1", 7000)});
        bridge->createAvsMeaia();
        runMain();
    }

    std::shared_ptr<LRCurrentUserItem> user;
    std::shared_ptr<LRMediaWebclientManger> bridge;
    std::shared_ptr<Recorder> recorder;
    std::string isp;
    bool haveUser = true;
    std::atomic<bool> wwan{false}, stopOnWwan{false};
};

// One row of the choice table: the servers in list order, the ISP word the hook reports, and the
// address the bridge must connect to.
struct ChoiceCase {
    std::vector<std::pair<const char*, const char*>> servers;  // name (null: none), address
    std::string isp;
    std::string chosen;
};

class ServerChoice : public MediaBridge, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ServerChoice, ByIspWord) {
    const ChoiceCase& c = GetParam();
    LRCurrentRoomItem::AVSList list;
    // All servers share port 7000, so only the address tells which one was chosen.
    for (auto& [name, ip] : c.servers) list.push_back(server(name, ip, 7000));
    bridge->setAvsInfoList(list);
    // The word is set after the list is handed over, so the choice has to be made with the word
    // current at connect time.
    isp = c.isp;
    bridge->createAvsMeaia();
    runMain();
    auto calls = fakeEngine().take();
    const std::string want = "ConnAvsMediaServer 500 " + c.chosen + ":7000 1 7001";
    EXPECT_NE(std::find(calls.begin(), calls.end(), want), calls.end()) << want;
    // The first two calls are fixed: open the engine, then give it the room's token. The connect
    // found above can therefore only come after both.
    EXPECT_EQ(calls.front(), "OpenAvsMedia");
    EXPECT_EQ(calls[1], "SetAvsToken 4242");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServerChoice,
    ::testing::Values(
        ChoiceCase{{{"电信一区", "1.1.1.1"}, {"网通一区", "2.2.2.2"}}, "网通", "2.2.2.2"},
        ChoiceCase{{{"电信一区", "1.1.1.1"}, {"网通一区", "2.2.2.2"}}, "电信", "1.1.1.1"},
        ChoiceCase{{{"电信一区", "1.1.1.1"}, {nullptr, "3.3.3.3"}, {"网通一区", "2.2.2.2"}},
                   "网通",
                   "3.3.3.3"},
        ChoiceCase{{{"电信一区", "1.1.1.1"}, {"网通一区", "2.2.2.2"}}, "移动", "1.1.1.1"},
        ChoiceCase{{{"电信一区", "1.1.1.1"}, {"网通一区", "2.2.2.2"}}, "", "1.1.1.1"}));

// Four attempts, each stopped by another condition: an empty server list gives 12, queries
// switched off give 11, no logged-in user gives 12, and an engine that refuses the connect gives
// 12.
TEST_F(MediaBridge, ConnectFailuresReportTheirCodes) {
    bridge->createAvsMeaia();  // empty list
    runMain();
    // The list is still empty here, yet the result is 11 and not 12, so the switch is looked at
    // before the list.
    bridge->needQueryConnAvs(false);
    bridge->queryConnAvs();
    runMain();
    bridge->needQueryConnAvs(true);
    haveUser = false;
    bridge->setAvsInfoList({server("x", "1.2.3.4", 1)});
    bridge->queryConnAvs();
    runMain();
    // With the user back and a server in the list, the engine's refusal is the only reason left to
    // fail.
    haveUser = true;
    {
        platform::MutexLock l(fakeEngine().mutex);
        fakeEngine().connResult = 0;
    }
    bridge->queryConnAvs();
    runMain();
    EXPECT_EQ(recorder->results, (std::vector<int>{12, 11, 12, 12}));
}

TEST_F(MediaBridge, JoinOpensEveryRealSpeakersMic) {
    micsWithSpeakers({1, 3});
    bridge->openAvsMicWithIndex(1);  // before the join: nothing
    connect();
    // Drops the calls recorded so far. Had the early open above made a slot all the same, the join
    // would now begin by closing mic 1 and the comparison would fail.
    fakeEngine().take();
    joinWith(1);
    EXPECT_EQ(recorder->results, std::vector<int>{1});
    // A mic opened the first time has no slot yet to close.
    const std::vector<std::string> want = {
        "CreateAvsMic 1",
        "SetAvsMicAudioInfo 1 22050 1 16 ch101",
        "SetAvsMicVideoInfo 1 176x144 ch201",
        "OpenAvsMic 1 1 same",
        "SwitchAvsRecvVideo 1 1 0",
        "CreateAvsMic 3",
        "SetAvsMicAudioInfo 3 22050 1 16 ch103",
        "SetAvsMicVideoInfo 3 176x144 ch203",
        "OpenAvsMic 3 3 same",
        "SwitchAvsRecvVideo 3 1 0",
    };
    // The whole sequence is compared. Mics 0 and 2 have an entry but no speaker, so they must
    // cause no call, and both formats must be set after the slot is created and before it is
    // opened.
    EXPECT_EQ(fakeEngine().take(), want);
}

// Reopening a mic closes its slot while it still exists, then deletes it; a
// mic never created, or one the closed engine deleted, is not closed.
TEST_F(MediaBridge, OnlyCreatedSlotsAreClosedAndBeforeTheyAreDeleted) {
    micsWithSpeakers({1});
    connect();
    joinWith(1);
    fakeEngine().take();
    bridge->openAvsMicWithIndex(1);
    auto calls = fakeEngine().take();
    ASSERT_GE(calls.size(), 3u);
    // Only the first three calls matter here; those after them set up the new slot.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
              (std::vector<std::string>{"CloseAvsMic 1", "DeleteAvsMic 1", "CreateAvsMic 1"}));
    bridge->closeAvsMicWithIndex(2);  // never made
    bridge->closeAvsMicWithIndex(1);
    bridge->closeAvsMicWithIndex(1);  // already closed
    EXPECT_EQ(fakeEngine().take(), (std::vector<std::string>{"CloseAvsMic 1", "DeleteAvsMic 1"}));
    {
        platform::MutexLock l(fakeEngine().mutex);
        // Makes the engine refuse to create a slot. The open must then stop after CreateAvsMic,
        // and the close that follows must send nothing.
        fakeEngine().createMicResult = 0;
    }
    bridge->openAvsMicWithIndex(3);  // the engine made no slot
    bridge->closeAvsMicWithIndex(3);
    EXPECT_EQ(fakeEngine().take(), std::vector<std::string>{"CreateAvsMic 3"});
    {
        platform::MutexLock l(fakeEngine().mutex);
        fakeEngine().createMicResult = 1;
    }
    // Mic 1 was closed above, so this makes a new slot, which closing the whole session then
    // removes without a CloseAvsMic of its own.
    bridge->openAvsMicWithIndex(1);
    bridge->closeAvsMedia();  // deletes every slot in the engine
    connect();
    joinWith(1);
    // This take covers both rounds: one CreateAvsMic 1 from the open before the session closed and
    // one from the new join. A CloseAvsMic 1 would mean the bridge still believed in the slot that
    // went with the session.
    calls = fakeEngine().take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "CloseAvsMic 1"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "CreateAvsMic 1"), 2);
}

TEST_F(MediaBridge, FailedJoinPassesTheResultAndOpensNothing) {
    micsWithSpeakers({1});
    connect();
    fakeEngine().take();
    joinWith(0);
    EXPECT_EQ(recorder->results, std::vector<int>{0});
    EXPECT_TRUE(fakeEngine().take().empty());
    // Connecting is not enough: without a successful join, opening a mic by hand stays without
    // effect as well.
    bridge->openAvsMicWithIndex(1);
    EXPECT_TRUE(fakeEngine().take().empty());
}

TEST_F(MediaBridge, MicNoticeInRoomModeChangesNothing) {
    micsWithSpeakers({1});
    connect();
    joinWith(1);
    fakeEngine().take();
    uint8_t notice[2 + 16 * 3] = {};
    // The static entry takes the bridge as its context pointer, so the message arrives in the form
    // the engine uses.
    LRMediaWebclientManger::avsMediaMsgBus(bridge.get(), kAvsMicNotify, notice);
    runMain();
    EXPECT_TRUE(fakeEngine().take().empty());
}

TEST_F(MediaBridge, CellularWithStopSettingSwitchesVideoOff) {
    micsWithSpeakers({2});
    connect();
    joinWith(1);
    fakeEngine().take();
    // Both flags are needed to stop video. With both set the open sends state 0; with wwan off and
    // stopOnWwan still on, the same call sends 1.
    wwan = true;
    stopOnWwan = true;
    bridge->openVideoMicOfIndex(2);
    wwan = false;
    bridge->openVideoMicOfIndex(2);
    // Closing a mic's audio only switches its reception off; the slot stays, so no CloseAvsMic
    // appears.
    bridge->closeAudioMicOfIndex(2);
    EXPECT_EQ(fakeEngine().take(),
              (std::vector<std::string>{"SwitchAvsRecvVideo 2 0 0", "SwitchAvsRecvVideo 2 1 0",
                                        "SwitchAvsRecvAudio 2 0 0"}));
}

TEST_F(MediaBridge, CloseMediaSessionClosesTheEngineOnce) {
    connect();
    fakeEngine().take();
    bridge->closeAvsMedia();
    bridge->closeAvsMedia();
    EXPECT_EQ(fakeEngine().take(), std::vector<std::string>{"CloseAvsMedia"});
    // Closing the session also forgets the servers, so a later connect has to be given a list
    // again.
    EXPECT_TRUE(bridge->avsInfoList().empty());
    EXPECT_FALSE(bridge->isQueryAvsSuc);
}

// ---- Round trips and loss ----

TEST_F(MediaBridge, RoundTripProbeGoesOutAsTheLoggedInUser) {
    bridge->CalcRTTAvs("10.0.0.9", 7010, 33);
    // Without an address, and below without a user, no probe is sent. The last probe carries 34
    // instead of 33, so it could not pass for the first in the record.
    bridge->CalcRTTAvs(nullptr, 7010, 33);
    haveUser = false;
    bridge->CalcRTTAvs("10.0.0.9", 7010, 34);
    EXPECT_EQ(fakeEngine().take(), std::vector<std::string>{"CalcAvsRTT 500 10.0.0.9:7010 33"});
}

// The room bridge is made after this bridge and hands its handlers over then.
TEST_F(MediaBridge, RoomBridgeHooksTakeRoundTripsAndLoss) {
    auto s = server("电信", "10.0.0.9", 7010);
    // Starts from a value no measured time has, so that the first answer of 12 counts as a change
    // and is handed on.
    s->roundTripTime.set(-1);
    room->setAvsInfoList({s});
    micsWithSpeakers({2});
    std::vector<std::shared_ptr<LRAVSInfoItem>> timed;
    std::vector<int> lossy;
    bridge->setRoomBridgeHooks([&](int mic) { lossy.push_back(mic); },
                               [&](std::shared_ptr<LRAVSInfoItem> item) { timed.push_back(item); });
    bridge->OnCalcTRR(12, "10.0.0.9", 7010);
    bridge->OnCalcTRR(12, "10.0.0.9", 7010);  // unchanged: not handed on
    // A server is found by address and port together; this address belongs to none, so the answer
    // is dropped.
    bridge->OnCalcTRR(12, "10.0.0.8", 7010);  // no such server
    // Checked without running the main loop: the handler is called within OnCalcTRR itself.
    ASSERT_EQ(timed.size(), 1u);
    EXPECT_EQ(timed[0], s);
    EXPECT_EQ(s->roundTripTime.get(), 12);
    STRU_CHANNEL_NET_STATE state{};
    state.channelId = 102;  // mic 2's audio
    state.smoothedPeerLoss = 0.25f;
    LRMediaWebclientManger::avsMediaMsgBus(bridge.get(), kAvsChannelNetState, &state);
    EXPECT_TRUE(lossy.empty()) << "one sample is not yet a loss rate";
    // The same sample a second time completes a rate, and mic 2 is reported exactly once.
    LRMediaWebclientManger::avsMediaMsgBus(bridge.get(), kAvsChannelNetState, &state);
    EXPECT_EQ(lossy, std::vector<int>{2});
}

TEST(MediaBridgeDefaults, IspWordIsTheHubs) {
    auto& hub = services::web::LRWebClientManager::defaultWebClient();
    // The hub is shared by the whole process, so its network type is put back at the end. The loop
    // uses only EXPECT checks, so a failure there does not skip the restore.
    const int32_t was = hub.networkType;
    const MediaBridgeHooks hooks = LRMediaWebclientManger::defaultHooks();
    ASSERT_TRUE(hooks.networkTypeString);
    for (int32_t code : {4, 1}) {
        hub.networkType = code;
        EXPECT_EQ(hooks.networkTypeString(), hub.networkTypeString()) << code;
        // Two empty words would be equal as well, so the word must also be shown to hold
        // something.
        EXPECT_FALSE(hooks.networkTypeString().empty());
    }
    hub.networkType = was;
    ASSERT_TRUE(hooks.pathListWithName);
    EXPECT_EQ(hooks.pathListWithName("audioData.pem"),
              LRUitily::defaultUitily().pathListWithName("audioData.pem"));
}

// ---- Diagnostics ----

TEST_F(MediaBridge, AudioDataGoesWholeIntoItsFile) {
    rctest::ScratchDir dir;
    // Only a path so far; the folder itself is left for the write to make.
    const std::string docs = dir.file("Documents");
    MediaBridgeHooks hooks;
    hooks.pathListWithName = [&](std::string_view name) {
        return std::optional<std::string>(docs + "/" + std::string(name));
    };
    auto b = LRMediaWebclientManger::create(mediatest::fakeEngineTable(), env->loop, hooks);
    const uint8_t first[] = {1, 2, 3, 4, 5, 6};
    b->writeAudioData(first, 6);
    EXPECT_EQ(platform::readFileText(docs + "/audioData.pem"),
              std::string("\x01\x02\x03\x04\x05\x06", 6));
    // Shorter than the first block on purpose: if the file were not emptied, bytes 3 to 6 of the
    // first write would still follow these two.
    const uint8_t second[] = {9, 8};
    b->writeAudioData(second, 2);  // the file is emptied first
    EXPECT_EQ(platform::readFileText(docs + "/audioData.pem"), std::string("\x09\x08", 2));
}

TEST_F(MediaBridge, AudioDataFileThatCannotBeMadeIsLogged) {
    rctest::ScratchDir dir;
    // A file where the folder should be.
    ASSERT_TRUE(platform::writeFileAtomically(dir.file("Documents"), "x"));
    MediaBridgeHooks hooks;
    hooks.pathListWithName = [&](std::string_view name) {
        return std::optional<std::string>(dir.file("Documents") + "/" + std::string(name));
    };
    auto b = LRMediaWebclientManger::create(mediatest::fakeEngineTable(), env->loop, hooks);
    platform::LogCapture log;
    const uint8_t bytes[] = {1};
    b->writeAudioData(bytes, 1);
    EXPECT_TRUE(log.contains("音频文件创建失败！"));
}

// ---- Frames ----

std::vector<uint8_t> greyFrame(int w, int h, uint8_t y) {
    // I420 layout: w * h luma bytes followed by two quarter-size chroma planes, 25344 + 2 * 6336 =
    // 38016 bytes for 176x144. Chroma 128 is neutral, so the picture is plain grey.
    std::vector<uint8_t> f(size_t(w * h * 3 / 2), 128);
    std::fill(f.begin(), f.begin() + w * h, y);
    return f;
}

TEST_F(MediaBridge, EngineFrameReachesDelegateAsRgb) {
    auto frame = greyFrame(176, 144, 235);
    char context[] = "2";
    (void)context;
    micsWithSpeakers({2});
    connect();
    joinWith(1);
    AvsVideoCallback video;
    void* ctx;
    {
        platform::MutexLock l(fakeEngine().mutex);
        // The fake keeps the callback and context for each mic, so the frame below takes the path
        // a decoded one takes.
        video = fakeEngine().video[2];
        ctx = fakeEngine().context[2];
    }
    ASSERT_NE(video, nullptr);
    STRU_VIDEO_FRAME rec{0, frame.data(), uint32_t(frame.size()), 176, 144};
    video(ctx, &rec);
    EXPECT_EQ(recorder->frames, 1);
    EXPECT_EQ(recorder->lastIndex, 2);
    EXPECT_EQ(recorder->lastWidth, 176);
    // Luma 235 is video white: (235 - 16) * 1.164 is about 254.9, and the expected value has the
    // fraction dropped.
    EXPECT_EQ(recorder->firstPixel, 254);
    // Short data, bad sizes and a null record are dropped.
    rec.miSize = uint32_t(frame.size() - 1);
    video(ctx, &rec);
    // The size is made right again before the width is spoiled, so each record has a single
    // defect.
    rec.miSize = uint32_t(frame.size());
    rec.miWidth = 0;
    video(ctx, &rec);
    video(ctx, nullptr);
    EXPECT_EQ(recorder->frames, 1);
    // A delegate that shows no video gets nothing.
    auto blind = std::make_shared<Recorder>(false);
    bridge->setDelegate(blind);
    // The record is whole again, so only the delegate's refusal can keep the frame back.
    rec.miWidth = 176;
    video(ctx, &rec);
    EXPECT_EQ(blind->frames, 0);
}

namespace {

// Keeps a copy of the last picture of each mic.
class PictureKeeper : public LRMediaWebclientMangerDelegate {
  public:
    bool wantsMicVideo() const override { return true; }
    void playMicVideo(const uint8_t* rgb, int width, int height, int index) override {
        // Two threads deliver at once, and inserting a mic's entry changes the shared map, so both
        // the store and the read take the lock.
        platform::MutexLock l(mutex);
        last[index].assign(rgb, rgb + size_t(width) * size_t(height) * 3);
    }
    // Returns a copy, so the caller compares it without holding the lock.
    std::vector<uint8_t> picture(int index) {
        platform::MutexLock l(mutex);
        return last[index];
    }
    platform::Mutex mutex;
    std::map<int, std::vector<uint8_t>> last GUARDED_BY(mutex);
};

// A picture whose every byte depends on its place and seed.
std::vector<uint8_t> i420Picture(int w, int h, int seed) {
    std::vector<uint8_t> f(size_t(w) * size_t(h) * 3 / 2);
    // Both factors are odd, so neighbouring bytes differ and so do pictures of nearby seeds. Seed
    // 101 starts with 7171 % 256 = 3, then 16; seed 102 starts with 74.
    for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t((i * 13 + size_t(seed) * 71) % 256);
    return f;
}

// The expected picture: the same conversion the bridge uses, run on its own into a fresh buffer,
// so nothing from an earlier frame can be in it.
std::vector<uint8_t> referenceRgb(const std::vector<uint8_t>& i420, int w, int h) {
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    convertI420ToRgb24BottomUp(i420.data(), w, h, rgb.data());
    return rgb;
}

}  // namespace

// Frames of changing sizes, packed or as lent planes with rows wider than
// the picture, from two mics' threads at once: each picture handed over is
// exactly the conversion of its own frame, whatever came before it.
TEST_F(MediaBridge, FramesOfChangingSizesFromSeveralThreadsEachArriveWhole) {
    auto keeper = std::make_shared<PictureKeeper>();
    bridge->setDelegate(keeper);
    // The sizes grow and shrink, so bytes left from a larger picture, or a buffer still sized for
    // a smaller one, would show.
    const int sizes[][2] = {{176, 144}, {320, 240}, {64, 48}, {352, 288}, {176, 144}};
    std::atomic<int> wrong{0};
    auto feed = [&](int mic) {
        // Each thread makes 3 * 5 = 15 pictures, so mic 1 uses seeds 101 to 115 and mic 2 201 to
        // 215. No picture is shared, and one delivered to the wrong mic cannot match.
        int seed = mic * 100;
        for (int pass = 0; pass < 3; ++pass)
            for (const auto& size : sizes) {
                const int w = size[0], h = size[1];
                const auto frame = i420Picture(w, h, ++seed);
                const auto want = referenceRgb(frame, w, h);
                bridge->playMicVideo(frame.data(), int(frame.size()), mic, w, h);
                // The picture can be read back at once because it is delivered on this thread
                // before the call returns, and no other thread writes this mic's entry. Mismatches
                // are only counted here; the test thread checks the total.
                if (keeper->picture(mic) != want) wrong.fetch_add(1);
                // The same picture lent as planes, each row padded.
                const int pad = 32, cw = w / 2, ch = h / 2;
                // For 176x144 the rows are 208 and 120 bytes long, so y holds 208 * 144 bytes and
                // u and v 120 * 72 each. The padding stays zero, and reading it as picture would
                // change the result.
                std::vector<uint8_t> y(size_t(w + pad) * size_t(h)),
                    u(size_t(cw + pad) * size_t(ch)), v(size_t(cw + pad) * size_t(ch));
                for (int r = 0; r < h; ++r)
                    std::copy_n(frame.data() + size_t(r) * size_t(w), w,
                                y.data() + size_t(r) * size_t(w + pad));
                // In the packed frame U follows the luma and V follows U: offsets 25344 and 31680
                // for 176x144.
                const uint8_t* uSrc = frame.data() + size_t(w) * size_t(h);
                const uint8_t* vSrc = uSrc + size_t(cw) * size_t(ch);
                for (int r = 0; r < ch; ++r) {
                    std::copy_n(uSrc + size_t(r) * size_t(cw), cw,
                                u.data() + size_t(r) * size_t(cw + pad));
                    std::copy_n(vSrc + size_t(r) * size_t(cw), cw,
                                v.data() + size_t(r) * size_t(cw + pad));
                }
                STRU_VIDEO_PLANES planes{{y.data(), u.data(), v.data()},
                                         {w + pad, cw + pad, cw + pad},
                                         uint32_t(w),
                                         uint32_t(h)};
                bridge->playMicPlanes(planes, mic);
                if (keeper->picture(mic) != want) wrong.fetch_add(1);
            }
    };
    std::thread first(feed, 1), second(feed, 2);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(MediaBridge, PlayerFrameOfUnknownMicIsHandedOnAs176x144) {
    // No mic was added to the room, so there is no speaker to take a size from. The buffer is
    // exactly one 176x144 RGB picture.
    std::vector<uint8_t> rgb(176 * 144 * 3, 9);
    bridge->playMicRgbVideo(rgb.data(), int(rgb.size()), 5);
    EXPECT_EQ(recorder->lastWidth, 176);
    EXPECT_EQ(recorder->lastHeight, 144);
}

TEST_F(MediaBridge, DelegateSwapStopsFramesToTheOldOne) {
    auto frame = greyFrame(176, 144, 100);
    std::atomic<bool> stop{false};
    std::thread engine([&] {
        while (!stop) bridge->playMicVideo(frame.data(), int(frame.size()), 1, 176, 144);
    });
    ASSERT_TRUE(rctest::waitUntil([&] { return recorder->frames > 5; }));
    auto next = std::make_shared<Recorder>();
    bridge->setDelegate(next);
    // Read straight after the swap, so setDelegate must not return while a frame is still on its
    // way into the old delegate; otherwise the count would grow past this value.
    const int atSwap = recorder->frames;
    // Twenty more frames to the new delegate leave time for a stray one to reach the old.
    ASSERT_TRUE(rctest::waitUntil([&] { return next->frames > 20; }));
    stop = true;
    engine.join();
    EXPECT_EQ(recorder->frames, atSwap);
}

// ---- PCM and the player ----

TEST_F(MediaBridge, PcmWithoutPlayerIsDropped) {
    std::vector<uint8_t> pcm(3528, 0);
    bridge->playMicAudio(pcm.data(), int(pcm.size()), 1);
    // The function is run even without a player and is then handed null, so callers have to check
    // for it.
    bridge->withPlayer([](OpenALPlayer* p) { EXPECT_EQ(p, nullptr); });
}

TEST_F(MediaBridge, OpeningThePlayerActivatesAPlaybackSessionFirst) {
    auto& session = ui::AudioSession::shared();
    // The session is shared by the process, so it is first put into another category and made
    // inactive; otherwise the change could go unseen.
    session.setCategory("AVAudioSessionCategorySoloAmbient");
    session.setActive(false);
    bridge->openPlayer();
    // The session is set at once; the player only once the main loop runs.
    EXPECT_EQ(session.category(), "AVAudioSessionCategoryPlayback");
    EXPECT_TRUE(session.isActive());
    bridge->withPlayer([](OpenALPlayer* p) { EXPECT_EQ(p, nullptr); });
    runMain();
    bridge->withPlayer([](OpenALPlayer* p) { EXPECT_NE(p, nullptr); });
    // After an interruption deactivated it, opening again reactivates it.
    session.setActive(false);
    bridge->openPlayer();
    EXPECT_TRUE(session.isActive());
    runMain();
}

TEST_F(MediaBridge, PlayerOpensThreeStereoSourcesAndTakesSpeakerFormat) {
    bridge->openPlayer();
    runMain();
    bridge->withPlayer([](OpenALPlayer* p) {
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->slots.size(), 3u);
        for (auto& s : p->slots) {
            EXPECT_EQ(s.count, 18u);
            EXPECT_EQ(s.rate, 44100u);
            EXPECT_EQ(s.format, AL_FORMAT_STEREO16);
        }
    });
    micsWithSpeakers({2});
    connect();
    joinWith(1);
    bridge->withPlayer([](OpenALPlayer* p) {
        // Mic n uses slot n - 1, so mic 2 is slots[1]. The join replaces the opening's 44100 Hz
        // stereo with the speaker's own 22050 Hz mono.
        EXPECT_EQ(p->slots[1].rate, 22050u);
        EXPECT_EQ(p->slots[1].format, AL_FORMAT_MONO16);
    });
    // At 22050 Hz mono, 16 bits, these 88200 bytes last two seconds. Four blocks make eight
    // seconds, so all are still queued when they are counted.
    std::vector<uint8_t> pcm(44100 * 2, 0);
    for (int i = 0; i < 4; ++i) bridge->playMicAudio(pcm.data(), int(pcm.size()), 2);
    bridge->withPlayer([](OpenALPlayer* p) { EXPECT_EQ(OpenALPlayerQueuedCount(p, 1), 4); });
    bridge->closeMedia();  // leaving the room silences every mic
    bridge->withPlayer([](OpenALPlayer* p) { EXPECT_EQ(OpenALPlayerQueuedCount(p, 1), 0); });
    bridge->closePlayer();
    runMain();
    bridge->withPlayer([](OpenALPlayer* p) { EXPECT_EQ(p, nullptr); });
}

// The player's device pauses at the first silence check with nothing
// playing, resumes on the next block, and stays running while a mic plays.
TEST_F(MediaBridge, PlayerDevicePausesWhileNothingPlays) {
    // The checks inside leave only the inner function when they fail, so the answer is then false.
    auto paused = [&] {
        bool p = false;
        bridge->withPlayer([&](OpenALPlayer* player) {
            ASSERT_NE(player, nullptr);
            ASSERT_NE(player->pauseDevice, nullptr) << "no ALC_SOFT_pause_device";
            p = OpenALPlayerDevicePaused(player);
        });
        return p;
    };
    bridge->openPlayer();
    runMain();
    EXPECT_FALSE(paused());
    env->loop.advance(LRMediaWebclientManger::kSilenceCheckMs - 1);
    EXPECT_FALSE(paused());
    env->loop.advance(1);
    EXPECT_TRUE(paused()) << "nothing played since the open";

    std::vector<uint8_t> pcm(10 * 44100 * 4, 0);  // 10 s each: playing for the whole test
    for (int i = 0; i < 4; ++i) bridge->playMicAudio(pcm.data(), int(pcm.size()), 2);
    // Asked before the main loop runs again, so the block itself has to resume the device.
    EXPECT_FALSE(paused()) << "the first block resumes the device";
    runMain();
    // The loop's clock is moved by hand while playback takes real time, so these checks pass long
    // before the queued audio runs out.
    for (int check = 0; check < 3; ++check) {
        env->loop.advance(LRMediaWebclientManger::kSilenceCheckMs);
        EXPECT_FALSE(paused()) << "mic 2 plays";
    }
    bridge->withPlayer([](OpenALPlayer* p) { EXPECT_EQ(OpenALPlayerState(p, 1), AL_PLAYING); });
    // Empties the sources behind the bridge's back, so the next check has to find by itself that
    // nothing plays.
    bridge->withPlayer([](OpenALPlayer* p) { OpenALPlayerResetSources(p); });
    env->loop.advance(LRMediaWebclientManger::kSilenceCheckMs);
    EXPECT_TRUE(paused()) << "the checks go on while it plays";
    bridge->closePlayer();
    runMain();
}

// Opening while a player is open (an interruption's reopen racing the launch's
// open) replaces the player; the new one must still queue and play.
TEST_F(MediaBridge, PlayerOpenedTwiceStillQueuesAndPlays) {
    bridge->openPlayer();
    runMain();
    bridge->openPlayer();
    runMain();
    std::vector<uint8_t> pcm(10 * 44100 * 4, 0);  // 10 s: stays queued over the test
    // OpenAL holds the first error until it is read. Reading it here means the check below covers
    // only the queueing and playing.
    alGetError();
    for (int i = 0; i < 4; ++i) bridge->playMicAudio(pcm.data(), int(pcm.size()), 1);
    bridge->withPlayer([](OpenALPlayer* p) {
        ASSERT_NE(p, nullptr);
        // Source calls act on the current context, so replacing the old player must leave the new
        // player's context current.
        EXPECT_EQ(alcGetCurrentContext(), p->context);
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
        EXPECT_EQ(OpenALPlayerQueuedCount(p, 0), 4);
        EXPECT_EQ(OpenALPlayerState(p, 0), AL_PLAYING);
    });
    bridge->closePlayerPart();
}

// There is no value to compare: the test passes by running to the end, so it tells most under a
// memory or thread checker.
TEST_F(MediaBridge, CloseAndReopenUnderPcmLoadNeverTouchesAFreedPlayer) {
    bridge->openPlayerPart();
    std::vector<uint8_t> pcm(3528, 0);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        while (!stop) {
            // The blocks go to mics 1, 2 and 3 in turn, so every source is in use around a close.
            bridge->playMicAudio(pcm.data(), int(pcm.size()), 1 + blocks % 3);
            blocks.fetch_add(1);
        }
    });
    for (int i = 0; i < 4; ++i) {
        const int before = blocks;
        bridge->closePlayerPart();
        // Waiting for further blocks before the reopen, and again after it, keeps the feeding
        // thread at work through both states.
        ASSERT_TRUE(rctest::waitUntil([&] { return blocks > before + 3; }));
        bridge->openPlayerPart();
        const int reopened = blocks;
        ASSERT_TRUE(rctest::waitUntil([&] { return blocks > reopened + 3; }));
    }
    stop = true;
    audio.join();
    bridge->closePlayerPart();
}

// ---- Background ----

TEST_F(MediaBridge, BackgroundTimerPostsOnceAfter1800Seconds) {
    int posted = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, LRMediaWebclientManger::kBackgroundNoAudioLogOutTime,
        [&](const platform::Notification&) { ++posted; });
    bridge->applicationDidEnterBackground();
    runMain();
    env->loop.advance(1000 * 1000);
    bridge->applicationWillEnterForeground();
    runMain();
    // 2000 seconds have passed since entering the background, past the 1800 limit, so a timer that
    // survived the return would have posted by now.
    env->loop.advance(1000 * 1000);
    EXPECT_EQ(posted, 0) << "coming back cancels the timer";
    bridge->applicationDidEnterBackground();
    runMain();
    // The wait starts again from zero: after 1799 seconds nothing is posted, and the one second
    // that follows completes the 1800.
    env->loop.advance(1799 * 1000);
    EXPECT_EQ(posted, 0);
    env->loop.advance(1000);
    EXPECT_EQ(posted, 1);
    // More than two further periods, which shows that the timer does not repeat.
    env->loop.advance(4000 * 1000);
    EXPECT_EQ(posted, 1);
    // The notification center is shared by the process and the observer refers to the local count,
    // so it has to be removed before the test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

}  // namespace
