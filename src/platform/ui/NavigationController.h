// A stack of screens under a navigation bar, in the manner of UIKit's. The
// bar shows the top screen's navigation item: its title view (or title) in
// the middle, its left (or back) and right items at the edges. A bar picture
// comes from the bar itself or from the bar appearance every bar shares.
//
// Push and pop change the stack at once; an animated one slides the views
// across the window in 0.35 s and sends the appearance calls at its end.
//
// On system 7, while the status bar is shown over the top of the controller's
// view, the bar sits just below it (y 20) with its look drawn on up behind
// the strip, and the screens start below the bar.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"

namespace ui {

class NavigationItem {
  public:
    std::optional<std::string> title;
    ViewPtr titleView;
    BarButtonItemPtr leftBarButtonItem;
    BarButtonItemPtr rightBarButtonItem;
    BarButtonItemPtr backBarButtonItem;
    bool hidesBackButton = false;
};

class NavigationBar : public View {
  public:
    static constexpr double kHeight = 44;
    static constexpr double kEdgeMargin = 5;

    explicit NavigationBar(const Rect& frame);
    const char* className() const override { return "NavigationBar"; }

    // The look every bar takes unless it has its own picture.
    static gfx::ImagePtr appearanceBackgroundImage();
    static void setAppearanceBackgroundImage(gfx::ImagePtr image);
    static bool appearanceWasSet();

    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle s);
    // The layer's contents (older systems' way of skinning one bar).
    const gfx::ImagePtr& layerContents() const { return contents_; }
    void setLayerContents(gfx::ImagePtr image);

    // Shows the item (null: empty bar); back is the item under it.
    void showItem(NavigationItem* item, NavigationItem* back, std::function<void()> backAction);
    void describe(std::string& out) const override;
    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& ctx, const Rect& rect) override;
    // How far the status bar lies over the bar's top edge; the bar's look is
    // drawn up under it.
    void setUnderStatusBar(double height);
    void render(gfx::Context& ctx) override;
    Rect visualExtent() const override;

  private:
    ViewPtr viewForItem(const BarButtonItemPtr& item, std::function<void()> fallback);
    BarStyle barStyle_ = BarStyle::Default;
    gfx::ImagePtr contents_;
    std::vector<ViewPtr> itemViews_;
    double underStatusBar_ = 0;
};

class NavigationController : public ViewController {
  public:
    static constexpr double kPushDuration = 0.35;

    static std::shared_ptr<NavigationController> initWithRootViewController(
        const ViewControllerPtr& root);
    NavigationController();
    const char* className() const override { return "NavigationController"; }

    void loadView() override;
    const std::vector<ViewControllerPtr>& viewControllers() const { return stack_; }
    ViewControllerPtr topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    void pushViewController(const ViewControllerPtr& vc, bool animated);
    ViewControllerPtr popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);

    const std::shared_ptr<NavigationBar>& navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated);
    // The bar shows the top item again (after a screen changed its items).
    void refreshBar();

    bool isTransitioning() const { return transitioning_ > 0; }
    // Puts the bar below the status bar when the view reaches under it.
    void placeBar();

  protected:
    ViewController* appearanceChild() const override { return topViewController().get(); }

    // Makes root the only screen (what initWithRootViewController does).
    void setRoot(const ViewControllerPtr& root);

  private:
    Rect contentFrame() const;
    double statusBarOverlap() const;
    void transition(const ViewControllerPtr& from, const ViewControllerPtr& to, bool animated,
                    bool forward);

    std::vector<ViewControllerPtr> stack_;
    std::shared_ptr<NavigationBar> bar_;
    bool barHidden_ = false;
    int transitioning_ = 0;
};

using NavigationControllerPtr = std::shared_ptr<NavigationController>;

}  // namespace ui
