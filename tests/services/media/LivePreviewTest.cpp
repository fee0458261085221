// The preview road over the fake engine and a scripted HTTP seam, on the
// manual clock: start, the address answer and its retries, the server
// groups, the mic configuration, the mic notice, and the mics opened once
// join, configuration and notice are all in.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "FakeEngine.h"
#include "platform/foundation/TextCodec.h"
#include "services/media/LRMediaWebclientManger.h"
#include "tests/model/current/CurrentRoomTestEnvironment.h"

using namespace services::media;
using mediatest::fakeEngine;
using services::web::HttpErrorCode;
using services::web::HttpRequest;
using services::web::HttpResponse;

namespace {

// Two rooms, so that an answer for one can arrive while the other is being shown.
constexpr int64_t kRoomA = 10001;
constexpr int64_t kRoomB = 10002;
// These hosts are never contacted, because the previewGet hook catches the requests. They differ
// so that a logged address shows which base a query used.
const char* kAddressBase = "http://addr.test:19807";
const char* kHallBase = "http://mobile.test:18010";

// Keeps the results in order of arrival, so a test can check both the value and that it was
// reported only once.
class Results : public LRMediaWebclientMangerDelegate {
  public:
    void OnConnectionMediaResult(int result) override { results.push_back(result); }
    std::vector<int> results;
};

// A request the bridge has made and its continuation, held until the test decides how it is
// answered.
struct Sent {
    PreviewQuery kind;
    HttpRequest request;
    std::function<void(HttpResponse)> done;
};

std::string addressText(int64_t room, const std::string& groups, int count = 1) {
    return platform::fromUtf8(
        "count=" + std::to_string(count) + ";crshall={" + std::to_string(room) + "}" + groups,
        "GB18030");
}

// Only mic_num follows the argument; av_property names mics 1 to 3 at 176x144 whatever mics is.
// That lets a test separate the room's count from its configuration text.
std::string hallInfo(int64_t room, int mics) {
    return "hall_id=" + std::to_string(room) + "\nmic_num=" + std::to_string(mics) +
           "\nav_property=big=0{m1,2,3;w=176;h=144}\n";
}

// Drives a bridge by hand: the hook queues its HTTP requests, answer() completes them, and join()
// and notice() speak for the engine. Each of these runs the loop until idle, so the effects are in
// place when they return.
class LivePreview : public ::testing::Test, public RoomFixture {
  protected:
    void SetUp() override {
        fakeEngine().reset();
        {
            platform::MutexLock l(fakeEngine().mutex);
            // Slots 1 to 3 are filled and slot 0 stays zeroed. Of the audio values, 44100, 2 and
            // 16 come back in the SetAvsMicAudioInfo lines as rate, channels and bits.
            for (int n = 1; n < 4; ++n) {
                fakeEngine().videoConfig[n] = {7, 2, 300, 15};
                fakeEngine().audioConfig[n] = {4, 44100, 64, 2, 16};
            }
        }
        user = std::make_shared<LRCurrentUserItem>();
        user->ID.set(kMe);
        MediaBridgeHooks hooks;
        hooks.currentUser = [this] { return user; };
        hooks.isGetNetWorkType = [] { return true; };
        hooks.userSwitchAudio = [] { return false; };  // a preview ignores these
        hooks.userSwitchVideo = [] { return false; };
        // Read through this at every call, so a test can take the network away between two
        // answers.
        hooks.examineNetWorkStatus = [this] { return network; };
        hooks.deviceIdentifier = [] { return std::string("dev-1234"); };
        hooks.addressBase = kAddressBase;
        hooks.hallInfoBase = kHallBase;
        hooks.previewGet = [this](PreviewQuery kind, HttpRequest request,
                                  std::function<void(HttpResponse)> done) {
            // The address and time-out are copied before the request is moved into pending. log
            // and timeouts only grow and share an index, while pending shrinks as answers are
            // given.
            log.push_back(request.url);
            timeouts.push_back(request.timeoutMs);
            pending.push_back({kind, std::move(request), std::move(done)});
        };
        bridge = LRMediaWebclientManger::create(mediatest::fakeEngineTable(), env->loop, hooks);
        results = std::make_shared<Results>();
        bridge->setDelegate(results);
    }
    // The hooks hold a bare this, so the bridge is let go while the members they use still exist.
    void TearDown() override { bridge.reset(); }

    // Answers the oldest request of that kind, as its answer thread would.
    void answer(PreviewQuery kind, long status, const std::string& body,
                HttpErrorCode error = HttpErrorCode::None) {
        // Requests are queued at the back, so the first match is the oldest one of that kind.
        auto it = std::find_if(pending.begin(), pending.end(),
                               [&](const Sent& s) { return s.kind == kind; });
        ASSERT_NE(it, pending.end()) << "no request waiting";
        // Taken out of the queue before done runs, because done may make the bridge send a retry,
        // and that push would invalidate the iterator.
        Sent s = std::move(*it);
        pending.erase(it);
        HttpResponse r;
        r.status = status;
        r.body = body;
        r.error = error;
        s.done(r);
        // Work that the answer posts to the loop has finished when answer() returns.
        runMain();
    }
    size_t waiting(PreviewQuery kind) const {
        return size_t(std::count_if(pending.begin(), pending.end(),
                                    [&](const Sent& s) { return s.kind == kind; }));
    }
    void runMain() { env->loop.runUntilIdle(); }
    // Reading empties the log. A test that checks several things about the same calls has to keep
    // the returned list, and a bare calls() discards what came before.
    std::vector<std::string> calls() { return fakeEngine().take(); }
    static bool has(const std::vector<std::string>& calls, const std::string& prefix) {
        // Compares only the start of each line, so "CreateAvsMic 1" is found whatever follows it.
        return std::any_of(calls.begin(), calls.end(),
                           [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }
    void join(int result = 1) {
        AvsMsgBusCallback bus;
        void* data;
        {
            // The callback is copied under the lock but called after its release, since the bridge
            // may answer by calling the engine table, whose entries take the same mutex.
            platform::MutexLock l(fakeEngine().mutex);
            bus = fakeEngine().bus;
            data = fakeEngine().busData;
        }
        // The start alone sets no bus, so the address must have been answered before a join can be
        // delivered.
        ASSERT_NE(bus, nullptr);
        STRU_CONN_MEDIA_SERVER_DONE done;
        done.result = uint16_t(result);
        bus(data, kAvsConnMediaServerDone, &done);
        runMain();
    }
    // A mic notice: 2 bytes, then {u64 user, u32 audio, u32 video} per mic.
    void notice(int mics = 3) {
        std::vector<uint8_t> bytes = {0, 0};
        // Writes the low byte first: put(201, 4) appends C9 00 00 00 in hex. Three mics make 2 + 3
        // * 16 = 50 bytes.
        auto put = [&](uint64_t v, int n) {
            for (int i = 0; i < n; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
        };
        for (int m = 1; m <= mics; ++m) {
            // Mic 2 carries user 702, audio channel 102 and video channel 202, so a mix-up of mics
            // or fields shows in the numbers.
            put(uint64_t(700 + m), 8);
            put(uint64_t(100 + m), 4);
            put(uint64_t(200 + m), 4);
        }
        STRU_MIC_NOTIFY n;
        // The notice only points at the local bytes, which stay alive until the loop has been run
        // below.
        n.payload = bytes.data();
        n.length = uint32_t(bytes.size());
        AvsMsgBusCallback bus;
        void* data;
        {
            platform::MutexLock l(fakeEngine().mutex);
            bus = fakeEngine().bus;
            data = fakeEngine().busData;
        }
        ASSERT_NE(bus, nullptr);
        bus(data, kAvsMicNotify, &n);
        runMain();
    }
    // A preview of kRoomA up to the join request.
    void toConnect(int64_t room = kRoomA) {
        // Mic 2 is the chosen one in every test that starts here. Afterwards the hall query is
        // waiting to be answered.
        ASSERT_TRUE(bridge->openAvsMediaWithOurRoom(room, 2));
        answer(PreviewQuery::Address, 200, addressText(room, "(10.0.0.1,7000,0,电信)"));
    }

    std::shared_ptr<LRCurrentUserItem> user;
    std::shared_ptr<LRMediaWebclientManger> bridge;
    std::shared_ptr<Results> results;
    std::deque<Sent> pending;
    std::vector<std::string> log;
    std::vector<int64_t> timeouts;
    int network = 1;
};

TEST_F(LivePreview, StartOpensEngineWithDeviceTokenAndAsksForAddress) {
    EXPECT_TRUE(bridge->openAvsMediaWithOurRoom(kRoomA, 2));
    // The exact list also shows that nothing connects before the address is known.
    EXPECT_EQ(calls(), (std::vector<std::string>{"OpenAvsMedia", "SetAvsStrToken 0 dev-1234 19"}));
    EXPECT_EQ(bridge->currentRoomID.load(), kRoomA);
    EXPECT_EQ(bridge->currentMicIndex.load(), 2u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], std::string(kAddressBase) + "/fcgi_bin/get_multavs_crs_info.fcgi?id=10001");
    EXPECT_EQ(timeouts[0], 5000);

    answer(PreviewQuery::Address, 200, addressText(kRoomA, "(10.0.0.1,7000,0,电信)"));
    // The line reads user, address, port, a value and the room. The same address answer also sends
    // the hall query, so the log grows to two.
    EXPECT_TRUE(has(calls(), "ConnAvsMediaServer 500 10.0.0.1:7000 1 10001"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], std::string(kHallBase) + "/fcgi_bin/get_hall_info.fcgi?id=10001");
    EXPECT_EQ(timeouts[1], 5000);
}

TEST_F(LivePreview, StartFailures) {
    {
        platform::MutexLock l(fakeEngine().mutex);
        fakeEngine().openResult = 0;
    }
    // When the engine does not open, the start fails before any query is sent.
    EXPECT_FALSE(bridge->openAvsMediaWithOurRoom(kRoomA, 1));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(bridge->isOpenAvsSuc.load());

    {
        platform::MutexLock l(fakeEngine().mutex);
        fakeEngine().openResult = 1;
    }
    // Now the engine opens but there is no network. The start returns false, sends no query and
    // reports nothing to the delegate.
    network = 0;
    calls();
    EXPECT_FALSE(bridge->openAvsMediaWithOurRoom(kRoomA, 1));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(bridge->isOpenAvsSuc.load());  // stays open until closeAvsMedia
    runMain();
    EXPECT_TRUE(results->results.empty());
    EXPECT_FALSE(has(calls(), "CloseAvsMedia"));
}

TEST_F(LivePreview, LateAddressAnswerForThePreviousRoomIsDropped) {
    ASSERT_TRUE(bridge->openAvsMediaWithOurRoom(kRoomA, 1));
    ASSERT_TRUE(bridge->openAvsMediaWithOurRoom(kRoomB, 1));  // closes the first
    EXPECT_TRUE(has(calls(), "CloseAvsMedia"));
    // Both address requests are pending and answer() takes the oldest, which belongs to the room
    // that was left.
    answer(PreviewQuery::Address, 200, addressText(kRoomA, "(10.0.0.1,7000,0,a)"));
    EXPECT_TRUE(results->results.empty());
    EXPECT_TRUE(bridge->avsInfoList().empty());
    EXPECT_FALSE(has(calls(), "ConnAvsMediaServer"));
    EXPECT_EQ(log.size(), 2u);  // no retry either

    answer(PreviewQuery::Address, 200, addressText(kRoomB, "(10.0.0.2,7002,0,b)"));
    EXPECT_TRUE(has(calls(), "ConnAvsMediaServer 500 10.0.0.2:7002 1 10002"));
}

// One way for the address query to fail: the HTTP status, the body and the transport error handed
// to the bridge.
struct AddressFailure {
    const char* name;
    long status;
    const char* body;
    HttpErrorCode error;
};

class AddressFailures : public LivePreview, public ::testing::WithParamInterface<AddressFailure> {};

TEST_P(AddressFailures, FiveTriesThenResultTenOnce) {
    const auto& c = GetParam();
    ASSERT_TRUE(bridge->openAvsMediaWithOurRoom(kRoomA, 1));
    // Each failed answer must bring the next request at once, or answer() finds nothing waiting
    // and fails. The fifth brings none, and result 10 is reported then.
    for (int i = 0; i < 5; ++i) answer(PreviewQuery::Address, c.status, c.body, c.error);
    EXPECT_EQ(log.size(), 5u);
    for (const auto& url : log) EXPECT_EQ(url, log[0]);
    EXPECT_EQ(waiting(PreviewQuery::Address), 0u);
    EXPECT_EQ(results->results, (std::vector<int>{10}));
}

// NoHallMark succeeds as HTTP but lacks the crshall mark. ErrorPage has a well-formed body, so its
// 404 status alone must count as a failure.
INSTANTIATE_TEST_SUITE_P(
    Table, AddressFailures,
    ::testing::Values(
        AddressFailure{"Refused", 0, "", HttpErrorCode::Connect},
        AddressFailure{"TimedOut", 0, "", HttpErrorCode::TimedOut},
        AddressFailure{"NoHallMark", 200, "count=1;(10.0.0.1,7000,0,a)", HttpErrorCode::None},
        AddressFailure{"ErrorPage", 404, "crshall={10001}(1.1.1.1,1,0,x)", HttpErrorCode::None}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LivePreview, AddressRetriesStopWhenTheNetworkGoes) {
    ASSERT_TRUE(bridge->openAvsMediaWithOurRoom(kRoomA, 1));
    answer(PreviewQuery::Address, 0, "", HttpErrorCode::Connect);
    // The first failure was retried with the network up. The second finds it gone, so result 10
    // comes after two requests instead of five.
    network = 0;
    answer(PreviewQuery::Address, 0, "", HttpErrorCode::Connect);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(results->results, (std::vector<int>{10}));
}

TEST_F(LivePreview, AddressNotGb18030IsAnsweredAtOnce) {
    ASSERT_TRUE(bridge->openAvsMediaWithOurRoom(kRoomA, 1));
    // The length 16 is the 15 characters of the mark plus the byte 0x81, a GB18030 lead byte with
    // nothing after it. Text that cannot be decoded is not asked for again.
    answer(PreviewQuery::Address, 200, std::string("crshall={10001}\x81", 16));
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(results->results, (std::vector<int>{10}));
}

// A list of server groups with its announced count, and the servers and delegate results expected
// right after the answer.
struct GroupCase {
    const char* name;
    std::string groups;
    int count;
    std::vector<std::string> servers;  // "ip:port name"
    std::vector<int> results;
};

class ServerGroups : public LivePreview, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(ServerGroups, FillTheServerList) {
    const auto& c = GetParam();
    ASSERT_TRUE(bridge->openAvsMediaWithOurRoom(kRoomA, 1));
    answer(PreviewQuery::Address, 200, addressText(kRoomA, c.groups, c.count));
    std::vector<std::string> got;
    // The servers are compared in list order, and a missing name would show as "(nil)".
    for (const auto& s : bridge->avsInfoList())
        got.push_back(s->avsInet_aton() + ":" + std::to_string(s->voicePort.get()) + " " +
                      s->avsName.get().value_or("(nil)"));
    EXPECT_EQ(got, c.servers);
    EXPECT_EQ(results->results, c.results);
}

// A group needs at least four fields and extra ones are ignored. The count is an upper limit, and
// an unclosed group is left out. Port 72536 becomes 72536 - 65536 = 7000. With no usable group the
// connect reports 12, while a count of 0 reports 10 without a retry.
INSTANTIATE_TEST_SUITE_P(
    Table, ServerGroups,
    ::testing::Values(
        GroupCase{"TwoGroups",
                  "(10.0.0.1,7000,0,电信)(10.0.0.2,7001,0,联通)",
                  2,
                  {"10.0.0.1:7000 电信", "10.0.0.2:7001 联通"},
                  {}},
        GroupCase{"ShortGroupsSkipped",
                  "(10.0.0.1,7000,0)(10.0.0.2,7001,0,b,extra)",
                  2,
                  {"10.0.0.2:7001 b"},
                  {}},
        GroupCase{"AllShortThenConnectReportsTwelve", "(10.0.0.1,7000)(10.0.0.2)", 2, {}, {12}},
        GroupCase{"CountCapsTheGroups",
                  "(10.0.0.1,7000,0,a)(10.0.0.2,7001,0,b)",
                  1,
                  {"10.0.0.1:7000 a"},
                  {}},
        GroupCase{
            "MoreCountThanGroups", "(10.0.0.1,7000,0,a)(10.0.0.2,7001", 5, {"10.0.0.1:7000 a"}, {}},
        GroupCase{"PortKeepsLow16Bits", "(10.0.0.1,72536,0,a)", 1, {"10.0.0.1:7000 a"}, {}},
        GroupCase{"CountZeroIsTen", "(10.0.0.1,7000,0,a)", 0, {}, {10}}),
    [](const auto& info) { return std::string(info.param.name); });

// No text gives no list, but empty text gives a list with one empty entry. Empty fields in the
// middle or at the end are kept, so positions stay meaningful.
TEST_F(LivePreview, ValueListWithString) {
    using V = std::vector<std::string>;
    EXPECT_EQ(LRMediaWebclientManger::valueListWithString(std::nullopt), std::nullopt);
    EXPECT_EQ(*LRMediaWebclientManger::valueListWithString(std::string("a,b,,c")),
              (V{"a", "b", "", "c"}));
    EXPECT_EQ(*LRMediaWebclientManger::valueListWithString(std::string("a,")), (V{"a", ""}));
    EXPECT_EQ(*LRMediaWebclientManger::valueListWithString(std::string("")), (V{""}));
}

// Every order of join, mic configuration and mic notice: the mics open once
// all three are in, and only the chosen mic's video stays on. The join itself
// opens nothing: when it comes last, the next mic notice opens the mics.
enum Step { Join, Config, Notice };

class ArrivalOrder : public LivePreview, public ::testing::WithParamInterface<std::vector<Step>> {};

TEST_P(ArrivalOrder, MicsOpenWhenAllThreeAreIn) {
    toConnect();
    // Drops the calls of the start, so each step below sees only what it caused.
    calls();
    const auto& order = GetParam();
    for (size_t i = 0; i < order.size(); ++i) {
        switch (order[i]) {
            case Join:
                join();
                break;
            case Config:
                answer(PreviewQuery::HallInfo, 200, hallInfo(kRoomA, 3));
                break;
            case Notice:
                notice();
                break;
        }
        auto c = calls();
        // Before the last step one of the three is still missing, so no mic may have been created.
        if (i + 1 < order.size()) {
            EXPECT_FALSE(has(c, "CreateAvsMic")) << "opened at step " << i;
            continue;
        }
        // With the join last, the calls are taken again after one more notice, and the checks
        // below look at that second list.
        if (order.back() == Join) {
            EXPECT_FALSE(has(c, "CreateAvsMic"));
            notice();
            c = calls();
        }
        for (int n = 1; n <= 3; ++n) {
            const std::string m = std::to_string(n);
            // Counting whole lines shows that the mic was created exactly once, not merely at
            // least once.
            EXPECT_EQ(std::count(c.begin(), c.end(), "CreateAvsMic " + m), 1) << n;
            // The notice's channels and the configured size reach the engine.
            EXPECT_TRUE(
                has(c, "SetAvsMicVideoInfo " + m + " 176x144 ch" + std::to_string(200 + n)));
            EXPECT_TRUE(
                has(c, "SetAvsMicAudioInfo " + m + " 44100 2 16 ch" + std::to_string(100 + n)));
            // A mic's video may be switched several times while opening, so only the final switch
            // counts: on for the chosen mic 2, off for 1 and 3.
            std::string lastVideo;
            for (const auto& call : c)
                if (call.rfind("SwitchAvsRecvVideo " + m + " ", 0) == 0) lastVideo = call;
            EXPECT_EQ(lastVideo, "SwitchAvsRecvVideo " + m + (n == 2 ? " 1 0" : " 0 0"));
        }
    }
    // The join result arrives once, even in the orders where a second notice was sent.
    EXPECT_EQ(results->results, (std::vector<int>{1}));
}

// The six lists are all 3 * 2 * 1 orders of the three steps.
INSTANTIATE_TEST_SUITE_P(Orders, ArrivalOrder,
                         ::testing::Values(std::vector<Step>{Join, Config, Notice},
                                           std::vector<Step>{Join, Notice, Config},
                                           std::vector<Step>{Config, Join, Notice},
                                           std::vector<Step>{Config, Notice, Join},
                                           std::vector<Step>{Notice, Join, Config},
                                           std::vector<Step>{Notice, Config, Join}));

TEST_F(LivePreview, JoinDoesNotOpenMicsButLaterNoticeOpensThemAgain) {
    toConnect();
    // The notice names three mics but the room claims one, so the room's count decides how many
    // are opened.
    answer(PreviewQuery::HallInfo, 200, hallInfo(kRoomA, 1));
    notice();
    join();
    EXPECT_FALSE(has(calls(), "CreateAvsMic"));  // the join alone runs nothing
    notice();
    const auto c = calls();
    EXPECT_TRUE(has(c, "CreateAvsMic 1"));
    EXPECT_FALSE(has(c, "CreateAvsMic 2"));  // mic_num 1: mic 1 only
    // A further notice opens the mic again; having opened it before does not block that.
    notice();
    EXPECT_TRUE(has(calls(), "CreateAvsMic 1"));
}

TEST_F(LivePreview, MicNumZeroOpensNoMic) {
    toConnect();
    join();
    notice();
    // The configuration comes last, the point where the mics would otherwise open, so the zero
    // count is what keeps them closed.
    answer(PreviewQuery::HallInfo, 200, hallInfo(kRoomA, 0));
    EXPECT_FALSE(has(calls(), "CreateAvsMic"));
}

// Whatever count the room claims, the engine's mics 1 to 3 are opened.
TEST_F(LivePreview, LargeMicCountsOpenMicsOneToThree) {
    // 2147483647 is the largest 32-bit signed value and 99999999999 lies beyond it. Such counts
    // must neither wrap to a negative number nor open a mic 4.
    for (const char* count : {"3", "4", "2147483646", "2147483647", "99999999999"}) {
        SCOPED_TRACE(count);
        // Closing first gives each round a fresh start on the same bridge, and calls() then
        // discards the previous round's lines.
        bridge->closeAvsMedia();
        calls();
        toConnect();
        join();
        notice();
        answer(PreviewQuery::HallInfo, 200,
               "hall_id=" + std::to_string(kRoomA) + "\nmic_num=" + count +
                   "\nav_property=big=0{m1,2,3;w=176;h=144}\n");
        const auto c = calls();
        EXPECT_TRUE(has(c, "CreateAvsMic 1"));
        EXPECT_TRUE(has(c, "CreateAvsMic 3"));
        EXPECT_FALSE(has(c, "CreateAvsMic 4"));
        EXPECT_GE(bridge->roomMicNum.load(), 4);
    }
}

TEST_F(LivePreview, BigVideoMakesMicOneLargeOnly) {
    {
        platform::MutexLock l(fakeEngine().mutex);
        fakeEngine().bigVideo = 1;
        // Only slot 2 differs, and it alone is expected at 576x432. Mic 1 gets its size from the
        // big flag, while mic 3 keeps the 176x144 of the configuration text.
        fakeEngine().videoConfig[2].mbySizeClass = 5;
    }
    toConnect();
    join();
    notice();
    answer(PreviewQuery::HallInfo, 200, hallInfo(kRoomA, 3));
    const auto c = calls();
    // The engine receives the value of av_property without its key.
    EXPECT_TRUE(has(c, "SetAvsRoomMicConfig big=0{m1,2,3;w=176;h=144}"));
    EXPECT_TRUE(bridge->isBigVideo.load());
    EXPECT_TRUE(has(c, "SetAvsMicVideoInfo 1 376x308"));
    EXPECT_TRUE(has(c, "SetAvsMicVideoInfo 2 576x432"));
    EXPECT_TRUE(has(c, "SetAvsMicVideoInfo 3 176x144"));
}

TEST_F(LivePreview, HallInfoRetriesFiveTimesThenTen) {
    toConnect();
    // The hall query has its own five tries and ends in the same result 10 as the address query.
    for (int i = 0; i < 5; ++i) answer(PreviewQuery::HallInfo, 0, "", HttpErrorCode::TimedOut);
    EXPECT_EQ(waiting(PreviewQuery::HallInfo), 0u);
    // The log also holds the address query, so only hall queries are counted.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& u) {
                                return u.find("get_hall_info") != std::string::npos;
                            }),
              5);
    EXPECT_EQ(results->results, (std::vector<int>{10}));
}

// One body for the hall query, sent with status 200, and the state it must leave behind.
struct HallInfoCase {
    const char* name;
    std::string body;
    std::vector<int> results;
    bool awaited;  // still waiting for the configuration afterwards
};

class HallInfoAnswers : public LivePreview, public ::testing::WithParamInterface<HallInfoCase> {};

TEST_P(HallInfoAnswers, DroppedOrFailed) {
    const auto& c = GetParam();
    toConnect();
    answer(PreviewQuery::HallInfo, 200, c.body);
    EXPECT_EQ(results->results, c.results);
    EXPECT_EQ(bridge->isNeedGetRoomMicInfo.load(), c.awaited);
    // None of these bodies may count as a configuration or reach the engine.
    EXPECT_FALSE(bridge->isGetRoomMicInfo.load());
    EXPECT_FALSE(has(calls(), "SetAvsRoomMicConfig"));
}

// An empty body reports 10 after a single answer. A body for another room, or one without hall_id,
// is dropped silently, and the bridge goes on waiting in all three cases.
INSTANTIATE_TEST_SUITE_P(Table, HallInfoAnswers,
                         ::testing::Values(HallInfoCase{"Empty", "", {10}, true},
                                           HallInfoCase{"OtherRoom", hallInfo(kRoomB, 3), {}, true},
                                           HallInfoCase{"NoHallId", "mic_num=3\n", {}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LivePreview, ConfigurationAfterCloseIsDropped) {
    toConnect();
    // The hall query is still pending when the preview closes, so its answer arrives late and must
    // leave the mic count at 0.
    bridge->closeAvsMedia();
    answer(PreviewQuery::HallInfo, 200, hallInfo(kRoomA, 3));
    EXPECT_FALSE(has(calls(), "SetAvsRoomMicConfig"));
    EXPECT_EQ(bridge->roomMicNum.load(), 0);
}

TEST_F(LivePreview, MicNoticeOutsidePreviewChangesNothing) {
    bridge->setAvsInfoList({});
    // Connecting registers the bus callback that notice() needs. The fake still holds it after the
    // close, so the notice does reach the bridge.
    toConnect();
    bridge->closeAvsMedia();  // room mode again: currentRoomID 0
    notice();
    EXPECT_FALSE(bridge->isMicChangeNotify.load());
    // The notice named user 701 for mic 1; the speaker's ID of 0 shows that it was not taken over.
    EXPECT_EQ(bridge->previewSpeaker(1)->ID.get(), 0);
}

}  // namespace
