// Base screens: overlays and their timing, the upgrade alerts and their
// windows, the shared manager callbacks, the layout adjustments, and the
// application's navigation controller.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base/LRBaseViewController.h"
#include "app/base/LRNavigationController.h"
#include "app/widgets/LRFontCategory.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "services/web/LRWebClientManager.h"
#include "tests/support/ScratchDir.h"

namespace {

using Log = std::vector<std::string>;

// Drives the base screens, the hall's base screen and the navigation controller on a headless app,
// with in-memory environments standing behind the screens. The fake environment answers the
// screens' questions from plain fields the tests set, and writes the effects they ask for into one
// ordered log. A typical test calls a manager callback, lets the run loop turn or advances the
// app's time, then counts subviews by tag, reads the alert stack or compares the log. The
// environment's clock is a separate field: advancing the app does not move it, so upgrade windows
// are tested by changing it directly.
class FakeEnvironment : public LRBaseEnvironment {
  public:
    explicit FakeEnvironment(const std::string& defaultsPath) : defaults_(defaultsPath) {}
    // Called when a screen appears. A screen without a title logs "roles " with nothing after the
    // space, which the navigation tests rely on.
    void takeDelegateRoles(const std::shared_ptr<LRBaseViewController>& s) override {
        log.push_back(std::string("roles ") + s->title());
    }
    bool isLogin() const override { return login; }
    bool getUserIsLogOut() const override { return loggedOutByHand; }
    std::optional<std::string> updateContent() const override { return update; }
    std::optional<int64_t> currentUserId() const override { return userId; }
    int examineNetWorkStatus() const override { return network; }
    void upgradeApplication() override { log.push_back("store"); }
    // Stores and logs, so a test can check both the value and that it was set before the room was
    // entered.
    void setCurrentRoomPassword(const std::string& p) override {
        password = p;
        log.push_back("password " + p);
    }
    std::string currentRoomPassword() const override { return password; }
    void enterRoomWithPassword(const std::string& p) override { log.push_back("enter " + p); }
    void loginWithSaveUser() override { log.push_back("autoLogin"); }
    platform::UserDefaults& defaults() override { return defaults_; }
    platform::NotificationCenter& notifications() override { return center; }
    double now() const override { return clock; }

    Log log;
    bool login = false, loggedOutByHand = false;
    std::optional<std::string> update;
    std::optional<int64_t> userId;
    // The cases below use 0 for no network, 1 for wifi and 2 for cellular. Starting at 1 keeps the
    // no-network view away unless a test asks for it.
    int network = 1;
    std::string password;
    // Seconds, returned as they stand by now(). Nothing else moves this value, so dates written
    // from it can be compared for exact equality.
    double clock = 1.7e9;
    platform::NotificationCenter center;

  private:
    platform::UserDefaults defaults_;
};

// Members are built in the order declared: the environment needs the scratch directory's path and
// the screen needs the environment. Destruction runs the other way, so the directory outlives the
// defaults kept in it.
struct BaseFixture : ::testing::Test {
    rctest::ScratchDir dir;
    testkit::HeadlessApp app;
    std::shared_ptr<FakeEnvironment> env =
        std::make_shared<FakeEnvironment>(dir.path() + "/defaults.plist");
    std::shared_ptr<LRBaseViewController> screen = std::make_shared<LRBaseViewController>(env);
    // Starts at -1 so that an exit with status 0 can be told from no exit at all.
    int exitStatus = -1;

    // The title has to be set before the screen is shown, because showing it logs the title: this
    // is where the "roles base" entry at the head of the log comes from.
    void SetUp() override {
        screen->setTitle("base");
        ui::Application::shared().setExitHandler([this](int s) { exitStatus = s; });
        app.showController(screen);
    }
    // Counts direct subviews of the screen's view only, adding 1 for each matching tag. A count is
    // needed because several views can share a tag, which a lookup by tag would not reveal.
    int tagCount(int tag) const {
        int n = 0;
        for (const auto& v : screen->view()->subviews()) n += v->tag() == tag;
        return n;
    }
    // The last entry of the visible stack is the one in front. An empty stack gives null, so tests
    // assert on the result before using it.
    ui::AlertViewPtr topAlert() const {
        auto s = ui::AlertView::visibleStack();
        return s.empty() ? nullptr : s.back();
    }
};

TEST_F(BaseFixture, AppearingTakesTheDelegateRolesAndSetsTheBackground) {
    EXPECT_EQ(env->log, (Log{"roles base"}));
    EXPECT_EQ(screen->view()->backgroundColor()->r, 248 / 255.0);
    // 24 is 8 + 16, the bits UIKit gives its two landscape orientations. The two checks after this
    // ask the same question one orientation at a time.
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 24u);
    EXPECT_TRUE(
        screen->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft));
    EXPECT_FALSE(
        screen->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::Portrait));
}

struct TipCase {
    const char* name;
    double secondAt;  // < 0: no second tip
    double firstGoneAt;
    // Counted from the first tip, not from the second, which is why it is 2.0 in each case.
    double lastGoneAt;
};

class TextTipTable : public BaseFixture, public ::testing::WithParamInterface<TipCase> {};

// A second text tip takes the place of the first but does not restart the delay. In the 1.9 case
// it is added at 1.9, is still there at 1.99 and is gone by 2.01, so it shows for about a tenth of
// a second.
TEST_P(TextTipTable, SecondTipReplacesTheFirstAndGoesWithTheFirstsDelay) {
    const TipCase& c = GetParam();
    screen->addTipView("一");
    EXPECT_EQ(tagCount(LRBaseViewController::kTextTipTag), 1);
    double t = 0;
    if (c.secondAt >= 0) {
        app.advance(c.secondAt);
        t = c.secondAt;
        screen->addTipView("二");
        EXPECT_EQ(tagCount(LRBaseViewController::kTextTipTag), 1);  // replaced at once
        EXPECT_NE(app.findText("二"), nullptr);
    }
    // Stops 0.01 before the expected removal, and the next advance goes 0.01 past it. The pair
    // brackets the moment instead of landing on it, where rounding could decide the result.
    app.advance(c.lastGoneAt - t - 0.01);
    EXPECT_EQ(tagCount(LRBaseViewController::kTextTipTag), 1);
    app.advance(0.02);
    EXPECT_EQ(tagCount(LRBaseViewController::kTextTipTag), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextTipTable,
                         ::testing::Values(TipCase{"alone", -1, 2.0, 2.0},
                                           TipCase{"secondAtHalf", 0.5, 0.5, 2.0},
                                           TipCase{"secondAt1_9", 1.9, 1.9, 2.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Picture tips differ from text tips: a new one leaves the old one in place, so two can share the
// tag. Each delay then takes away one view, the first at 2 seconds and the second at 3.
TEST_F(BaseFixture, PictureTipsStackAndEachGoesAfterItsOwnDelay) {
    screen->addTipView("一", "Icon_not_work");
    app.advance(1.0);
    screen->addTipView("二", "Icon_not_work");
    EXPECT_EQ(tagCount(LRBaseViewController::kPictureTipTag), 2);
    app.advance(1.01);  // t = 2.01: the first delay removes the first found (the older)
    EXPECT_EQ(tagCount(LRBaseViewController::kPictureTipTag), 1);
    EXPECT_NE(app.findText("二"), nullptr);
    // Time is now 3.01, just past the second tip's delay, which began at 1.0.
    app.advance(1.0);
    EXPECT_EQ(tagCount(LRBaseViewController::kPictureTipTag), 0);
}

struct PlaceCase {
    const char* name;
    double y;  // NaN: addTipView without a y
    // The centred 334 is (768 - 100) / 2, and the fixed x of 432 is (1024 - 160) / 2, as for a 160
    // by 100 box in a 1024 by 768 view. A negative y gives 304, which is 30 above the centre.
    double boxY;
};

class TipPlaceTable : public BaseFixture, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(TipPlaceTable, BoxPlacement) {
    const PlaceCase& c = GetParam();
    // NaN is unequal even to itself, so the marker has to be tested with isnan; comparing with NAN
    // would be false for every case.
    if (std::isnan(c.y))
        screen->addTipView("x");
    else
        screen->addTipView("x", c.y);
    // The tag belongs to the full cover, and the visible box is its first subview, so the frame
    // checked below is in the cover's coordinates.
    auto cover = screen->view()->viewWithTag(LRBaseViewController::kTextTipTag);
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->subviews()[0]->frame(), (ui::Rect{432, c.boxY, 160, 100}));
}

INSTANTIATE_TEST_SUITE_P(Cases, TipPlaceTable,
                         ::testing::Values(PlaceCase{"negative", -1, 304},
                                           PlaceCase{"centred", NAN, 334},
                                           PlaceCase{"given", 50, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

// Full load views and cover views keep one per tag: adding again replaces the old one. Plain load
// views do not, so adding twice leaves two.
TEST_F(BaseFixture, TipCoverTakesTouchesAndFullLoadViewReplacesItself) {
    screen->addFullLoadView("加载中", 0.7);
    screen->addFullLoadView("加载中", 0.7);
    EXPECT_EQ(tagCount(LRBaseViewController::kFullLoadViewTag), 1);
    screen->removeFullLoadView();
    EXPECT_EQ(tagCount(LRBaseViewController::kFullLoadViewTag), 0);
    screen->addLoadView();
    screen->addLoadView();
    EXPECT_EQ(tagCount(LRBaseViewController::kLoadViewTag), 2);  // not replaced
    // Removal takes one view per call, so every addLoadView needs a removeLoadView of its own or a
    // load view stays on the screen.
    screen->removeLoadView();
    EXPECT_EQ(tagCount(LRBaseViewController::kLoadViewTag), 1);
    screen->addCoverView(gfx::Color::blackColor(), {0, 0, 100, 100});
    screen->addCoverView(gfx::Color::blackColor(), {0, 0, 100, 100});
    EXPECT_EQ(tagCount(LRBaseViewController::kCoverViewTag), 1);
}

// Upgrades: the dates kept, relative to now.
struct UpgradeCase {
    const char* name;
    double showUpgradeAlertAgo;      // < 0: absent
    double showUpgradeAlertTimeAgo;  // < 0: absent
    bool shown;
};

class UpgradeTable : public BaseFixture, public ::testing::WithParamInterface<UpgradeCase> {};

// Two stored dates can each hold the alert back, and their limits differ by a hair.
// showUpgradeAlert must be more than 10800 seconds old: 10800 still blocks and 10801 does not.
// showUpgradeAlertTime needs only to have reached 10800: 10799 blocks and 10800 does not.
TEST_P(UpgradeTable, OptionalUpgradeWindowOf10800Seconds) {
    const UpgradeCase& c = GetParam();
    // A negative age leaves the key unwritten, which is not the same as 0: that writes the present
    // moment and blocks the alert.
    if (c.showUpgradeAlertAgo >= 0)
        env->defaults().setDate("showUpgradeAlert", {env->clock - c.showUpgradeAlertAgo});
    if (c.showUpgradeAlertTimeAgo >= 0)
        env->defaults().setDate("showUpgradeAlertTime", {env->clock - c.showUpgradeAlertTimeAgo});
    screen->OnVersionUpdate("新版本", 3);
    EXPECT_EQ(topAlert(), nullptr);  // never within the callback
    // The alert is put up on a later turn of the loop, so it can be looked for only after the loop
    // has run.
    app.runUntilIdle();
    auto alert = topAlert();
    EXPECT_EQ(alert != nullptr, c.shown);
    if (alert) {
        EXPECT_EQ(alert->tag(), LRBaseViewController::kUpgradeAlertTag);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "稍后升级");
        EXPECT_EQ(alert->buttonTitleAtIndex(1), "现在升级");
        // Showing the alert records the moment it was shown, which starts the second window. The
        // clock has not moved since, so equality is exact.
        EXPECT_EQ(env->defaults().getDate("showUpgradeAlertTime")->seconds, env->clock);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UpgradeTable,
                         ::testing::Values(UpgradeCase{"noDates", -1, -1, true},
                                           UpgradeCase{"offeredJustNow", 0, -1, false},
                                           UpgradeCase{"offeredExactly10800Ago", 10800, -1, false},
                                           UpgradeCase{"offered10801Ago", 10801, -1, true},
                                           UpgradeCase{"shown10799Ago", 20000, 10799, false},
                                           UpgradeCase{"shownExactly10800Ago", 20000, 10800, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows the dates the screen writes for itself, where the table above plants them. The first
// offer shows, one 100 seconds later does not, and one 10801 seconds after that does.
TEST_F(BaseFixture, OptionalUpgradeTwiceWithinTheWindowShowsOnceThenAgainAfter) {
    screen->OnVersionUpdate("新版本", 3);
    app.runUntilIdle();
    ASSERT_NE(topAlert(), nullptr);
    // The first alert has to be gone before the second offer; otherwise it would still be on the
    // stack and the check for no alert would fail.
    topAlert()->dismissWithClickedButtonIndex(0, false);
    app.runUntilIdle();
    env->clock += 100;
    screen->OnVersionUpdate("新版本", 3);
    app.runUntilIdle();
    EXPECT_EQ(topAlert(), nullptr);
    // Counted from the refused offer, so the window has passed whether it is measured from the
    // first offer or from the second.
    env->clock += 10801;
    screen->OnVersionUpdate("新版本", 3);
    app.runUntilIdle();
    EXPECT_NE(topAlert(), nullptr);
    // Button 1 is the upgrade button. Its effect reaches the environment as "store" once the loop
    // has run, whereas button 0 merely closes the alert.
    topAlert()->dismissWithClickedButtonIndex(1, false);
    app.runUntilIdle();
    EXPECT_EQ(env->log.back(), "store");
}

// Three hundred characters wrap to a label higher than 40, and such a message is aligned left
// while the title stays centred. Calling showUpgradeAlertView directly puts the alert up at once,
// with no turn of the loop between.
TEST_F(BaseFixture, LongMessagesAreLeftAlignedInUpgradeAlerts) {
    screen->showUpgradeAlertView(std::string(300, 'x'));
    auto alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_GT(alert->messageLabel()->frame().height(), 40);
    EXPECT_EQ(alert->messageLabel()->textAlignment(), gfx::TextAlignment::Left);
    EXPECT_EQ(alert->titleLabel()->textAlignment(), gfx::TextAlignment::Center);
}

TEST_F(BaseFixture, ForcedUpgradeReturnsAtEveryAppearanceAndForeground) {
    // The environment has to carry the update text as well, since later the alert comes back with
    // no new callback to supply it.
    env->update = "必须升级";
    // The second argument picks the kind of upgrade: 4 leads to the forced alert here, while 3
    // leads to the optional one in the tests above. Both wait for the loop.
    screen->OnVersionUpdate("必须升级", 4);
    EXPECT_EQ(topAlert(), nullptr);
    app.runUntilIdle();
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->tag(), LRBaseViewController::kForcedUpgradeAlertTag);
    // To the store and back: it returns.
    topAlert()->dismissWithClickedButtonIndex(1, false);
    app.runUntilIdle();
    EXPECT_EQ(env->log.back(), "store");
    EXPECT_EQ(topAlert(), nullptr);
    // Unlike the version callback, returning to the foreground puts the alert up within the call,
    // so it is checked without running the loop.
    screen->OnApplicationWillEnterForeground();
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->message(), "必须升级");
    topAlert()->dismissWithClickedButtonIndex(1, false);
    app.runUntilIdle();
    // A modal screen comes and goes: the alert returns at the next appearance.
    auto modal = std::make_shared<LRBaseViewController>(env);
    // Neither step is animated, so the screen has appeared again by the time dismissViewController
    // returns, and the alert is expected straight away.
    screen->presentViewController(modal, false);
    screen->dismissViewController(false);
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_TRUE(screen->shouldTipForcedUpgrade());
    // Quitting ends the process with status 0.
    topAlert()->dismissWithClickedButtonIndex(0, false);
    app.runUntilIdle();
    EXPECT_EQ(exitStatus, 0);
}

struct NoNetworkCase {
    const char* name;
    int network;
    bool login;
    bool shown;
};

class NoNetworkTable : public BaseFixture, public ::testing::WithParamInterface<NoNetworkCase> {};

// Both conditions are needed: network 0 and no login. The return value tells whether the views
// were put up, and must agree with the picture and the text found on the screen.
TEST_P(NoNetworkTable, OnlyWithoutNetworkAndLoggedOut) {
    const NoNetworkCase& c = GetParam();
    env->network = c.network;
    env->login = c.login;
    EXPECT_EQ(screen->showNoNetworkView(), c.shown);
    EXPECT_EQ(tagCount(LRBaseViewController::kNoNetworkPictureTag), c.shown ? 1 : 0);
    EXPECT_EQ(tagCount(LRBaseViewController::kNoNetworkTextTag), c.shown ? 1 : 0);
    if (c.shown) {
        EXPECT_EQ(screen->view()->viewWithTag(50001)->frame(), (ui::Rect{95, 100, 130, 140}));
        EXPECT_NE(app.findText("网络不给力，歇会再试吧！"), nullptr);
        screen->removeNoNetworkView();
        EXPECT_EQ(tagCount(LRBaseViewController::kNoNetworkTextTag), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NoNetworkTable,
                         ::testing::Values(NoNetworkCase{"noNetLoggedOut", 0, false, true},
                                           NoNetworkCase{"noNetLoggedIn", 0, true, false},
                                           NoNetworkCase{"wifiLoggedOut", 1, false, false},
                                           NoNetworkCase{"cellularLoggedOut", 2, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two counts say where the notice goes: an alert for operations 14, 31 and 100, a passing tip
// for operation 5, and nothing for another user's id or an empty text.
struct OperatedCase {
    const char* name;
    int64_t userId;
    int op;
    const char* text;
    int alerts;
    int tips;
};

class OperatedTable : public BaseFixture, public ::testing::WithParamInterface<OperatedCase> {};

TEST_P(OperatedTable, NoticeForTheLoggedInUser) {
    const OperatedCase& c = GetParam();
    // This id is 2^32 + 7, so its low 32 bits equal 7. The case with id 7 would match if either id
    // were cut to 32 bits, and it must not.
    env->userId = 0x100000007LL;
    screen->OnUserBeOperatedNotify(1, c.userId, c.op, c.text);
    // No turn of the loop comes first: unlike upgrade alerts, this notice is shown within the
    // callback.
    EXPECT_EQ(ui::AlertView::visibleStack().size(), static_cast<size_t>(c.alerts));
    EXPECT_EQ(tagCount(LRBaseViewController::kTextTipTag), c.tips);
}

INSTANTIATE_TEST_SUITE_P(Cases, OperatedTable,
                         ::testing::Values(OperatedCase{"kicked", 0x100000007LL, 14, "踢出", 1, 0},
                                           OperatedCase{"op100", 0x100000007LL, 100, "踢出", 1, 0},
                                           OperatedCase{"op31", 0x100000007LL, 31, "x", 1, 0},
                                           OperatedCase{"otherOpIsATip", 0x100000007LL, 5, "禁言",
                                                        0, 1},
                                           OperatedCase{"low32BitsOnly", 7, 14, "踢出", 0, 0},
                                           OperatedCase{"someoneElse", 8, 14, "踢出", 0, 0},
                                           OperatedCase{"emptyText", 0x100000007LL, 14, "", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BaseFixture, OperatedAlertLeavesTheRoomWhenDismissed) {
    // Counts the calls to logOutRoom in place of really leaving a room. The inherited constructors
    // let it be made from the environment like any base screen.
    struct RoomScreen : LRBaseViewController {
        using LRBaseViewController::LRBaseViewController;
        int left = 0;
        void logOutRoom() override { ++left; }
    };
    auto room = std::make_shared<RoomScreen>(env);
    app.showController(room);
    // The id must equal the one passed to the callback, or the notice is ignored and there is no
    // alert to dismiss.
    env->userId = 9;
    room->OnUserBeOperatedNotify(1, 9, 15, "你被踢出房间");
    ASSERT_NE(topAlert(), nullptr);
    topAlert()->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(room->left, 0);  // on the next turn
    app.runUntilIdle();
    EXPECT_EQ(room->left, 1);
}

// Covers both ways out of the prompt. Confirming stores the password and then enters the room with
// it; cancelling takes the load view away and sends nothing. Both take effect only once the loop
// has run.
TEST_F(BaseFixture, RoomPasswordPromptSendsTheTypedPasswordLater) {
    screen->addFullLoadView("进入房间", 0.7);
    screen->OnNeedInputRoomPassword();
    auto alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), std::string(10, ' '));
    auto field = alert->textFieldAtIndex(0);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isSecureTextEntry());
    EXPECT_EQ(field->keyboardType(), ui::KeyboardType::EmailAddress);
    // Typed text goes to whichever field has the focus, so the field must be first responder
    // before typeText is called below.
    EXPECT_TRUE(field->isFirstResponder());
    app.typeText("abc");
    alert->dismissWithClickedButtonIndex(1, false);
    app.runUntilIdle();
    // Comparing the whole log fixes the order as well as the content: the password is stored
    // before the room is entered. The first entry comes from SetUp.
    EXPECT_EQ(env->log, (Log{"roles base", "password abc", "enter abc"}));
    // Cancel: the room entry's load view goes, no password is sent.
    screen->OnNeedInputRoomPassword();
    topAlert()->dismissWithClickedButtonIndex(0, false);
    app.runUntilIdle();
    EXPECT_EQ(tagCount(LRBaseViewController::kFullLoadViewTag), 0);
    // Still the three entries from before, so cancelling added none.
    EXPECT_EQ(env->log.size(), 3u);
}

TEST_F(BaseFixture, NetworkStatusAndStoreRoomTips) {
    // Status 1 passes without a word, while status 2 brings a tip.
    screen->OnNetWorkStatus(1);
    EXPECT_EQ(tagCount(LRBaseViewController::kTextTipTag), 0);
    screen->OnNetWorkStatus(2);
    EXPECT_EQ(tagCount(LRBaseViewController::kTextTipTag), 1);
    // The second argument decides the text: 11 gives the message for a stored room and 12 the one
    // for a cancelled store. Each replaces the tip before it.
    screen->OnStoreRoom(5, 11, true);
    EXPECT_NE(app.findText("收藏成功"), nullptr);
    screen->OnStoreRoom(5, 12, true);
    EXPECT_NE(app.findText("取消成功"), nullptr);
}

struct HallCase {
    const char* name;
    bool login, byHand;
    int status;
    bool autoLogin;
};

class HallTable : public BaseFixture, public ::testing::WithParamInterface<HallCase> {};

// Login is started when three things hold together: a network is there (status 1 or 2), nobody is
// logged in, and the last logout was not made by hand.
TEST_P(HallTable, AutomaticLoginOnNetworkChange) {
    const HallCase& c = GetParam();
    auto hall = std::make_shared<LRHallBaseViewController>(env);
    app.showController(hall);
    // Showing the hall has already logged its roles entry. The log is emptied so that the
    // comparison below can demand "autoLogin" and nothing else.
    env->log.clear();
    env->login = c.login;
    env->loggedOutByHand = c.byHand;
    hall->OnNetWorkStatus(c.status);
    EXPECT_EQ(env->log == Log{"autoLogin"}, c.autoLogin);
}

INSTANTIATE_TEST_SUITE_P(Cases, HallTable,
                         ::testing::Values(HallCase{"wifiBack", false, false, 1, true},
                                           HallCase{"cellularBack", false, false, 2, true},
                                           HallCase{"noNetwork", false, false, 0, false},
                                           HallCase{"loggedIn", true, false, 1, false},
                                           HallCase{"loggedOutByHand", false, true, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BaseFixture, ModalScreenReturnsTheRolesThroughItsParent) {
    auto modal = std::make_shared<LRBaseViewController>(env);
    modal->setTitle("modal");
    modal->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    modal->setParentBaseViewController(screen);
    screen->presentViewController(modal, false);
    EXPECT_EQ(env->log.back(), "roles modal");
    modal->dismissViewController(false);
    // The roles come back when the parent appears, so its viewWillAppear is called here through
    // the modal screen's own link to it.
    modal->parentBaseViewController()->viewWillAppear(false);
    EXPECT_EQ(env->log.back(), "roles base");
    // The local pointer should be the last owner after the dismissal. If the presenter, or a cycle
    // through the parent link, still held the screen, the weak pointer would not expire.
    std::weak_ptr<LRBaseViewController> weak = modal;
    modal.reset();
    EXPECT_TRUE(weak.expired());
}

// Layout adjustments.
struct ShiftCase {
    const char* name;
    double foundation;
    unsigned mask;
    ui::Rect expected;
};

class ShiftTable : public ::testing::TestWithParam<ShiftCase> {};

// On the newer system a subview moves down by 20. With a flexible height it also shrinks, 704 - 20
// = 684, so its bottom edge stays at 704; with a fixed size it keeps 704 and ends at 724. A
// flexible top margin leaves it where it was, even combined with a flexible height.
TEST_P(ShiftTable, SubviewsBelowTheStatusBar) {
    const ShiftCase& c = GetParam();
    // The version number is shared by the whole process, so it is put back at the end or later
    // tests would run as another system. The checks between are EXPECT, which do not return early,
    // so the restoring line is reached even when one fails.
    const double saved = ui::Device::foundationVersionNumber();
    ui::Device::setFoundationVersionNumber(c.foundation);
    ui::View root(ui::Rect{0, 0, 1024, 768});
    // Turned off so that the frame checked is the work of the function under test, not of
    // automatic resizing.
    root.setAutoresizesSubviews(false);
    auto sub = std::make_shared<ui::View>(ui::Rect{0, 0, 1024, 704});
    sub->setAutoresizingMask(c.mask);
    root.addSubview(sub);
    ShiftSubviewsBelowStatusBar(root);
    EXPECT_EQ(sub->frame(), c.expected);
    ui::ViewController vc;
    DisableExtendedLayoutEdges(vc);
    EXPECT_EQ(vc.edgesForExtendedLayout(), c.foundation > 994 ? ui::RectEdgeNone : ui::RectEdgeAll);
    ui::Device::setFoundationVersionNumber(saved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShiftTable,
    ::testing::Values(
        ShiftCase{"system6", 881.0, ui::AutoresizingFlexibleHeight, {0, 0, 1024, 704}},
        ShiftCase{"system6_993_99", 993.99, ui::AutoresizingFlexibleHeight, {0, 0, 1024, 704}},
        ShiftCase{
            "system7FlexibleHeight", 1047.2, ui::AutoresizingFlexibleHeight, {0, 20, 1024, 684}},
        ShiftCase{"system7Fixed", 1047.2, ui::AutoresizingNone, {0, 20, 1024, 704}},
        ShiftCase{"system7FlexibleTopStays",
                  1047.2,
                  ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleHeight,
                  {0, 0, 1024, 704}}),
    [](const auto& info) { return std::string(info.param.name); });

// The application's navigation controller.
struct NavFixture : ::testing::Test {
    rctest::ScratchDir dir;
    testkit::HeadlessApp app;
    std::shared_ptr<FakeEnvironment> env =
        std::make_shared<FakeEnvironment>(dir.path() + "/defaults.plist");
    // Must be declared before the navigation controller, which is built from it.
    std::shared_ptr<LRBaseViewController> root = std::make_shared<LRBaseViewController>(env);
    std::shared_ptr<LRNavigationController> nav =
        LRNavigationController::initWithRootViewController(root);
    void SetUp() override { app.showController(nav); }
    // This and left() read the root screen's item, not that of a screen pushed later, and the item
    // must already have been set up, since it is dereferenced unchecked.
    ui::ViewPtr right() const { return root->navigationItem().rightBarButtonItem->customView(); }
    ui::ViewPtr left() const { return root->navigationItem().leftBarButtonItem->customView(); }
};

TEST_F(NavFixture, InitialisesBlackWithThePlainAppearance) {
    EXPECT_EQ(nav->navigationBar()->barStyle(), ui::BarStyle::Black);
    EXPECT_FALSE(nav->backImageString());
    // Tells a bar appearance set to no picture from one that was not set at all: here the setting
    // was made and the picture is null.
    EXPECT_TRUE(ui::NavigationBar::appearanceWasSet());
    EXPECT_EQ(ui::NavigationBar::appearanceBackgroundImage(), nullptr);
    nav->setBackImageString("BG_NavigationBar");
    nav->setNavigationBarImage();
    // The appearance is shared by all bars, so what one controller sets here is what the second
    // controller below clears.
    EXPECT_NE(ui::NavigationBar::appearanceBackgroundImage(), nullptr);
    // A second controller with no picture clears it for every bar.
    auto other = LRNavigationController::initWithRootViewController(
        std::make_shared<LRBaseViewController>(env));
    EXPECT_EQ(ui::NavigationBar::appearanceBackgroundImage(), nullptr);
}

struct ItemCase {
    const char* name;
    std::optional<std::string> title;
    double extra;  // added to the measured title width
};

class RightItemTable : public NavFixture, public ::testing::WithParamInterface<ItemCase> {};

// The button is as wide as its title in the small bold font plus 20, and a missing title counts as
// width 0, giving 20. A title measuring 32 would give 52.
TEST_P(RightItemTable, WidthIsTheTitleInMinBoldFontPlus20) {
    const ItemCase& c = GetParam();
    int taps = 0;
    nav->setUpRightItem(c.title, std::nullopt, [&] { ++taps; });
    const double w =
        c.title ? gfx::measureText(*c.title, LRFontCategory::minBoldFont()).width + 20 : 20;
    EXPECT_EQ(right()->frame(), (ui::Rect{0, 13, w, 30}));
    auto button = std::dynamic_pointer_cast<ui::Button>(right());
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->backgroundImageForState(ui::ControlStateNormal), nullptr);  // Nav_finish
    // Taps are given in window coordinates, so the button's bounds are converted first. The point
    // tapped is the middle: half the width across, and 15 down in a button 30 high.
    const ui::Rect f = right()->convertRectToView(right()->bounds(), app.window().get());
    app.tap({f.x() + f.width() / 2, f.y() + 15});
    EXPECT_EQ(taps, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RightItemTable,
                         ::testing::Values(ItemCase{"none", std::nullopt, 20},
                                           ItemCase{"finish", std::string("完成"), 20},
                                           ItemCase{"latin", std::string("Save all"), 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// The left slot is filled three times, each item replacing the one before, with different padding.
// A left item adds 30 to its title, and is 40 wide without one.
TEST_F(NavFixture, LeftAndFinishItemWidths) {
    nav->setUpLeftItem(
        std::nullopt, std::nullopt, [] {}, 0);
    EXPECT_EQ(left()->frame(), (ui::Rect{0, 13, 40, 30}));
    nav->setUpLeftItem(
        std::string("返回大厅"), std::nullopt, [] {}, 0);
    const double w = gfx::measureText("返回大厅", LRFontCategory::minBoldFont()).width;
    EXPECT_EQ(left()->frame(), (ui::Rect{0, 13, w + 30, 30}));
    nav->setUpFinishItem();
    const double c = gfx::measureText("取消", LRFontCategory::minBoldFont()).width;
    // The finish item adds 20 and counts a narrow title as 10, so its width cannot fall below 30.
    EXPECT_EQ(left()->frame(), (ui::Rect{0, 13, std::max(c, 10.0) + 20, 30}));
    nav->setLeftItemUnEnable();
    EXPECT_FALSE(std::dynamic_pointer_cast<ui::Control>(left())->isEnabled());
    nav->setLeftItemHide();
    EXPECT_TRUE(left()->isHidden());
    nav->setBackItemUnEnable();  // no back item: nothing happens
}

// The title starts as a bare label. Adding a detail moves that same label into a container,
// resized to 200 by 20, with the detail label beside it. A second detail changes the text and
// keeps the container.
TEST_F(NavFixture, TitleAndDetailKeepOneContainer) {
    nav->setUpTitleView("大厅");
    auto title = std::dynamic_pointer_cast<ui::Label>(root->navigationItem().titleView);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->tag(), 3000);
    EXPECT_EQ(title->frame().width(),
              gfx::measureText("大厅", gfx::Font::boldSystemFont(18)).width + 10);
    nav->setupDetailTitleView("第一");
    ui::ViewPtr container = root->navigationItem().titleView;
    EXPECT_EQ(container->frame().size, (ui::Size{200, 33}));  // centred by the bar
    EXPECT_EQ(title->frame(), (ui::Rect{0, 0, 200, 20}));
    nav->setupDetailTitleView("第二");
    // The same object and still two subviews: building the container anew or adding another detail
    // label would fail one of these checks.
    EXPECT_EQ(root->navigationItem().titleView, container);
    EXPECT_EQ(container->subviews().size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<ui::Label>(container->viewWithTag(3001))->text(), "第二");
}

TEST_F(NavFixture, PushPopBackItemAndCustomBar) {
    auto next = std::make_shared<LRBaseViewController>(env);
    next->setTitle("next");
    nav->pushViewController(next, true);
    EXPECT_EQ(nav->topViewController(), next);
    // Lets the animated push finish; after that the old screen's view has left the hierarchy and
    // the new one has taken the roles.
    app.advance(0.4);
    EXPECT_EQ(root->view()->superview(), nullptr);
    EXPECT_EQ(env->log.back(), "roles next");
    // The item goes to the screen on top, here the pushed one, and without a title it gets the
    // default text.
    nav->setUpBackItem(std::nullopt);
    EXPECT_EQ(*next->navigationItem().leftBarButtonItem->title(), "返回");
    nav->setUpCustomNavigationBarWithTitle("房间");
    nav->updateCustomNavigationBarTitle("新房间");
    auto strip = next->view()->viewWithTag(1008);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->frame(), (ui::Rect{5, 0, 310, 25}));
    EXPECT_EQ(std::dynamic_pointer_cast<ui::Label>(strip->viewWithTag(1009))->text(), "新房间");
    next->pop(true);
    app.advance(0.4);
    EXPECT_EQ(nav->topViewController(), root);
    // The root screen was given no title in this fixture, so its entry ends after the space.
    EXPECT_EQ(env->log.back(), "roles ");
    nav->hideNavigationBar(false);
    EXPECT_TRUE(nav->navigationBar()->isHidden());
    nav->showNavigationbar(false);
    EXPECT_FALSE(nav->navigationBar()->isHidden());
}

struct RotationCase {
    ui::InterfaceOrientation o;
    bool allowed;
};

class RotationTable : public ::testing::TestWithParam<RotationCase> {};

// The root here is a plain view controller, not one of the base screens, so the landscape limit
// must come from the navigation controller itself.
TEST_P(RotationTable, LandscapeOnly) {
    auto nav =
        LRNavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
    EXPECT_EQ(nav->shouldAutorotateToInterfaceOrientation(GetParam().o), GetParam().allowed);
    EXPECT_EQ(nav->supportedInterfaceOrientations(), 24u);
    EXPECT_TRUE(nav->shouldAutorotate());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RotationTable,
    ::testing::Values(RotationCase{ui::InterfaceOrientation::Portrait, false},
                      RotationCase{ui::InterfaceOrientation::PortraitUpsideDown, false},
                      RotationCase{ui::InterfaceOrientation::LandscapeLeft, true},
                      RotationCase{ui::InterfaceOrientation::LandscapeRight, true}));

// The finish item is given no action, yet a tap on it closes the sheet it belongs to. The tap
// travels through the window as a person's would.
TEST_F(NavFixture, FinishItemClosesAModalNavigationController) {
    auto sheetRoot = std::make_shared<LRBaseViewController>(env);
    auto sheet = LRNavigationController::initWithRootViewController(sheetRoot);
    root->presentViewController(sheet, false);
    sheet->setUpFinishItem();
    auto button = sheetRoot->navigationItem().leftBarButtonItem->customView();
    const ui::Rect f = button->convertRectToView(button->bounds(), app.window().get());
    app.tap({f.x() + f.width() / 2, f.y() + 15});
    // The sheet leaves with an animation, so time has to pass before the presenter is free and the
    // view is gone.
    app.advance(0.4);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->view()->superview(), nullptr);
}

}  // namespace

namespace {

// Hands the screen in front the hub's role, as the application's environment
// does, and the account manager's to the test.
class HubRolesEnvironment : public LRBaseEnvironment {
  public:
    // May be left empty, in which case the account role is simply not handed on.
    std::function<void(const std::shared_ptr<LRBaseViewController>&)> takeAccountDelegate;
    void takeDelegateRoles(const std::shared_ptr<LRBaseViewController>& screen) override {
        services::web::LRWebClientManager::defaultWebClient().setDelegate(screen);
        if (takeAccountDelegate) takeAccountDelegate(screen);
    }
};

// Shows that the hub does not keep a screen alive. The test drops the strong references one after
// another and then expects the hub's delegate to read as null.
TEST(ManagersEnvironment, ScreenInFrontHoldsTheHubsDelegateRoleWeakly) {
    testkit::HeadlessApp app;
    auto env = std::make_shared<HubRolesEnvironment>();
    std::shared_ptr<LRBaseViewController> seen;
    env->takeAccountDelegate = [&](const std::shared_ptr<LRBaseViewController>& s) { seen = s; };
    auto screen = std::make_shared<LRBaseViewController>(env);
    app.showController(screen);
    auto& hub = services::web::LRWebClientManager::defaultWebClient();
    // Compared as delegate pointers, because a base class part can sit at a different address from
    // the screen object itself.
    EXPECT_EQ(hub.delegate().get(), static_cast<services::web::LRWebClientDelegate*>(screen.get()));
    EXPECT_EQ(seen, screen);
    // This copy, the window's root and the local pointer each own the screen. If one were kept,
    // the screen would live on and the hub would still return it.
    seen.reset();
    app.window()->setRootViewControllerPtr(nullptr);
    screen->view()->removeFromSuperview();
    screen.reset();
    EXPECT_EQ(hub.delegate(), nullptr);  // a released screen holds no role
    // A query this environment does not override, so the answer is the base class's default.
    EXPECT_FALSE(env->isLogin());
}

}  // namespace
