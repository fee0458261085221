// The break-egg page against a recording environment: the state answers and
// the views they lead to, the strike answers by outcome and mode (with their
// animations and what each animation's end shows), the auto mode's target
// check, its 3-2-1 countdown and its stop, the picker's rows, the cash-in
// with its alert, taps while a request is in flight, the failures that close
// the page, and the delegates given up with the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "tests/app/hall/game/GameFixture.h"

namespace {

using gametest::GameFixture;

// Drives the break-egg page without a server or a real clock. A test opens the page, taps its
// buttons, moves the clock on with app.advance and hands the server's answer straight to the
// page's On... methods. What follows is read back from two places: the page's labels, view, egg
// picture and flags, and game->calls, which records the requests in their order. An answer to a
// strike is handed over after the clock has passed the hammer swing or the countdown, because the
// request goes out at their end. Larger sets of cases are tables of structs, whose name or numbers
// become the test's name.
class GamePage : public GameFixture {};

// ---- the state ------------------------------------------------------------------------------

TEST_F(GamePage, TheStateIsAskedForTheUserInItsRoom) {
    // Leaves the page waiting for its first answer, so the checks up to the answer below see the
    // loading cover with the balance already filled in.
    open();
    EXPECT_EQ(game->calls, (std::vector<std::string>{"state 10001 20002"}));
    EXPECT_TRUE(page->view()->viewWithTag(LRBreakEggViewController::kLoadingCoverTag));
    EXPECT_TRUE(app.findText("加载中...."));
    EXPECT_EQ(page->balancePointLabel()->text(), "当前余额:5000 J点");
    EXPECT_EQ(popover->popoverContentSize().height, 470);
    EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
    // The arguments are grade, value, highest grade and stat: grade 3 of 10, worth 80, just risen.
    // The answer takes the cover away and puts up the manual view.
    page->OnUserEggState(stateAnswer(3, 80, 10, 1));
    EXPECT_FALSE(page->view()->viewWithTag(LRBreakEggViewController::kLoadingCoverTag));
    EXPECT_FALSE(app.findText("加载中...."));
    EXPECT_EQ(shown(), "manual");
    EXPECT_EQ(page->noAutoBreaktitleLabel()->text(), "恭喜凿出瓷蛋(3级)");
    EXPECT_EQ(page->noAutoBreakPaycashLabel()->text(), "价值:80币");
    EXPECT_EQ(page->useLabel()->text(), "凿蛋消耗:10J点");
    EXPECT_EQ(eggPicture(), "egg_3");
}

// One state answer and the view it must lead to. The four numbers go to openAt in this order.
struct StateCase {
    const char* name;
    // eggid is the current grade and maxegg the highest one. stat tells how the grade was reached:
    // 1 by a rise, 0 by a fall, which changes the title's wording.
    int eggid, paycash, maxegg, stat;
    const char* view;
    const char* title;  // of the view shown ("" none)
    // The egg picture's name, or "(none)" when no picture is set.
    const char* egg;
};

class StateAnswers : public GameFixture, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateAnswers, LeadToTheirView) {
    const StateCase c = GetParam();
    openAt(c.eggid, c.paycash, c.maxegg, c.stat);
    EXPECT_EQ(shown(), c.view);
    // Titles are compared for the manual and the max view only, so the empty title of the begin
    // row is not checked against anything.
    const std::string view = c.view;
    if (view == "manual") {
        EXPECT_EQ(page->noAutoBreaktitleLabel()->text(), c.title);
    }
    if (view == "max") {
        EXPECT_EQ(page->maxBreaktitleLabel()->text(), c.title);
    }
    EXPECT_EQ(eggPicture(), c.egg);
}

// The value is looked at first: grade 4 with value 0 still gives the begin view and the white egg.
// Otherwise the grade is held against the highest grade after that is capped at 10. Grade 10 of 12
// therefore counts as the highest, while grade 11 of 12 does not equal 10 and falls to the manual
// view, with a title that lacks the egg's name and with no picture.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateAnswers,
    ::testing::Values(
        StateCase{"NoValueIsABeginWhateverTheGrade", 4, 0, 10, 1, "begin", "", "egg_0"},
        StateCase{"RoseLast", 2, 40, 10, 1, "manual", "恭喜凿出木蛋(2级)", "egg_2"},
        StateCase{"FellLast", 2, 40, 10, 0, "manual", "蛋变回木蛋(2级)", "egg_2"},
        StateCase{"AtTheHighestGrade", 5, 320, 5, 1, "max", "恭喜凿出银蛋(5级)", "egg_5"},
        StateCase{"HighestAbove10IsCappedAt10", 10, 9999, 12, 1, "max", "恭喜凿出金鸡(10级)",
                  "egg_10"},
        StateCase{"AGradeOutsideTheTableHasNoName", 11, 5, 12, 1, "manual", "恭喜凿出(11级)",
                  "(none)"}),
    [](const auto& info) { return std::string(info.param.name); });

// An answer to the state request that the page can't use, and the tip it must show.
struct FailedStateCase {
    const char* name;
    // nullopt stands for a request that got no answer at all; a string is the body received,
    // whether or not it is JSON.
    std::optional<std::string> answer;
    const char* tip;
};

class FailedStates : public GameFixture, public ::testing::WithParamInterface<FailedStateCase> {};

TEST_P(FailedStates, TipAndCloseThePageTwoAndAHalfSecondsLater) {
    const FailedStateCase c = GetParam();
    open();
    page->OnUserEggState(c.answer);
    EXPECT_EQ(tip(), c.tip);
    // The loading view must go even on a failure, and no game view takes its place, since the page
    // has no grade to show.
    EXPECT_FALSE(page->view()->viewWithTag(LRBaseViewController::kTitledLoadViewTag));
    EXPECT_EQ(shown(), "none");
    // The two steps pin the delay from both sides: still open at 2.49 seconds, closed at 2.5.
    app.advance(2.49);
    EXPECT_TRUE(popover->isPopoverVisible());
    app.advance(0.01);
    EXPECT_FALSE(popover->isPopoverVisible());
}

// The last row is a successful answer whose grade is null. It has a tip of its own, apart from the
// one for bodies that don't parse or don't report success.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedStates,
    ::testing::Values(
        FailedStateCase{"Network", std::nullopt, "无法连接网络，请配置您的网络重新尝试！"},
        FailedStateCase{"NotSuccess", std::string(R"({"result":"fail"})"), "解析数据错误"},
        FailedStateCase{"NoJson", std::string("<html>"), "解析数据错误"},
        FailedStateCase{"NullGrade",
                        std::string(R"({"result":"success","eggid":null,"maxegg":"10"})"),
                        "无法获取当前等级"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- strikes --------------------------------------------------------------------------------

struct StrikeCase {
    const char* name;
    bool autoMode;
    // Written into the number button's title before the tap, which is where the auto mode takes
    // its target from. It has no effect on the manual rows.
    int target;
    int maxegg;
    int startGrade;
    // The strike's answer: stat 1 is a rise and 0 a fall, eggid the grade after the strike and
    // paycash its value.
    int stat, eggid, paycash;
    const char* animation;  // "up_1 3": the frame set's first picture and the state
    const char* label;      // "max", "manual", "auto": whose title and value are set
    const char* title;
    // Read right after the answer, before the animation has run, so the mode must already be
    // decided by then.
    bool autoAfter;
    const char* viewAfter;  // once the animation has ended
    const char* eggAfter;
};

class StrikeAnswers : public GameFixture, public ::testing::WithParamInterface<StrikeCase> {};

// Checks run in two stages: labels, animation and mode at once after the answer, then the view and
// the egg after the animation has ended.
TEST_P(StrikeAnswers, SetTheirLabelsPlayTheirSetAndEndInTheirView) {
    const StrikeCase c = GetParam();
    // The starting value doubles with the grade, as in the tables: 10 << 1 is 20 and 10 << 4 is
    // 160. Grade 0 must get value 0, since that is what leads to the begin view.
    openAt(c.startGrade, c.startGrade > 0 ? 10 << c.startGrade : 0, c.maxegg);
    page->numberButon()->setTitle(std::to_string(c.target), ui::ControlStateNormal);
    // The two modes strike after different waits: the auto countdown takes 2 seconds, the manual
    // hammer swing 1. With a shorter step no strike would be out yet when the answer is handed
    // over.
    if (c.autoMode) {
        ASSERT_TRUE(tapButton("eggAutoButton"));
        app.advance(2.0);
    } else {
        ASSERT_TRUE(tapButton(c.startGrade > 0 ? "eggKeepButton" : "eggbginButton"));
        app.advance(1.0);
    }
    // One strike is out and the state view is gone until the answer comes.
    ASSERT_EQ(game->count("strike 10001 20002"), 1u);
    EXPECT_EQ(shown(), "none");
    page->OnBeginEggCheck(strikeAnswer(c.stat, c.eggid, c.paycash));
    // Has to be read before the clock moves, because the advance further down plays the animation
    // to its end.
    EXPECT_EQ(animation(), c.animation);
    EXPECT_EQ(page->isAutoBreakEgg(), c.autoAfter);
    const std::string label = c.label;
    const std::string value = "价值:" + std::to_string(c.paycash) + "币";
    // Rows with an empty label set no title or value, so none is compared for them.
    if (label == "max") {
        EXPECT_EQ(page->maxBreaktitleLabel()->text(), c.title);
        EXPECT_EQ(page->maxBreakPaycashLabel()->text(), value);
    } else if (label == "manual") {
        EXPECT_EQ(page->noAutoBreaktitleLabel()->text(), c.title);
        EXPECT_EQ(page->noAutoBreakPaycashLabel()->text(), value);
    } else if (label == "auto") {
        EXPECT_EQ(page->autoBreaktitleLabel()->text(), c.title);
        EXPECT_EQ(page->autoBreakPaycashLabel()->text(), value);
    }
    if (c.autoMode && (label == "max" || label == "manual")) {
        // What the auto view showed went on to the view the game ends in.
        EXPECT_EQ(page->autoBreaktitleLabel()->text(), c.title);
    }
    // The balance is asked again after a strike's answer, even in the row whose stat changes
    // nothing else.
    EXPECT_EQ(game->calls.back(), "GetUserValue");
    // Long enough for the animation to end but not for the countdown that follows it in auto mode,
    // which takes 2 seconds of its own. That is why the auto rows are still counting down here and
    // have sent no second strike.
    app.advance(2.0);
    EXPECT_EQ(shown(), c.viewAfter);
    EXPECT_EQ(eggPicture(), c.eggAfter);
    EXPECT_EQ(page->isCountingDown(), std::string(c.viewAfter) == "auto");
}

// A rise is held against the highest grade before the target: going from 4 to 5 with highest 5
// ends the auto mode in the max view, though the target is 10. With highest 10 and target 5 the
// same rise ends it in the manual view; from 2 to 3 it goes on. A fall never ends the auto mode in
// these rows, not even one to zero. The number after the picture's name goes with the view that
// follows: 0 and 1 manual, 2 broken, 3 max, 4 auto, 5 auto again from the white egg.
INSTANTIATE_TEST_SUITE_P(
    Table, StrikeAnswers,
    ::testing::Values(StrikeCase{"RiseManualToTheHighest", false, 5, 5, 4, 1, 5, 320, "up_1 3",
                                 "max", "恭喜凿出银蛋(5级)", false, "max", "egg_5"},
                      StrikeCase{"RiseManualBelowTheHighest", false, 5, 10, 1, 1, 2, 40, "up_1 0",
                                 "manual", "恭喜凿出木蛋(2级)", false, "manual", "egg_2"},
                      StrikeCase{"RiseAutoToTheHighestAboveTheTarget", true, 10, 5, 4, 1, 5, 320,
                                 "up_1 3", "max", "恭喜凿出银蛋(5级)", false, "max", "egg_5"},
                      StrikeCase{"RiseAutoToTheTarget", true, 5, 10, 4, 1, 5, 320, "up_1 0",
                                 "manual", "恭喜凿出银蛋(5级)", false, "manual", "egg_5"},
                      StrikeCase{"RiseAutoBelowTheTarget", true, 5, 10, 2, 1, 3, 80, "up_1 4",
                                 "auto", "恭喜凿出瓷蛋(3级)", true, "auto", "egg_3"},
                      StrikeCase{"FallManualAboveZero", false, 5, 10, 3, 0, 2, 40, "down_1 1",
                                 "manual", "蛋变回木蛋(2级)", false, "manual", "egg_2"},
                      StrikeCase{"FallManualToZero", false, 5, 10, 1, 0, 0, 0, "over_1 2", "", "",
                                 false, "broken", "over_9"},
                      StrikeCase{"FallAutoAboveZero", true, 5, 10, 3, 0, 2, 40, "down_1 4", "auto",
                                 "蛋变回木蛋(2级)", true, "auto", "egg_2"},
                      StrikeCase{"FallAutoToZeroGoesOn", true, 5, 10, 1, 0, 0, 0, "over_1 5", "",
                                 "", true, "auto", "egg_0"},
                      StrikeCase{"AnOtherStatChangesNothing", false, 5, 10, 2, 7, 6, 999, "none",
                                 "", "", false, "none", "egg_2"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike a manual game, which stops at the broken view, the auto mode goes on by itself with grade
// 0.
TEST_F(GamePage, ABrokenEggInAutoModeStartsAgainFromWhite) {
    openAt(1, 20);
    ASSERT_TRUE(tapButton("eggAutoButton"));
    app.advance(2.0);
    page->OnBeginEggCheck(strikeAnswer(0, 0, 0));
    // The white egg under the breaking egg's frames.
    EXPECT_EQ(eggPicture(), "egg_0");
    app.advance(1.0);
    EXPECT_TRUE(page->isAutoBreakEgg());
    EXPECT_EQ(shown(), "auto");
    // Both texts are emptied, so the title and value of the egg that broke don't stay on view for
    // the new one.
    EXPECT_EQ(page->autoBreaktitleLabel()->text(), "");
    EXPECT_EQ(page->autoBreakPaycashLabel()->text(), "");
    EXPECT_TRUE(page->autoBreaktitleLabel()->isHidden());
    // The countdown runs again and strikes again.
    app.advance(2.0);
    // One strike before the egg broke and one after the new countdown. The count would stay at 1
    // if the mode had ended.
    EXPECT_EQ(game->count("strike"), 2u);
}

TEST_F(GamePage, TheHammerSwingsBeforeAManualStrike) {
    openAt(0, 0);
    // Drops what opening the page may have logged, so that the two records counted below are those
    // of the swing.
    ui::AnimationLog::shared().clear();
    ASSERT_TRUE(tapButton("eggbginButton"));
    EXPECT_EQ(shown(), "none");
    // The transform holds the swing's end value as soon as the animation starts: b is minus the
    // sine of 60 degrees, about -0.866.
    EXPECT_NEAR(page->hammerImageView()->transform().b, -std::sin(M_PI / 3), 1e-9);
    app.advance(0.5);
    EXPECT_EQ(game->count("strike"), 0u);
    EXPECT_NEAR(page->hammerImageView()->transform().b, 0, 1e-9);
    // The swing is half a second out and half a second back, and the strike is sent only when the
    // second half has ended.
    app.advance(0.5);
    EXPECT_EQ(game->count("strike"), 1u);
    const auto& records = ui::AnimationLog::shared().records();
    ASSERT_EQ(records.size(), 2u);
    for (const auto& r : records) {
        EXPECT_EQ(r.key, "transform");
        EXPECT_DOUBLE_EQ(r.duration, 0.5);
        EXPECT_EQ(r.curve, ui::AnimationCurve::Linear);
    }
}

// A strike answered with stat -2, the balance being too low, and the view the game must fall back
// to.
struct LowBalanceCase {
    const char* name;
    bool autoMode;
    int grade;
    const char* view;
};

class LowBalance : public GameFixture, public ::testing::WithParamInterface<LowBalanceCase> {};

TEST_P(LowBalance, StopsTheGameAndOffersTheRecharge) {
    const LowBalanceCase c = GetParam();
    openAt(c.grade, c.grade > 0 ? 40 : 0);
    if (c.autoMode) {
        ASSERT_TRUE(tapButton("eggAutoButton"));
        app.advance(2.0);
    } else {
        ASSERT_TRUE(tapButton(c.grade > 0 ? "eggKeepButton" : "eggbginButton"));
        app.advance(1.0);
    }
    // The grade in the answer is the one the game started from, as nothing was struck. The page
    // must leave the auto mode and put a view back without playing an animation.
    page->OnBeginEggCheck(strikeAnswer(-2, c.grade, 40));
    EXPECT_FALSE(page->isAutoBreakEgg());
    EXPECT_EQ(animation(), "none");
    EXPECT_EQ(shown(), c.view);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"您的余额不足,请您充值后再操作！"});
    // The auto view held the title, so it has to be carried over to the manual view that replaces
    // it. From grade 0 the game falls back to the begin view, and no title is compared.
    if (c.autoMode && c.grade > 0) {
        EXPECT_EQ(page->noAutoBreaktitleLabel()->text(), page->autoBreaktitleLabel()->text());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LowBalance,
                         ::testing::Values(LowBalanceCase{"Manual", false, 2, "manual"},
                                           LowBalanceCase{"AutoFromWhite", true, 0, "begin"},
                                           LowBalanceCase{"AutoAboveZero", true, 2, "manual"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An answer to a strike that tells nothing about the egg, so the page has to ask for the state
// again.
struct FailedStrikeCase {
    const char* name;
    std::optional<std::string> answer;
    const char* tip;
};

class FailedStrikes : public GameFixture, public ::testing::WithParamInterface<FailedStrikeCase> {};

TEST_P(FailedStrikes, TipReloadTheStateAndAskTheBalance) {
    const FailedStrikeCase c = GetParam();
    openAt(2, 40);
    ASSERT_TRUE(tapButton("eggKeepButton"));
    app.advance(1.0);
    // Forgets the calls made up to the strike, so the list compared below holds only what the
    // failure set off.
    game->calls.clear();
    page->OnBeginEggCheck(c.answer);
    EXPECT_EQ(tip(), c.tip);
    // The busy flag is down again although the new state request has just gone out. If it stayed
    // up, later taps on strike and cash-in would do nothing.
    EXPECT_FALSE(page->isLodingHttp());
    // The order counts too: first the state, then the balance.
    EXPECT_EQ(game->calls, (std::vector<std::string>{"state 10001 20002", "GetUserValue"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedStrikes,
    ::testing::Values(
        FailedStrikeCase{"Network", std::nullopt, "无法连接网络，请配置您的网络重新尝试！"},
        FailedStrikeCase{"NotSuccess", std::string(R"({"result":"fail"})"), "解析数据错误"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- auto mode ------------------------------------------------------------------------------

struct TargetCase {
    // The current grade, the target chosen on the number button, and whether the auto mode may
    // start.
    int grade;
    int target;
    bool starts;
};

class AutoTarget : public GameFixture, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(AutoTarget, StartsOnlyBelowTheTarget) {
    const TargetCase c = GetParam();
    openAt(c.grade, c.grade > 0 ? 40 : 0);
    page->numberButon()->setTitle(std::to_string(c.target), ui::ControlStateNormal);
    ASSERT_TRUE(tapButton("eggAutoButton"));
    EXPECT_EQ(page->isAutoBreakEgg(), c.starts);
    // The flag goes up when the countdown starts, well before a request is sent, which is what
    // blocks a second tap during those 2 seconds.
    EXPECT_EQ(page->isLodingHttp(), c.starts);
    // A refused start leaves the view as it was: manual above grade 0, begin at 0.
    EXPECT_EQ(shown(), c.starts ? "auto" : (c.grade > 0 ? "manual" : "begin"));
    EXPECT_EQ(tip(), c.starts ? "" : "当前等级无法自动凿蛋，请重新选择");
    app.advance(2.0);
    EXPECT_EQ(game->count("strike"), c.starts ? 1u : 0u);
}

// The grade must be strictly below the target: 4 with target 5 starts, 5 with target 5 does not. A
// target of 0 can never be met from below and is refused like a target already passed.
INSTANTIATE_TEST_SUITE_P(Cases, AutoTarget,
                         ::testing::Values(TargetCase{5, 5, false}, TargetCase{6, 5, false},
                                           TargetCase{4, 5, true}, TargetCase{0, 4, true},
                                           TargetCase{9, 10, true}, TargetCase{2, 0, false}),
                         [](const auto& info) {
                             // Builds a name such as Grade4Target5. GoogleTest wants names that
                             // are unique within the suite and made of letters and digits, so two
                             // rows may not share both numbers.
                             return "Grade" + std::to_string(info.param.grade) + "Target" +
                                    std::to_string(info.param.target);
                         });

TEST_F(GamePage, TheCountdownShowsThreeTwoOneAndStrikesTwoSecondsAfterItsStart) {
    openAt(2, 40);
    ASSERT_TRUE(tapButton("eggAutoButton"));
    const auto& label = page->afterTimeLabel();
    EXPECT_EQ(page->autoBreaktitleLabel()->text(), "恭喜凿出木蛋(2级)");
    // Nothing is drawn at the start; the first digit comes with the first tick, half a second
    // later.
    EXPECT_TRUE(label->isHidden());
    // The digits appear at 0.5, 1.0 and 1.5 seconds, and the tick at 2.0 strikes instead of
    // drawing a fourth.
    const char* expected[] = {"3", "2", "1"};
    for (const char* digit : expected) {
        app.advance(0.5);
        EXPECT_FALSE(label->isHidden());
        EXPECT_EQ(label->text(), digit);
        EXPECT_EQ(game->count("strike"), 0u);
    }
    // Brings the clock to 1.999 seconds, so that the next thousandth is the one that strikes.
    app.advance(0.499);
    EXPECT_EQ(game->count("strike"), 0u);
    app.advance(0.001);
    EXPECT_EQ(game->count("strike"), 1u);
    EXPECT_TRUE(label->isHidden()) << "0 is never drawn";
    // Back at its starting value, ready for the next countdown of the same auto game.
    EXPECT_EQ(page->currentTimerTag(), 3);
    EXPECT_FALSE(page->isCountingDown());
    EXPECT_EQ(shown(), "none");
}

TEST_F(GamePage, StoppingTheAutoModeResetsTheCountdown) {
    openAt(2, 40);
    ASSERT_TRUE(tapButton("eggAutoButton"));
    app.advance(1.0);
    // The tag is one step ahead of the label: after the ticks at 0.5 and 1.0 the digits 3 and 2
    // have been drawn, and 1 is the next.
    EXPECT_EQ(page->currentTimerTag(), 1);
    ASSERT_TRUE(tapButton("eggkeepStopButton"));
    EXPECT_FALSE(page->isAutoBreakEgg());
    // Stopping must lower the flag that starting raised, or the second start below would be
    // ignored as a tap while loading.
    EXPECT_FALSE(page->isLodingHttp());
    EXPECT_FALSE(page->isCountingDown());
    EXPECT_EQ(page->currentTimerTag(), 3);
    EXPECT_TRUE(page->afterTimeLabel()->isHidden());
    EXPECT_EQ(shown(), "manual");
    EXPECT_EQ(page->noAutoBreaktitleLabel()->text(), "恭喜凿出木蛋(2级)");
    // Well past the one second that was left of the countdown, so a timer that survived the stop
    // would show up as a strike.
    app.advance(3.0);
    EXPECT_EQ(game->count("strike"), 0u);
    // A new start counts from 3 again.
    ASSERT_TRUE(tapButton("eggAutoButton"));
    app.advance(0.5);
    EXPECT_EQ(page->afterTimeLabel()->text(), "3");
}

// Without the stop, the countdown would go on behind the rules page and strike where the user
// can't see it.
TEST_F(GamePage, LeavingThePageForTheRulesStopsTheAutoMode) {
    openAt(2, 40);
    ASSERT_TRUE(tapButton("eggAutoButton"));
    ASSERT_TRUE(tapButton("eggInfoButton"));
    app.advance(1.0);
    EXPECT_FALSE(page->isAutoBreakEgg());
    EXPECT_FALSE(page->isCountingDown());
    auto rules =
        std::dynamic_pointer_cast<LRAppInfoWebViewController>(popoverNav->topViewController());
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->url(), "http://site.test/1/2013/0529/665.html");
    // The rules page makes the popover 460 high; the game page has to set its own 470 again when
    // it comes back.
    EXPECT_EQ(popover->popoverContentSize().height, 460);
    app.advance(3.0);
    EXPECT_EQ(game->count("strike"), 0u);
    popoverNav->popViewControllerAnimated(false);
    app.runUntilIdle();
    EXPECT_EQ(popover->popoverContentSize().height, 470);
}

// ---- taps while a request is in flight ------------------------------------------------------

struct DoubleTapCase {
    const char* name;
    int grade;
    // Also picks the action called for the second tap: auto for eggAutoButton, cash-in for
    // eggmaxButton or a name with "aycash" in it, and the strike for the others.
    const char* button;
    // The start of the recorded call, without the ids that follow it there.
    const char* request;
    // Time enough for a second request to have gone out if the second tap had been taken.
    double wait;
};

class DoubleTaps : public GameFixture, public ::testing::WithParamInterface<DoubleTapCase> {};

TEST_P(DoubleTaps, ASecondTapWhileLoadingDoesNothing) {
    const DoubleTapCase c = GetParam();
    openAt(c.grade, c.grade > 0 ? 40 : 0);
    if (std::string(c.button) == "eggmaxButton") {
        // Puts the view of the highest grade up by hand, so that its button is there to be tapped.
        page->creatMaxEggView();
    }
    ASSERT_TRUE(tapButton(c.button));
    // The flag is already up right after the tap, though a strike is sent only after the swing or
    // the countdown.
    EXPECT_TRUE(page->isLodingHttp());
    // The state view may be gone: the action is called as a second tap would.
    if (std::string(c.button) == "eggAutoButton")
        page->autoButtonClick();
    else if (std::string(c.button).find("aycash") != std::string::npos ||
             std::string(c.button) == "eggmaxButton")
        page->paycashButtonClick();
    else
        page->beginButtonClick();
    app.advance(c.wait);
    EXPECT_EQ(game->count(c.request), 1u);
}

// The waits follow the delays: 3 seconds cover the 1-second swing, 2 the countdown, and a cash-in
// goes out at the tap itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleTaps,
    ::testing::Values(DoubleTapCase{"Strike", 0, "eggbginButton", "strike", 3.0},
                      DoubleTapCase{"KeepStriking", 2, "eggKeepButton", "strike", 3.0},
                      DoubleTapCase{"Auto", 2, "eggAutoButton", "strike", 2.0},
                      DoubleTapCase{"CashIn", 2, "eggPaycashButton", "cashIn", 1.0},
                      DoubleTapCase{"CashInAtTheHighest", 10, "eggmaxButton", "cashIn", 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Fixes the order of the checks in the auto button's action: the grade is held against the target
// first, the busy flag after that. Grade 6 is not below the target the button starts with, so the
// tip appears although a cash-in is under way.
TEST_F(GamePage, TheAutoGradeCheckAnswersEvenWhileLoading) {
    openAt(6, 640);
    ASSERT_TRUE(tapButton("eggPaycashButton"));
    ASSERT_TRUE(page->isLodingHttp());
    page->autoButtonClick();
    EXPECT_EQ(tip(), "当前等级无法自动凿蛋，请重新选择");
    EXPECT_FALSE(page->isAutoBreakEgg());
}

// ---- cash-in --------------------------------------------------------------------------------

TEST_F(GamePage, ACashInShowsTheRewardAndItsOkReloadsTheState) {
    openAt(5, 320);
    ASSERT_TRUE(tapButton("eggPaycashButton"));
    // A cash-in has no animation before it; the request is out as soon as the button is tapped.
    EXPECT_EQ(game->calls.back(), "cashIn 10001 20002");
    // The numbers arrive as strings. The message below is built from them: grade 5 gives the egg's
    // name and paynum the reward.
    page->OnEndEggCheck(std::string(R"({"result":"success","eggid":"5","paynum":"320"})"));
    EXPECT_FALSE(page->isLodingHttp());
    EXPECT_EQ(game->calls.back(), "GetUserValue");
    auto alerts = ui::AlertView::visibleStack();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "提示");
    EXPECT_EQ(alerts[0]->message(), "恭喜您将鸡蛋凿到银蛋(5级)，获得320J点奖励");
    EXPECT_EQ(alerts[0]->tag(), LRBreakEggViewController::kCashInAlertTag);
    ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "确定");
    // Closing the alert is what empties the labels and asks for the state again; until then the
    // page still holds the game that was cashed in.
    alerts[0]->dismissWithClickedButtonIndex(0, false);
    app.runUntilIdle();
    EXPECT_EQ(page->noAutoBreaktitleLabel()->text(), "");
    EXPECT_EQ(page->noAutoBreakPaycashLabel()->text(), "");
    EXPECT_EQ(game->calls.back(), "state 10001 20002");
    // Grade 0 with value 0, the state after the egg is gone, leads back to the begin view.
    page->OnUserEggState(stateAnswer(0, 0));
    EXPECT_EQ(shown(), "begin");
}

TEST_F(GamePage, ARefusedCashInTipsAndReloads) {
    openAt(5, 320);
    ASSERT_TRUE(tapButton("eggPaycashButton"));
    game->calls.clear();
    page->OnEndEggCheck(std::string(R"({"result":"fail"})"));
    EXPECT_EQ(tip(), "收获奖励失败");
    // With no alert to wait for, the reload comes at once, in the same order as after a failed
    // strike.
    EXPECT_EQ(game->calls, (std::vector<std::string>{"state 10001 20002", "GetUserValue"}));
    EXPECT_TRUE(ui::AlertView::visibleStack().empty());
}

TEST_F(GamePage, TheBalanceLineFollowsTheAccount) {
    openAt(1, 20);
    game->user->userBalance.set(4990);
    // The callback carries no amount, so the page has to read the new balance from the account,
    // which is why it is set first.
    page->OnOMGUserBalance();
    EXPECT_EQ(page->balancePointLabel()->text(), "当前余额:4990 J点");
}

// ---- the broken egg -------------------------------------------------------------------------

TEST_F(GamePage, TheBrokenEggOffersANewGameOrTheEnd) {
    openAt(1, 20);
    ASSERT_TRUE(tapButton("eggKeepButton"));
    app.advance(1.0);
    page->OnBeginEggCheck(strikeAnswer(0, 0, 0));
    // While the egg breaks in a manual game no egg picture lies under the frames. In auto mode the
    // white egg is already there at this point.
    EXPECT_EQ(eggPicture(), "(none)");
    app.advance(1.0);
    ASSERT_EQ(shown(), "broken");
    ASSERT_TRUE(tapButton("eggagainButton"));
    EXPECT_EQ(shown(), "begin");
    EXPECT_EQ(eggPicture(), "egg_0");
    // Starting again replaced the broken view, so it is put up once more to reach its other
    // button.
    page->creatAgainOrOverView();
    ASSERT_TRUE(tapButton("eggendButton"));
    app.runUntilIdle();
    EXPECT_FALSE(popover->isPopoverVisible());
}

// ---- the picker -----------------------------------------------------------------------------

TEST_F(GamePage, AHighestGradeOf12GivesSevenRowsFourToTen) {
    openAt(1, 20, 12);
    // The server's 12 is capped at 10, which is also what limits the picker.
    EXPECT_EQ(page->maxeggCount(), 10);
    ASSERT_TRUE(tapButton("eggNumberButon"));
    auto picker = page->pickView();
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->numberOfRowsInComponent(0), 7);
    std::vector<std::string> titles;
    // Row 0 stands for grade 4, so a row's title is its index plus 4 and row 6 is grade 10.
    for (int row = 0; row < 7; ++row)
        titles.push_back(page->pickerViewTitleForRow(*picker, row, 0).value_or("?"));
    EXPECT_EQ(titles, (std::vector<std::string>{"4", "5", "6", "7", "8", "9", "10"}));
    // Row 1 is "5", the picker's choice whenever it opens.
    EXPECT_EQ(picker->selectedRowInComponent(0), 1);
    auto bar = page->view()->viewWithTag(LRBreakEggViewController::kPickerBarTag);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->frame(), (ui::Rect{0, 156, 320, 260}));
}

struct PickerRowsCase {
    int maxegg;
    int rows;
};

class PickerRows : public GameFixture, public ::testing::WithParamInterface<PickerRowsCase> {};

// The count is the highest grade, capped at 10, less 3, and not below 0: 12 gives 7 rows, 5 gives
// 2 and 4 gives 1. Highest grade 1 gives 0 and not -2, so the picker still opens, but empty.
TEST_P(PickerRows, AreTheHighestGradeLessThree) {
    openAt(1, 20, GetParam().maxegg);
    ASSERT_TRUE(tapButton("eggNumberButon"));
    EXPECT_EQ(page->pickView()->numberOfRowsInComponent(0), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, PickerRows,
                         ::testing::Values(PickerRowsCase{12, 7}, PickerRowsCase{10, 7},
                                           PickerRowsCase{5, 2}, PickerRowsCase{4, 1},
                                           PickerRowsCase{3, 0}, PickerRowsCase{1, 0}),
                         [](const auto& info) {
                             return "Highest" + std::to_string(info.param.maxegg);
                         });

TEST_F(GamePage, ThePickerOpensOnFiveConfirmsFiveAndCancelRestores) {
    openAt(1, 20);
    // A title other than "5" is needed here, to tell a restored value from the row the picker
    // opens on.
    page->numberButon()->setTitle(std::string("8"), ui::ControlStateNormal);
    ASSERT_TRUE(tapButton("eggNumberButon"));
    // The title from before the picker is kept apart, because scrolling overwrites it and cancel
    // needs it back.
    EXPECT_EQ(page->oldNumber(), 8);
    EXPECT_EQ(page->pickView()->selectedRowInComponent(0), 1);
    // A row scrolled to is the title at once.
    page->pickView()->selectRow(3, 0, false);
    // Row 3 is grade 7. The button takes it at once, without waiting for done.
    page->pickerViewDidSelectRow(*page->pickView(), 3, 0);
    EXPECT_EQ(page->numberButon()->titleForState(ui::ControlStateNormal), "7");
    auto bar = std::dynamic_pointer_cast<KF_ToolbarView>(
        page->view()->viewWithTag(LRBreakEggViewController::kPickerBarTag));
    ASSERT_TRUE(bar);
    bar->cancelAction();
    EXPECT_EQ(page->numberButon()->titleForState(ui::ControlStateNormal), "8");
    EXPECT_FALSE(page->view()->viewWithTag(LRBreakEggViewController::kPickerBarTag));
    // Opened again: on "5", and done without scrolling sets "5".
    ASSERT_TRUE(tapButton("eggNumberButon"));
    EXPECT_EQ(page->pickView()->selectedRowInComponent(0), 1);
    bar = std::dynamic_pointer_cast<KF_ToolbarView>(
        page->view()->viewWithTag(LRBreakEggViewController::kPickerBarTag));
    ASSERT_TRUE(bar);
    // Done takes the selected row and not the old title: the button said "8", nothing was
    // scrolled, and it becomes "5".
    bar->compelteAction();
    EXPECT_EQ(page->numberButon()->titleForState(ui::ControlStateNormal), "5");
    EXPECT_FALSE(page->view()->viewWithTag(LRBreakEggViewController::kPickerBarTag));
}

// ---- the page's end -------------------------------------------------------------------------

TEST_F(GamePage, TheDelegatesAreGivenUpWithThePage) {
    openAt(1, 20);
    // The page is taken down with a strike unanswered, the moment when a delegate left behind
    // would still be called.
    ASSERT_TRUE(tapButton("eggKeepButton"));
    app.advance(1.0);
    EXPECT_TRUE(game->gameDelegate.lock());
    popover->dismissPopoverAnimated(false);
    // The test's own pointers have to go as well; while one of them is held the page stays alive
    // and gives nothing up.
    popover.reset();
    popoverNav.reset();
    page.reset();
    app.runUntilIdle();
    // The delegate is held weakly, so an empty lock shows that the page is really gone. The names
    // below show that it also signed off from the game, the account and the hub.
    EXPECT_FALSE(game->gameDelegate.lock());
    EXPECT_NE(std::find(game->released.begin(), game->released.end(), "game"),
              game->released.end());
    EXPECT_NE(std::find(game->released.begin(), game->released.end(), "account"),
              game->released.end());
    EXPECT_NE(std::find(game->released.begin(), game->released.end(), "hub"), game->released.end());
}

}  // namespace

namespace {

// Pictures of the views the end-to-end games do not stop on, for a person
// to look at (build tree, game-pages/).
TEST_F(GameFixture, PicturesOfTheBrokenMaximumAndPickerViews) {
    const auto dir = std::filesystem::path(RC_BINARY_DIR) / "game-pages";
    // Does nothing when the folder is already there, so the test can be run again over old
    // pictures.
    std::filesystem::create_directories(dir);
    openAt(1, 20);
    ASSERT_TRUE(tapButton("eggKeepButton"));
    app.advance(1.0);
    page->OnBeginEggCheck(strikeAnswer(0, 0, 0));
    app.advance(1.0);
    ASSERT_EQ(shown(), "broken");
    EXPECT_TRUE(app.renderPng((dir / "broken.png").string()));
    // Grade 10 of 10 replaces the broken view by the max view without a game being played up to
    // it.
    page->OnUserEggState(stateAnswer(10, 10240, 10));
    ASSERT_EQ(shown(), "max");
    EXPECT_TRUE(app.renderPng((dir / "maximum.png").string()));
    ASSERT_TRUE(tapButton("eggNumberButon"));
    // Gives the picker's panel time to arrive before the picture is taken.
    app.advance(1.0);
    app.render();  // the panel puts its bar in at its first draw
    EXPECT_TRUE(app.renderPng((dir / "picker.png").string()));
}

}  // namespace
