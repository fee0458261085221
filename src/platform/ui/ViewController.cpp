/*
 * Drives a screen's controller from first view load to modal presentation and dismissal. Its
 * appearance calls run in pairs: beginAppearance opens a transition and endAppearance settles it,
 * and both pass the call on to the container's visible child. Presenting and dismissing open the
 * pair at once and close it in a finish callback, which runs after the animation or directly when
 * there is none. A presenter owns what it presents, while the link back is weak, so the two form
 * no cycle.
 */
#include "platform/ui/ViewController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace ui {

// Constructor and destructor are defined here because the header only forward-declares
// NavigationItem, and destroying the unique_ptr needs the full type.
ViewController::ViewController() = default;
ViewController::~ViewController() = default;

// view_ is set before viewDidLoad runs, so that hook may call view() without loading again. A
// loadView override must assign view_ before it calls view(), or it recurses.
const ViewPtr& ViewController::view() {
    if (!view_) {
        loadView();
        if (!view_) view_ = std::make_shared<View>(Screen::bounds());
        claimView();
        viewDidLoad();
    }
    // A controller made and loaded before anything held it could not name
    // itself yet.
    if (view_->controller_.expired()) claimView();
    return view_;
}

// weak_from_this() is empty until a shared_ptr owns the controller, so a claim made in a
// constructor names nobody and view() repeats it later.
void ViewController::claimView() {
    if (view_) view_->controller_ = weak_from_this();
}

void ViewController::loadView() {
    view_ = std::make_shared<View>(Screen::bounds());
    view_->setBackgroundColor(Color::whiteColor());
}

NavigationItem& ViewController::navigationItem() {
    if (!navigationItem_) navigationItem_ = std::make_unique<NavigationItem>();
    return *navigationItem_;
}

std::shared_ptr<PopoverController> ViewController::popoverController() const {
    if (auto p = popover_.lock()) return p;
    if (auto nav = navigationController()) return nav->popover_.lock();
    return nullptr;
}

Responder* ViewController::nextResponder() const {
    return view_ ? view_->superview().get() : nullptr;
}

// A repeated call in the same direction is dropped, but an opposite one turns a running transition
// round. After begin(true), begin(false), the first endAppearance sends viewDidDisappear and the
// second finds nothing to end.
void ViewController::beginAppearance(bool appearing, bool animated) {
    if (inTransition_ && appearing_ == appearing) return;
    if (!inTransition_ && visible_ == appearing) return;
    inTransition_ = true;
    appearing_ = appearing;
    animatedTransition_ = animated;
    if (appearing) {
        view();
        viewWillAppear(animated);
    } else {
        viewWillDisappear(animated);
    }
    if (auto* child = appearanceChild()) child->beginAppearance(appearing, animated);
}

void ViewController::endAppearance() {
    if (!inTransition_) return;
    // The state is settled before the hooks run, so a hook that starts another transition is not
    // mistaken for part of this one.
    inTransition_ = false;
    visible_ = appearing_;
    if (visible_)
        viewDidAppear(animatedTransition_);
    else
        viewDidDisappear(animatedTransition_);
    if (auto* child = appearanceChild()) child->endAppearance();
}

// Looks at its own view first, then up through the navigation controller and the presenter. It
// does not load a view, and gives null when none of them is in a window.
Window* ViewController::hostWindow() {
    if (view_ && view_->window()) return view_->window();
    if (auto nav = navigationController()) return nav->hostWindow();
    if (auto p = presentingViewController()) return p->hostWindow();
    return nullptr;
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                                           std::function<void()> completion) {
    if (!vc || vc.get() == this) return;
    // One presentation at a time for each controller. The refused calls return without running
    // completion.
    if (presented_) {
        RC_LOGW("ui: present: %s already presents %s", className(), presented_->className());
        return;
    }
    Window* window = hostWindow();
    if (!window) {
        RC_LOGW("ui: present: %s is not in a window", className());
        return;
    }
    presented_ = vc;
    // Set before the view loads, so viewDidLoad can already ask for its presenter.
    vc->presenting_ = weak_from_this();
    const ViewPtr& shown = vc->view();
    Rect target;
    const Rect wb = window->bounds();
    const bool sheet = vc->modalStyle_ == ModalPresentationStyle::FormSheet;
    if (sheet) {
        auto dim = std::make_shared<View>(wb);
        dim->setBackgroundColor(Color::rgba(0, 0, 0, 0.4));
        target = formSheetFrame(
            wb, window->keyboard().isVisible() ? window->keyboard().frame() : Rect{});
        shown->setCornerRadius(kFormSheetCornerRadius);
        shown->setClipsToBounds(true);
        dim->addSubview(shown);
        vc->modalContainer_ = dim;
        // The sheet rides up over the keyboard and back down after it.
        std::weak_ptr<View> weakShown = shown;
        window->keyboard().observe(dim, [weakShown, wb](const KeyboardNotice& n, bool showing) {
            ViewPtr v = weakShown.lock();
            if (!v) return;
            const Rect to = formSheetFrame(wb, showing ? n.frameEnd : Rect{});
            Animator::animateWithDuration(n.duration, [v, to] { v->setFrame(to); });
        });
    } else {
        target = wb;
        vc->modalContainer_ = shown;
    }
    window->addSubview(vc->modalContainer_);
    const bool full = vc->modalStyle_ == ModalPresentationStyle::FullScreen;
    vc->beginAppearance(true, animated);
    if (full) beginAppearance(false, animated);
    std::weak_ptr<ViewController> self = weak_from_this();
    // Holds both controllers weakly, so a running animation does not prolong their lives. The flag
    // it is passed is ignored.
    auto finish = [self, weakVc = std::weak_ptr<ViewController>(vc), full,
                   completion = std::move(completion)](bool) {
        if (auto v = weakVc.lock()) v->endAppearance();
        if (auto s = self.lock(); s && full) s->endAppearance();
        if (completion) completion();
    };
    if (animated && vc->transitionStyle_ != ModalTransitionStyle::CoverVertical) {
        // Cross dissolve (and the flip, drawn as one): the sheet fades in.
        shown->setFrame(target);
        ViewPtr fading = vc->modalContainer_;
        fading->setAlpha(0);
        Animator::animateWithDuration(
            kModalDuration, [fading] { fading->setAlpha(1); }, finish);
    } else if (animated) {
        // Only the sheet slides, the dimming layer being in place from the start. In a window 768
        // high it goes from y 768 to y 74.
        Rect start = target;
        start.origin.y = wb.size.height;
        shown->setFrame(start);
        Animator::animateWithDuration(
            kModalDuration, [shown, target] { shown->setFrame(target); }, finish);
    } else {
        shown->setFrame(target);
        finish(true);
    }
}

// A 1024 x 768 window gives x (1024 - 540) / 2 = 242 and y (768 - 620) / 2 = 74. With the
// keyboard's top at 416, 416 - 620 = -204 is above the status bar, so y becomes the smaller of 74
// and the bar's height.
Rect ViewController::formSheetFrame(const Rect& window, const Rect& keyboard) {
    Rect r{(window.size.width - kFormSheetWidth) / 2, (window.size.height - kFormSheetHeight) / 2,
           kFormSheetWidth, kFormSheetHeight};
    if (!keyboard.isEmpty() && keyboard.minY() < window.maxY()) {
        // As high as it fits over the keyboard, but not under the status bar.
        r.origin.y = std::min(
            r.origin.y, std::max(Window::kStatusBarHeight, keyboard.minY() - kFormSheetHeight));
    }
    return r;
}

// With A presenting B and B presenting C, a call on B or C removes C, and a call on A removes
// both.
void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    if (!presented_) {
        if (auto p = presentingViewController()) p->dismissViewController(animated, completion);
        return;
    }
    std::shared_ptr<ViewController> vc = presented_;
    // Unanimated, so the upper presentation is wholly gone before this one starts to leave.
    if (vc->presented_) vc->dismissViewController(false);
    presented_.reset();
    vc->presenting_.reset();
    // Read again here, so the style must not change while presented, or the presenter's appearance
    // calls lose their balance.
    const bool full = vc->modalStyle_ == ModalPresentationStyle::FullScreen;
    vc->beginAppearance(false, animated);
    if (full) beginAppearance(true, animated);
    ViewPtr container = vc->modalContainer_;
    vc->modalContainer_.reset();
    std::weak_ptr<ViewController> self = weak_from_this();
    // Owns the controller, since presented_ has already let go of it and viewDidDisappear is still
    // to come.
    auto finish = [self, vc, container, full, completion = std::move(completion)](bool) {
        if (container) {
            container->removeFromSuperview();
            container->setAlpha(1);  // a dissolve faded it out
        }
        vc->endAppearance();
        if (auto s = self.lock(); s && full) s->endAppearance();
        if (completion) completion();
    };
    if (animated && vc->view_ && vc->transitionStyle_ != ModalTransitionStyle::CoverVertical &&
        container) {
        Animator::animateWithDuration(
            kModalDuration, [container] { container->setAlpha(0); }, finish);
    } else if (animated && vc->view_) {
        ViewPtr shown = vc->view_;
        Rect end = shown->frame();
        // The frame is in the superview's coordinates, so its height puts the view just below the
        // bottom edge.
        end.origin.y =
            shown->superview() ? shown->superview()->bounds().size.height : Window::kScreenHeight;
        Animator::animateWithDuration(
            kModalDuration, [shown, end] { shown->setFrame(end); }, finish);
    } else {
        finish(true);
    }
}

// The old root goes through its whole disappearance before the new one is installed. The new view
// has its frame and its place in the window before viewWillAppear. A null controller leaves the
// window without a root.
void setRootViewController(Window& window, const ViewControllerPtr& vc) {
    if (auto old = window.rootViewController()) {
        old->beginAppearance(false, false);
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        old->endAppearance();
    }
    window.setRootViewControllerPtr(vc);
    if (!vc) return;
    vc->view()->setFrame(window.rootViewFrame());
    window.addSubview(vc->view());
    vc->beginAppearance(true, false);
    vc->endAppearance();
}

ViewControllerPtr rootViewController(const Window& window) {
    return window.rootViewController();
}

}  // namespace ui
