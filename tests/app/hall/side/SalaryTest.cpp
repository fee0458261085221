// The room salary page: the request with the texts it was given, the rows
// with "0" for empty values, the claim button's three states, the claim and
// its alert, a refusal, and a failed request (the loading view goes).
#include "tests/app/hall/side/SidePagesFixture.h"

namespace sidetest {
namespace {

using Record = LRRoomSalaryViewController::PayCheckRecord;
using State = LRRoomSalaryViewController::PayState;

// A room with a wage ("is_wage" is "1") that has not been received ("is_receive" is "0"), so the
// page offers the claim. It is returned by value, so a test can erase or change keys in its own
// copy.
Record fullAnswer() {
    return {{"total_room_fund", "1200"},
            {"can_receive_fund", "300"},
            {"today_new_fund", "50"},
            {"today_may_receive", "20"},
            {"yesterday_online", "3"},
            {"today_online", "2"},
            {"is_wage", "1"},
            {"is_receive", "0"}};
}

// Every test starts with the page open and its request unanswered, since the environment double
// only logs it. The test then plays the web client, through answer() or by calling the delegate
// itself.
class SalaryPage : public SidePagesFixture {
  protected:
    // The base SetUp must come first: it creates the environment and shows the hall the popover
    // opens over. A failed ASSERT_TRUE here keeps the test body from running, so the bodies use
    // page unchecked.
    void SetUp() override {
        SidePagesFixture::SetUp();
        LRScreenRequest q;
        q.roomId = "10001";
        q.userId = "80001";
        page = openInPopover<LRRoomSalaryViewController>(LRScreenId::RoomSalary, q);
        ASSERT_TRUE(page);
    }
    // Passing std::nullopt answers without a record. The ASSERT_TRUE leaves this helper alone, not
    // the calling test, which goes on with its own checks.
    void answer(const std::optional<Record>& record) {
        auto d = side->otherDelegate.lock();
        ASSERT_TRUE(d);
        d->OnSelectPayCheck(record);
        app.runUntilIdle();
    }
    // True for either kind of loading view, the one with a title or the plain one, so a test need
    // not know which of them a request puts up.
    bool loading() const {
        return page->view()->viewWithTag(LRBaseViewController::kTitledLoadViewTag) ||
               page->view()->viewWithTag(LRBaseViewController::kLoadViewTag);
    }
    std::shared_ptr<LRRoomSalaryViewController> page;
};

TEST_F(SalaryPage, AsksWithTheTextsItWasGivenUnderItsLoadingView) {
    // The user comes before the room. The whole log is compared, so opening the page sends this
    // one request and nothing else.
    EXPECT_EQ(side->calls, Log{"selectPayChecks 80001 10001"});
    EXPECT_TRUE(app.findText("领工资"));
    EXPECT_TRUE(app.findText("加载中...."));
    // The button does not exist until an answer has come, so tests reach for it after answer().
    EXPECT_FALSE(page->payButton());
}

TEST_F(SalaryPage, TheAnswerFillsTheSixRowsWithTheirUnits) {
    answer(fullAnswer());
    const char* shown[] = {"1200J点", "300J点", "50J点", "20J点", "3小时", "2小时"};
    // The loop indexes shown by row, so the array needs an entry for each of the kRows rows. Rows
    // 0 to 3 are amounts, rows 4 and 5 are hours.
    for (int row = 0; row < LRRoomSalaryViewController::kRows; ++row) {
        ASSERT_TRUE(page->valueLabel(row)) << row;
        EXPECT_EQ(page->valueLabel(row)->text(), shown[row]) << row;
    }
    EXPECT_TRUE(app.findText("房间公积金总额 (截止至昨日):"));
    EXPECT_TRUE(app.findText("今日您在房间在线:"));
    EXPECT_FALSE(app.findText("加载中...."));
    ASSERT_TRUE(page->payButton());
    EXPECT_EQ(page->payButton()->frame(), (ui::Rect{14, 315, 292, 45}));
}

struct ValueCase {
    const char* name;
    std::optional<std::string> value;
    const char* shown;
};

// Needs no app and no open page, because rowValue() is called on the class with just a record and
// a row.
class SalaryValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(SalaryValues, AMissingOrEmptyValueShowsZero) {
    Record r = fullAnswer();
    // Both keys go first, so a case with std::nullopt really tests an absent key and not an empty
    // text.
    r.erase("today_new_fund");
    r.erase("today_online");
    if (GetParam().value) {
        r["today_new_fund"] = *GetParam().value;
        r["today_online"] = *GetParam().value;
    }
    // Row 2 and row 5 stand for the two units: "75" must give "75J点" here and "75小时" below.
    EXPECT_EQ(LRRoomSalaryViewController::rowValue(r, 2), std::string(GetParam().shown) + "J点");
    EXPECT_EQ(LRRoomSalaryViewController::rowValue(r, 5), std::string(GetParam().shown) + "小时");
}

INSTANTIATE_TEST_SUITE_P(Cases, SalaryValues,
                         ::testing::Values(ValueCase{"Missing", std::nullopt, "0"},
                                           ValueCase{"Empty", "", "0"}, ValueCase{"Zero", "0", "0"},
                                           ValueCase{"Given", "75", "75"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StateCase {
    const char* name;
    std::optional<std::string> isWage;
    std::optional<std::string> isReceive;
    State state;
    const char* title;
    bool enabled;
};

// Takes the open page from SalaryPage and adds the case as a parameter, so each case gets a
// freshly opened page.
class SalaryStates : public SalaryPage, public ::testing::WithParamInterface<StateCase> {};

TEST_P(SalaryStates, TheButtonFollowsTheAnswer) {
    Record r = fullAnswer();
    r.erase("is_wage");
    r.erase("is_receive");
    if (GetParam().isWage) r["is_wage"] = *GetParam().isWage;
    if (GetParam().isReceive) r["is_receive"] = *GetParam().isReceive;
    // The state is checked on the bare record first; a wrong title further down then points at the
    // button and not at the reading of the record.
    EXPECT_EQ(LRRoomSalaryViewController::payState(r), GetParam().state);
    answer(r);
    ASSERT_TRUE(page->payButton());
    EXPECT_EQ(page->payButton()->titleForState(ui::ControlStateNormal), GetParam().title);
    EXPECT_EQ(page->payButton()->isEnabled(), GetParam().enabled);
}

// "is_wage" is looked at first: with "0" there is no wage, even when "is_receive" is "1". The
// comparison is by text, so "0.0" is not "0" and stays claimable. With both keys absent the result
// is Claimed, which keeps the button disabled.
INSTANTIATE_TEST_SUITE_P(
    Cases, SalaryStates,
    ::testing::Values(StateCase{"NoWage", "0", "0", State::NoWage, "无工资", false},
                      StateCase{"NoWageWhateverReceived", "0", "1", State::NoWage, "无工资", false},
                      StateCase{"Claimable", "1", "0", State::Claimable, "领取工资", true},
                      StateCase{"Claimed", "1", "1", State::Claimed, "以领取", false},
                      StateCase{"NumberNotText", "0.0", "0", State::Claimable, "领取工资", true},
                      StateCase{"Missing", std::nullopt, std::nullopt, State::Claimed, "以领取",
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

// With no record each row falls back to zero. Just the first character is compared because the
// units after it differ, as in "0J点" and "0小时".
TEST_F(SalaryPage, AnAnswerWithoutValuesShowsZerosAndTheClaimedButton) {
    answer(std::nullopt);
    for (int row = 0; row < LRRoomSalaryViewController::kRows; ++row)
        EXPECT_EQ(page->valueLabel(row)->text().substr(0, 1), "0") << row;
    EXPECT_FALSE(page->payButton()->isEnabled());
}

TEST_F(SalaryPage, AClaimNamesTheAmountShownAndLeavesTheButtonClaimed) {
    answer(fullAnswer());
    tapView(*page->payButton());
    EXPECT_EQ(side->calls.back(), "getPayChecks 80001 10001");
    EXPECT_TRUE(loading());
    // "1" reports success. The 99 in the server's text differs from the record's
    // "today_may_receive" of 20 on purpose: the alert must name the 20 and ignore the text.
    side->otherDelegate.lock()->OnGetPayCheck(std::string("1"), std::string("领取成功 99"));
    app.runUntilIdle();
    EXPECT_FALSE(loading());
    ASSERT_FALSE(alerts().empty());
    EXPECT_EQ(alerts().back()->title(), "提示");
    EXPECT_EQ(alerts().back()->message(), "您已经成功领取工资＋20J点");
    EXPECT_EQ(page->payButton()->titleForState(ui::ControlStateNormal), "已领取");
    EXPECT_FALSE(page->payButton()->isEnabled());
}

TEST_F(SalaryPage, ARefusalShowsTheServersMessageAndKeepsTheButton) {
    answer(fullAnswer());
    tapView(*page->payButton());
    // Any claim result here other than success leaves the state alone, so the user can press the
    // button again.
    side->otherDelegate.lock()->OnGetPayCheck(std::string("0"), std::string("今天已经领过了"));
    app.runUntilIdle();
    ASSERT_FALSE(alerts().empty());
    EXPECT_EQ(alerts().back()->message(), "今天已经领过了");
    EXPECT_TRUE(page->payButton()->isEnabled());
}

TEST_F(SalaryPage, ARefusalWithoutMessageShowsNothing) {
    answer(fullAnswer());
    tapView(*page->payButton());
    // With no text there is nothing to put in an alert, but the loading view still has to go, or
    // the page would stay covered.
    side->otherDelegate.lock()->OnGetPayCheck(std::string("0"), std::nullopt);
    app.runUntilIdle();
    EXPECT_TRUE(alerts().empty());
    EXPECT_FALSE(loading());
}

TEST_F(SalaryPage, AFailedRequestTakesTheLoadingViewAwayWithTheNetworkTip) {
    // Fails the request that SetUp left open. The text arrives as a tip on the page, not as an
    // alert.
    side->otherDelegate.lock()->OnGetSpaceAllErrorCode(std::string("-1"),
                                                       std::string("网络连接失败"));
    app.runUntilIdle();
    EXPECT_FALSE(loading());
    EXPECT_EQ(tipOf(page), "网络连接失败");
}

}  // namespace
}  // namespace sidetest
