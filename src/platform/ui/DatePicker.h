// A date picker in the manner of UIKit's, over a picker view: the date mode
// shows year, month and day wheels ("2014年", "5月", "21日"), the time mode
// hours and minutes, date-and-time both, the count-down mode hours and
// minutes of a duration. The date is kept between the minimum and maximum
// dates: setting one outside moves it to the limit, and a date the user turns
// to beyond a limit springs back to it; a day past the end of a month becomes
// its last day. A change made by the user sends ValueChanged once the wheels
// settle; setDate does not.
//
// Dates are seconds since 1970 (UTC); the wheels show them in a time zone
// given as seconds east of UTC (the machine's zone at start).
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/Value.h"
#include "platform/ui/Control.h"
#include "platform/ui/PickerView.h"

namespace ui {

enum class DatePickerMode { Time = 0, Date = 1, DateAndTime = 2, CountDownTimer = 3 };

// A calendar date and time of day in some zone.
struct CivilTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool operator==(const CivilTime&) const = default;
};
CivilTime civilFromDate(platform::Date d, int zoneOffsetSeconds);
platform::Date dateFromCivil(const CivilTime& t, int zoneOffsetSeconds);
int daysInMonth(int year, int month);

class DatePicker : public Control {
  public:
    static constexpr int kFirstYear = 1900, kLastYear = 2100;

    explicit DatePicker(const Rect& frame = {});
    ~DatePicker() override;
    const char* className() const override { return "DatePicker"; }

    DatePickerMode datePickerMode() const { return mode_; }
    void setDatePickerMode(DatePickerMode m);
    platform::Date date() const { return date_; }
    void setDate(platform::Date d, bool animated = false);
    const std::optional<platform::Date>& minimumDate() const { return minimum_; }
    void setMinimumDate(std::optional<platform::Date> d);
    const std::optional<platform::Date>& maximumDate() const { return maximum_; }
    void setMaximumDate(std::optional<platform::Date> d);
    int timeZoneOffset() const { return zone_; }
    void setTimeZoneOffset(int secondsEastOfUtc);
    int minuteInterval() const { return minuteInterval_; }
    void setMinuteInterval(int minutes);
    double countDownDuration() const { return countDown_; }
    void setCountDownDuration(double seconds);

    // The wheels (tests turn them as a finger would).
    const std::shared_ptr<PickerView>& pickerView() const { return picker_; }

    void setFrame(const Rect& frame) override;
    void describe(std::string& out) const override;

  private:
    class Wheels;
    friend class Wheels;
    platform::Date clamped(platform::Date d) const;
    int firstYear() const;
    int lastYear() const;
    void showDate(bool animated);
    // The user settled a wheel.
    void picked(int row, int component);

    DatePickerMode mode_ = DatePickerMode::DateAndTime;
    platform::Date date_;
    std::optional<platform::Date> minimum_, maximum_;
    int zone_ = 0;
    int minuteInterval_ = 1;
    double countDown_ = 0;
    std::shared_ptr<PickerView> picker_;
    std::shared_ptr<Wheels> wheels_;
};

}  // namespace ui
