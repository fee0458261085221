// Switches: the settings popover's rows (hermit, each mic's video and audio)
// and the switch's looks; a line names the last value change.
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "tools/gallery/LivePage.h"

namespace {

using gfx::Color;
using ui::Rect;

// Lays out seven labelled switch rows in a panel and four more switches that show their looks. The
// rows' switches share one status label, which each action reaches through a weak pointer and
// fills with its row's name and new state. The script taps one of these switches, so its
// coordinates depend on the row positions worked out in the loop.
std::shared_ptr<void> build(ui::Window& w) {
    gallery::pageTitle(w, "开关 Switch: tap to toggle, drag the knob; ValueChanged on each change");
    auto status = gallery::pageCaption(w, {20, 64, 900, 20}, "点一个开关 (tap a switch)");
    auto panel = std::make_shared<ui::View>(Rect{40, 100, 320, 400});
    panel->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96));
    panel->setCornerRadius(8);
    w.addSubview(panel);
    const char* rows[] = {"隐身",
                          "1麦          视频",
                          "                音频",
                          "2麦          视频",
                          "                音频",
                          "3麦          视频",
                          "                音频"};
    double y = 10;
    for (int i = 0; i < 7; ++i) {
        auto row = std::make_shared<ui::View>(Rect{10, y, 300, 40});
        row->setBackgroundColor(Color::whiteColor());
        auto text = std::make_shared<ui::Label>(Rect{15, 0, 200, 40});
        text->setFont(gfx::Font::boldSystemFont(16));
        text->setText(rows[i]);
        row->addSubview(text);
        // Screens give the frame of the older system's switch; it keeps its own size.
        auto sw = std::make_shared<ui::Switch>(Rect{300 - 94 - 10, 6, 94, 27});
        sw->setTag(i);
        // Row 3 (mic 2 video) and row 6 (mic 3 audio) start off. The state is set before the
        // action is attached, so the status line keeps its hint.
        sw->setOn(i != 3 && i != 6);
        std::weak_ptr<ui::Label> weak = status;
        // Copied into the action, because the rows array ends with this function while the switch
        // lives on.
        const std::string name = rows[i];
        sw->addAction(
            [weak, name](ui::Control& c, const ui::Event*) {
                auto s = weak.lock();
                if (!s) return;
                const bool on = static_cast<ui::Switch&>(c).isOn();
                s->setText("ValueChanged: " + name + " → " + (on ? "开 on" : "关 off"));
            },
            ui::ControlEventValueChanged);
        row->addSubview(sw);
        panel->addSubview(row);
        // Rows are 40 high, so a step of 50 leaves a gap after 隐身 and after each audio row, while
        // a mic's video and audio rows touch. The tops are 10, 60, 100, 150, 190, 240 and 280.
        y += i == 0 ? 50 : (i % 2 == 0 ? 50 : 40);
    }
    gallery::pageCaption(w, {420, 100, 300, 20}, "Looks: off, on, disabled, tinted");
    struct Look {
        bool on, enabled;
        // Empty leaves the switch's own colour.
        std::optional<Color> tint;
    };
    const Look looks[] = {{false, true, {}},
                          {true, true, {}},
                          {true, false, {}},
                          {true, true, Color::rgba(0.95, 0.55, 0.15)}};
    double x = 420;
    for (const Look& l : looks) {
        // The size may be zero because a switch keeps its own; the four stand at x 420, 500, 580
        // and 660.
        auto sw = std::make_shared<ui::Switch>(Rect{x, 130, 0, 0});
        sw->setOn(l.on);
        sw->setEnabled(l.enabled);
        if (l.tint) sw->setOnTintColor(*l.tint);
        w.addSubview(sw);
        x += 80;
    }
    return status;
}

// The point adds up panel, row and switch offsets: x is 40 + 10 + 196 + 25 = 271, and y is 100 for
// the panel, 100 for the row's top, 6 for the switch and 15 into it, 221. A change to the row
// steps moves this target too. The wait lets the knob finish its move.
void script(testkit::HeadlessApp& app) {
    // Toggle the third row (mic 1 audio) off with a tap.
    app.tap({40 + 10 + 300 - 104 + 25, 100 + 100 + 6 + 15});
    app.advance(0.4);
}

}  // namespace

RC_GALLERY_LIVE_PAGE("switch", "switches: the settings rows and their looks", build, script);
