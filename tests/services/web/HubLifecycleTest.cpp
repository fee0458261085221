// Time-outs on the manual clock, withdrawn requests, redacted logs, and the
// hub's launch, termination and log-out work.
#include <gtest/gtest.h>

#include "model/text/CharacterLists.h"
#include "model/text/TextSettingKeys.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TextCodec.h"
#include "tests/services/web/HubFixture.h"

namespace webtest {
namespace {

using HubTimeout = HubFixture;

// The fixture sets requestTimeoutMs to 10000 and the loop reads a manual clock, so the limit can
// be met to the millisecond: at 9999 the request is still pending, at 10000 it fails. No real time
// is spent waiting for it.
TEST_F(HubTimeout, FiresOnTheManualClockAndTheLateAnswerIsDropped) {
    script("/slow", held());
    hub->API(url("/slow"), std::nullopt);
    ASSERT_TRUE(standin.waitHeld(1));
    loop.advance(9999);
    EXPECT_TRUE(recorder->heard.empty());
    loop.advance(1);
    ASSERT_EQ(recorder->heard.size(), 1u);
    EXPECT_TRUE(recorder->heard[0].error);
    EXPECT_EQ(recorder->heard[0].code, HttpErrorCode::TimedOut);
    // An error is announced under the request's URL with "Error" appended, while a success carries
    // the bare URL, as the last check here shows.
    EXPECT_EQ(recorder->heard[0].name, url("/slow") + "Error");
    EXPECT_EQ(hub->requestCount(), 0u);
    // The transfer was dropped: releasing the answer reports nothing more.
    standin.release();
    script("/after", ls::web::Answer{200, "ok"});
    hub->API(url("/after"), std::nullopt);
    // Silence gives no event to wait for, so a second request serves as the marker. The time-out
    // is entry 0 and "/after" must be entry 1; a late "/slow" answer heard before it would take
    // that place.
    ASSERT_TRUE(hear(2));
    EXPECT_EQ(recorder->heard.size(), 2u);
    EXPECT_EQ(recorder->heard[1].name, url("/after"));
}

TEST_F(HubTimeout, PerRequestTimeOut) {
    script("/slow", held());
    LRWebClientManager::RequestOptions o;
    // The option overrides the configured 10000, so this request fails at 3000 on the clock, with
    // 2999 still too early.
    o.timeoutMs = 3000;
    hub->request(url("/slow"), std::nullopt, recorder, o);
    ASSERT_TRUE(standin.waitHeld(1));
    loop.advance(2999);
    EXPECT_TRUE(recorder->heard.empty());
    loop.advance(1);
    ASSERT_EQ(recorder->heard.size(), 1u);
    EXPECT_EQ(recorder->heard[0].code, HttpErrorCode::TimedOut);
}

using HubCancel = HubFixture;

TEST_F(HubCancel, ARequestWithdrawnAtLogOutNeverCallsBack) {
    script("/mine", held());
    auto other = std::make_shared<Recorder>();
    hub->request(url("/mine"), std::nullopt, recorder);
    // The query keeps the two URLs distinct, yet the "/mine" script holds both, as waitHeld(2)
    // requires. Withdrawal goes by observer: one request belongs to recorder and one to other, so
    // the cancel returns 1 and leaves 1 pending.
    hub->request(url("/mine?other"), std::nullopt, other);
    ASSERT_TRUE(standin.waitHeld(2));
    EXPECT_EQ(hub->cancelRequestsOf(recorder.get()), 1u);
    EXPECT_EQ(hub->requestCount(), 1u);
    standin.release();
    // Waiting for the surviving request gives the released answers time to come in. Without it,
    // recorder's silence could just mean that nothing had arrived yet.
    ASSERT_TRUE(loop.runUntil([&] { return other->heard.size() == 1; }));
    // The default limit is 10000, so a timer left armed for the withdrawn request would fire in
    // this step and show up in recorder as an error.
    loop.advance(60000);  // past every time-out
    loop.runUntilIdle();
    EXPECT_TRUE(recorder->heard.empty());
    EXPECT_EQ(other->heard.size(), 1u);
}

TEST_F(HubCancel, CancelByHandleBeforeTheAnswer) {
    script("/c", held());
    const auto handle = hub->request(url("/c"), std::nullopt, recorder);
    // A request that was started has a non-zero handle.
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(standin.waitHeld(1));
    EXPECT_TRUE(hub->cancelRequest(handle));
    // The first cancel uses the handle up, so a repeat finds no request and returns false rather
    // than failing.
    EXPECT_FALSE(hub->cancelRequest(handle));
    standin.release();
    loop.advance(60000);
    script("/d", ls::web::Answer{200, "d"});
    hub->request(url("/d"), std::nullopt, recorder);
    // The withdrawn request would have answered with the body "held". One entry with the body "d"
    // shows that neither that answer nor its time-out was reported ahead of the new request.
    ASSERT_TRUE(hear(1));
    EXPECT_EQ(recorder->heard.size(), 1u);
    EXPECT_EQ(recorder->heard[0].body, "d");
}

TEST_F(HubCancel, AnObserverThatIsGoneHearsNothing) {
    script("/x", ls::web::Answer{200, "x"});
    {
        // The test's own reference to this observer ends with the block, while the request may
        // still be in flight. There is then no recorder left to inspect, so the test waits for the
        // request count to reach 0, which shows that the request is finished even without a
        // listener.
        auto shortLived = std::make_shared<Recorder>();
        hub->request(url("/x"), std::nullopt, shortLived);
    }
    ASSERT_TRUE(loop.runUntil([&] { return hub->requestCount() == 0; }));
}

using HubLog = HubFixture;

TEST_F(HubLog, SecretsInQueriesNeverReachALogLine) {
    platform::LogCapture log;
    // Holding the answer keeps the first request pending. That makes the second call a duplicate
    // and lets the clock run the first one into its time-out, so several kinds of log line carry
    // the same URL.
    script("/passport", held());
    const std::string u = url("/passport?user=bob&password=hunter22&token=tok-9931&chk=ab");
    hub->API(u, std::nullopt);
    ASSERT_TRUE(standin.waitHeld(1));
    hub->API(u, std::nullopt);  // the duplicate's log line
    loop.advance(10000);        // the time-out's log line
    // These two must hold before the absences below mean anything: an empty log would pass those
    // as well. They show that the duplicate was logged and that the harmless part of the query
    // stays readable.
    ASSERT_TRUE(log.contains("是相同的请求"));
    ASSERT_TRUE(log.contains("user=bob"));
    EXPECT_FALSE(log.contains("hunter22"));
    EXPECT_FALSE(log.contains("tok-9931"));
    EXPECT_FALSE(log.contains(hub->config().analyticsKey));
}

// ---- launch, termination, log-out ---------------------------------------------

class HubLifecycle : public ::testing::Test {
  protected:
    // The hooks that do work append their name, and their arguments if they have them, to calls,
    // so a test can compare the order as well as the presence of steps. The hooks that just answer
    // a question, appHasLaunchedBefore and channelIds, leave no entry.
    void SetUp() override {
        c.loadLocalizedString = [this] { calls.push_back("loadLocalizedString"); };
        c.addTransactionObserver = [this] { calls.push_back("addTransactionObserver"); };
        c.appHasLaunchedBefore = [this] { return launchedBefore; };
        c.applyFirstLaunchSettings = [this] { calls.push_back("firstLaunchSettings"); };
        c.promotionSetup = [this] { calls.push_back("promotionSetup"); };
        c.setUserSwitchAudioIndex = [this](int i) {
            calls.push_back("setUserSwitchAudioIndex " + std::to_string(i));
        };
        c.sendSetuptime = [this] { calls.push_back("sendSetuptime"); };
        c.deleteFileAtTemporary = [this] { calls.push_back("deleteFileAtTemporary"); };
        c.startAnalytics = [this](const std::string& key, int policy, const std::string& channel,
                                  const std::string& version) {
            calls.push_back("analytics " + key + " " + std::to_string(policy) + " " + channel +
                            " " + version);
        };
        c.sendPromotion = [this](bool sync) {
            calls.push_back(std::string("sendPromotion ") + (sync ? "sync" : "async"));
        };
        c.closePlayer = [this] { calls.push_back("closePlayer"); };
        c.accountLogOut = [this] { calls.push_back("accountLogOut"); };
        c.forgetPassword = [this](const std::string& n) { calls.push_back("forgetPassword " + n); };
        // The result has three states: no value when there is no saved entry, otherwise the flag
        // of the entry removed. The log-out cases choose it through savedTolvi.
        c.removeSavedAccount = [this](const std::string& n) -> std::optional<bool> {
            calls.push_back("removeSavedAccount " + n);
            return savedTolvi;
        };
        c.versionCheck = [this] { calls.push_back("versionCheck"); };
        // The second id is empty on purpose: the two are joined with a comma, so the expected
        // channel is "7," and not "7".
        c.channelIds = [] { return std::pair<std::string, std::string>{"7", ""}; };
    }
    // Built on request and not in SetUp, so that a test can first set launchedBefore, the stored
    // defaults or a further hook. isFirstLanuch is already settled when this returns.
    std::unique_ptr<LRWebClientManager> make() {
        LRWebClientConfig config;
        config.analyticsKey = "00112233445566778899aabb";
        config.currentVersion = "3.0.911.0";
        return std::make_unique<LRWebClientManager>(loop, config, defaults, c);
    }

    // The loop refers to the clock, so the clock is declared first and destroyed last.
    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    std::shared_ptr<MemoryWebDefaults> defaults = std::make_shared<MemoryWebDefaults>();
    LRWebClientCollaborators c;
    std::vector<std::string> calls;
    bool launchedBefore = false;
    std::optional<bool> savedTolvi;
};

TEST_F(HubLifecycle, FirstLaunchWorkInOrder) {
    auto hub = make();
    EXPECT_TRUE(hub->isFirstLanuch);
    hub->didFinishLaunching();
    // The whole list is compared, so an extra, missing or moved step fails. The last entry reads
    // as key, policy 1, channel "7," and version.
    EXPECT_EQ(calls,
              (std::vector<std::string>{
                  "loadLocalizedString", "addTransactionObserver", "firstLaunchSettings",
                  "promotionSetup", "setUserSwitchAudioIndex 1", "sendSetuptime",
                  "deleteFileAtTemporary", "analytics 00112233445566778899aabb 1 7, 3.0.911.0"}));
    // Launch leaves the running version in the defaults, where a later launch can find it.
    EXPECT_EQ(defaults->getString("userDefaultsLocalVersion"), "3.0.911.0");
}

TEST_F(HubLifecycle, LaterLaunchSkipsTheFirstLaunchSettings) {
    launchedBefore = true;
    // Both signs of an earlier run are set: the hook's answer and a stored version equal to the
    // one make() configures.
    defaults->setString("userDefaultsLocalVersion", "3.0.911.0");
    auto hub = make();
    EXPECT_FALSE(hub->isFirstLanuch);
    hub->didFinishLaunching();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "firstLaunchSettings"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "promotionSetup"), 0);
}

TEST_F(HubLifecycle, TerminationWorkInOrder) {
    auto hub = make();
    hub->applicationWillTerminate();
    // The exact list fixes the order: the promotion goes out first, in its sync form, then the
    // account is logged out, the player closed and the temporary files deleted.
    EXPECT_EQ(calls, (std::vector<std::string>{"sendPromotion sync", "accountLogOut", "closePlayer",
                                               "deleteFileAtTemporary"}));
    EXPECT_EQ(hub->currentUserItem(), nullptr);
}

struct LogOutCase {
    const char* name;
    std::optional<bool> tolvi;  // the saved entry's flag; none: no entry
    // What the "UDID" default holds after the log-out; each case starts with "bob".
    std::string udidAfter;
};

class HubLogOut : public HubLifecycle, public ::testing::WithParamInterface<LogOutCase> {};

TEST_P(HubLogOut, ForgetsTheLoginAndLogsOut) {
    savedTolvi = GetParam().tolvi;
    defaults->setString("UDID", "bob");
    auto hub = make();
    // Drops whatever was recorded while the hub was built, so the list below holds the log-out's
    // steps alone.
    calls.clear();
    EXPECT_FALSE(hub->getUserIsLogOut());
    hub->logOutCurrentUser();
    EXPECT_TRUE(hub->getUserIsLogOut());
    EXPECT_EQ(calls, (std::vector<std::string>{"forgetPassword bob", "removeSavedAccount bob",
                                               "accountLogOut"}));
    // The name is cleared only when the removed entry's flag is true. With false, or with no
    // entry, "bob" stays.
    EXPECT_EQ(defaults->getString("UDID"), GetParam().udidAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, HubLogOut,
                         ::testing::Values(LogOutCase{"NoSavedEntry", std::nullopt, "bob"},
                                           LogOutCase{"PlainLogin", false, "bob"},
                                           LogOutCase{"MicroBlogLogin", true, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HubLifecycle, DeviceToken) {
    auto hub = make();
    hub->saveDeviceToken(std::string("abc"));
    // Saving no token is ignored and does not erase the earlier one.
    hub->saveDeviceToken(std::nullopt);
    EXPECT_EQ(hub->getDeviceToken(), "abc");
}

struct PushCase {
    const char* name;
    const char* payload;
    bool checks;
};

class HubPush : public HubLifecycle, public ::testing::WithParamInterface<PushCase> {};

// The type counts only inside "aps", as the number 1 or the text "1". A payload without it, or one
// that is an array, must pass without an exception and start nothing.
TEST_P(HubPush, OnlyTypeOneStartsTheVersionCheck) {
    auto hub = make();
    hub->receiveRemoteNotification(nlohmann::json::parse(GetParam().payload));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "versionCheck"), GetParam().checks ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, HubPush,
                         ::testing::Values(PushCase{"TypeOne", R"({"aps":{"type":1}})", true},
                                           PushCase{"TypeOneAsText", R"({"aps":{"type":"1"}})",
                                                    true},
                                           PushCase{"TypeTwo", R"({"aps":{"type":2}})", false},
                                           PushCase{"NoType", R"({"aps":{"alert":"hi"}})", false},
                                           PushCase{"NoAps", R"({"type":1})", false},
                                           PushCase{"NotAnObject", R"([1])", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The simplified and traditional character tables come from the text
// services' folder: the generated lists unless a setting names another.
TEST_F(HubLifecycle, CharacterTablesAreReadFromTheSettingsFolder) {
    const LRWebClientConfig config = LRWebClientConfig::fromSettings(platform::Settings{});
    EXPECT_EQ(config.resourceDir, model::CharacterLists::builtDir());
    // Constructed directly because make() builds its own config and would not use the folder read
    // from the settings.
    LRWebClientManager hub(loop, config, defaults, c);
    // The hub's lock is taken through its accessor, which the analysis does
    // not follow.
    auto tables = [&hub]() NO_THREAD_SAFETY_ANALYSIS {
        platform::MutexLock lock(hub.localLock());
        // The pair copies both strings while the lock is held, so the checks below can read them
        // after it is released.
        return std::pair{hub.string_GB, hub.string_BIG5};
    };
    const auto [gb, big5] = tables();
    EXPECT_FALSE(gb.empty());
    // Sizes are compared in UTF-16 units, not bytes. Equal lengths let a character in one table be
    // matched by index with its counterpart in the other.
    EXPECT_EQ(platform::toUtf16(gb).size(), platform::toUtf16(big5).size());
    platform::Settings other;
    other.set(model::text_settings::kCharacterListDir, "/elsewhere");
    EXPECT_EQ(LRWebClientConfig::fromSettings(other).resourceDir, "/elsewhere");
}

TEST_F(HubLifecycle, NewVersionIsSeenOnce) {
    auto hub = make();
    EXPECT_FALSE(hub->isNewVersionWithLocal());
    hub->currentVersion = "3.1";
    // Asking also records the answer: the first call after the change to "3.1" returns true and
    // the next returns false. A caller that needs the result twice must keep it.
    EXPECT_TRUE(hub->isNewVersionWithLocal());
    EXPECT_FALSE(hub->isNewVersionWithLocal());
}

struct FrontScreen : LRWebClientDelegate {
    int store = 0;
    void OnStoreRoomListRefresh() override { ++store; }
};

TEST_F(HubLifecycle, RefreshCallbacksMoveToTheMainLoop) {
    auto hub = make();
    auto screen = std::make_shared<FrontScreen>();
    hub->setDelegate(screen);
    hub->OnStoreRoomListRefresh();
    // The callback is queued, not run inside the call, so the count stays 0 until the loop turns.
    EXPECT_EQ(screen->store, 0);
    loop.runUntilIdle();
    EXPECT_EQ(screen->store, 1);
    hub->OnStoreRoomListRefresh();
    // The screen goes away between the call and the loop turn, so the queued work must cope with a
    // delegate that existed when it was posted.
    screen.reset();
    loop.runUntilIdle();  // the screen is gone: nothing to call
}

TEST_F(HubLifecycle, ClearDataDropsTheObserverAndThePictureQueue) {
    int cancelled = 0;
    c.cancelPictureDownloads = [&] { ++cancelled; };
    auto hub = make();
    // The test keeps the observer alive throughout, so a null httpDelegate() below comes from
    // clearData and not from an observer that has expired.
    auto r = std::make_shared<Recorder>();
    hub->setHttpDelegate(r);
    hub->clearData();
    EXPECT_EQ(hub->httpDelegate(), nullptr);
    EXPECT_EQ(cancelled, 1);
}

}  // namespace
}  // namespace webtest
