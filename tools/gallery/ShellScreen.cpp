/*
 * Draws one named state of the application's shell. A name outside the list ends the call with
 * null; otherwise a headless app gets a navigation controller over a plain base screen, with its
 * title, detail line and both bar buttons filled in. That settled screen is the common start, and
 * one branch then adds the overlay, popover, alert or second screen the name asks for. The app
 * lives for a single call, so no state passes from one picture to the next.
 */
#include "tools/gallery/ShellScreen.h"

#include <memory>

#include "app/base/LRBaseViewController.h"
#include "app/base/LRNavigationController.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverController.h"

namespace gallery {

namespace {

// A screen with something of its own to show under the overlays.
class ShellScreen : public LRBaseViewController {
  public:
    using LRBaseViewController::LRBaseViewController;
    // The base class goes first, so the label and rows are added over whatever it sets up.
    void viewDidLoad() override {
        LRBaseViewController::viewDidLoad();
        auto label = std::make_shared<ui::Label>(ui::Rect{40, 40, 600, 30});
        label->setText("基础页面 Base screen");
        label->setFont(gfx::Font::boldSystemFont(20));
        label->setTextColor(gfx::Color::rgba(0.3, 0.25, 0.2, 1));
        view()->addSubview(label);
        // Rows are 60 high at a step of 70, leaving gaps of 10: row 0 starts at 100, row 5 at 450
        // and ends at 510. The text counts from 1.
        for (int i = 0; i < 6; ++i) {
            auto row = std::make_shared<ui::View>(ui::Rect{40, 100.0 + i * 70, 940, 60});
            row->setBackgroundColor(gfx::Color::whiteColor());
            row->setCornerRadius(6);
            row->setBorderWidth(1);
            row->setBorderColor(gfx::Color::rgba(0.85, 0.8, 0.75, 1));
            auto text = std::make_shared<ui::Label>(ui::Rect{16, 15, 600, 30});
            text->setText("房间 " + std::to_string(i + 1) + "  Room " + std::to_string(i + 1));
            row->addSubview(text);
            view()->addSubview(row);
        }
    }
};

// Answers the network question with 0 and leaves every other answer to the base environment.
class LoggedOutOffline : public LRBaseEnvironment {
  public:
    int examineNetWorkStatus() const override { return 0; }
};

}  // namespace

// The gate for renderShell: a new state needs its name here as well as a branch there. "shell" has
// no branch, being the base screen alone.
const std::vector<std::string>& shellScreens() {
    static const std::vector<std::string> names{
        "shell",       "shell-tip",     "shell-picture-tip", "shell-load", "shell-loadtitle",
        "shell-nonet", "shell-popover", "shell-alert",       "shell-push", "shell-upgrade"};
    return names;
}

gfx::ImagePtr renderShell(const std::string& screen) {
    bool known = false;
    for (const auto& n : shellScreens()) known |= n == screen;
    if (!known) return nullptr;
    testkit::HeadlessApp app;
    auto env = std::make_shared<LoggedOutOffline>();
    auto base = std::make_shared<ShellScreen>(env);
    base->setShouldShowBaseImageView(false);
    auto nav = LRNavigationController::initWithRootViewController(base);
    app.showController(nav);
    nav->setUpTitleView("大厅 Hall");
    nav->setupDetailTitleView("在线 1024 人");
    nav->setUpRightItem(std::string("完成"), std::nullopt, [] {});
    nav->setUpLeftItem(
        std::string("返回"), std::nullopt, [] {}, 0);
    app.runUntilIdle();
    // Held outside the branches so that the popover is still alive at the render; a pointer local
    // to its branch would let go of it before then.
    std::shared_ptr<ui::PopoverController> popover;
    if (screen == "shell-tip") {
        base->addTipView("收藏成功");
    } else if (screen == "shell-picture-tip") {
        base->addTipView("无法连接网络，请配置您的网络重新尝试！", "Icon_not_work");
    } else if (screen == "shell-load") {
        base->addFullLoadView("正在进入房间", 0.7);
    } else if (screen == "shell-loadtitle") {
        base->addLoadView("加载中");
        base->addLoadView();
    } else if (screen == "shell-nonet") {
        // Walks a copy of the subview list, because removeFromSuperview changes the original
        // during the loop. The heading is a label and stays; the six rows are plain views and go,
        // leaving room for the no-network view.
        for (const auto& v : std::vector<ui::ViewPtr>(base->view()->subviews()))
            if (dynamic_cast<ui::Label*>(v.get()) == nullptr) v->removeFromSuperview();
        base->showNoNetworkView();
    } else if (screen == "shell-popover") {
        auto content = std::make_shared<ui::ViewController>();
        content->view()->setBackgroundColor(gfx::Color::whiteColor());
        auto label = std::make_shared<ui::Label>(ui::Rect{10, 10, 240, 30});
        label->setText("弹出框 Popover");
        content->view()->addSubview(label);
        popover = std::make_shared<ui::PopoverController>(content);
        popover->setPopoverContentSize({260, 200});
        // The popover points at the button set up by setUpRightItem above, so that call must come
        // first. The rectangle is in the button's own coordinates, hence bounds and not frame.
        auto anchor = nav->topViewController()->navigationItem().rightBarButtonItem->customView();
        popover->presentPopoverFromRect(anchor->bounds(), *anchor, ui::PopoverArrowDirectionUp,
                                        false);
    } else if (screen == "shell-alert") {
        base->OnNeedInputRoomPassword();
        // Typed once the alert has been asked for, so that there is a field to receive the text.
        app.typeText("secret");
    } else if (screen == "shell-upgrade") {
        base->showForcedUpgradeAlert("新版本 2.0 已发布：\n1. 房间更流畅\n2. 修复若干问题");
    } else if (screen == "shell-push") {
        auto next = std::make_shared<ShellScreen>(env);
        next->setShouldShowBaseImageView(false);
        // The one animated push. The title and back item are set after it, when the new screen is
        // on top of the stack.
        nav->pushViewController(next, true);
        nav->setUpTitleView("房间 Room");
        nav->setUpBackItem(std::nullopt);
        // Half of a slide of about 0.34 seconds, so both screens are partly in the picture.
        app.advance(0.17);  // half way along the slide
    }
    app.runUntilIdle();
    return app.render();
}

}  // namespace gallery
