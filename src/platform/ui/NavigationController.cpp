/*
 * Keeps a stack of screens and shows the top one under a bar built from its navigation item. Push
 * and pop change the stack first and then call transition(), which rebuilds the bar, inserts the
 * new view below it, and sends the appearance calls around the change of views. The container view
 * calls placeBar() whenever its frame, layout or window changes, and contentFrame() derives the
 * screen's area from where the bar then lies. The controller must be owned by a shared_ptr,
 * because it hands out references to itself through shared_from_this().
 */
#include "platform/ui/NavigationController.h"

#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// The flag is separate from the picture because a null picture may be set on purpose:
// appearanceWasSet() is then true although there is nothing to draw.
struct Appearance {
    gfx::ImagePtr background;
    bool set = false;
};

Appearance& appearance() {
    static Appearance a;
    return a;
}

// A titled bar item: a bordered rounded panel with its title.
std::shared_ptr<Button> titledItemButton(const std::string& title) {
    auto b = std::make_shared<Button>(Rect{}, ButtonType::Custom);
    b->setTitle(title, ControlStateNormal);
    b->setTitleColor(Color::whiteColor(), ControlStateNormal);
    b->titleLabel()->setFont(gfx::Font::boldSystemFont(12));
    b->setBackgroundColor(Color::rgba(0.25, 0.25, 0.25, 1));
    b->setCornerRadius(5);
    b->setBorderWidth(1);
    b->setBorderColor(Color::rgba(0.1, 0.1, 0.1, 1));
    // The width follows the text plus 20, so a title 40 wide gives a button 60 wide. The y of 7
    // centres the height of 30 in the bar's 44. The font measured must stay the one set on the
    // label.
    const double w = gfx::measureText(title, gfx::Font::boldSystemFont(12)).width + 20;
    b->setFrame({0, 7, w, 30});
    return b;
}

}  // namespace

NavigationBar::NavigationBar(const Rect& frame) : View(frame) {
    setAutoresizingMask(AutoresizingFlexibleWidth);
}

gfx::ImagePtr NavigationBar::appearanceBackgroundImage() {
    return appearance().background;
}

void NavigationBar::setAppearanceBackgroundImage(gfx::ImagePtr image) {
    appearance().background = std::move(image);
    appearance().set = true;
}

bool NavigationBar::appearanceWasSet() {
    return appearance().set;
}

void NavigationBar::setBarStyle(BarStyle s) {
    barStyle_ = s;
    setNeedsDisplay();
}

void NavigationBar::setLayerContents(gfx::ImagePtr image) {
    contents_ = std::move(image);
    setNeedsDisplay();
}

// A custom view wins over a title. Null comes back for no item and for a system item, and
// showItem() then treats that side as empty, which on the left lets the back button in. The
// enabled state is copied once, so a later change to the item shows only after the bar is built
// again.
ViewPtr NavigationBar::viewForItem(const BarButtonItemPtr& item, std::function<void()> fallback) {
    if (!item) return nullptr;
    if (item->customView()) return item->customView();
    if (item->systemItem() != BarButtonSystemItem::None) return nullptr;
    auto b = titledItemButton(item->title().value_or(""));
    b->setEnabled(item->isEnabled());
    // The button holds the item weakly, so a tap after the item has gone runs only the fallback,
    // if there is one.
    std::weak_ptr<BarButtonItem> weak = item;
    b->addAction(
        [weak, fallback](Control&, const Event*) {
            if (auto i = weak.lock()) i->trigger();
            if (fallback) fallback();
        },
        ControlEventTouchUpInside);
    return b;
}

void NavigationBar::showItem(NavigationItem* item, NavigationItem* back,
                             std::function<void()> backAction) {
    // A view a screen has moved elsewhere since (into a container) stays there.
    for (const ViewPtr& v : itemViews_)
        if (v->superview().get() == this) v->removeFromSuperview();
    // The old views are dropped before the null check, so a null item leaves an empty bar.
    itemViews_.clear();
    if (!item) return;
    const double w = bounds().size.width, h = bounds().size.height;
    // A title view is centred.
    auto placeTitle = [&](const ViewPtr& v, double x) {
        Rect f = v->frame();
        f.origin = {x, (h - f.size.height) / 2};
        v->setFrame(f);
        addSubview(v);
        itemViews_.push_back(v);
    };
    // An item's view keeps the frame its screen gave it, inside a holder
    // placed so that the view is centred in the bar's height, as UIKit
    // centres bar items whatever their own y.
    auto holderWidth = [](const ViewPtr& v) { return v->frame().origin.x + v->frame().size.width; };
    auto place = [&](const ViewPtr& v, double x) {
        const Rect f = v->frame();
        // The view's own y is taken off because it still applies inside the holder. In a bar 44
        // high, a view 30 high with y 7 gets a holder at 7 - 7 = 0; with y 0 the holder is at 7.
        // Either way the view lands at 7.
        const double y = std::round((h - f.size.height) / 2) - f.origin.y;
        auto holder = std::make_shared<View>(Rect{x, y, holderWidth(v), h});
        holder->addSubview(v);
        addSubview(holder);
        itemViews_.push_back(holder);
    };
    ViewPtr left = viewForItem(item->leftBarButtonItem, {});
    // A left item takes the place of the back button, and the root screen has no item under it, so
    // it gets none. The title comes from the back item of the screen below, then from that
    // screen's own title.
    if (!left && back && !item->hidesBackButton) {
        // The system's own word in the app's language when the screen below has no title.
        std::string title = "返回";
        if (back->backBarButtonItem && back->backBarButtonItem->title())
            title = *back->backBarButtonItem->title();
        else if (back->title)
            title = *back->title;
        auto b = titledItemButton(title);
        b->addAction([backAction](Control&, const Event*) { backAction(); },
                     ControlEventTouchUpInside);
        left = b;
    }
    if (left) place(left, kEdgeMargin);
    // The holder's right edge stops 5 short of the bar's: in a bar 320 wide, a view 60 wide at its
    // own x of 0 starts at 255.
    if (ViewPtr right = viewForItem(item->rightBarButtonItem, {}))
        place(right, w - kEdgeMargin - holderWidth(right));
    // A title view is used even when the item also has a title; with neither, the middle stays
    // empty.
    ViewPtr title = item->titleView;
    if (!title && item->title) {
        auto label = std::make_shared<Label>();
        label->setText(*item->title);
        label->setFont(gfx::Font::boldSystemFont(20));
        label->setTextColor(Color::whiteColor());
        label->setTextAlignment(TextAlignment::Center);
        label->sizeToFit();
        title = label;
    }
    if (title) placeTitle(title, (w - title->frame().size.width) / 2);
}

void NavigationBar::describe(std::string& out) const {
    out += barStyle_ == BarStyle::Black ? " style=black" : " style=default";
    if (contents_ || appearance().background) out += " picture";
}

void NavigationBar::setUnderStatusBar(double height) {
    if (underStatusBar_ == height) return;
    // Marked before the height changes, while visualExtent() still covers the old strip; the new
    // height is redrawn after it is stored.
    markDirty();
    underStatusBar_ = height;
    setNeedsDisplay();
}

// The strip lies above the bar's own bounds, at negative y, so it has to be added here: a height
// of 20 adds an area from y -20 to 0.
Rect NavigationBar::visualExtent() const {
    Rect r = View::visualExtent();
    return r.unionWith({0, -underStatusBar_, bounds().width(), underStatusBar_});
}

void NavigationBar::render(gfx::Context& ctx) {
    // Under the status bar the bar's look goes on upwards, as system 7 draws
    // a bar at the top of the screen.
    if (underStatusBar_ > 0 && !isHidden()) {
        // The strip is drawn in the bar's own coordinates, hence the superview transform. Save and
        // restore keep that transform and the clip from reaching View::render() below.
        ctx.save();
        ctx.concat(transformToSuperview());
        const Rect strip{0, -underStatusBar_, bounds().width(), underStatusBar_};
        const gfx::ImagePtr& picture = contents_ ? contents_ : appearance().background;
        if (picture) {
            ctx.clipToRect(strip);
            // The picture is stretched over strip and bar together, and the clip keeps just the
            // strip. With a height of 20 over a bar of 44 it is scaled to 64, and its top 20 show
            // here; drawRect() draws the bar's part by itself.
            ctx.drawImage(*picture, {0, -underStatusBar_, bounds().width(),
                                     bounds().height() + underStatusBar_});
        } else {
            // These colours must match those in drawRect(), or a seam shows between the strip and
            // the bar.
            ctx.setFillColor(barStyle_ == BarStyle::Black ? Color::rgba(0.1, 0.1, 0.1, 1)
                                                          : Color::rgba(0.43, 0.52, 0.64, 1));
            ctx.fillRect(strip);
        }
        ctx.restore();
    }
    View::render(ctx);
}

void NavigationBar::drawRect(gfx::Context& ctx, const Rect& rect) {
    const gfx::ImagePtr& picture = contents_ ? contents_ : appearance().background;
    if (picture) {
        ctx.drawImage(*picture, bounds());
        return;
    }
    if (barStyle_ == BarStyle::Black) {
        ctx.setFillColor(Color::rgba(0.1, 0.1, 0.1, 1));
    } else {
        ctx.setFillColor(Color::rgba(0.43, 0.52, 0.64, 1));
    }
    ctx.fillRect(bounds());
    ctx.setFillColor(Color::rgba(0, 0, 0, 0.5));
    ctx.fillRect({0, bounds().size.height - 1, bounds().size.width, 1});
}

NavigationController::NavigationController() = default;

std::shared_ptr<NavigationController> NavigationController::initWithRootViewController(
    const ViewControllerPtr& root) {
    // The root is set after construction because setRoot() calls shared_from_this(), which needs a
    // shared_ptr that already owns the object.
    auto nav = std::make_shared<NavigationController>();
    nav->setRoot(root);
    return nav;
}

void NavigationController::setRoot(const ViewControllerPtr& root) {
    if (!root) return;
    // Replaces the whole stack without a transition, so no view is moved and no appearance call is
    // sent; loadView() places the root's view later.
    stack_ = {root};
    root->navigationController_ =
        std::static_pointer_cast<NavigationController>(shared_from_this());
}

namespace {

// The controller's view: it keeps the bar below the status bar while the
// view reaches under it (system 7 lays the status bar over the page).
class NavigationContainer : public View {
  public:
    // The owner is held weakly because the controller keeps this view; a strong pointer back would
    // keep both alive for good.
    NavigationContainer(const Rect& frame, std::weak_ptr<NavigationController> owner)
        : View(frame), owner_(std::move(owner)) {}
    const char* className() const override { return "View"; }
    void layoutSubviews() override { place(); }
    void didMoveToWindow() override { place(); }
    void setFrame(const Rect& frame) override {
        // The base class stores the new frame first, since placeBar() measures from it.
        View::setFrame(frame);
        place();
    }

  private:
    void place() {
        if (auto nav = owner_.lock()) nav->placeBar();
    }

    std::weak_ptr<NavigationController> owner_;
};

}  // namespace

void NavigationController::loadView() {
    auto v = std::make_shared<NavigationContainer>(
        Screen::bounds(), std::static_pointer_cast<NavigationController>(shared_from_this()));
    v->setBackgroundColor(Color::blackColor());
    v->setClipsToBounds(true);
    // Set before contentFrame() is asked, so that it measures this view. The bar goes in before
    // the screen, which needs it as the sibling to be inserted below.
    setView(v);
    v->addSubview(navigationBar());
    if (auto top = topViewController()) {
        top->view()->setFrame(contentFrame());
        v->insertSubviewBelow(top->view(), bar_.get());
    }
    refreshBar();
}

// Gives how far the status bar reaches down over the view's top. A strip ending at 20 over a view
// at the window's top gives 20; over a view starting at 64 it gives 0, never a negative. The first
// check also keeps view() from loading the view just to measure it.
double NavigationController::statusBarOverlap() const {
    if (!isViewLoaded() || barHidden_) return 0;
    const ViewPtr& v = const_cast<NavigationController*>(this)->view();
    Window* w = v->window();
    if (!w || !Device::isSystem7OrLater()) return 0;
    const Rect strip = w->statusBarFrame();
    if (strip.isEmpty()) return 0;
    const double top = v->convertPointToView({0, 0}, nullptr).y;
    return std::max(0.0, strip.maxY() - top);
}

// Frames are written only when they differ, so the calls from the container's layout settle
// instead of repeating. While a slide runs the top screen is left alone, because the animation is
// moving its frame.
void NavigationController::placeBar() {
    if (!bar_) return;
    const double overlap = statusBarOverlap();
    Rect f = bar_->frame();
    if (f.y() != overlap) {
        bar_->setFrame({f.x(), overlap, f.width(), f.height()});
        bar_->setUnderStatusBar(overlap);
    }
    // The screen in front fills what the bar leaves, whatever size the stack
    // is given later (a form sheet, a popover), as its own layout expects.
    if (auto top = topViewController(); top && top->isViewLoaded() && !transitioning_) {
        const Rect content = contentFrame();
        if (top->view()->frame() != content) top->view()->setFrame(content);
    }
}

const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() {
    if (!bar_) bar_ = std::make_shared<NavigationBar>(Rect{0, 0, Window::kScreenWidth, 44});
    return bar_;
}

Rect NavigationController::contentFrame() const {
    const Rect b = isViewLoaded() ? const_cast<NavigationController*>(this)->view()->bounds()
                                  : Screen::bounds();
    if (barHidden_) return b;
    // With the bar at y 20 the screen starts at 64, so a view 480 high leaves it 416. A hidden bar
    // leaves the whole bounds.
    const double top = (bar_ ? bar_->frame().y() : 0) + NavigationBar::kHeight;
    return {0, top, b.size.width, b.size.height - top};
}

void NavigationController::refreshBar() {
    navigationBar();
    NavigationItem* item = stack_.empty() ? nullptr : &stack_.back()->navigationItem();
    NavigationItem* back =
        stack_.size() < 2 ? nullptr : &stack_[stack_.size() - 2]->navigationItem();
    // The bar belongs to the controller and its back button keeps this closure, so a strong
    // pointer here would form a cycle.
    std::weak_ptr<NavigationController> self =
        std::static_pointer_cast<NavigationController>(shared_from_this());
    bar_->showItem(item, back, [self] {
        if (auto s = self.lock()) s->popViewControllerAnimated(true);
    });
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (barHidden_ == hidden) return;
    // Stored before the calls below, because statusBarOverlap() and contentFrame() both read it.
    // The overlap counts as 0 while the bar is hidden, so showing it again must place it anew.
    barHidden_ = hidden;
    navigationBar()->setHidden(hidden);
    if (!hidden) placeBar();
    if (auto top = topViewController(); top && isViewLoaded())
        top->view()->setFrame(contentFrame());
}

void NavigationController::pushViewController(const ViewControllerPtr& vc, bool animated) {
    if (!vc) return;
    for (const auto& c : stack_)
        if (c == vc) {
            RC_LOGW("ui: push: %s is already on the stack", vc->className());
            return;
        }
    // Taken before the push, while the old screen is still on top; null when the stack was empty,
    // which makes transition() skip the slide.
    ViewControllerPtr from = topViewController();
    stack_.push_back(vc);
    vc->navigationController_ = std::static_pointer_cast<NavigationController>(shared_from_this());
    transition(from, vc, animated, true);
}

ViewControllerPtr NavigationController::popViewControllerAnimated(bool animated) {
    // The root can't be popped: with one screen left this returns null and changes nothing.
    if (stack_.size() < 2) return nullptr;
    ViewControllerPtr from = stack_.back();
    stack_.pop_back();
    transition(from, stack_.back(), animated, false);
    // Cleared after transition(), so the leaving screen can still reach its controller during
    // beginAppearance(). In an animated pop its endAppearance() comes later, when the link is
    // already gone.
    from->navigationController_.reset();
    return from;
}

void NavigationController::popToRootViewControllerAnimated(bool animated) {
    if (stack_.size() < 2) return;
    ViewControllerPtr from = stack_.back();
    // Every screen above the root loses its link, but just the old top and the root take part in
    // the transition, so the ones between get no appearance calls.
    for (size_t i = 1; i < stack_.size(); ++i) stack_[i]->navigationController_.reset();
    stack_.resize(1);
    transition(from, stack_.back(), animated, false);
}

void NavigationController::transition(const ViewControllerPtr& from, const ViewControllerPtr& to,
                                      bool animated, bool forward) {
    if (!isViewLoaded()) return;  // the views are placed when the view loads
    refreshBar();
    const ViewPtr& toView = to->view();
    // Decided once and captured by finish, so each beginAppearance() is matched by an
    // endAppearance() even if the view leaves its window during the slide.
    const bool shown = isVisible() || view()->window() != nullptr;
    if (from && from->isViewLoaded())
        view()->insertSubviewBelow(toView, bar_.get());
    else
        view()->insertSubviewBelow(toView, bar_.get());
    if (shown) {
        if (from) from->beginAppearance(false, animated);
        to->beginAppearance(true, animated);
    }
    // After viewWillAppear: a screen that hides or shows the bar there gets
    // the frame that goes with it.
    const Rect frame = contentFrame();
    ViewPtr fromView = from && from->isViewLoaded() ? from->view() : nullptr;
    // Holds both controllers strongly, so a popped screen lives until its last appearance call.
    // The old view is removed before those calls go out.
    auto finish = [fromView, from, to, shown](bool) {
        if (fromView && fromView.get() != to->view().get()) fromView->removeFromSuperview();
        if (shown) {
            if (from) from->endAppearance();
            to->endAppearance();
        }
    };
    if (!animated || !fromView) {
        toView->setFrame(frame);
        finish(true);
        return;
    }
    const double w = frame.size.width;
    Rect start = frame, fromEnd = frame;
    // On a push with a width of 320 the new view starts at x 320 and the old one ends at -320; a
    // pop swaps the signs.
    start.origin.x = forward ? w : -w;
    fromEnd.origin.x = forward ? -w : w;
    toView->setFrame(start);
    // A count rather than a flag, so that with two overlapping slides isTransitioning() stays true
    // until the second one ends.
    ++transitioning_;
    std::weak_ptr<NavigationController> self =
        std::static_pointer_cast<NavigationController>(shared_from_this());
    Animator::animateWithDuration(
        kPushDuration,
        [toView, fromView, frame, fromEnd] {
            toView->setFrame(frame);
            fromView->setFrame(fromEnd);
        },
        [self, finish](bool done) {
            // Lowered before finish, so code run by endAppearance() no longer counts this slide.
            // If the controller has gone, finish still runs on what it captured.
            if (auto s = self.lock()) --s->transitioning_;
            finish(done);
        });
}

}  // namespace ui
