// The window's backdrop: what lies under a scroll view whose content changes
// while nothing under it does. Drawn once into a picture of the pixels the
// scroll view's marks reach, it is copied back under each dirty rectangle
// inside them, and only the scroll view and what is drawn after it are drawn
// over it: a chat line added to a list over the room's pictures no longer
// draws those pictures again. A spinner keeps one the same way (below,
// "scroll view" is either: View::keepsBackdrop): its steps over a paused
// picture no longer draw the picture.
//
// It holds while nothing drawn before the scroll view changes inside it:
// every mark says which view made it, and one by a view drawn before the
// scroll view (or by none: a rectangle, an animation's sweep) over its pixels
// forgets it, as does the scroll view moving, an ancestor turning
// translucent or hidden, or an animation running. It is drawn only when the
// scroll view's content changed in two renders in a row with nothing under
// it changed in between, so a list over playing video keeps none.
//
// Thread: the main thread.
#include <cairo.h>

#include <array>

#include "platform/gfx/CairoContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowRects.h"

namespace ui {

bool Window::drawnFromUp(const View& v, const View& scroller) {
    // The two paths up to the root; a tree deeper than this counts as under.
    constexpr size_t kDepth = 64;
    std::array<const View*, kDepth> up{}, sup{};
    size_t n = 0, m = 0;
    for (const View* a = &v; a; a = a->superview().get()) {
        if (a == &scroller) return true;
        if (n == kDepth) return false;
        up[n++] = a;
    }
    for (const View* a = &scroller; a; a = a->superview().get()) {
        if (m == kDepth) return false;
        sup[m++] = a;
    }
    if (up[n - 1] != sup[m - 1]) return false;  // another tree
    // Down from the root to where the paths part.
    while (n > 1 && m > 1 && up[n - 2] == sup[m - 2]) --n, --m;
    // v is an ancestor of the scroll view: its own look lies under it.
    if (n == 1) return false;
    const View* parent = up[n - 1];
    const View* mine = up[n - 2];
    const View* its = sup[m - 2];
    for (const ViewPtr& s : parent->subviews()) {
        if (s.get() == its) return true;
        if (s.get() == mine) return false;
    }
    return false;
}

void Window::noteScrollerMarked(const View& scroller) {
    if (&scroller == backdrop_.raw) {
        backdropScrollerMarked_ = true;
    } else if (&scroller != markedScrollerRaw_) {
        markedScroller_ = scroller.weak_from_this();
        markedScrollerRaw_ = &scroller;
    }
}

void Window::forgetBackdrop() {
    backdrop_ = Backdrop{};
}

void Window::backdropMarked(const View* v, const Rect& r) {
    if (!r.inset(-1, -1).intersects(backdrop_.rect)) return;
    if (v) {
        std::shared_ptr<const View> scroller = backdrop_.view.lock();
        if (scroller && drawnFromUp(*v, *scroller)) return;
    }
    backdrop_.still = false;
    backdrop_.pixels.reset();
}

std::optional<Rect> Window::backdropRectOf(const View& scroller) const {
    if (scroller.window() != this || isHidden() || alpha() < 1) return std::nullopt;
    for (const View* a = &scroller; a && a != this; a = a->superview().get()) {
        if (a->isHidden() || a->alpha() <= 0) return std::nullopt;
        // Its own alpha fades it alone; an ancestor's would fade what lies
        // under it with it, in one layer.
        if (a != &scroller && a->alpha() < 1) return std::nullopt;
    }
    std::optional<Rect> at = windowrects::axisAlignedWindowRect(scroller);
    if (!at) return std::nullopt;
    Rect r = *at;
    for (const View* a = scroller.superview().get(); a && a != this; a = a->superview().get())
        if (a->clipsToBounds()) r = r.intersection(a->convertRectToView(a->bounds(), nullptr));
    r = windowrects::markedPixels(r, bounds());
    if (r.isEmpty()) return std::nullopt;
    return r;
}

void Window::prepareBackdrop(const std::vector<Rect>& rects,
                             const std::vector<const View*>& occluders) {
    std::shared_ptr<const View> other = markedScroller_.lock();
    const bool again = backdropScrollerMarked_;
    markedScroller_.reset();
    markedScrollerRaw_ = nullptr;
    backdropScrollerMarked_ = false;
    if (Animator::hasLiveAnimations()) {
        forgetBackdrop();
        return;
    }
    std::shared_ptr<const View> scroller = backdrop_.view.lock();
    if (scroller) {
        const std::optional<Rect> at = backdropRectOf(*scroller);
        if (!backdrop_.still || !at || !(*at == backdrop_.rect)) {
            // Changed again itself: noted afresh from now.
            if (again && !other) other = scroller;
            scroller.reset();
        }
    }
    if (!scroller) forgetBackdrop();
    // A backdrop drawn stays while it holds, whatever other scroll views do;
    // one not drawn yet gives way to another scroll view that changed alone,
    // and a drawn one to a view inside its own that did (a spinner stepping
    // in a still page: its backdrop leaves out the page's pictures).
    const bool inner = other && scroller && !again && other->isDescendantOfView(scroller.get());
    if (other && (!backdrop_.pixels || inner) && !(scroller && again)) {
        forgetBackdrop();
        if (std::optional<Rect> at = backdropRectOf(*other))
            backdrop_ = Backdrop{other, other.get(), *at, true, nullptr};
        return;
    }
    if (!scroller || backdrop_.pixels || !again) return;
    bool needed = false;
    for (size_t i = 0; i < rects.size(); ++i)
        needed = needed || (windowrects::holds(backdrop_.rect, rects[i]) &&
                            !(occluders[i] && drawnFromUp(*occluders[i], *scroller)));
    if (!needed) return;
    const Rect& b = backdrop_.rect;
    std::shared_ptr<gfx::Image> pixels = gfx::Image::create(int(b.width()), int(b.height()));
    if (!pixels) return;
    bool reached = false;
    {
        gfx::CairoContext ctx(pixels);
        ctx.translate(-b.x(), -b.y());
        ctx.setFillColor(Color::blackColor());
        ctx.fillRect(b);
        ctx.concat(transformToSuperview().inverted());
        // An opaque view under the scroll view that hides all of it leaves
        // out what lies under that in turn.
        const View* occluder = occluderOf(b);
        if (occluder && drawnFromUp(*occluder, *scroller)) occluder = nullptr;
        View::setRenderOccluder(occluder);
        View::setRenderStop(scroller.get());
        render(ctx);
        reached = View::renderStopReached();
        View::setRenderStop(nullptr);
        View::setRenderOccluder(nullptr);
    }
    // A pass that never came to the scroll view drew what lies over it too.
    if (!reached) {
        forgetBackdrop();
        return;
    }
    backdrop_.pixels = std::move(pixels);
}

bool Window::backdropServes(const Rect& r, const View* occluder) const {
    return backdrop_.pixels && windowrects::holds(backdrop_.rect, r) &&
           !(occluder && drawnFromUp(*occluder, *backdrop_.raw));
}

void Window::drawOverBackdrop(gfx::CairoContext& ctx, const Rect& r) {
    cairo_t* cr = ctx.cairo();
    ctx.save();
    ctx.beginPath();
    ctx.addRect(r);
    ctx.clip();
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, backdrop_.pixels->surface(), backdrop_.rect.x(),
                             backdrop_.rect.y());
    cairo_paint(cr);
    cairo_restore(cr);
    ctx.concat(transformToSuperview().inverted());
    View::setRenderOccluder(backdrop_.raw);
    render(ctx);
    View::setRenderOccluder(nullptr);
    ctx.restore();
}

}  // namespace ui
