/*
 * Turns a stored instant, or a count-down length, into rows of year, month, day, hour and minute
 * wheels, and turns the rows back. Setters change the stored state and then call showDate, which
 * reloads the wheels and selects their rows. The other way round, the picker view reports a chosen
 * row to Wheels, which calls picked; that reads the wheels, stores the result and sends
 * ValueChanged. Wheels keeps nothing but a reference to its owner, so row counts and titles follow
 * the owner's date, zone, mode and interval at the time of asking.
 */
#include "platform/ui/DatePicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace ui {

namespace {

constexpr int64_t kDaySeconds = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t y, int m, int d) {
    // Years run from March here, so January and February count to the year before and a leap day
    // comes last in its year.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is first lowered by 399 to get the floor;
    // yoe then stays within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days since 1 March. For 2014-05-21 this is (153 * 2 + 2) / 5 + 20 = 81, doe becomes 5194,
    // and the result is 5 * 146097 + 5194 - 719468 = 16211.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Undoes daysFromCivil by the same March-based years: 16211 gives era 5, doe 5194, yoe 14, doy 81
// and mp 2, hence 2014-05-21.
void civilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Leap days are taken out before dividing by 365; without that the last days of an era would
    // land in year 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

// The offset in force now, daylight saving included. The constructor stores it once, and it then
// serves for dates in any season.
int localZoneOffset() {
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return int(local.tm_gmtoff);
}

// The pattern must take exactly one int; text beyond 31 bytes is cut off.
std::string format(const char* pattern, int value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, pattern, value);
    return buf;
}

}  // namespace

int daysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An impossible month gets 30 days instead of reading outside the table.
    if (month < 1 || month > 12) return 30;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

CivilTime civilFromDate(platform::Date date, int zone) {
    const int64_t total = int64_t(std::floor(date.seconds)) + zone;
    int64_t days = total / kDaySeconds;
    int64_t rest = total % kDaySeconds;
    // Before 1970 the remainder is negative, so a day is borrowed: -1 second becomes day -1 with
    // 86399 left, that is 1969-12-31 23:59:59.
    if (rest < 0) rest += kDaySeconds, --days;
    CivilTime t;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = int(rest / 3600);
    t.minute = int(rest % 3600 / 60);
    t.second = int(rest % 60);
    return t;
}

platform::Date dateFromCivil(const CivilTime& t, int zone) {
    // Month and day are forced into range, so 31 February 2014 becomes the 28th. Hour, minute and
    // second are not: an excess simply carries into the sum.
    const int day = std::clamp(t.day, 1, daysInMonth(t.year, t.month));
    const int64_t days = daysFromCivil(t.year, std::clamp(t.month, 1, 12), day);
    const int64_t secs = days * kDaySeconds + t.hour * 3600 + t.minute * 60 + t.second - zone;
    return platform::Date{double(secs)};
}

// The wheels' data source and delegate: what each component of the mode shows.
class DatePicker::Wheels : public PickerViewDataSource, public PickerViewDelegate {
  public:
    enum class Part { Year, Month, Day, Hour, Minute };

    explicit Wheels(DatePicker& owner) : owner_(owner) {}

    // The position in this list is the component number in the picker view, so the order here is
    // the order of the wheels.
    std::vector<Part> parts() const {
        switch (owner_.mode_) {
            case DatePickerMode::Date:
                return {Part::Year, Part::Month, Part::Day};
            case DatePickerMode::Time:
            case DatePickerMode::CountDownTimer:
                return {Part::Hour, Part::Minute};
            case DatePickerMode::DateAndTime:
                break;
        }
        return {Part::Year, Part::Month, Part::Day, Part::Hour, Part::Minute};
    }
    // Returns -1 when the mode has no such wheel; callers must test for it before using the index.
    int indexOf(Part p) const {
        auto ps = parts();
        auto it = std::find(ps.begin(), ps.end(), p);
        return it == ps.end() ? -1 : int(it - ps.begin());
    }

    // The year and month the day wheel counts for: the wheels' while they
    // turn, else the date's.
    CivilTime shown() const {
        // The date's own values stand where a wheel is absent or reports a negative row.
        CivilTime t = civilFromDate(owner_.date_, owner_.zone_);
        const PickerView& p = *owner_.picker_;
        if (int y = indexOf(Part::Year); y >= 0 && p.selectedRowInComponent(y) >= 0)
            t.year = owner_.firstYear() + p.selectedRowInComponent(y);
        if (int m = indexOf(Part::Month); m >= 0 && p.selectedRowInComponent(m) >= 0)
            t.month = 1 + p.selectedRowInComponent(m);
        return t;
    }

    int numberOfComponentsInPickerView(PickerView&) override { return int(parts().size()); }
    int pickerViewNumberOfRowsInComponent(PickerView&, int component) override {
        auto ps = parts();
        if (component < 0 || component >= int(ps.size())) return 0;
        switch (ps[size_t(component)]) {
            case Part::Year:
                // Both end years are included: 1900 to 2100 makes 201 rows.
                return owner_.lastYear() - owner_.firstYear() + 1;
            case Part::Month:
                return 12;
            case Part::Day: {
                const CivilTime t = shown();
                return daysInMonth(t.year, t.month);
            }
            case Part::Hour:
                return 24;
            case Part::Minute:
                // setMinuteInterval admits divisors of 60 only, so nothing is left over: 15 gives
                // four rows, 00, 15, 30 and 45.
                return 60 / owner_.minuteInterval_;
        }
        return 0;
    }
    std::optional<std::string> pickerViewTitleForRow(PickerView&, int row, int component) override {
        auto ps = parts();
        if (component < 0 || component >= int(ps.size())) return std::nullopt;
        const bool countDown = owner_.mode_ == DatePickerMode::CountDownTimer;
        switch (ps[size_t(component)]) {
            case Part::Year:
                return format("%d年", owner_.firstYear() + row);
            case Part::Month:
                return format("%d月", row + 1);
            case Part::Day:
                return format("%d日", row + 1);
            case Part::Hour:
                return format(countDown ? "%d 小时" : "%02d", row);
            case Part::Minute:
                return format(countDown ? "%d 分" : "%02d", row * owner_.minuteInterval_);
        }
        return std::nullopt;
    }
    void pickerViewDidSelectRow(PickerView&, int row, int component) override {
        owner_.picked(row, component);
    }

  private:
    DatePicker& owner_;
};

DatePicker::DatePicker(const Rect& frame)
    : Control(frame.isEmpty() ? Rect{frame.origin, {320, PickerView::kDefaultHeight}} : frame),
      date_(platform::Date{double(time(nullptr))}),
      zone_(localZoneOffset()) {
    picker_ = std::make_shared<PickerView>(bounds());
    // Wheels refers back to this object and reads its date and picker, so both are set before it
    // is handed over.
    wheels_ = std::make_shared<Wheels>(*this);
    picker_->setDataSource(wheels_);
    picker_->setDelegate(wheels_);
    addSubview(picker_);
    showDate(false);
}

DatePicker::~DatePicker() = default;

void DatePicker::setFrame(const Rect& frame) {
    Control::setFrame(frame);
    if (picker_) picker_->setFrame(bounds());
}

// Widened to the date's own year, so that the year row, counted from here, is never negative: with
// no minimum and a date in 1890, the wheel starts at 1890.
int DatePicker::firstYear() const {
    int y = minimum_ ? civilFromDate(*minimum_, zone_).year : kFirstYear;
    return std::min(y, civilFromDate(date_, zone_).year);
}

int DatePicker::lastYear() const {
    int y = maximum_ ? civilFromDate(*maximum_, zone_).year : kLastYear;
    return std::max(y, civilFromDate(date_, zone_).year);
}

// Both limits are inclusive. The limit setters keep the minimum from passing the maximum, so at
// most one of these tests applies.
platform::Date DatePicker::clamped(platform::Date d) const {
    if (minimum_ && d.seconds < minimum_->seconds) d = *minimum_;
    if (maximum_ && d.seconds > maximum_->seconds) d = *maximum_;
    return d;
}

void DatePicker::setDatePickerMode(DatePickerMode m) {
    mode_ = m;
    picker_->reloadAllComponents();
    showDate(false);
}

void DatePicker::setDate(platform::Date d, bool animated) {
    date_ = clamped(d);
    showDate(animated);
}

void DatePicker::setMinimumDate(std::optional<platform::Date> d) {
    minimum_ = d;
    // The limit set last wins: the other is dragged along when the two would cross. The date may
    // move too, without ValueChanged being sent.
    if (minimum_ && maximum_ && maximum_->seconds < minimum_->seconds) maximum_ = minimum_;
    date_ = clamped(date_);
    showDate(false);
}

void DatePicker::setMaximumDate(std::optional<platform::Date> d) {
    maximum_ = d;
    if (minimum_ && maximum_ && minimum_->seconds > maximum_->seconds) minimum_ = maximum_;
    date_ = clamped(date_);
    showDate(false);
}

void DatePicker::setTimeZoneOffset(int secondsEastOfUtc) {
    // The instant stays the same and only its reading changes: second 0 shows as 08:00 with an
    // offset of 28800.
    zone_ = secondsEastOfUtc;
    showDate(false);
}

void DatePicker::setMinuteInterval(int minutes) {
    // An interval that does not divide the hour evenly, such as 7 or 25, is ignored and the old
    // one stays.
    if (minutes < 1 || minutes > 30 || 60 % minutes != 0) return;
    minuteInterval_ = minutes;
    picker_->reloadAllComponents();
    showDate(false);
}

void DatePicker::setCountDownDuration(double seconds) {
    // The longest duration is what the wheels can show, 23 hours 59 minutes. Odd seconds are
    // stored but not shown: 3725 appears as 1 hour 2 minutes.
    countDown_ = std::clamp(seconds, 0.0, 23 * 3600.0 + 59 * 60.0);
    showDate(false);
}

void DatePicker::showDate(bool animated) {
    // The year range and the month's days follow the date and the limits.
    picker_->reloadAllComponents();
    const CivilTime t = civilFromDate(date_, zone_);
    const Wheels& w = *wheels_;
    if (int c = w.indexOf(Wheels::Part::Year); c >= 0)
        picker_->selectRow(t.year - firstYear(), c, animated);
    if (int c = w.indexOf(Wheels::Part::Month); c >= 0)
        picker_->selectRow(t.month - 1, c, animated);
    if (int c = w.indexOf(Wheels::Part::Day); c >= 0) {
        // The number of days comes from the year and month rows, so it is counted again once those
        // are selected. With February's 28 rows still in place, row 30 for 31 March would not
        // exist.
        picker_->reloadComponent(c);
        picker_->selectRow(t.day - 1, c, animated);
    }
    int hour = t.hour, minute = t.minute;
    if (mode_ == DatePickerMode::CountDownTimer) {
        hour = int(countDown_ / 3600);
        minute = int(std::fmod(countDown_, 3600) / 60);
    }
    if (int c = w.indexOf(Wheels::Part::Hour); c >= 0) picker_->selectRow(hour, c, animated);
    // Rounds down to a row: minute 50 with an interval of 15 shows 45, while date_ keeps 50 until
    // a wheel is turned.
    if (int c = w.indexOf(Wheels::Part::Minute); c >= 0)
        picker_->selectRow(minute / minuteInterval_, c, animated);
}

void DatePicker::picked(int, int) {
    // An action may drop the last outside reference, so this one holds the object until the method
    // returns. It requires the picker to be owned by a shared_ptr.
    ViewPtr keep = shared_from_this();
    const Wheels& w = *wheels_;
    auto row = [&](Wheels::Part p, int fallback) {
        const int c = w.indexOf(p);
        return c >= 0 ? picker_->selectedRowInComponent(c) : fallback;
    };
    if (mode_ == DatePickerMode::CountDownTimer) {
        // Hour row 1 and minute row 2 at an interval of 5 give 3600 + 600 = 4200 seconds. The date
        // is left alone.
        countDown_ = row(Wheels::Part::Hour, 0) * 3600.0 +
                     row(Wheels::Part::Minute, 0) * minuteInterval_ * 60.0;
        sendActionsForControlEvents(ControlEventValueChanged);
        return;
    }
    // Starting from the current date keeps what has no wheel: the day in time mode, the hour in
    // date mode, and the seconds.
    CivilTime t = civilFromDate(date_, zone_);
    // The year row was counted from the old date's firstYear(), so it must be read before date_
    // changes.
    t.year = firstYear() + row(Wheels::Part::Year, t.year - firstYear());
    t.month = 1 + row(Wheels::Part::Month, t.month - 1);
    // A day past the month's end becomes its last day.
    t.day = std::min(1 + row(Wheels::Part::Day, t.day - 1), daysInMonth(t.year, t.month));
    t.hour = row(Wheels::Part::Hour, t.hour);
    if (int c = w.indexOf(Wheels::Part::Minute); c >= 0)
        t.minute = picker_->selectedRowInComponent(c) * minuteInterval_;
    date_ = clamped(dateFromCivil(t, zone_));
    // Wheels turned past a limit (or a short month) spring back.
    showDate(true);
    sendActionsForControlEvents(ControlEventValueChanged);
}

void DatePicker::describe(std::string& out) const {
    Control::describe(out);
    const CivilTime t = civilFromDate(date_, zone_);
    char buf[64];
    std::snprintf(buf, sizeof buf, " date=%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
    out += buf;
}

}  // namespace ui
