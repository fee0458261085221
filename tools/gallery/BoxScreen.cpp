/*
 * Builds a window in which one delegate object receives the callbacks of a paged grid, a
 * tap-catching cover and a slide-in panel. Each callback writes what happened into a shared status
 * label, so the effect of a tap can be read on the screen. The button actions hold weak pointers
 * and do nothing once their target is gone. The delegate is kept alive through the returned
 * struct, so the caller has to hold on to it for as long as taps should be handled.
 */
#include "tools/gallery/BoxScreen.h"

#include <string>

#include "app/widgets/KF_ToolbarView.h"
#include "app/widgets/LRCoverView.h"
#include "app/widgets/LRFontCategory.h"
#include "app/widgets/MYShowBoxScrollView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace gallery {

using gfx::Color;
using ui::Rect;

namespace {

// Answers for all three widgets, so that they share one status label. The callbacks use that label
// without a null check, so it has to be set before the window takes any taps.
class Screen : public MYShowBoxScrollViewDelegate,
               public LRCoverViewDelegate,
               public KF_ToolbarViewDelegate {
  public:
    std::shared_ptr<ui::Label> status;
    std::weak_ptr<ui::Window> window;

    // Makes a new view on each call. The tile is inset by 6 on every side of the 85 by 114 box
    // size given to the grid: 6 + 73 + 6 and 6 + 102 + 6. The number is added after the tile so
    // that it lies on top.
    ui::ViewPtr styleBoxViewCellWithIndex(int32_t index) override {
        auto box = std::make_shared<ui::View>();
        auto tile = std::make_shared<ui::View>(Rect{6, 6, 73, 102});
        // The colour runs through twelve steps and starts again: box 6 gets 0.5, which gives red
        // 0.725 and blue 0.70, and box 12 looks like box 0.
        double hue = (index % 12) / 12.0;
        tile->setBackgroundColor(Color::rgba(0.55 + 0.35 * hue, 0.75, 0.95 - 0.5 * hue));
        tile->setCornerRadius(10);
        box->addSubview(tile);
        auto face = std::make_shared<ui::Label>(Rect{6, 6, 73, 102});
        face->setTextAlignment(gfx::TextAlignment::Center);
        face->setFont(LRFontCategory::maxBoldFont());
        face->setText(std::to_string(index));
        box->addSubview(face);
        return box;
    }
    void selectedItemIndex(int32_t index) override {
        status->setText("点击了第 " + std::to_string(index) + " 个 (box " + std::to_string(index) +
                        ")");
    }
    // The button action that made the cover keeps no pointer to it, so taking it out of the window
    // may destroy it. That is why the removal comes last.
    void coverViewTap(LRCoverView& cover) override {
        status->setText("遮罩吞掉了点击 (the cover swallowed the tap)");
        cover.removeFromSuperview();
    }
    void didFinashed(KF_ToolbarView& panel) override { hide(panel, "完成 (done)"); }
    void didCanceled(KF_ToolbarView& panel) override { hide(panel, "取消 (cancel)"); }
    // Shared by done and cancel, which differ only in the text. The panel is moved down to y 768,
    // not removed, so the picker button can show it again. The block captures panel by reference,
    // so it must have run by the time the caller's panel goes away.
    void hide(KF_ToolbarView& panel, const std::string& what) {
        status->setText(what);
        ui::Animator::animateWithDuration(0.3, [&] {
            ui::Rect f = panel.frame();
            panel.setFrame({f.x(), 768, f.width(), f.height()});
        });
    }
};

std::shared_ptr<ui::Button> textButton(const std::string& title, const Rect& frame) {
    auto b = std::make_shared<ui::Button>(frame);
    b->setTitle(title, ui::ControlStateNormal);
    b->setTitleColor(Color::whiteColor(), ui::ControlStateNormal);
    b->setBackgroundColor(Color::rgba(0.2, 0.45, 0.85));
    b->setCornerRadius(6);
    return b;
}

}  // namespace

// The order in which views are added to the window is also their stacking order, which matters for
// the panel and the cover.
BoxScreen makeBoxScreen() {
    BoxScreen s;
    s.window = std::make_shared<ui::Window>();
    s.window->setBackgroundColor(Color::white(0.93));
    auto screen = std::make_shared<Screen>();
    screen->window = s.window;
    // A shared_ptr<void> still destroys the object as a Screen, so the header can keep the
    // delegate alive without knowing its class.
    s.keep = screen;

    auto title = std::make_shared<ui::Label>(Rect{20, 20, 984, 30});
    title->setFont(LRFontCategory::maxBoldFont());
    title->setText("盒子网格 Box grid: 40 boxes, 3 x 12, swipe for page 2");
    s.window->addSubview(title);
    screen->status = std::make_shared<ui::Label>(Rect{20, 60, 984, 24});
    screen->status->setText("点一个盒子 (tap a box)");
    s.window->addSubview(screen->status);

    // A page holds 3 * 12 = 36 boxes, so 40 boxes leave 4 for page 2. Twelve boxes of 85 take 1020
    // of the 1024 width, and three rows of 114 take 342 of the 372 height.
    s.grid = std::make_shared<MYShowBoxScrollView>(Rect{0, 200, 1024, 372}, 40, 3, 12,
                                                   ui::Size{85, 114}, screen);
    s.grid->setBackgroundColor(Color::white(0.35));
    s.window->addSubview(s.grid);

    auto coverButton = textButton("遮罩 Cover", Rect{20, 110, 160, 44});
    // The window owns the button and the button owns its action, so a strong pointer to the window
    // in the action would form a cycle that never gets freed.
    std::weak_ptr<ui::Window> weakWindow = s.window;
    std::weak_ptr<Screen> weakScreen = screen;
    coverButton->addAction(
        [weakWindow, weakScreen](ui::Control&, const ui::Event*) {
            auto w = weakWindow.lock();
            auto sc = weakScreen.lock();
            if (!w || !sc) return;
            // Each tap makes a new cover, sized to the window as it is then. Being added last it
            // lies over the buttons too, so the next tap lands on it and not on the button.
            auto cover = std::make_shared<LRCoverView>(w->bounds());
            cover->setAlpha(0.4);
            cover->setDelegate(sc);
            w->addSubview(cover);
        },
        ui::ControlEventTouchUpInside);
    s.window->addSubview(coverButton);
    // Worked out by hand from the button's frame: 20 + 160 / 2 and 110 + 44 / 2. Change it along
    // with the frame, or scripted taps will miss.
    s.coverButton = {100, 132};

    // Starts at the same y that hide sends it back to, so the two values have to stay equal. Its
    // height is the top 44, left free for the bar, plus the 216 of the picker label.
    s.panel = std::make_shared<KF_ToolbarView>(Rect{0, 768, 1024, 260});
    s.panel->setTag(9090);
    s.panel->setDelegate(screen);
    auto picker = std::make_shared<ui::Label>(Rect{0, 44, 1024, 216});
    picker->setTextAlignment(gfx::TextAlignment::Center);
    picker->setText("选择器 (a picker goes here)");
    s.panel->addSubview(picker);
    auto panelButton = textButton("选择栏 Picker bar", Rect{200, 110, 200, 44});
    // Weak for the same reason as in the cover action: the window holds both this button and the
    // panel, and the action should not keep the panel alive by itself.
    std::weak_ptr<KF_ToolbarView> weakPanel = s.panel;
    panelButton->addAction(
        [weakPanel](ui::Control&, const ui::Event*) {
            if (auto p = weakPanel.lock()) p->showToolbarView(true);
        },
        ui::ControlEventTouchUpInside);
    s.window->addSubview(panelButton);
    // Again the centre of the frame: 200 + 200 / 2 and 110 + 44 / 2.
    s.panelButton = {300, 132};
    // Added after the grid and the buttons so that it slides in over them.
    s.window->addSubview(s.panel);
    s.window->makeKeyAndVisible();
    return s;
}

}  // namespace gallery
