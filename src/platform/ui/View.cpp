/*
 * Implements the view tree: geometry, look, hierarchy, hit testing, responders, layout and
 * drawing. Property and tree changes call markDirty(), which tells the window above the view, if
 * there is one, what has to be redrawn. Drawing takes three passes down the tree: layoutIfNeeded()
 * settles sizes, displayIfNeeded() paints drawRect() into a backing picture, and render()
 * composites background, backing, subviews, overlay and border; snapshot() runs them in that
 * order. A parent owns its subviews through subviews_, listed back to front, while each child
 * points back through a weak and a raw pointer that must be set and cleared together. Much of this
 * state is tied to the main thread, which many methods check.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/gfx/CairoContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/Window.h"

namespace ui {

View::View() : View(Rect{}) {}

View::View(const Rect& frame)
    : bounds_{0, 0, frame.width(), frame.height()}, center_{frame.midX(), frame.midY()} {}

// Subviews and recognizers may be held elsewhere and outlive this view, so their back pointers are
// cleared here; superviewRaw_ would otherwise dangle.
View::~View() {
    for (const ViewPtr& v : subviews_) {
        v->superview_.reset();
        v->superviewRaw_ = nullptr;
    }
    for (const auto& g : recognizers_) g->attachToView(nullptr);
}

// --- geometry ---

Rect View::frame() const {
    // The frame is derived from bounds, transform and centre, never stored. Without a transform,
    // bounds of 100 x 50 centred at (60, 45) give a frame at (10, 20) of the same size.
    Rect local{-bounds_.width() / 2, -bounds_.height() / 2, bounds_.width(), bounds_.height()};
    Rect r = transform_.isIdentity() ? local : transform_.apply(local);
    return r.offset(center_.x, center_.y);
}

// The frame is split into a centre and a bounds size; the bounds origin is left as it is. Both old
// values are read before anything changes, since the animation records and the resizing of the
// subviews need them.
void View::setFrame(const Rect& frame) {
    Size old = bounds_.size;
    Size size = frame.size;
    if (!transform_.isIdentity()) {
        // Scale transforms: the bounds keep the untransformed size.
        double sx = std::hypot(transform_.a, transform_.b),
               sy = std::hypot(transform_.c, transform_.d);
        // With a scale of 2, a frame 200 wide gives bounds 100 wide, which frame() turns back into
        // 200. A transform that flattens an axis to zero cannot be divided out, so the size is
        // then taken as given.
        if (sx > 0 && sy > 0) size = {size.width / sx, size.height / sy};
    }
    if (Animator::isInBlock()) {
        Animator::record(*this, "position", {center_.x, center_.y}, {frame.midX(), frame.midY()});
        Animator::record(*this, "bounds", {bounds_.width(), bounds_.height()},
                         {size.width, size.height});
    }
    markDirty();  // where it was
    center_ = {frame.midX(), frame.midY()};
    bounds_.size = size;
    // Subviews are resized only on a real change of size, so merely moving a view costs no layout.
    if (!(old == size)) resizeSubviews(old);
    markDirty();
}

// Only the size is recorded for animation; a change of the bounds origin, which shifts the
// subviews, takes effect at once.
void View::setBounds(const Rect& bounds) {
    Size old = bounds_.size;
    if (Animator::isInBlock())
        Animator::record(*this, "bounds", {old.width, old.height},
                         {bounds.width(), bounds.height()});
    markDirty();
    bounds_ = bounds;
    if (!(old == bounds.size)) resizeSubviews(old);
    markDirty();
}

void View::setCenter(Point c) {
    if (Animator::isInBlock())
        Animator::record(*this, "position", {center_.x, center_.y}, {c.x, c.y});
    markDirty();
    center_ = c;
    markDirty();
}

void View::setTransform(const AffineTransform& t) {
    if (Animator::isInBlock())
        Animator::record(
            *this, "transform",
            {transform_.a, transform_.b, transform_.c, transform_.d, transform_.tx, transform_.ty},
            {t.a, t.b, t.c, t.d, t.tx, t.ty});
    markDirty();
    transform_ = t;
    markDirty();
}

// Maps this view's bounds coordinates to its superview's. For bounds of 100 x 100 with origin (0,
// 30) and centre (50, 50), the point (0, 30) goes to (-50, -50) and then to (0, 0): raising the
// origin moves the content up.
AffineTransform View::transformToSuperview() const {
    // Bounds origin to the middle of the bounds, the transform about it, then
    // the centre in the superview.
    AffineTransform m = AffineTransform::makeTranslation(-bounds_.x() - bounds_.width() / 2,
                                                         -bounds_.y() - bounds_.height() / 2);
    m = m.concat(transform_);
    return m.concat(AffineTransform::makeTranslation(center_.x, center_.y));
}

AffineTransform View::transformToWindow() const {
    AffineTransform m;
    for (const View* v = this; v; v = v->superviewRaw_) {
        // The window's own placement is left out, so the result is in window coordinates. For a
        // view in no window the walk runs through the topmost ancestor, and the result is in the
        // space that ancestor is placed in.
        if (v->isWindow_) break;
        m = m.concat(v->transformToSuperview());
    }
    return m;
}

// Goes by way of the window's coordinates, so the two views need not be related but must share a
// window or root. A null view stands for the window itself.
Point View::convertPointToView(Point p, const View* to) const {
    Point w = transformToWindow().apply(p);
    return to ? to->transformToWindow().inverted().apply(w) : w;
}

Point View::convertPointFromView(Point p, const View* from) const {
    Point w = from ? from->transformToWindow().apply(p) : p;
    return transformToWindow().inverted().apply(w);
}

Rect View::convertRectToView(const Rect& r, const View* to) const {
    AffineTransform m = transformToWindow();
    if (to) m = m.concat(to->transformToWindow().inverted());
    return m.apply(r);
}

// Runs after bounds_ has its new size; old is the size the subviews' frames were laid out for.
// Even with autoresizing off, a new layout is requested.
void View::resizeSubviews(Size old) {
    setNeedsLayout();
    if (contentMode_ == ContentMode::Redraw) setNeedsDisplay();
    if (!autoresizesSubviews_) return;
    double dw = bounds_.width() - old.width, dh = bounds_.height() - old.height;
    for (const ViewPtr& v : subviews_) {
        unsigned m = v->autoresizingMask_;
        if (m == AutoresizingNone) continue;
        Rect f = v->frame();
        // The change is shared among the flexible parts of each axis in
        // proportion to their sizes, as UIKit does.
        auto share = [](double delta, bool lead, bool mid, bool trail, double leadSize,
                        double midSize, double trailSize, double& x, double& size) {
            // Example: the parent grows from 100 to 200, the subview is at 20 with width 60, and
            // width and right margin are flexible. The total is 60 + 20 = 80, so the width takes
            // 100 * 60 / 80 = 75 and becomes 135; the margin takes the other 25.
            double total = (lead ? leadSize : 0) + (mid ? midSize : 0) + (trail ? trailSize : 0);
            int count = int(lead) + int(mid) + int(trail);
            if (count == 0) return;
            auto part = [&](bool on, double s) {
                if (!on) return 0.0;
                // When the flexible parts are all of size zero there is no proportion to go by, so
                // they share the change equally.
                return total > 0 ? delta * s / total : delta / count;
            };
            // The trailing margin's part is not stored anywhere; it is what remains once position
            // and size have taken theirs.
            x += part(lead, leadSize);
            size += part(mid, midSize);
        };
        double x = f.x(), y = f.y(), w = f.width(), h = f.height();
        share(dw, m & AutoresizingFlexibleLeftMargin, m & AutoresizingFlexibleWidth,
              m & AutoresizingFlexibleRightMargin, f.x(), f.width(), old.width - f.maxX(), x, w);
        share(dh, m & AutoresizingFlexibleTopMargin, m & AutoresizingFlexibleHeight,
              m & AutoresizingFlexibleBottomMargin, f.y(), f.height(), old.height - f.maxY(), y, h);
        // setFrame() resizes the subview's own subviews in turn, so the change travels down the
        // tree. A shrinking parent can push a size below zero, hence the clamp.
        v->setFrame({x, y, std::max(0.0, w), std::max(0.0, h)});
    }
}

// --- look ---

void View::setAlpha(double a) {
    // Clamped before recording, so that an animation ends on the same value the model keeps.
    a = std::clamp(a, 0.0, 1.0);
    if (Animator::isInBlock()) Animator::record(*this, "opacity", {alpha_}, {a});
    alpha_ = a;
    markDirty();
}
void View::setHidden(bool hidden) {
    if (hidden_ == hidden) return;
    hidden_ = hidden;
    markDirty();
}
void View::setClipsToBounds(bool clips) {
    // Marked before and after, because clipping changes visualExtent(): subviews that stick out
    // count only while the view does not clip. The shadow setters mark twice for the same reason.
    markDirty();
    clipsToBounds_ = clips;
    markDirty();
}
void View::setBackgroundColor(std::optional<Color> color) {
    backgroundColor_ = color;
    markDirty();
}
void View::setContentMode(ContentMode mode) {
    contentMode_ = mode;
    markDirty();
}
void View::setCornerRadius(double r) {
    cornerRadius_ = std::max(0.0, r);
    markDirty();
}
void View::setBorderWidth(double w) {
    borderWidth_ = std::max(0.0, w);
    markDirty();
}
void View::setBorderColor(const Color& c) {
    borderColor_ = c;
    markDirty();
}
void View::setShadowColor(std::optional<Color> c) {
    shadowColor_ = c;
    markDirty();
}
void View::setShadowOffset(Size s) {
    markDirty();
    shadowOffset_ = s;
    markDirty();
}
void View::setShadowOpacity(double o) {
    markDirty();
    shadowOpacity_ = std::clamp(o, 0.0, 1.0);
    markDirty();
}
void View::setShadowRadius(double r) {
    markDirty();
    shadowRadius_ = std::max(0.0, r);
    markDirty();
}

// --- hierarchy ---

Window* View::window() const {
    RC_CHECK_MAIN_THREAD();
    // The walk starts at the view itself, so a window is its own window. It follows the raw
    // pointers, as the other walks up the tree do.
    for (const View* v = this; v; v = v->superviewRaw_)
        if (v->isWindow_) return static_cast<Window*>(const_cast<View*>(v));
    return nullptr;
}

// The one way into subviews_, which the add and insert methods share. Index 0 is the back, and an
// index past the end means the front.
void View::attach(const ViewPtr& view, size_t index) {
    RC_CHECK_MAIN_THREAD();
    if (!view) return;
    // A cycle would make the walks up and down the tree endless.
    if (view.get() == this || isDescendantOfView(view.get())) {
        RC_LOGE("View::addSubview refused: the view would contain itself");
        return;
    }
    // Read before the view is detached, since moved() compares it with the window found
    // afterwards.
    Window* oldWindow = view->window();
    if (view->superviewRaw_ == this) {
        // Re-adding moves it within this view: marked where it is drawn
        // before and after (what the window keeps under a scroll view
        // depends on the order).
        view->markDirty();
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        ViewPtr keep = *it;
        subviews_.erase(it);
        // The index applies to the list with the view already taken out, and is clamped to that
        // shorter list.
        subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), keep);
        view->markDirty();
        return;
    }
    view->willMoveToSuperview(this);
    ViewPtr keep = view;
    view->detachFromSuperview();
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), keep);
    // Both links are set before moved() and the hooks run, because window() and superview() depend
    // on them. The final markDirty() also needs them to find the window.
    view->superview_ = weak_from_this();
    view->superviewRaw_ = this;
    view->moved(oldWindow);
    view->didMoveToSuperview();
    didAddSubview(view.get());
    view->markDirty();
}

void View::addSubview(const ViewPtr& view) {
    attach(view, subviews_.size());
}

void View::insertSubview(const ViewPtr& view, size_t index) {
    attach(view, index);
}

// A sibling that is not in the list leaves the iterator at the end, so the view then goes to the
// front.
void View::insertSubviewBelow(const ViewPtr& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](const ViewPtr& v) { return v.get() == sibling; });
    attach(view, size_t(it - subviews_.begin()));
}

void View::insertSubviewAbove(const ViewPtr& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](const ViewPtr& v) { return v.get() == sibling; });
    attach(view, it == subviews_.end() ? subviews_.size() : size_t(it - subviews_.begin()) + 1);
}

void View::bringSubviewToFront(const View* view) {
    RC_CHECK_MAIN_THREAD();
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](const ViewPtr& v) { return v.get() == view; });
    if (it == subviews_.end()) return;
    (*it)->markDirty();
    // Rotating moves one view and keeps the order of the others: bringing b to the front of a, b,
    // c, d gives a, c, d, b.
    std::rotate(it, it + 1, subviews_.end());
    subviews_.back()->markDirty();
}

void View::sendSubviewToBack(const View* view) {
    RC_CHECK_MAIN_THREAD();
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](const ViewPtr& v) { return v.get() == view; });
    if (it == subviews_.end()) return;
    (*it)->markDirty();
    std::rotate(subviews_.begin(), it, it + 1);
    subviews_.front()->markDirty();
}

// Unlinks the view without the removal hooks or moved(), which the callers run. The marking must
// come before the links are cleared, because afterwards window() finds nothing to mark.
void View::detachFromSuperview() {
    RC_CHECK_MAIN_THREAD();
    View* parent = superviewRaw_;
    if (!parent) return;
    parent->willRemoveSubview(this);
    markDirty();  // what it covered shows again
    // Also where it was last drawn, when an animation had it (or a view in
    // it) elsewhere: a frame of its slide out may still be on the screen.
    if (Window* w = window()) Animator::markLastDrawn(*this, *w);
    auto& list = parent->subviews_;
    auto it =
        std::find_if(list.begin(), list.end(), [&](const ViewPtr& v) { return v.get() == this; });
    ViewPtr keep;  // the caller may hold the last reference only through the list
    if (it != list.end()) {
        keep = *it;
        list.erase(it);
    }
    superview_.reset();
    superviewRaw_ = nullptr;
}

void View::removeFromSuperview() {
    if (!superviewRaw_) return;
    // The parent's list may hold the last reference, so one is kept here until the hooks have run.
    ViewPtr self = shared_from_this();
    Window* oldWindow = window();
    willMoveToSuperview(nullptr);
    detachFromSuperview();
    moved(oldWindow);
    didMoveToSuperview();
}

void View::moved(Window* oldWindow) {
    // A move within one window ends here, so the first responder keeps its role and no window
    // hooks run.
    if (window() == oldWindow) return;
    // The view has left the window, so it loses the role without canResignFirstResponder() being
    // asked. The recursion does the same for a first responder deeper in the subtree.
    if (oldWindow && oldWindow->firstResponder().get() == this) {
        oldWindow->setFirstResponder(nullptr);
        didResignFirstResponder();
    }
    didMoveToWindow();
    for (const ViewPtr& v : subviews_) v->moved(oldWindow);
}

bool View::isDescendantOfView(const View* view) const {
    for (const View* v = this; v; v = v->superviewRaw_)
        if (v == view) return true;
    return false;
}

ViewPtr View::viewWithTag(int tag) {
    if (tag_ == tag) return shared_from_this();
    for (const ViewPtr& v : subviews_)
        if (ViewPtr found = v->viewWithTag(tag)) return found;
    return nullptr;
}

// --- hit testing ---

bool View::pointInside(Point p, const Event*) const {
    return bounds_.contains(p);
}

// Takes p in this view's own coordinates and returns the deepest view hit. Subviews are tried from
// front to back, the reverse of drawing order. A subview's part outside its parent is not hit,
// since the parent's pointInside() is asked first.
ViewPtr View::hitTest(Point p, const Event* event) {
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
    if (!pointInside(p, event)) return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const ViewPtr& v = *it;
        Point q = v->transformToSuperview().inverted().apply(p);
        if (ViewPtr hit = v->hitTest(q, event)) return hit;
    }
    return shared_from_this();
}

ViewPtr View::superview() const {
    // weak_from_this() is empty while no shared_ptr owns the parent yet, as when it adds subviews
    // in its constructor. The raw pointer then leads to the parent once it is owned.
    if (ViewPtr parent = superview_.lock()) return parent;
    return superviewRaw_ ? superviewRaw_->weak_from_this().lock() : nullptr;
}

Responder* View::nextResponder() const {
    return superviewRaw_;
}

// --- first responder and recognisers ---

bool View::becomeFirstResponder() {
    RC_CHECK_MAIN_THREAD();
    Window* w = window();
    if (!w || !canBecomeFirstResponder()) return false;
    if (isFirstResponder()) return true;
    ViewPtr self = shared_from_this();
    // The begin and end calls bracket the whole exchange, also when the old responder refuses. In
    // that case nothing is set and the result is false.
    w->beginResponderSwitch();
    ViewPtr old = w->firstResponder();
    bool handedOver = !old || old->resignFirstResponder();
    if (handedOver) w->setFirstResponder(self);
    w->endResponderSwitch();
    if (handedOver) didBecomeFirstResponder();
    return handedOver;
}

bool View::resignFirstResponder() {
    Window* w = window();
    // A view that does not hold the role counts as resigned, so true means only that it is not the
    // first responder now.
    if (!w || !isFirstResponder()) return true;
    if (!canResignFirstResponder()) return false;
    w->setFirstResponder(nullptr);
    didResignFirstResponder();
    return true;
}

bool View::isFirstResponder() const {
    Window* w = window();
    return w && w->firstResponder().get() == this;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
    RC_CHECK_MAIN_THREAD();
    if (!g) return;
    // A recognizer belongs to one view at a time, so it is first taken from the view that has it.
    if (View* old = g->view(); old && old != this) old->removeGestureRecognizer(g.get());
    if (std::find(recognizers_.begin(), recognizers_.end(), g) != recognizers_.end()) return;
    g->attachToView(this);
    recognizers_.push_back(g);
}

void View::removeGestureRecognizer(const GestureRecognizer* g) {
    RC_CHECK_MAIN_THREAD();
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                           [&](const auto& r) { return r.get() == g; });
    if (it == recognizers_.end()) return;
    (*it)->attachToView(nullptr);
    recognizers_.erase(it);
}

// --- layout ---

void View::setNeedsLayout() {
    needsLayout_ = true;
    markDirty();
}

void View::layoutIfNeeded() {
    RC_CHECK_MAIN_THREAD();
    if (needsLayout_) {
        // Cleared before the call, so that a setNeedsLayout() made inside layoutSubviews() stays
        // set for the next pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Copy: a layout pass may change the list.
    std::vector<ViewPtr> children = subviews_;
    for (const ViewPtr& v : children) v->layoutIfNeeded();
}

void View::sizeToFit() {
    Size s = sizeThatFits(bounds_.size);
    Rect f = frame();
    setFrame({f.x(), f.y(), s.width, s.height});
}

// --- display ---

void View::setNeedsDisplay() {
    RC_CHECK_MAIN_THREAD();
    if (!drawsContent()) return;
    needsDisplay_ = true;
    markDirty();
}

void View::markDirty() {
    if (Window* w = window()) w->markDirtyView(*this);
}

// The area the view may draw in, in its own coordinates. With bounds of 100 x 50, shadow radius 3
// and offset (0, 2), the margin is 3 * 2 + 1 = 7, giving a rectangle at (-7, -5) of 114 x 64. A
// clipping view still counts its shadow, which is drawn outside the clip.
Rect View::visualExtent() const {
    Rect r = bounds_;
    if (shadowOpacity_ > 0 && shadowColor_) {
        const double blur = shadowRadius_ * 2 + 1;
        r = r.unionWith(
            bounds_.offset(shadowOffset_.width, shadowOffset_.height).inset(-blur, -blur));
    }
    if (clipsToBounds_) return r;
    for (const ViewPtr& v : subviews_)
        if (!v->hidden_) r = r.unionWith(v->transformToSuperview().apply(v->visualExtent()));
    return r;
}

void View::displayIfNeeded() {
    RC_CHECK_MAIN_THREAD();
    if (hidden_) return;
    // A view that is hidden or in no window keeps its flag, and is painted on the first pass after
    // it is shown there.
    if (needsDisplay_ && drawsContent() && window()) {
        needsDisplay_ = false;
        // Rounded up so that a fractional edge still has a pixel: a width of 100.5 gives 101
        // pixels.
        int w = int(std::ceil(bounds_.width())), h = int(std::ceil(bounds_.height()));
        if (w > 0 && h > 0) {
            backing_ = gfx::Image::create(w, h);
            bool painted;
            {
                gfx::CairoContext ctx(backing_);
                // Moves the bounds origin to the picture's first pixel, so drawRect() can draw in
                // bounds coordinates even when the view is scrolled.
                ctx.translate(-bounds_.x(), -bounds_.y());
                drawRect(ctx, bounds_);
                painted = ctx.hasPainted();
            }
            // A drawRect that only built subviews keeps no picture, and the
            // render pass has nothing of it to composite.
            if (!painted) backing_.reset();
        } else {
            backing_.reset();
        }
        ++displayCount_;
    }
    // A copy, since the list may change while the children draw.
    std::vector<ViewPtr> children = subviews_;
    for (const ViewPtr& v : children) v->displayIfNeeded();
}

void View::drawLayerInto(gfx::Context& ctx) {
    drawRect(ctx, bounds_);
}

void View::drawContent(gfx::Context& ctx) {
    if (!backing_) return;
    // The backing keeps the size it was drawn at; a resized view stretches it
    // until the next draw, as a layer's contents do.
    Size s{double(backing_->pixelWidth()), double(backing_->pixelHeight())};
    // In Redraw mode the backing is placed at its own pixel size rather than stretched to the
    // bounds; the size was rounded up, and stretching would blur it slightly.
    Rect where = contentMode_ == ContentMode::Redraw ? Rect{bounds_.origin, s}
                                                     : contentRect(contentMode_, bounds_, s);
    ctx.drawImage(*backing_, where);
}

namespace {

bool containsRect(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() &&
           inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

// v hides the window rectangle r behind an opaque fill of its own.
bool coversOpaquely(const View& v, const Rect& r) {
    if (v.isHidden() || v.alpha() < 1 || v.cornerRadius() > 0) return false;
    const auto& bg = v.backgroundColor();
    if (!bg || bg->a < 1) return false;
    const AffineTransform t = v.transformToWindow();
    // With rotation or skew the converted rectangle is only a box around the view, larger than
    // what it fills, so such a view does not count as a cover.
    if (t.b != 0 || t.c != 0) return false;
    return containsRect(v.convertRectToView(v.bounds(), nullptr), r);
}

}  // namespace

// Walks from the view to the window and looks at each level for a reason it cannot show: a hidden
// or fully transparent ancestor, a clip that misses it, or an opaque sibling in front.
bool View::isOutOfSight() const {
    const Window* w = window();
    if (!w) return true;
    const Rect rect = convertRectToView(visualExtent(), nullptr);
    if (rect.isEmpty() || !rect.intersects(w->bounds())) return true;
    // A cover that moves may uncover the view between two frames.
    const bool moving = Animator::hasLiveAnimations();
    for (const View* v = this; v && v != w; v = v->superviewRaw_) {
        if (v->hidden_ || v->alpha_ <= 0) return true;
        const View* parent = v->superviewRaw_;
        if (!parent) return true;
        if (parent->clipsToBounds_ && parent != w &&
            !parent->convertRectToView(parent->bounds_, nullptr).intersects(rect))
            return true;
        if (moving) continue;
        bool after = false;
        // Siblings later in the list are drawn on top, so only those after v can cover it.
        for (const ViewPtr& sibling : parent->subviews_) {
            if (sibling.get() == v) {
                after = true;
                continue;
            }
            if (after && coversOpaquely(*sibling, rect)) return true;
        }
    }
    return false;
}

bool View::outsideClip(const gfx::Context& ctx) const {
    const std::optional<Rect> clip = ctx.clipBoundingBox();
    // A context that cannot tell its clip gets everything drawn. The bounds are tried first
    // because visualExtent() has to walk the subtree.
    if (!clip || clip->intersects(bounds_)) return false;
    if (clip->intersects(visualExtent())) return false;
    // Subviews that animate are drawn where their presentation puts them,
    // which the model's extent does not follow.
    return !Animator::hasLiveAnimations();
}

namespace {

// The render pass's occluder (main thread), and whether the pass has come to it.
const View* renderOccluder = nullptr;
bool renderOccluderReached = false;
const View* renderStop = nullptr;
bool renderStopped = false;

}  // namespace

// The reached flag stays set after a pass, so this must be called again before each pass that uses
// an occluder. Null turns the skipping off.
void View::setRenderOccluder(const View* occluder) {
    RC_CHECK_MAIN_THREAD();
    renderOccluder = occluder;
    renderOccluderReached = false;
}

// Sets the view at which the next pass ends, and clears the mark left by the last one;
// renderStopReached() tells afterwards whether the pass came to it.
void View::setRenderStop(const View* stop) {
    RC_CHECK_MAIN_THREAD();
    renderStop = stop;
    renderStopped = false;
}

bool View::renderStopReached() {
    return renderStopped;
}

void View::render(gfx::Context& ctx) {
    RC_CHECK_MAIN_THREAD();
    // Running animations show their presentation values; the model keeps the
    // final ones.
    double alpha = alpha_;
    AffineTransform toSuper = transformToSuperview();
    const double now = animation_ ? nowSeconds() : 0;
    if (animation_) animation_->present(*this, now, alpha, toSuper);
    if (hidden_ || alpha <= 0) return;
    // The stop view and everything after it are left out. Ancestors already being rendered skip
    // their overlay and border, but still unwind so that each save and layer is closed.
    if (renderStop && (renderStopped || renderStop == this)) {
        renderStopped = true;
        return;
    }
    // What the occluder covers would not show: of its ancestors only what
    // they draw over it, nothing of the views drawn before it.
    bool underOccluder = false;
    // Views follow drawing order: one before the occluder returns at once, an ancestor goes on
    // without its background and content, and the occluder and all that follows are drawn in full.
    if (renderOccluder && !renderOccluderReached) {
        if (renderOccluder == this)
            renderOccluderReached = true;
        else if (renderOccluder->isDescendantOfView(this))
            underOccluder = true;
        else
            return;
    }
    ctx.save();
    ctx.concat(toSuper);
    // Tested after the concat, because outsideClip() compares the clip with bounds in this view's
    // coordinates.
    if (outsideClip(ctx)) {
        ctx.restore();
        return;
    }
    ++renderCount_;
    // The whole subtree is faded as one picture; fading each part on its own would let overlapping
    // views show through one another.
    bool layer = alpha < 1;
    if (layer) ctx.beginTransparencyLayer(alpha);
    // The background's fill casts the shadow, so a view without a visible background has none.
    bool shadow =
        shadowOpacity_ > 0 && shadowColor_ && backgroundColor_ && !backgroundColor_->isClear();
    if (backgroundColor_ && !backgroundColor_->isClear() && !underOccluder) {
        ctx.save();
        if (shadow)
            ctx.setShadow(shadowOffset_, shadowRadius_ * 2,
                          shadowColor_->withAlpha(shadowColor_->a * shadowOpacity_));
        ctx.setFillColor(*backgroundColor_);
        ctx.beginPath();
        ctx.addRoundedRect(bounds_, cornerRadius_);
        ctx.fillPath();
        ctx.restore();
    }
    ctx.save();
    // The clip is set after the background and undone before the border, so it cuts neither the
    // shadow nor the border.
    if (clipsToBounds_) {
        ctx.beginPath();
        ctx.addRoundedRect(bounds_, cornerRadius_);
        ctx.clip();
    }
    // A transition moves or fades the new content against a picture of the old.
    const bool transition = animation_ && animation_->beginTransition(ctx, bounds_, now);
    if (!underOccluder) drawContent(ctx);
    for (const ViewPtr& v : subviews_) v->render(ctx);
    if (!renderStopped) drawOverlay(ctx);
    if (transition) animation_->endTransition(ctx, bounds_, now);
    ctx.restore();
    if (borderWidth_ > 0 && !renderStopped) {
        ctx.save();
        ctx.setStrokeColor(borderColor_);
        ctx.setLineWidth(borderWidth_);
        ctx.beginPath();
        // A stroke lies half on each side of its path; insetting by half the width keeps it inside
        // the bounds. A border of 2 runs along a path 1 inside and covers 0 to 2.
        ctx.addRoundedRect(bounds_.inset(borderWidth_ / 2, borderWidth_ / 2), cornerRadius_);
        ctx.strokePath();
        ctx.restore();
    }
    if (layer) ctx.endTransparencyLayer();
    ctx.restore();
}

gfx::ImagePtr View::snapshot() {
    // Layout comes first, since it may resize views and so ask for a redraw that the display pass
    // then carries out.
    layoutIfNeeded();
    displayIfNeeded();
    auto image =
        gfx::Image::create(int(std::ceil(bounds_.width())), int(std::ceil(bounds_.height())));
    {
        gfx::CairoContext ctx(image);
        // Undo the placement in the superview: draw as if at the origin.
        ctx.concat(transformToSuperview().inverted());
        render(ctx);
    }
    return image;
}

// --- content modes ---

Rect contentRect(ContentMode mode, const Rect& b, Size c) {
    // Content without an area has no ratio to keep, and would divide by zero below.
    if (c.width <= 0 || c.height <= 0) return b;
    switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw:
            return b;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            double kx = b.width() / c.width, ky = b.height() / c.height;
            // Content of 100 x 50 in bounds of 200 x 200 has factors 2 and 4. Fit takes 2, giving
            // 200 x 100 at y 50; fill takes 4, giving 400 x 200 at x -100, which sticks out on
            // both sides.
            double k = mode == ContentMode::ScaleAspectFit ? std::min(kx, ky) : std::max(kx, ky);
            double w = c.width * k, h = c.height * k;
            return {b.midX() - w / 2, b.midY() - h / 2, w, h};
        }
        default:
            break;
    }
    // The remaining modes keep the content's size and start out centred; each case moves only the
    // axes it names. Content 40 wide in bounds 100 wide starts at x 30, and Right moves it to 60.
    double x = b.midX() - c.width / 2, y = b.midY() - c.height / 2;
    switch (mode) {
        case ContentMode::Top:
            y = b.minY();
            break;
        case ContentMode::Bottom:
            y = b.maxY() - c.height;
            break;
        case ContentMode::Left:
            x = b.minX();
            break;
        case ContentMode::Right:
            x = b.maxX() - c.width;
            break;
        case ContentMode::TopLeft:
            x = b.minX(), y = b.minY();
            break;
        case ContentMode::TopRight:
            x = b.maxX() - c.width, y = b.minY();
            break;
        case ContentMode::BottomLeft:
            x = b.minX(), y = b.maxY() - c.height;
            break;
        case ContentMode::BottomRight:
            x = b.maxX() - c.width, y = b.maxY() - c.height;
            break;
        default:
            break;
    }
    return {x, y, c.width, c.height};
}

}  // namespace ui
