// The router's alerts: their texts, the one-of-a-kind alerts' de-duplication,
// and the buttons handled by tag.
#include "tests/app/router/RouterFixture.h"

namespace routertest {
namespace {

using Op = void (LRViewUitily::*)();

// Tests the alerts the router raises, what it remembers about them and what their buttons do. Most
// checks run from tables whose rows name the router method to call as a member pointer, so a new
// alert or button is mainly a new row. Each test raises alerts on the fixture's router, reads
// those on screen through alerts() and answers them with tapAlertButton(). The router also keeps
// pointers to some alerts, and these are checked beside the screen because the two can disagree.
// The last tests cover calls from another thread, empty texts, replacement and the automatic
// login.
struct AlertText {
    const char* name;
    Op show;
    int tag;
    const char* message;
    std::vector<std::string> buttons;  // cancel first
};

// Both registration alerts carry tag 1000, so they differ in wording but share one answer to their
// buttons. Tag 0 marks an alert that the router does not answer.
const AlertText kAlertTexts[] = {
    {"Register",
     &LRViewUitily::tipUserResgisterAlert,
     1000,
     "您目前还是游客，请登录后重试！",
     {"稍后注册", "注册"}},
    {"Register2",
     &LRViewUitily::tipUserResgisterAlert2,
     1000,
     "3秒快速注册，感受流畅视频体验，畅享与主播一对一私聊！",
     {"取消", "注册"}},
    {"Balance",
     &LRViewUitily::balanceNoEnoughAlert,
     1001,
     "您的余额不足,请您充值后再操作！",
     {"取消", "去充值"}},
    {"NotWifi",
     &LRViewUitily::isNotWifiAlert,
     1002,
     "您正在使用非wifi上网，本产品可能会消耗较多流量并产生额外费用，建议您将上网方式改为wifi。",
     {"确定"}},
    {"NoNetwork",
     &LRViewUitily::noNetWorkAlert,
     1003,
     "无法连接网络，请配置您的网络重新尝试！",
     {"确定"}},
    {"GuestTimeOut",
     &LRViewUitily::guestLoginOutTimeAlertViewPart,
     1004,
     "游客登录超时",
     {"退出", "重试"}},
    {"NotExist", &LRViewUitily::notExistAlert, 0, "用户已经离开了房间！", {"确定"}},
};

class AlertTexts : public RouterFixture, public ::testing::WithParamInterface<AlertText> {};

TEST_P(AlertTexts, TitleMessageButtonsAndTag) {
    const AlertText& c = GetParam();
    ((*router).*c.show)();
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    const auto& a = shown.front();
    EXPECT_EQ(a->title(), "提示");
    EXPECT_EQ(a->message(), c.message);
    EXPECT_EQ(a->tag(), c.tag);
    // Collected by index, so the number, order and titles of the buttons are compared in one go;
    // index 0 is the cancel button, or the single one.
    std::vector<std::string> buttons;
    for (int i = 0; i < a->numberOfButtons(); ++i) buttons.push_back(a->buttonTitleAtIndex(i));
    EXPECT_EQ(buttons, c.buttons);
    // Tagged alerts are the router's to answer; the others have no delegate.
    EXPECT_EQ(a->delegate().get() == router.get(), c.tag != 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AlertTexts, ::testing::ValuesIn(kAlertTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// De-duplication: a script of steps, and the alerts on screen after it.
enum Step { NoNet, NotWifi, TapTop, CancelNet, CancelWifi, SaveUserNoNet };

// The two flags say whether the router still holds its pointer to that kind of alert after the
// last step, apart from what is on screen.
struct DedupCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> tagsShown;  // bottom to top
    bool noNetField;
    bool wifiField;
};

// Repeats are dropped per kind: no network, not wifi, no network, not wifi leaves two alerts, 1003
// below 1002, in the order in which they were first raised. Once an alert has been answered or
// cancelled, the next call must raise a new one.
const DedupCase kDedupCases[] = {
    {"NoNetworkTwiceShowsOne", {NoNet, NoNet}, {1003}, true, false},
    {"AfterItsButtonANewOne", {NoNet, TapTop, NoNet}, {1003}, true, false},
    {"AnsweredLeavesNone", {NoNet, TapTop}, {}, false, false},
    {"NotWifiTwiceShowsOne", {NotWifi, NotWifi}, {1002}, false, true},
    {"TwoKindsShowTwo", {NoNet, NotWifi, NoNet, NotWifi}, {1003, 1002}, true, true},
    {"CancelWithNoneDoesNothing", {CancelNet, CancelWifi}, {}, false, false},
    {"CancelTakesItOff", {NoNet, CancelNet}, {}, false, false},
    {"CancelThenANewOne", {NoNet, CancelNet, NoNet}, {1003}, true, false},
    {"CancelOneKindKeepsTheOther", {NoNet, NotWifi, CancelWifi}, {1003}, true, false},
    {"AutomaticLoginWithoutNetworkRaisesOne",
     {SaveUserNoNet, SaveUserNoNet, NoNet},
     {1003},
     true,
     false},
};

class AlertDedup : public RouterFixture, public ::testing::WithParamInterface<DedupCase> {};

TEST_P(AlertDedup, OneOfEachKind) {
    const DedupCase& c = GetParam();
    // A result of the saved user's login, not an alert tag: it makes loginWithSaveUser() answer
    // false and raise the no-network alert. It matters only to the SaveUserNoNet steps.
    env->saveUserResult = 1001;
    for (Step s : c.steps) {
        switch (s) {
            case NoNet:
                router->noNetWorkAlert();
                break;
            case NotWifi:
                router->isNotWifiAlert();
                break;
            case TapTop:
                // The alert tapped in these scripts has a single button, so index 0 is the one
                // that closes it.
                tapAlertButton(0);
                break;
            case CancelNet:
                router->cancelNetWorkAlert();
                break;
            case CancelWifi:
                router->cancelNoWifiAlert();
                break;
            case SaveUserNoNet:
                EXPECT_FALSE(router->loginWithSaveUser());
                break;
        }
        // Settles after every step, so that the next one meets the outcome of a tap or cancel and
        // not one still pending.
        app.runUntilIdle();
    }
    std::vector<int> tags;
    for (const auto& a : alerts()) tags.push_back(a->tag());
    EXPECT_EQ(tags, c.tagsShown);
    // A pointer left set after its alert has gone fails here even when the screen looks right.
    EXPECT_EQ(router->noNetWorkAlert1() != nullptr, c.noNetField);
    EXPECT_EQ(router->noWifiAlert() != nullptr, c.wifiField);
}

INSTANTIATE_TEST_SUITE_P(Cases, AlertDedup, ::testing::ValuesIn(kDedupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The buttons, by tag.
enum class Effect { Nothing, RegisterModal, RechargePopover, RechargeNotShown, Exit };

struct ButtonCase {
    const char* name;
    Op show;
    int button;
    bool roomOnTop;
    Effect effect;
};

// Button 1 is usually the one that acts and 0 the one that only closes. The guest time-out alert
// is the other way round: 0 ends the process and 1 merely closes the alert.
const ButtonCase kButtonCases[] = {
    {"RegisterOpensRegistrationOverTheHall", &LRViewUitily::tipUserResgisterAlert, 1, false,
     Effect::RegisterModal},
    {"RegisterOpensRegistrationOverTheRoom", &LRViewUitily::tipUserResgisterAlert, 1, true,
     Effect::RegisterModal},
    {"RegisterLaterDoesNothing", &LRViewUitily::tipUserResgisterAlert, 0, false, Effect::Nothing},
    {"Register2Opens", &LRViewUitily::tipUserResgisterAlert2, 1, true, Effect::RegisterModal},
    {"RechargeFromTheRoom", &LRViewUitily::balanceNoEnoughAlert, 1, true, Effect::RechargePopover},
    {"RechargeWithoutARoomShowsNothing", &LRViewUitily::balanceNoEnoughAlert, 1, false,
     Effect::RechargeNotShown},
    {"BalanceCancelDoesNothing", &LRViewUitily::balanceNoEnoughAlert, 0, true, Effect::Nothing},
    {"GuestTimeOutQuitEndsTheProcess", &LRViewUitily::guestLoginOutTimeAlertViewPart, 0, false,
     Effect::Exit},
    {"GuestTimeOutRetryOnlyCloses", &LRViewUitily::guestLoginOutTimeAlertViewPart, 1, false,
     Effect::Nothing},
};

class AlertButtons : public RouterFixture, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(AlertButtons, ActByTag) {
    const ButtonCase& c = GetParam();
    auto room = c.roomOnTop ? enterRoomScreen() : nullptr;
    // The screen in front when the alert is raised, and so the one expected to present whatever
    // the button opens.
    const auto front = room ? room : hall;
    ((*router).*c.show)();
    tapAlertButton(c.button);
    EXPECT_TRUE(alerts().empty());

    auto presented = front->presentedViewController();
    auto popover = router->recharegPopoverController();
    switch (c.effect) {
        case Effect::Nothing:
            EXPECT_FALSE(presented);
            // The popover may not exist or may exist unseen; either counts as nothing having
            // happened.
            EXPECT_FALSE(popover && popover->isPopoverVisible());
            EXPECT_TRUE(env->exits.empty());
            break;
        case Effect::RegisterModal: {
            // Registration is presented inside a navigation controller of its own, so the screen
            // itself is that controller's top one.
            auto modal = std::dynamic_pointer_cast<ui::NavigationController>(presented);
            ASSERT_TRUE(modal);
            auto screen =
                std::dynamic_pointer_cast<LRBaseViewController>(modal->topViewController());
            ASSERT_TRUE(screen);
            EXPECT_EQ(registry.screenIdOf(screen.get()), LRScreenId::Register);
            // The new screen must know the one it was opened over, be it the hall or the room.
            EXPECT_EQ(screen->parentBaseViewController(), front);
            EXPECT_TRUE(modal->isNavigationBarHidden());
            break;
        }
        case Effect::RechargePopover:
            ASSERT_TRUE(popover);
            EXPECT_TRUE(popover->isPopoverVisible());
            break;
        case Effect::RechargeNotShown:
            // Without a room the popover is still created, just not put on screen, which is why
            // this differs from the Nothing case.
            ASSERT_TRUE(popover);
            EXPECT_FALSE(popover->isPopoverVisible());
            break;
        case Effect::Exit:
            // The test environment records the exit instead of ending the process: exactly one,
            // with code 0.
            EXPECT_EQ(env->exits, std::vector<int>{0});
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AlertButtons, ::testing::ValuesIn(kButtonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RouterFixture, TitleAlertViewShowsOnTheNextTurnFromAnyThread) {
    std::thread other([&] { router->titleAlertView("从别处来的"); });
    // Joining first means the call has returned, so the empty list below shows that the alert
    // waits for the main loop and not that the thread was late.
    other.join();
    EXPECT_TRUE(alerts().empty());
    app.runUntilIdle();
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts().front()->message(), "从别处来的");
    EXPECT_EQ(alerts().front()->buttonTitleAtIndex(0), "确定");
}

TEST_F(RouterFixture, LoginFailedAlertShowsNothingForAnEmptyText) {
    router->loginFailedAlert("");
    EXPECT_TRUE(alerts().empty());
    router->loginFailedAlert("密码错误");
    // No turn of the loop is needed here: unlike titleAlertView, this alert is on screen when the
    // call returns.
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts().front()->message(), "密码错误");
}

TEST_F(RouterFixture, ShowAlerTitleReplacesTheMainAlert) {
    router->showAlerTitle("标题", nullptr, "一", std::string("取消"), {"甲", "乙"});
    auto first = router->mainAlert();
    ASSERT_TRUE(first);
    // The cancel button and the two others: 取消 at 0, 甲 at 1 and 乙 at 2.
    EXPECT_EQ(first->numberOfButtons(), 3);
    EXPECT_EQ(first->buttonTitleAtIndex(2), "乙");
    EXPECT_EQ(first->tag(), 0);
    router->showAlerTitle("标题", nullptr, "二", std::nullopt, {});
    // Holding the first alert keeps it alive, so the new one cannot reuse its address and pass for
    // the same object.
    EXPECT_NE(router->mainAlert(), first);
    EXPECT_EQ(router->mainAlert()->message(), "二");
}

TEST_F(RouterFixture, TheAutomaticLoginsResults) {
    // Of these results only 101 counts as logged in and only 1001 raises the no-network alert; 102
    // and 100 fail without one.
    const struct {
        int result;
        bool answer;
        bool alert;
    } cases[] = {{101, true, false}, {1001, false, true}, {102, false, false}, {100, false, false}};
    for (const auto& c : cases) {
        env->saveUserResult = c.result;
        EXPECT_EQ(router->loginWithSaveUser(), c.answer) << c.result;
        EXPECT_EQ(router->noNetWorkAlert1() != nullptr, c.alert) << c.result;
        // Clears the alert raised by 1001, whose pointer would otherwise still be set when the 102
        // case expects none. For the other results there is nothing to cancel, and the call does
        // nothing.
        router->cancelNetWorkAlert();
        app.runUntilIdle();
    }
}

}  // namespace
}  // namespace routertest
