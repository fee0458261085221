/*
 * Turns property changes made inside animation blocks into timed records on the view, and works
 * out from the clock what to show at a given moment. Open blocks form a stack; record() copies the
 * innermost one's settings into a record in the view's state. Nothing steps the values: present()
 * computes them whenever a frame or a dirty region needs them. collectDirtyRegions() marks what
 * changed for each frame and drops finished records, while the callbacks run from a separate timer
 * set when the block closes.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// A record copies these settings when the property changes, so a duration, delay or curve set
// later in the block misses earlier changes. The callback time uses the values at the close.
struct Block {
    std::string animationID;
    double duration = 0.2;
    double delay = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    bool autoreverses = false;
    Animator::DidStop didStop;
    std::function<void(bool)> completion;
    int records = 0;
};

std::vector<Block>& openBlocks() {
    static std::vector<Block> blocks;
    return blocks;
}

void finish(Block b) {
    // A delay of 0.1 s and an autoreversing duration of 0.2 s make 0.5 s, so the callbacks run
    // after 500 ms. The timer is not tied to the records, so dropping those does not move it.
    double total = b.delay + b.duration * (b.autoreverses ? 2 : 1);
    if (!b.didStop && !b.completion) return;
    // With nothing animated the completion still comes later, never inside the call.
    int64_t ms = b.records > 0 ? int64_t(std::llround(total * 1000)) : 0;
    auto didStop = b.didStop;
    auto completion = b.completion;
    std::string id = b.animationID;
    mainLoop().addTimer(ms, [didStop, completion, id] {
        if (didStop) didStop(id, true);
        if (completion) completion(true);
    });
}

}  // namespace

// At a fraction of 0.25, EaseIn gives 0.0625, EaseOut 0.4375 and EaseInOut 0.15625. The clamp
// holds input outside 0 to 1 at the ends.
double animationProgress(AnimationCurve curve, double f) {
    f = std::clamp(f, 0.0, 1.0);
    switch (curve) {
        case AnimationCurve::Linear:
            return f;
        case AnimationCurve::EaseIn:
            return f * f;
        case AnimationCurve::EaseOut:
            return 1 - (1 - f) * (1 - f);
        case AnimationCurve::EaseInOut:
            break;
    }
    return f * f * (3 - 2 * f);
}

AnimationLog& AnimationLog::shared() {
    static AnimationLog log;
    return log;
}

void Animator::beginAnimations(const std::string& animationID) {
    Block b;
    b.animationID = animationID;
    openBlocks().push_back(std::move(b));
}

// Like the other setters, acts on the innermost open block and does nothing outside one. A
// negative time becomes 0.
void Animator::setAnimationDuration(double seconds) {
    if (!openBlocks().empty()) openBlocks().back().duration = std::max(0.0, seconds);
}

void Animator::setAnimationDelay(double seconds) {
    if (!openBlocks().empty()) openBlocks().back().delay = std::max(0.0, seconds);
}

void Animator::setAnimationCurve(AnimationCurve curve) {
    if (!openBlocks().empty()) openBlocks().back().curve = curve;
}

void Animator::setAnimationRepeatAutoreverses(bool on) {
    if (!openBlocks().empty()) openBlocks().back().autoreverses = on;
}

void Animator::setAnimationDidStop(DidStop didStop) {
    if (!openBlocks().empty()) openBlocks().back().didStop = std::move(didStop);
}

void Animator::commitAnimations() {
    if (openBlocks().empty()) {
        RC_LOGW("Animator::commitAnimations without beginAnimations");
        return;
    }
    Block b = std::move(openBlocks().back());
    openBlocks().pop_back();
    finish(std::move(b));
}

void Animator::animateWithDuration(double duration, const std::function<void()>& animations,
                                   std::function<void(bool)> completion) {
    animateWithDuration(duration, 0, 0, animations, std::move(completion));
}

void Animator::animateWithDuration(double duration, double delay, unsigned options,
                                   const std::function<void()>& animations,
                                   std::function<void(bool)> completion) {
    Block b;
    b.duration = std::max(0.0, duration);
    b.delay = std::max(0.0, delay);
    // Bits 16 and 17 hold the curve, so 3 << 16 gives Linear. The other option bits are not read.
    b.curve = AnimationCurve((options >> 16) & 3);
    b.completion = std::move(completion);
    openBlocks().push_back(std::move(b));
    if (animations) animations();
    // Taken back from the stack because the closure may have used the setters, and record()
    // counted its changes there. Blocks begun in the closure must be committed in it, or back()
    // would be another block.
    Block done = std::move(openBlocks().back());
    openBlocks().pop_back();
    finish(std::move(done));
}

// Only the innermost block counts: a block of zero duration inside one of 0.3 s makes this false
// until it closes.
bool Animator::isInBlock() {
    return !openBlocks().empty() && openBlocks().back().duration > 0;
}

void Animator::record(View& view, const char* key, std::vector<double> from,
                      std::vector<double> to) {
    if (openBlocks().empty() || from == to) return;
    Block& b = openBlocks().back();
    AnimationRecord r;
    r.animationID = b.animationID;
    r.key = key;
    r.viewClass = view.className();
    r.viewTag = view.tag();
    r.view = view.weak_from_this();
    r.startTime = nowSeconds();
    r.delay = b.delay;
    r.duration = b.duration;
    r.curve = b.curve;
    r.autoreverses = b.autoreverses;
    // A new animation of a key starts from what is shown now.
    if (view.animation_) {
        std::vector<double> shown;
        // A linear move from 0 to 100 that is turned back halfway gets 50 as its new start, so the
        // view does not jump.
        if (view.animation_->presentation(key, r.startTime, shown)) from = shown;
        // One record per key stays, because presentation() looks no further than the first match.
        std::erase_if(view.animation_->running,
                      [&](const AnimationRecord& o) { return o.key == r.key; });
    }
    r.from = std::move(from);
    r.to = std::move(to);
    ++b.records;
    AnimationLog::shared().add(r);
    Animator::stateFor(view).running.push_back(std::move(r));
}

void Animator::removeAllAnimations(View& view) {
    view.removeAllAnimations();
}

namespace {

std::vector<std::weak_ptr<View>>& animatedViews() {
    static std::vector<std::weak_ptr<View>> views;
    return views;
}

}  // namespace

bool Animator::hasLiveAnimations() {
    const double now = nowSeconds();
    for (const auto& weak : animatedViews()) {
        std::shared_ptr<View> v = weak.lock();
        if (v && v->animation_ && v->animation_->changing(now)) return true;
    }
    return false;
}

ViewAnimationState* Animator::peekState(const View& view) {
    return view.animation_.get();
}

// The registered flag lives in the state itself, so a state made anew after the old one was
// dropped enters the list again.
ViewAnimationState& Animator::stateFor(View& view) {
    if (!view.animation_) view.animation_ = std::make_unique<ViewAnimationState>();
    if (!view.animation_->registered) {
        view.animation_->registered = true;
        animatedViews().push_back(view.weak_from_this());
    }
    return *view.animation_;
}

bool Animator::needsFrame(const Window& window) {
    const double now = nowSeconds();
    for (const auto& weak : animatedViews()) {
        std::shared_ptr<View> v = weak.lock();
        if (!v || !v->animation_ || v->window() != &window) continue;
        if (v->animation_->wasChanging || v->animation_->changing(now)) return true;
    }
    return false;
}

// Each step applies the view's own placement first, then its parent's, and stops below the window.
// alpha is there only because present() writes it; the result does not use it.
AffineTransform Animator::shownToWindow(const View& view, double now) {
    AffineTransform m;
    for (const View* v = &view; v; v = v->superviewRaw_) {
        if (v->isWindow_) break;
        double alpha = v->alpha_;
        AffineTransform toSuper = v->transformToSuperview();
        if (v->animation_ && !v->animation_->empty())
            v->animation_->present(*v, now, alpha, toSuper);
        m = m.concat(toSuper);
    }
    return m;
}

void Animator::markLastDrawn(const View& removed, Window& window) {
    for (const auto& weak : animatedViews()) {
        std::shared_ptr<View> v = weak.lock();
        if (!v || !v->animation_ || v->animation_->lastDrawn.isEmpty()) continue;
        if (v.get() == &removed || v->isDescendantOfView(&removed))
            window.markDirtyRect(v->animation_->lastDrawn);
    }
}

// Meant to run once for each drawn frame: it overwrites lastDrawn and wasChanging, so an extra
// call would lose the area the last frame covered.
void Animator::collectDirtyRegions(Window& window, const std::function<void(const Rect&)>& mark) {
    const double now = nowSeconds();
    auto& views = animatedViews();
    for (size_t i = 0; i < views.size();) {
        std::shared_ptr<View> v = views[i].lock();
        if (!v || !v->animation_) {
            views.erase(views.begin() + long(i));
            continue;
        }
        if (v->window() != &window) {
            ++i;
            continue;
        }
        ViewAnimationState& st = *v->animation_;
        const bool changing = st.changing(now);
        // Where it shows now: its presentation, or once nothing runs its
        // model place (an animation removed at its end leaves the state empty),
        // taken into the window as drawn: an ancestor that slides or stretches
        // meanwhile carries it away from its model place, out past where the
        // ancestor's own extent (which holds it at its model place) is marked.
        const Rect shown = shownToWindow(*v, now).apply(v->visualExtent());
        // The frame after the last one in its time is drawn too: it shows
        // the end (a transition's new content alone, a move's last pixels).
        if (changing || st.wasChanging || !(shown == st.lastDrawn))
            mark(st.lastDrawn.isEmpty() ? shown : shown.unionWith(st.lastDrawn));
        st.lastDrawn = shown;
        st.wasChanging = changing;
        st.prune(now);
        if (st.empty() && !changing) {
            // The last frame has shown the end; nothing of it is left to draw.
            v->animation_.reset();
            views.erase(views.begin() + long(i));
            continue;
        }
        ++i;
    }
}

bool ViewAnimationState::presentation(const std::string& key, double now,
                                      std::vector<double>& out) {
    for (const AnimationRecord& r : running) {
        if (r.key != key) continue;
        double t = now - r.startTime - r.delay;
        double total = r.duration * (r.autoreverses ? 2 : 1);
        if (t >= total - kAnimationTimeSlack || r.duration <= 0) return false;
        // During the delay the start value is held, since the model already has the new one. With
        // autoreverses and a duration of 1 s, 1.5 s gives 1.5, folded back to 0.5. Once the time
        // is up the function returns false and the caller keeps the model value.
        double f = t <= 0 ? 0 : t / r.duration;
        if (r.autoreverses && f > 1) f = 2 - f;
        double k = animationProgress(r.curve, f);
        out.resize(r.to.size());
        for (size_t i = 0; i < r.to.size() && i < r.from.size(); ++i)
            out[i] = r.from[i] + (r.to[i] - r.from[i]) * k;
        return true;
    }
    return false;
}

// The end test must match those in presentation() and changing(); otherwise a record could go
// while it is still shown, or stay after it has ended.
void ViewAnimationState::prune(double now) {
    std::erase_if(running, [now](const AnimationRecord& r) {
        return now - r.startTime - r.delay >=
               r.duration * (r.autoreverses ? 2 : 1) - kAnimationTimeSlack;
    });
    pruneLayers(now);
}

bool ViewAnimationState::changing(double now) const {
    for (const AnimationRecord& r : running)
        if (now - r.startTime - r.delay <
            r.duration * (r.autoreverses ? 2 : 1) - kAnimationTimeSlack)
            return true;
    return layersChanging(now);
}

// toSuper must come in holding the model placement, as it is replaced only when something moved.
// The indexing below relies on the records' lengths: one value for opacity, two for position and
// bounds, six for transform.
void ViewAnimationState::present(const View& v, double now, double& alpha,
                                 AffineTransform& toSuper) {
    PresentationValues p;
    p.alpha = v.alpha_;
    p.center = v.center_;
    p.size = v.bounds_.size;
    p.transform = v.transform_;
    std::vector<double> out;
    bool moved = false;
    if (presentation("opacity", now, out)) p.alpha = out[0];
    if (presentation("position", now, out)) p.center = {out[0], out[1]}, moved = true;
    if (presentation("bounds", now, out)) p.size = {out[0], out[1]}, moved = true;
    if (presentation("transform", now, out))
        p.transform = AffineTransform{out[0], out[1], out[2], out[3], out[4], out[5]}, moved = true;
    if (applyLayers(p, now)) moved = true;
    alpha = std::clamp(p.alpha, 0.0, 1.0);
    const Rect& b = v.bounds_;
    // The model already has its final size, so the content is stretched to the shown one: growing
    // from 100 to 200 wide, halfway shows 150 by a scale of 0.75. An empty side would divide by
    // zero, so the placement passed in stands.
    if (moved && b.width() > 0 && b.height() > 0) {
        // Scale the model bounds to the shown size about the centre.
        AffineTransform m =
            AffineTransform::makeTranslation(-b.x() - b.width() / 2, -b.y() - b.height() / 2);
        m = m.concat(
            AffineTransform::makeScale(p.size.width / b.width(), p.size.height / b.height()));
        m = m.concat(p.transform);
        toSuper = m.concat(AffineTransform::makeTranslation(p.center.x, p.center.y));
    }
}

}  // namespace ui
