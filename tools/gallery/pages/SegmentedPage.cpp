// Segmented controls: the user list's three lists, the profile's sex
// choice, the hall's page switch in a tool bar, a momentary one and one with
// a disabled segment; a line names the last value change.
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Toolbar.h"
#include "tools/gallery/LivePage.h"

namespace {

using gfx::Color;
using ui::Rect;

// Shows segmented controls in several states and reports value changes in one status label. The
// helper makes a control, connects it to the label and puts it into the window, and the page then
// adjusts single ones through the returned pointer. The control in the tool bar is made by hand,
// since it belongs in a bar item and not directly in the window. The script taps one segment to
// show a change.
std::shared_ptr<ui::SegmentedControl> add(ui::Window& w, const std::vector<std::string>& items,
                                          const Rect& frame, int selected,
                                          const std::shared_ptr<ui::Label>& status) {
    auto s = std::make_shared<ui::SegmentedControl>(items);
    s->setFrame(frame);
    // Chosen before the action is attached, so the starting choice cannot overwrite the label's
    // hint.
    s->setSelectedSegmentIndex(selected);
    // The action holds the label weakly: a control does not keep it alive, and a change after the
    // label is gone does nothing.
    std::weak_ptr<ui::Label> weak = status;
    s->addAction(
        [weak](ui::Control& c, const ui::Event*) {
            // The cast holds because this action is attached to a segmented control alone.
            auto& seg = static_cast<ui::SegmentedControl&>(c);
            if (auto l = weak.lock())
                l->setText(
                    "ValueChanged: segment " + std::to_string(seg.selectedSegmentIndex()) + " \"" +
                    seg.titleForSegmentAtIndex(seg.selectedSegmentIndex()).value_or("") + "\"");
        },
        ui::ControlEventValueChanged);
    w.addSubview(s);
    return s;
}

std::shared_ptr<void> build(ui::Window& w) {
    gallery::pageTitle(w, "分段 Segmented control: release on a segment to choose it");
    auto status = gallery::pageCaption(w, {20, 64, 900, 20}, "点一个分段 (tap a segment)");
    gallery::pageCaption(w, {40, 100, 400, 20}, "User lists (page 2)");
    add(w, {"麦序(3)", "管理(2)", "全部(12)"}, {40, 124, 440, 37.5}, 1, status);
    gallery::pageCaption(w, {40, 180, 400, 20}, "Profile: sex");
    add(w, {"男", "女"}, {40, 204, 100, 30}, 0, status);
    gallery::pageCaption(w, {40, 250, 400, 20}, "Momentary, and a disabled segment");
    // -1 means that no segment is selected at the start, which suits a momentary control: its
    // segments act like buttons and don't stay chosen.
    auto m = add(w, {"上一页", "刷新", "下一页"}, {40, 274, 300, 29}, -1, status);
    m->setMomentary(true);
    auto d = add(w, {"视频", "音频", "静音"}, {360, 274, 240, 29}, 0, status);
    // Index 2 is the third segment, 静音.
    d->setEnabled(false, 2);
    auto tinted = add(w, {"公聊", "私聊"}, {620, 274, 160, 29}, 1, status);
    tinted->setTintColor(Color::rgba(0.85, 0.3, 0.2));
    gallery::pageCaption(w, {40, 330, 400, 20}, "In a tool bar (the hall's page switch)");
    auto bar = std::make_shared<ui::Toolbar>(Rect{0, 354, 1024, 44});
    bar->setBarStyle(ui::BarStyle::Black);
    auto pages = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{"首页", "分类"});
    pages->setFrame({0, 0, 204, 30});
    pages->setSelectedSegmentIndex(0);
    pages->setTintColor(Color::whiteColor());
    auto flex = std::make_shared<ui::BarButtonItem>(ui::BarButtonSystemItem::FlexibleSpace);
    // The same flexible space on both sides shares the free width evenly and centres the control.
    // It has no action, so its changes don't reach the status line.
    bar->setItems({flex, std::make_shared<ui::BarButtonItem>(pages), flex});
    w.addSubview(bar);
    return status;
}

void script(testkit::HeadlessApp& app) {
    // Aims at the middle of the last third: 440 * 5 / 6 is 366 in whole numbers, so x is 406 in a
    // segment that runs from about 333 to 480. The choice moves from index 1 to 2.
    app.tap({40 + 440 * 5 / 6, 124 + 18});  // "全部(12)"
}

}  // namespace

RC_GALLERY_LIVE_PAGE("segmented", "segmented controls, also in a tool bar", build, script);
