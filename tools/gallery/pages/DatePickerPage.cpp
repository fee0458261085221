// Date pickers: the profile's birthday (date mode, latest date today) and a
// time picker; a line shows the chosen date. Turning past today springs back.
#include <cstdio>

#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Label.h"
#include "tools/gallery/LivePage.h"

namespace {

using gfx::Color;
using ui::Rect;

// Seconds east of UTC. The same offset goes to the pickers and to the conversions from civil time,
// so the picture does not depend on the machine's time zone; two different offsets would shift the
// hours shown.
constexpr int kBeijing = 8 * 3600;

// Reads the date back through the picker's own offset, so the line agrees with the wheels. The
// starting birthday comes out as 1990-06-15 12:00.
std::string text(const ui::DatePicker& p) {
    const ui::CivilTime t = ui::civilFromDate(p.date(), p.timeZoneOffset());
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
    return buf;
}

std::shared_ptr<void> build(ui::Window& w) {
    gallery::pageTitle(w, "日期 DatePicker: birthday (latest date 2014-05-21), and a time");
    auto status = gallery::pageCaption(w, {20, 64, 900, 20}, "");
    auto panel = std::make_shared<ui::View>(Rect{40, 100, 420, 236});
    panel->setBackgroundColor(Color::whiteColor());
    panel->setCornerRadius(8);
    w.addSubview(panel);
    auto birthday = std::make_shared<ui::DatePicker>(Rect{10, 10, 400, 216});
    // The script finds the picker by this tag.
    birthday->setTag(9091);
    birthday->setTimeZoneOffset(kBeijing);
    birthday->setDatePickerMode(ui::DatePickerMode::Date);
    // The limit and the starting date are both set at noon, so noon on 21 May 2014 itself is not
    // past the limit.
    birthday->setMaximumDate(ui::dateFromCivil({2014, 5, 21, 12, 0, 0}, kBeijing));
    birthday->setDate(ui::dateFromCivil({1990, 6, 15, 12, 0, 0}, kBeijing));
    std::weak_ptr<ui::Label> weak = status;
    birthday->addAction(
        [weak](ui::Control& c, const ui::Event*) {
            // The cast holds because this action is attached to a DatePicker and nothing else. The
            // label is locked first, since the picker may outlive it.
            if (auto l = weak.lock())
                l->setText("ValueChanged: " + text(static_cast<ui::DatePicker&>(c)));
        },
        ui::ControlEventValueChanged);
    status->setText("date: " + text(*birthday));
    panel->addSubview(birthday);
    auto clock = std::make_shared<ui::View>(Rect{500, 100, 300, 236});
    clock->setBackgroundColor(Color::whiteColor());
    clock->setCornerRadius(8);
    w.addSubview(clock);
    auto time = std::make_shared<ui::DatePicker>(Rect{10, 10, 280, 216});
    time->setTimeZoneOffset(kBeijing);
    time->setDatePickerMode(ui::DatePickerMode::Time);
    time->setMinuteInterval(5);
    // 35 is a multiple of the 5-minute interval, so the time falls exactly on a row.
    time->setDate(ui::dateFromCivil({2014, 5, 21, 20, 35, 0}, kBeijing));
    clock->addSubview(time);
    return status;
}

void script(testkit::HeadlessApp& app) {
    // Turn the year wheel down 30 rows (to 2020): it springs back to 2014.
    auto picker = std::dynamic_pointer_cast<ui::DatePicker>(app.find(9091));
    if (!picker) return;
    const ui::Rect year = picker->pickerView()->componentRect(0);
    // Drags are given in window coordinates, so the middle of the year column is converted out of
    // the picker view; a null target stands for the window.
    const ui::Point p =
        picker->pickerView()->convertPointToView({year.midX(), year.midY()}, nullptr);
    // A row is 32 points high, so 30 rows make 960 points upward, taking 1990 to 2020. The end
    // point lies above the window's top edge; the distance is what counts.
    app.drag(p, {p.x, p.y - 30 * 32}, 0.3, 10);
    app.advance(0.6);
}

}  // namespace

RC_GALLERY_LIVE_PAGE("datepicker", "birthday and time pickers, springing back from past the limit",
                     build, script);
