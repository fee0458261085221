// The picker view (rows, components, selection by drag, tap and wheel, the
// delegate told only for what the user did) and the date picker (modes,
// limits and the spring back, month lengths).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/PickerView.h"

namespace {

using ui::Point;
using ui::Rect;

// Turns picker wheels by drag, tap and scroll wheel through the window, and sets date pickers both
// directly and by dragging. PickerWheels is data source and delegate at once: the picker asks it
// for counts and sizes and reports the user's choices to it, and the tests read that list to see
// who was told what. The date tests look at the picker view inside the date picker to check that
// wheels and date agree. In Date mode its components are year, month and day, with rows counted
// from 0 and the first year 1900.
class PickerWheels : public ui::PickerViewDataSource, public ui::PickerViewDelegate {
  public:
    // One entry for each component, holding its number of rows. A test that changes an entry must
    // reload that component before the picker goes by the new count.
    std::vector<int> rows{10, 3};
    std::vector<std::pair<int, int>> selected;  // (row, component)
    int numberOfComponentsInPickerView(ui::PickerView&) override { return int(rows.size()); }
    int pickerViewNumberOfRowsInComponent(ui::PickerView&, int c) override {
        return rows[size_t(c)];
    }
    double pickerViewWidthForComponent(ui::PickerView&, int) override { return 150; }
    double pickerViewRowHeightForComponent(ui::PickerView&, int) override { return 40; }
    std::optional<std::string> pickerViewTitleForRow(ui::PickerView&, int row, int) override {
        return std::to_string(row);
    }
    void pickerViewDidSelectRow(ui::PickerView&, int row, int c) override {
        selected.push_back({row, c});
    }
};

struct PickerViewFixture : ::testing::Test {
    testkit::HeadlessApp app;
    std::shared_ptr<PickerWheels> wheels = std::make_shared<PickerWheels>();
    std::shared_ptr<ui::PickerView> picker =
        std::make_shared<ui::PickerView>(Rect{0, 400, 1024, 216});
    void SetUp() override {
        picker->setDataSource(wheels);
        picker->setDelegate(wheels);
        app.show(picker);
    }
    // The middle of a component's band, in the window.
    Point band(int component) const {
        // Both rectangles are in the picker's own coordinates. The band spans the whole picker, so
        // the x has to come from the component and only the y from the band.
        const Rect c = picker->componentRect(component);
        const Rect b = picker->selectionBand();
        return picker->convertPointToView({c.midX(), b.midY()}, nullptr);
    }
};

// Two components of 150 and a gap of 5 make 305, so the first starts at 359.5 and the second 155
// further on. The band is one row high and centred: (216 - 40) / 2 = 88.
TEST_F(PickerViewFixture, ComponentsAreCentredTogether) {
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->componentRect(0), (Rect{(1024 - 305) / 2.0, 0, 150, 216}));
    EXPECT_EQ(picker->componentRect(1).x(), (1024 - 305) / 2.0 + 155);
    EXPECT_EQ(picker->selectionBand(), (Rect{0, (216 - 40) / 2.0, 1024, 40}));
    EXPECT_EQ(picker->rowSizeForComponent(1), (ui::Size{150, 40}));
}

// One gesture, starting from row 2. The told field is false where the wheel comes to rest on the
// row it started from, since then there is no new choice to report.
struct TurnCase {
    const char* name;
    int component;
    enum How { Drag, Tap, Wheel } how;
    double rows;  // how far: drag distance or tap offset in rows, wheel notches
    int expected;
    bool told;
};

class Turning : public PickerViewFixture, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(Turning, SettlesOnARowAndTellsTheDelegate) {
    const TurnCase& c = GetParam();
    // Selecting in code does not reach the delegate, so its list is still empty when the gesture
    // begins.
    picker->selectRow(2, c.component, false);
    const Point p = band(c.component);
    if (c.how == TurnCase::Drag) {
        // Dragging up, to a smaller y, brings later rows into the band, hence the minus. Rows are
        // 40 points high.
        app.drag(p, {p.x, p.y - c.rows * 40}, 0.2, 8);
    } else if (c.how == TurnCase::Tap) {
        app.tap({p.x, p.y + c.rows * 40});
    } else {
        // One notch is 40 points, which is one row. The sign of rows gives the direction and its
        // size the number of notches.
        for (int i = 0; i < int(std::abs(c.rows)); ++i) {
            app.scrollWheel(p, {0, c.rows > 0 ? 40.0 : -40.0});
            app.advance(0.3);
        }
    }
    app.advance(ui::PickerView::kSettleSeconds + 0.05);
    EXPECT_FALSE(picker->isSettling(c.component));
    EXPECT_EQ(picker->selectedRowInComponent(c.component), c.expected);
    // The position can lie between rows while the wheel turns; once settled it must be exactly on
    // the row.
    EXPECT_DOUBLE_EQ(picker->wheelPosition(c.component), c.expected);
    if (c.told) {
        ASSERT_FALSE(wheels->selected.empty());
        // Looks at the last notice only, because a gesture of several notches may report rows on
        // the way.
        EXPECT_EQ(wheels->selected.back(), (std::pair<int, int>{c.expected, c.component}));
    } else {
        EXPECT_TRUE(wheels->selected.empty());
    }
}

// From row 2, a drag of 2.4 rows reaches 4.4 and settles on 4, and one of -9 stops at the first
// row. Component 1 has 3 rows, so row 2 is already its last and dragging further changes nothing.
// Wheeling it up four notches reaches row 0 after two, and the others have no effect.
INSTANTIATE_TEST_SUITE_P(
    Cases, Turning,
    ::testing::Values(TurnCase{"dragThreeRows", 0, TurnCase::Drag, 3, 5, true},
                      TurnCase{"dragBetweenRowsRounds", 0, TurnCase::Drag, 2.4, 4, true},
                      TurnCase{"dragPastTheEndStops", 1, TurnCase::Drag, 6, 2, false},
                      TurnCase{"dragPastTheStart", 0, TurnCase::Drag, -9, 0, true},
                      TurnCase{"tapTheRowBelow", 0, TurnCase::Tap, 1, 3, true},
                      TurnCase{"tapTwoRowsAbove", 0, TurnCase::Tap, -2, 0, true},
                      TurnCase{"tapTheBandItself", 0, TurnCase::Tap, 0, 2, false},
                      TurnCase{"wheelTwoNotchesDown", 0, TurnCase::Wheel, 2, 4, true},
                      TurnCase{"wheelUpAtTheTopStops", 1, TurnCase::Wheel, -4, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PickerViewFixture, SelectRowAndReloadTellNobody) {
    picker->selectRow(7, 0, true);
    EXPECT_EQ(picker->selectedRowInComponent(0), 7);  // the model at once
    app.advance(0.3);
    picker->selectRow(99, 1, false);  // clamped
    EXPECT_EQ(picker->selectedRowInComponent(1), 2);
    // The selected row 2 no longer exists once a single row is left, so the reload moves the
    // selection to row 0. With no rows at all it becomes -1, not 0.
    wheels->rows[1] = 1;
    picker->reloadComponent(1);
    EXPECT_EQ(picker->selectedRowInComponent(1), 0);
    wheels->rows[1] = 0;
    picker->reloadComponent(1);
    EXPECT_EQ(picker->selectedRowInComponent(1), -1);
    EXPECT_TRUE(wheels->selected.empty());
}

// Whole seconds in UTC, at noon unless told otherwise. As the cases share the same hour, their
// dates differ by the day alone and can be compared exactly.
int64_t day(int y, int m, int d, int h = 12) {
    return int64_t(ui::dateFromCivil({y, m, d, h, 0, 0}, 0).seconds);
}

// A limit without a value is never set on the picker, which is not the same as setting some far
// date.
struct ClampCase {
    const char* name;
    int64_t date;
    std::optional<int64_t> minimum, maximum;
    int64_t expected;
};

class Clamping : public ::testing::TestWithParam<ClampCase> {};

TEST_P(Clamping, TheDateStaysWithinTheLimits) {
    const ClampCase& c = GetParam();
    ui::DatePicker p;
    p.setTimeZoneOffset(0);
    p.setDatePickerMode(ui::DatePickerMode::Date);
    // The order counts when the limits cross: the maximum is set second, so with a minimum in 2010
    // and a maximum in 2005 both end up at 2005, and the date from 2000 is brought there.
    if (c.minimum) p.setMinimumDate(platform::Date{double(*c.minimum)});
    if (c.maximum) p.setMaximumDate(platform::Date{double(*c.maximum)});
    p.setDate(platform::Date{double(c.date)});
    EXPECT_EQ(int64_t(p.date().seconds), c.expected);
    const ui::CivilTime t = ui::civilFromDate(p.date(), 0);
    const auto& wheels = *p.pickerView();
    // The wheels must follow even though this picker is in no window. Months and days count from 1
    // and rows from 0.
    EXPECT_EQ(wheels.selectedRowInComponent(1), t.month - 1);
    EXPECT_EQ(wheels.selectedRowInComponent(2), t.day - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Clamping,
    ::testing::Values(ClampCase{"inside", day(1990, 6, 15), std::nullopt, day(2014, 5, 21),
                                day(1990, 6, 15)},
                      ClampCase{"afterTheMaximum", day(2020, 1, 1), std::nullopt, day(2014, 5, 21),
                                day(2014, 5, 21)},
                      ClampCase{"beforeTheMinimum", day(1899, 1, 1), day(1950, 3, 3), std::nullopt,
                                day(1950, 3, 3)},
                      // Limits the wrong way round: the one set last wins for both.
                      ClampCase{"crossedLimits", day(2000, 1, 1), day(2010, 1, 1), day(2005, 1, 1),
                                day(2005, 1, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DatePicker, ANewMaximumMovesTheDateAndTheWheels) {
    testkit::HeadlessApp app;
    auto p = std::make_shared<ui::DatePicker>(Rect{0, 0, 400, 216});
    p->setTimeZoneOffset(8 * 3600);
    p->setDatePickerMode(ui::DatePickerMode::Date);
    p->setDate(ui::dateFromCivil({2014, 8, 30, 12, 0, 0}, 8 * 3600));
    app.show(p);
    int changes = 0;
    p->addAction([&](ui::Control&, const ui::Event*) { ++changes; }, ui::ControlEventValueChanged);
    // The date lies past the new maximum and takes it over whole, with its time of 9:00 and not
    // only its day. The action must stay silent, as the change did not come from the user.
    p->setMaximumDate(ui::dateFromCivil({2014, 5, 21, 9, 0, 0}, 8 * 3600));
    const ui::CivilTime t = ui::civilFromDate(p->date(), 8 * 3600);
    EXPECT_EQ(t, (ui::CivilTime{2014, 5, 21, 9, 0, 0}));
    EXPECT_EQ(changes, 0);
    // The year wheel ends at the maximum's year.
    EXPECT_EQ(p->pickerView()->numberOfRowsInComponent(0), 2014 - 1900 + 1);
}

struct TurnDateCase {
    const char* name;
    ui::CivilTime start;
    int component;
    double rows;  // dragged up (later)
    ui::CivilTime expected;
};

class TurningDates : public ::testing::TestWithParam<TurnDateCase> {};

// Drags one wheel and checks the date, the notices and all three wheels after it has settled.
TEST_P(TurningDates, SpringBackAndShortMonths) {
    const TurnDateCase& c = GetParam();
    testkit::HeadlessApp app;
    auto p = std::make_shared<ui::DatePicker>(Rect{0, 300, 420, 216});
    p->setTimeZoneOffset(0);
    p->setDatePickerMode(ui::DatePickerMode::Date);
    p->setMaximumDate(platform::Date{double(day(2014, 5, 21))});
    p->setDate(ui::dateFromCivil(c.start, 0));
    app.show(p);
    std::vector<ui::CivilTime> sent;
    // Reads the date inside the action, so what is kept is the date a listener would see at that
    // moment.
    p->addAction(
        [&](ui::Control& ctl, const ui::Event*) {
            sent.push_back(ui::civilFromDate(static_cast<ui::DatePicker&>(ctl).date(), 0));
        },
        ui::ControlEventValueChanged);
    const Rect comp = p->pickerView()->componentRect(c.component);
    // 108 is half the picker's height of 216, the middle of the selection band.
    const Point at = p->pickerView()->convertPointToView({comp.midX(), 108}, nullptr);
    app.drag(at, {at.x, at.y - c.rows * ui::PickerView::kDefaultRowHeight}, 0.2, 8);
    app.advance(0.6);
    const ui::CivilTime t = ui::civilFromDate(p->date(), 0);
    EXPECT_EQ(t, c.expected);
    // Exactly one notice, with the final date. A turn past the maximum must not report the date it
    // passed through before springing back.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], c.expected);
    // The wheels show the date they settled on.
    EXPECT_EQ(p->pickerView()->selectedRowInComponent(0), t.year - 1900);
    EXPECT_EQ(p->pickerView()->selectedRowInComponent(1), t.month - 1);
    EXPECT_EQ(p->pickerView()->selectedRowInComponent(2), t.day - 1);
    // The day wheel gets its length from the month settled on: after the turn from January to
    // February 2013 it has 28 rows, not 31.
    EXPECT_EQ(p->pickerView()->numberOfRowsInComponent(2), ui::daysInMonth(t.year, t.month));
}

// From 30 April, two months on would be 30 June, past the maximum of 21 May 2014. A year on from
// 31 January 2013 is still before that maximum, so the date stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, TurningDates,
    ::testing::Values(
        // 31 January, a month on: February has 28 days in 2013.
        TurnDateCase{"intoAShortMonth", {2013, 1, 31, 12, 0, 0}, 1, 1, {2013, 2, 28, 12, 0, 0}},
        // Two months on is past the maximum: back to it.
        TurnDateCase{
            "pastTheMaximumSpringsBack", {2014, 4, 30, 12, 0, 0}, 1, 2, {2014, 5, 21, 12, 0, 0}},
        TurnDateCase{"aYearOn", {2013, 1, 31, 12, 0, 0}, 0, 1, {2014, 1, 31, 12, 0, 0}},
        TurnDateCase{"aDayBack", {2013, 1, 31, 12, 0, 0}, 2, -1, {2013, 1, 30, 12, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DatePicker, CalendarArithmetic) {
    EXPECT_EQ(ui::civilFromDate(platform::Date{0}, 0), (ui::CivilTime{1970, 1, 1, 0, 0, 0}));
    // A second before 1970 must fall on the day before, so the division into days has to round
    // down and not towards zero.
    EXPECT_EQ(ui::civilFromDate(platform::Date{-1}, 0), (ui::CivilTime{1969, 12, 31, 23, 59, 59}));
    // Beijing is eight hours ahead: 20:00 UTC is 04:00 the next day there.
    EXPECT_EQ(ui::civilFromDate(ui::dateFromCivil({2000, 2, 28, 20, 0, 0}, 0), 8 * 3600),
              (ui::CivilTime{2000, 2, 29, 4, 0, 0}));
    // 2000 divides by 400 and is a leap year; 1900 divides by 100 but not by 400 and is not.
    EXPECT_EQ(ui::daysInMonth(2000, 2), 29);
    EXPECT_EQ(ui::daysInMonth(1900, 2), 28);
    EXPECT_EQ(ui::daysInMonth(2024, 4), 30);
    // A day past a month's end is its last day.
    EXPECT_EQ(ui::civilFromDate(ui::dateFromCivil({2013, 2, 31, 0, 0, 0}, 0), 0).day, 28);
}

TEST(DatePicker, TimeAndCountDownModes) {
    ui::DatePicker p;
    p.setTimeZoneOffset(0);
    p.setDatePickerMode(ui::DatePickerMode::Time);
    // With an interval of 5 the minute wheel has 60 / 5 = 12 rows, and minute 37 falls on row 7.
    p.setMinuteInterval(5);
    p.setDate(ui::dateFromCivil({2014, 5, 21, 20, 37, 0}, 0));
    EXPECT_EQ(p.pickerView()->numberOfComponents(), 2);
    EXPECT_EQ(p.pickerView()->selectedRowInComponent(0), 20);
    EXPECT_EQ(p.pickerView()->selectedRowInComponent(1), 7);  // 35..39
    EXPECT_EQ(p.pickerView()->numberOfRowsInComponent(1), 12);
    p.setDatePickerMode(ui::DatePickerMode::CountDownTimer);
    // The interval of 5 still holds after the change of mode, so 10 minutes is row 2, just as 2
    // hours is row 2 of its own wheel.
    p.setCountDownDuration(2 * 3600 + 10 * 60);
    EXPECT_EQ(p.pickerView()->selectedRowInComponent(0), 2);
    EXPECT_EQ(p.pickerView()->selectedRowInComponent(1), 2);
    p.setDatePickerMode(ui::DatePickerMode::DateAndTime);
    EXPECT_EQ(p.pickerView()->numberOfComponents(), 5);
}

}  // namespace
