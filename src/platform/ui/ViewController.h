// A screen's controller in the manner of UIKit's: the view is made on first
// use (loadView, then viewDidLoad); appearance calls come in UIKit's order
// (viewWillAppear, viewDidAppear; viewWillDisappear, viewDidDisappear), sent
// by the navigation controller, the modal presentation and the window's root.
//
// Modal presentation: the presented controller's view goes into the window
// over everything (full screen, or a centred 540 x 620 form sheet with
// rounded corners over a dimming layer); the presenter's appearance calls are
// sent only for full screen. The model (presentedViewController) changes at
// once; an animated presentation slides the view up from the bottom (cover
// vertical) or fades it in (cross dissolve) in 0.3 s. While the keyboard is
// up a form sheet rides up to just below the status bar, and comes back down
// when it goes, with the keyboard's slide.
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {

class NavigationController;
class NavigationItem;
class PopoverController;
class Window;

enum InterfaceOrientationMask : unsigned {
    OrientationMaskPortrait = 1 << 1,
    OrientationMaskLandscapeLeft = 1 << 4,
    OrientationMaskLandscapeRight = 1 << 3,
    OrientationMaskPortraitUpsideDown = 1 << 2,
};
enum class InterfaceOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 4,
    LandscapeRight = 3
};
enum RectEdge : unsigned { RectEdgeNone = 0, RectEdgeAll = 15 };
enum class ModalPresentationStyle { FullScreen, FormSheet };
enum class ModalTransitionStyle { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2 };

class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
  public:
    static constexpr double kModalDuration = 0.3;
    static constexpr double kFormSheetWidth = 540, kFormSheetHeight = 620;
    static constexpr double kFormSheetCornerRadius = 5;

    ViewController();
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    virtual const char* className() const { return "ViewController"; }

    // The view, loaded on first use.
    const ViewPtr& view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(ViewPtr v) {
        view_ = std::move(v);
        claimView();
    }
    virtual void loadView();

    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void viewDidUnload() {}
    virtual void didReceiveMemoryWarning() {}

    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) const {
        return true;
    }
    virtual bool shouldAutorotate() const { return true; }
    virtual unsigned supportedInterfaceOrientations() const {
        return OrientationMaskLandscapeLeft | OrientationMaskLandscapeRight;
    }
    virtual bool disablesAutomaticKeyboardDismissal() const { return true; }

    unsigned edgesForExtendedLayout() const { return edges_; }
    void setEdgesForExtendedLayout(unsigned e) { edges_ = e; }

    const std::string& title() const { return title_; }
    void setTitle(const std::string& t) { title_ = t; }
    NavigationItem& navigationItem();
    std::shared_ptr<NavigationController> navigationController() const {
        return navigationController_.lock();
    }
    // The popover that shows this controller, or the navigation stack that
    // holds it, while it is up; null otherwise.
    std::shared_ptr<PopoverController> popoverController() const;

    // Modal presentation.
    ModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle s) { modalStyle_ = s; }
    ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle s) { transitionStyle_ = s; }
    void presentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                               std::function<void()> completion = {});
    // Sent to the presented controller or its presenter: the top-most
    // presentation from this one goes away.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }

    // Appearance calls as a container sends them; they also reach the
    // children a container names (navigation's top screen).
    void beginAppearance(bool appearing, bool animated);
    void endAppearance();
    bool isVisible() const { return visible_; }

    Responder* nextResponder() const override;

  protected:
    // Names this controller as its view's owner.
    void claimView();
    // Containers forward appearance to their visible child.
    virtual ViewController* appearanceChild() const { return nullptr; }

    // Where a form sheet sits in the window, with the keyboard's frame (empty
    // while it is hidden).
    static Rect formSheetFrame(const Rect& window, const Rect& keyboard);

  private:
    friend class NavigationController;
    friend class PopoverController;
    Window* hostWindow();

    ViewPtr view_;
    std::string title_;
    std::unique_ptr<NavigationItem> navigationItem_;
    std::weak_ptr<NavigationController> navigationController_;
    std::weak_ptr<PopoverController> popover_;
    unsigned edges_ = RectEdgeAll;
    ModalPresentationStyle modalStyle_ = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    ViewPtr modalContainer_;  // the dimming layer of a form sheet, or the view itself
    bool visible_ = false;
    bool appearing_ = false;
    bool inTransition_ = false;
    bool animatedTransition_ = false;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

// A window's root controller: its view fills the window and it gets the
// first appearance calls.
void setRootViewController(Window& window, const ViewControllerPtr& vc);
ViewControllerPtr rootViewController(const Window& window);

}  // namespace ui
