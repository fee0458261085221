// The application's navigation controller: a skinned bar (the picture named
// by backImageString, shared through the bar appearance), a title label,
// custom bar buttons the top screen asks for, and landscape-only rotation.
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

// Callers speak to the controller, but titles and buttons belong to the screen on top at the time
// of the call. Each screen therefore sets up its own, usually in viewDidLoad, and they go away
// with it.
class LRNavigationController : public ui::NavigationController {
  public:
    // These two tag labels in the title view, the next two the strip and its label in the screen's
    // view. The update methods find the views by these numbers.
    static constexpr int kTitleTag = 3000;
    static constexpr int kDetailTitleTag = 3001;
    static constexpr int kCustomBarTag = 1008;
    static constexpr int kCustomBarTitleTag = 1009;
    using Action = std::function<void()>;

    static std::shared_ptr<LRNavigationController> initWithRootViewController(
        const ui::ViewControllerPtr& root);
    ~LRNavigationController() override;
    const char* className() const override { return "LRNavigationController"; }

    const std::optional<std::string>& backImageString() const { return backImageString_; }
    // Only stores the name; the bar changes at the next setNavigationBarImage, which the title
    // methods also call.
    void setBackImageString(std::optional<std::string> name) { backImageString_ = std::move(name); }

    void setNavigationBarImage();
    void setUpTitleView(const std::string& title);
    void setupDetailTitleView(const std::string& detail);
    // The top screen's action runs while that screen lives.
    void setUpRightItem(const std::optional<std::string>& title,
                        const std::optional<std::string>& imageString, Action selector);
    // Without an imageString a stock picture is used, and without a title the button keeps a
    // minimum width.
    void setUpLeftItem(const std::optional<std::string>& title,
                       const std::optional<std::string>& imageString, Action selector, int type);
    void setUpFinishItem();
    // An absent title falls back to the standard word for going back; tapping the item calls pop.
    void setUpBackItem(const std::optional<std::string>& title);
    void pop();
    void done();
    void hideNavigationBar(bool animated);
    void showNavigationbar(bool animated);
    void setUpCustomNavigationBarWithTitle(const std::string& title);
    void updateCustomNavigationBarTitle(const std::string& title);

    void hideRightItem();
    void setRightItemEnable();
    void setRightItemUnEnable();
    void setLeftItemShow();
    void setLeftItemHide();
    void setLeftItemEnable();
    void setLeftItemUnEnable();
    void setBackItemEnable();
    void setBackItemUnEnable();

    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) const override;
    // 8 + 16, the two landscape bits in UIKit's mask, matching the two orientations that
    // shouldAutorotateToInterfaceOrientation accepts.
    unsigned supportedInterfaceOrientations() const override { return 24; }
    bool shouldAutorotate() const override { return true; }

  private:
    std::shared_ptr<ui::Button> itemButton(const ui::ViewControllerPtr& top, Action selector);
    // Returns the view inside the chosen item, or null, so callers must be ready for null.
    ui::ViewPtr itemView(ui::BarButtonItemPtr ui::NavigationItem::*which) const;

    std::optional<std::string> backImageString_;
};
