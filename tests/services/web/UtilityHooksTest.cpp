// The hub's hooks that the utility and the platform answer: removing a saved
// account takes its password out of the credential store too; a log-out
// forgets the password alone; the hub starts with the saved traffic counters;
// launch starts the analytics client.
#include <gtest/gtest.h>

#include "model/current/LRCurrentUserItem.h"
#include "model/current/LRFlowNumItem.h"
#include "platform/app/Analytics.h"
#include "platform/foundation/Log.h"
#include "services/web/LRWebClientManager.h"
#include "services/web/LRWebClientUtilityHooks.h"
#include "tests/model/current/CurrentUserFixture.h"

namespace webtest {
namespace {

class UtilityHooks : public ::testing::Test {
  public:
    // A saved account as a login leaves it: record, defaults name, password.
    void Save(const std::string& account, int64_t id, bool tolvi) {
        home.loginType = tolvi ? 1 : 0;
        LRCurrentUserItem item(home.services());
        item.ID.set(id);
        item.userName.set(account);
        item.password.set("pw-" + account);
        item.saveCurrentUserLogIn();
    }

    rctest::CurrentUserHome home;
    services::web::LRWebClientCollaborators hooks;
};

TEST_F(UtilityHooks, RemovingASavedAccountRemovesItsPassword) {
    Save("alice", 1001, false);
    Save("bob", 1002, true);
    services::web::installUtilityHooks(hooks, *home.utility);
    ASSERT_EQ(home.credentials.get("alice"), "pw-alice");

    EXPECT_EQ(hooks.removeSavedAccount("alice"), std::optional<bool>(false));
    EXPECT_EQ(home.credentials.get("alice"), std::nullopt);
    EXPECT_EQ(home.fileText(home.credentialsPath()).find("pw-alice"), std::string::npos);
    // The other account keeps its record and its password.
    EXPECT_EQ(home.credentials.get("bob"), "pw-bob");
    EXPECT_EQ(hooks.removeSavedAccount("bob"), std::optional<bool>(true));
    EXPECT_EQ(home.credentials.get("bob"), std::nullopt);
}

TEST_F(UtilityHooks, ForgettingAPasswordKeepsTheSavedAccount) {
    Save("alice", 1001, false);
    Save("bob", 1002, false);
    services::web::installUtilityHooks(hooks, *home.utility);
    ASSERT_TRUE(hooks.forgetPassword);
    hooks.forgetPassword("alice");
    hooks.forgetPassword("");  // no saved login name: nothing to forget
    EXPECT_EQ(home.credentials.get("alice"), std::nullopt);
    EXPECT_EQ(home.credentials.get("bob"), "pw-bob");
    auto saved = home.utility->localListWithFileName(LRUitily::kMoreAccountList);
    ASSERT_TRUE(saved && saved->dict());
    EXPECT_NE(saved->dict()->find("alice"), nullptr);
}

// The hub made with these hooks starts with the counters the last run saved.
TEST_F(UtilityHooks, TheHubStartsWithTheSavedTrafficCounters) {
    {
        LRFlowNumItem before(home.services());
        before.addFlowNumTextPart(4096);  // saved on every count
    }
    services::web::installUtilityHooks(hooks, *home.utility);
    services::web::LRWebClientManager hub(
        home.loop, {}, std::make_shared<services::web::MemoryWebDefaults>(), hooks);
    ASSERT_NE(hub.flowNumItem(), nullptr);
    EXPECT_EQ(hub.flowNumItem()->todayFlowNumText, 4096);
    EXPECT_EQ(hub.flowNumItem()->todayDate, home.utility->currentDate2());
}

TEST_F(UtilityHooks, WithNothingSavedTheHubStartsWithEmptyCounters) {
    services::web::installUtilityHooks(hooks, *home.utility);
    services::web::LRWebClientManager hub(
        home.loop, {}, std::make_shared<services::web::MemoryWebDefaults>(), hooks);
    ASSERT_NE(hub.flowNumItem(), nullptr);
    EXPECT_EQ(hub.flowNumItem()->todayFlowNum, 0);
    EXPECT_EQ(hub.flowNumItem()->monthDate, home.utility->currentDateMonth());
}

TEST(PlatformHooks, LaunchStartsTheAnalyticsClient) {
    platform::Analytics::shared().reset();
    platform::ManualClock clock;
    platform::RunLoop loop(clock);
    services::web::LRWebClientCollaborators c;
    services::web::installPlatformHooks(c);
    c.channelIds = [] { return std::pair<std::string, std::string>{"12", "34"}; };
    services::web::LRWebClientConfig config;
    config.analyticsKey = "0123456789abcdef01234567";
    config.currentVersion = "3.0.911.0";
    services::web::LRWebClientManager hub(loop, config,
                                          std::make_shared<services::web::MemoryWebDefaults>(), c);
    EXPECT_FALSE(platform::Analytics::shared().started());
    platform::LogCapture log;
    hub.didFinishLaunching();
    auto started = platform::Analytics::shared().started();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->appKey, "0123456789abcdef01234567");
    EXPECT_EQ(started->reportPolicy, 1);
    EXPECT_EQ(started->channel, "12,34");
    EXPECT_EQ(platform::Analytics::shared().version(), "3.0.911.0");
    EXPECT_TRUE(log.contains("Analytics: started"));
    EXPECT_FALSE(log.contains("0123456789abcdef01234567"));
    platform::Analytics::shared().reset();
}

TEST_F(UtilityHooks, AnUnknownAccountTouchesNothing) {
    Save("alice", 1001, false);
    services::web::installUtilityHooks(hooks, *home.utility);
    EXPECT_EQ(hooks.removeSavedAccount("nobody"), std::nullopt);
    EXPECT_EQ(home.credentials.get("alice"), "pw-alice");
}

}  // namespace
}  // namespace webtest
