/*
 * Runs keyed animations on views without touching their model values. For a local time, an
 * animation works out an eased fraction of its pass, turns it into a value and writes that through
 * a key path into the presentation values. View::addAnimation stores each animation as a layer in
 * the view's animation state, with main-loop timers for the delegate's start and stop. Layers are
 * applied in the order they were added, so a later one works on what earlier ones wrote.
 * Transitions skip that path: a picture taken when they are added is drawn around the view's new
 * content by beginTransition and endTransition.
 */
#include "platform/ui/LayerAnimation.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/gfx/CairoContext.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

// A transform as scale, then rotation, then translation.
struct Parts {
    double sx = 1, sy = 1, angle = 0, tx = 0, ty = 0;
};

Parts decompose(const AffineTransform& t) {
    Parts p;
    // Both scales are lengths and so not negative, and the angle comes from the first axis alone.
    // With a = 0 and b = 2 this gives a scale of 2 turned by a quarter.
    p.sx = std::hypot(t.a, t.b);
    p.sy = std::hypot(t.c, t.d);
    p.angle = std::atan2(t.b, t.a);
    p.tx = t.tx;
    p.ty = t.ty;
    return p;
}

AffineTransform compose(const Parts& p) {
    return AffineTransform::makeScale(p.sx, p.sy)
        .concat(AffineTransform::makeRotation(p.angle))
        .concat(AffineTransform::makeTranslation(p.tx, p.ty));
}

// The result has the length of the shorter input; writeKeyPath then refuses it if the path needs
// more numbers.
std::vector<double> lerp(const std::vector<double>& a, const std::vector<double>& b, double k) {
    std::vector<double> out(std::min(a.size(), b.size()));
    for (size_t i = 0; i < out.size(); ++i) out[i] = a[i] + (b[i] - a[i]) * k;
    return out;
}

double distance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) sum += (b[i] - a[i]) * (b[i] - a[i]);
    return std::sqrt(sum);
}

}  // namespace

bool readKeyPath(const PresentationValues& v, const std::string& path, std::vector<double>& out) {
    const Parts p = decompose(v.transform);
    if (path == "opacity")
        out = {v.alpha};
    else if (path == "position")
        out = {v.center.x, v.center.y};
    else if (path == "position.x")
        out = {v.center.x};
    else if (path == "position.y")
        out = {v.center.y};
    else if (path == "bounds")
        out = {0, 0, v.size.width, v.size.height};
    else if (path == "bounds.size")
        out = {v.size.width, v.size.height};
    else if (path == "transform")
        out = {v.transform.a, v.transform.b,  v.transform.c,
               v.transform.d, v.transform.tx, v.transform.ty};
    else if (path == "transform.scale")
        out = {(p.sx + p.sy) / 2};
    else if (path == "transform.scale.x")
        out = {p.sx};
    else if (path == "transform.scale.y")
        out = {p.sy};
    else if (path == "transform.rotation" || path == "transform.rotation.z")
        out = {p.angle};
    else if (path == "transform.translation.x")
        out = {p.tx};
    else if (path == "transform.translation.y")
        out = {p.ty};
    else
        return false;
    return true;
}

bool writeKeyPath(PresentationValues& v, const std::string& path, const std::vector<double>& x) {
    std::vector<double> now;
    // Reading the path first tells whether it is known and how many numbers it takes. Too few are
    // refused before the indexing below; extra ones are ignored.
    if (!readKeyPath(v, path, now) || x.size() < now.size()) {
        // A bounds given as width and height alone is accepted too.
        if (!(path == "bounds" && x.size() == 2)) return false;
    }
    Parts p = decompose(v.transform);
    if (path == "opacity") {
        v.alpha = x[0];
    } else if (path == "position") {
        v.center = {x[0], x[1]};
    } else if (path == "position.x") {
        v.center.x = x[0];
    } else if (path == "position.y") {
        v.center.y = x[0];
    } else if (path == "bounds") {
        v.size = x.size() >= 4 ? Size{x[2], x[3]} : Size{x[0], x[1]};
    } else if (path == "bounds.size") {
        v.size = {x[0], x[1]};
    } else if (path == "transform") {
        v.transform = {x[0], x[1], x[2], x[3], x[4], x[5]};
    } else {
        // Changes one part and builds the matrix again, so a rotation written by one animation
        // survives a scale written by the next.
        if (path == "transform.scale") p.sx = p.sy = x[0];
        if (path == "transform.scale.x") p.sx = x[0];
        if (path == "transform.scale.y") p.sy = x[0];
        if (path == "transform.rotation" || path == "transform.rotation.z") p.angle = x[0];
        if (path == "transform.translation.x") p.tx = x[0];
        if (path == "transform.translation.y") p.ty = x[0];
        v.transform = compose(p);
    }
    return true;
}

// --- timing ---

double LayerAnimation::activeDuration() const {
    if (std::isinf(repeatCount)) return std::numeric_limits<double>::infinity();
    // A count of zero or less means one pass. A duration of 0.25 s with autoreverses and a count
    // of 3 lasts 1.5 s.
    const double passes = repeatCount > 0 ? double(repeatCount) : 1.0;
    return std::max(0.0, duration) * (autoreverses ? 2 : 1) * passes;
}

bool LayerAnimation::fractionAt(double t, double& fraction) const {
    const double active = activeDuration();
    const bool fillsBack = fillMode == FillMode::Backwards || fillMode == FillMode::Both;
    const bool fillsFore = fillMode == FillMode::Forwards || fillMode == FillMode::Both;
    // Without this case the division by the duration below would be by zero.
    if (duration <= 0) {
        fraction = 1;
        return t >= 0 ? fillsFore : fillsBack;
    }
    if (t < 0) {
        if (!fillsBack) return false;
        fraction = animationProgress(timingFunction, 0);
        return true;
    }
    if (t >= active - kAnimationTimeSlack) {
        if (!fillsFore) return false;
        // Stepping just inside the last pass matters because fmod of a whole cycle is 0, which
        // would hold the first value instead of the last. A count of 2.5 holds the middle of a
        // pass, and an autoreversed animation holds its start.
        t = active - 1e-9;  // where the last pass ended
    }
    const double cycle = duration * (autoreverses ? 2 : 1);
    double x = std::fmod(t, cycle) / duration;
    // The second half of an autoreversed cycle runs back: with a duration of 0.4 at t = 0.5, x is
    // 1.25 and becomes 0.75.
    if (x > 1) x = 2 - x;
    fraction = animationProgress(timingFunction, std::clamp(x, 0.0, 1.0));
    return true;
}

// Outside the times the fill mode allows, the values are left as they came in.
void LayerAnimation::apply(PresentationValues& values, double t) const {
    double f = 0;
    if (fractionAt(t, f)) applyFraction(values, f);
}

std::shared_ptr<BasicAnimation> BasicAnimation::animationWithKeyPath(std::string keyPath) {
    auto a = std::make_shared<BasicAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
}

void BasicAnimation::applyFraction(PresentationValues& values, double fraction) const {
    std::vector<double> shown;
    // An empty end of the range is filled from the values passed in, which already hold the
    // changes of layers applied earlier. It is read again at each call. An unknown key path
    // changes nothing.
    if (!readKeyPath(values, keyPath, shown)) return;
    const std::vector<double>& from = fromValue.empty() ? shown : fromValue;
    const std::vector<double>& to = toValue.empty() ? shown : toValue;
    writeKeyPath(values, keyPath, lerp(from, to, fraction));
}

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::animationWithKeyPath(std::string keyPath) {
    auto a = std::make_shared<KeyframeAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
}

std::vector<double> KeyframeAnimation::valueAt(double f) const {
    const size_t n = values.size();
    if (n == 0) return {};
    if (n == 1) return values[0];
    std::vector<double> times = keyTimes;
    // Key times count only when there is one for each value; otherwise they are made here.
    if (times.size() != n) {
        times.assign(n, 0);
        // Paced times follow the distance covered, for an even speed: values 0, 10 and 40 get
        // times 0, 0.25 and 1. If all values are equal the total is 0, and they are spread evenly
        // instead.
        if (calculationMode == CalculationMode::Paced) {
            double total = 0;
            for (size_t i = 1; i < n; ++i) total += distance(values[i - 1], values[i]);
            double run = 0;
            for (size_t i = 1; i < n; ++i) {
                run += distance(values[i - 1], values[i]);
                times[i] = total > 0 ? run / total : double(i) / double(n - 1);
            }
        } else {
            for (size_t i = 0; i < n; ++i) times[i] = double(i) / double(n - 1);
        }
    }
    if (f <= times.front()) return values.front();
    if (f >= times.back()) return values.back();
    // Finds the last key time not after f. Where two times are equal the later value wins, which
    // allows a jump.
    size_t seg = 0;
    while (seg + 1 < n && times[seg + 1] <= f) ++seg;
    if (seg + 1 >= n) return values.back();
    if (calculationMode == CalculationMode::Discrete) return values[seg];
    const double span = times[seg + 1] - times[seg];
    // Between times 0.25 and 1, f = 0.4 gives k = 0.2, so values 10 and 40 give 16.
    const double k = span > 0 ? (f - times[seg]) / span : 1;
    return lerp(values[seg], values[seg + 1], k);
}

void KeyframeAnimation::applyFraction(PresentationValues& v, double fraction) const {
    std::vector<double> value = valueAt(fraction);
    if (!value.empty()) writeKeyPath(v, keyPath, value);
}

std::shared_ptr<AnimationGroup> AnimationGroup::animation() {
    return std::make_shared<AnimationGroup>();
}

void AnimationGroup::apply(PresentationValues& values, double t) const {
    // The group's own pass time (no easing of its own): the children run on it.
    double f = 0;
    // Works on a linear copy so that the fraction times the duration is plain seconds into the
    // pass; an eased one would warp the children's clocks. In a 2 s group that repeats, t = 3.5
    // gives local 1.5, so the children start over with each pass.
    AnimationGroup linear = *this;
    linear.timingFunction = AnimationCurve::Linear;
    if (!linear.fractionAt(t, f)) return;
    const double local = f * duration;
    for (const LayerAnimationPtr& child : animations) {
        if (!child) continue;
        // A child's beginTime is an offset into the pass here, not a time on the loop's clock.
        // Before it, tc is negative and the child's own fill mode decides what shows.
        const double tc = local - child->beginTime;
        // A child runs only inside the group's time.
        if (tc > child->activeDuration() && child->fillMode != FillMode::Forwards &&
            child->fillMode != FillMode::Both)
            continue;
        child->apply(values, tc);
    }
}

std::shared_ptr<Transition> Transition::animation() {
    return std::make_shared<Transition>();
}

// --- a view's layer animations ---

ViewAnimationState::~ViewAnimationState() {
    // The timers go with the state, so the delegate gets no start or stop from them afterwards.
    // Ids are not cleared when a timer fires, so a cancelled id may belong to one that has already
    // run.
    for (Layer& l : layers) {
        if (l.startTimer) mainLoop().cancelTimer(l.startTimer);
        if (l.stopTimer) mainLoop().cancelTimer(l.stopTimer);
    }
}

bool ViewAnimationState::applyLayers(PresentationValues& values, double now) const {
    bool any = false;
    for (const Layer& l : layers) {
        if (l.animation->isTransition()) continue;
        l.animation->apply(values, now - l.begin);
        // Set even for a layer that has not begun or has nothing to show at this time.
        any = true;
    }
    return any;
}

bool ViewAnimationState::layersChanging(double now) const {
    // A layer waiting to begin counts as changing, and one that repeats forever does so until
    // removed. One kept only to hold its end does not.
    for (const Layer& l : layers)
        if (now < l.begin + l.animation->activeDuration() - kAnimationTimeSlack) return true;
    return false;
}

void ViewAnimationState::pruneLayers(double now) {
    // Leaves the timers running on purpose: the stop timer holds the animation itself and still
    // has to tell the delegate.
    std::erase_if(layers, [now](const Layer& l) {
        return l.animation->removedOnCompletion &&
               now >= l.begin + l.animation->activeDuration() - kAnimationTimeSlack;
    });
}

const ViewAnimationState::Layer* ViewAnimationState::runningTransition(double now,
                                                                       double& fraction) const {
    // The newest transition wins. One without a picture is passed over, and fill modes have no
    // effect because times outside the active span are rejected.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        if (!it->animation->isTransition() || !it->before) continue;
        const double t = now - it->begin;
        if (t < 0 || t >= it->animation->activeDuration() - kAnimationTimeSlack) continue;
        if (it->animation->fractionAt(t, fraction)) return &*it;
    }
    return nullptr;
}

namespace {

// Where the new content and the picture of the old are drawn at fraction k.
void transitionOffsets(const Transition& tr, const Rect& b, double k, Point& fresh, Point& old) {
    fresh = {0, 0};
    old = {0, 0};
    if (tr.type == TransitionType::Fade) return;
    Point in, out;  // the new content's start, the old content's end
    switch (tr.subtype) {
        case TransitionSubtype::FromTop:
            in = {0, -b.height()}, out = {0, b.height()};
            break;
        case TransitionSubtype::FromBottom:
            in = {0, b.height()}, out = {0, -b.height()};
            break;
        case TransitionSubtype::FromLeft:
            in = {-b.width(), 0}, out = {b.width(), 0};
            break;
        case TransitionSubtype::FromRight:
            in = {b.width(), 0}, out = {-b.width(), 0};
            break;
    }
    // A push from the right on a view 320 wide, at k = 0.25, puts the new content at x = 240 and
    // the old at -80. Move in leaves the old picture still; reveal leaves the new content still.
    if (tr.type != TransitionType::Reveal) fresh = {in.x * (1 - k), in.y * (1 - k)};
    if (tr.type != TransitionType::MoveIn) old = {out.x * k, out.y * k};
}

}  // namespace

bool ViewAnimationState::beginTransition(gfx::Context& ctx, const Rect& bounds, double now) {
    double k = 0;
    const Layer* l = runningTransition(now, k);
    if (!l) return false;
    const auto& tr = static_cast<const Transition&>(*l->animation);
    Point fresh, old;
    transitionOffsets(tr, bounds, k, fresh, old);
    // Two states are saved, the outer for the clip and the inner for the new content's offset.
    // When this returns true the caller must draw the content and then call endTransition, which
    // restores both; when false, nothing was saved.
    ctx.save();
    if (tr.type != TransitionType::Fade) ctx.clipToRect(bounds);
    // Move in needs the old picture beneath the new content, so it is drawn now; the other types
    // draw it on top in endTransition.
    if (tr.type == TransitionType::MoveIn) ctx.drawImage(*l->before, bounds);
    ctx.save();
    ctx.translate(fresh.x, fresh.y);
    return true;
}

void ViewAnimationState::endTransition(gfx::Context& ctx, const Rect& bounds, double now) {
    // Drops the new content's offset first, since the old picture has its own.
    ctx.restore();
    double k = 0;
    // The transition is looked up again, so pass the same time and bounds as to beginTransition or
    // the two halves will not match.
    if (const Layer* l = runningTransition(now, k)) {
        const auto& tr = static_cast<const Transition&>(*l->animation);
        Point fresh, old;
        transitionOffsets(tr, bounds, k, fresh, old);
        if (tr.type == TransitionType::Fade) {
            ctx.save();
            ctx.setAlpha(1 - k);
            ctx.drawImage(*l->before, bounds);
            ctx.restore();
        } else if (tr.type != TransitionType::MoveIn) {
            ctx.drawImage(*l->before, bounds.offset(old.x, old.y));
        }
    }
    ctx.restore();
}

gfx::ImagePtr ViewAnimationState::capture(View& v) {
    const Rect& b = v.bounds_;
    const int w = int(std::ceil(b.width())), h = int(std::ceil(b.height()));
    // An empty view has no picture, and its transition is then never drawn, though its timers
    // still run.
    if (w <= 0 || h <= 0) return nullptr;
    // Pending layout and display are done first so the picture shows the view's current content.
    v.layoutIfNeeded();
    v.displayIfNeeded();
    auto image = gfx::Image::create(w, h);
    gfx::CairoContext ctx(image);
    // Moves the bounds' origin to the image's corner, which matters for a view whose content is
    // scrolled.
    ctx.translate(-b.x(), -b.y());
    if (v.backgroundColor_ && !v.backgroundColor_->isClear()) {
        ctx.setFillColor(*v.backgroundColor_);
        ctx.beginPath();
        ctx.addRoundedRect(b, v.cornerRadius_);
        ctx.fillPath();
    }
    // The clip covers content and subviews only; it is undone before the border is stroked.
    ctx.save();
    if (v.clipsToBounds_) {
        ctx.beginPath();
        ctx.addRoundedRect(b, v.cornerRadius_);
        ctx.clip();
    }
    v.drawContent(ctx);
    for (const ViewPtr& s : v.subviews_) s->render(ctx);
    ctx.restore();
    if (v.borderWidth_ > 0) {
        ctx.setStrokeColor(v.borderColor_);
        ctx.setLineWidth(v.borderWidth_);
        ctx.beginPath();
        // A stroke is centred on its path, so insetting by half the width keeps the whole border
        // inside the bounds.
        ctx.addRoundedRect(b.inset(v.borderWidth_ / 2, v.borderWidth_ / 2), v.cornerRadius_);
        ctx.strokePath();
    }
    return image;
}

namespace {

void deliverStop(const std::shared_ptr<LayerAnimation>& a, bool finished) {
    if (auto d = a->delegate.lock()) d->animationDidStop(*a, finished);
}

}  // namespace

void View::addAnimation(const std::shared_ptr<LayerAnimation>& animation, const std::string& key) {
    if (!animation) return;
    static uint64_t unnamed = 0;
    // Each unnamed animation gets a key of its own, so it does not replace another unnamed one.
    const std::string k = key.empty() ? "animation-" + std::to_string(++unnamed) : key;
    // An animation already under this key is dropped first, and its delegate hears a stop with
    // finished false.
    removeAnimation(k);
    ViewAnimationState& st = Animator::stateFor(*this);
    ViewAnimationState::Layer l;
    l.key = k;
    l.animation = animation;
    const double now = nowSeconds();
    // With now at 10, a beginTime of 12 and a duration of 0.5, the start timer is set for 2000 ms
    // and the stop timer for 2500 ms.
    l.begin = animation->beginTime > 0 ? animation->beginTime : now;
    // The picture is taken at this moment, so content changed before the call is already in it.
    // Add the transition first, then change the view.
    if (animation->isTransition()) l.before = ViewAnimationState::capture(*this);
    // Shared by the layer and its stop timer, so that removal after the end does not report a
    // second stop.
    l.stopped = std::make_shared<bool>(false);
    const double active = animation->activeDuration();
    std::weak_ptr<LayerAnimationDelegate> delegate = animation->delegate;
    // Without a delegate at this point no start is ever reported. The stop looks the delegate up
    // when it happens, so one set later still hears that.
    if (!delegate.expired()) {
        l.startTimer = mainLoop().addTimer(
            int64_t(std::llround(std::max(0.0, l.begin - now) * 1000)), [animation] {
                if (auto d = animation->delegate.lock()) d->animationDidStart(*animation);
            });
    }
    // An endless animation gets no stop timer; it ends by being removed. The timer holds the view
    // weakly, and takes the layer out before telling the delegate, so a new animation can be added
    // from there under the same key.
    if (std::isfinite(active)) {
        std::shared_ptr<bool> stopped = l.stopped;
        std::weak_ptr<View> weakView = weak_from_this();
        l.stopTimer = mainLoop().addTimer(
            int64_t(std::llround(std::max(0.0, l.begin + active - now) * 1000)),
            [animation, stopped, weakView] {
                *stopped = true;
                // Done: it leaves the view (unless it is kept to hold its end).
                if (auto v = weakView.lock(); v && animation->removedOnCompletion)
                    if (ViewAnimationState* st = Animator::peekState(*v))
                        std::erase_if(st->layers,
                                      [&](const auto& e) { return e.animation == animation; });
                deliverStop(animation, true);
            });
    }
    st.layers.push_back(std::move(l));
    markDirty();
}

void View::removeAnimation(const std::string& key) {
    ViewAnimationState* st = Animator::peekState(*this);
    if (!st) return;
    // The key also covers the view's running property animations, which are dropped without a
    // delegate call here.
    std::erase_if(st->running, [&](const AnimationRecord& r) { return r.key == key; });
    for (auto it = st->layers.begin(); it != st->layers.end();) {
        if (it->key != key) {
            ++it;
            continue;
        }
        if (it->startTimer) mainLoop().cancelTimer(it->startTimer);
        if (it->stopTimer) mainLoop().cancelTimer(it->stopTimer);
        // An animation that ended but was kept to hold its last value has reported its stop
        // already.
        if (!*it->stopped) {
            *it->stopped = true;
            std::shared_ptr<LayerAnimation> a = it->animation;
            // Posted rather than called, because a delegate that adds or removes animations would
            // change the list this loop is walking.
            mainLoop().post([a] { deliverStop(a, false); });
        }
        it = st->layers.erase(it);
    }
    markDirty();
}

void View::removeAllAnimations() {
    // The keys are a copy, so removing while going through them is sound.
    for (const std::string& k : animationKeys()) removeAnimation(k);
}

std::shared_ptr<LayerAnimation> View::animationForKey(const std::string& key) const {
    const ViewAnimationState* st = Animator::peekState(*this);
    if (!st) return nullptr;
    // Looks at layer animations only; a key that animationKeys lists for a property animation
    // gives null here.
    for (const auto& l : st->layers)
        if (l.key == key) return l.animation;
    return nullptr;
}

Rect View::presentationFrame() const {
    double alpha = alpha_;
    // Starts from the model values, which are the answer when the view has no animation state.
    AffineTransform toSuper = transformToSuperview();
    if (ViewAnimationState* st = Animator::peekState(*this))
        st->present(*this, nowSeconds(), alpha, toSuper);
    return toSuper.apply(bounds_);
}

double View::presentationAlpha() const {
    double alpha = alpha_;
    AffineTransform toSuper = transformToSuperview();
    if (ViewAnimationState* st = Animator::peekState(*this))
        st->present(*this, nowSeconds(), alpha, toSuper);
    return alpha;
}

std::vector<std::string> View::animationKeys() const {
    std::vector<std::string> keys;
    const ViewAnimationState* st = Animator::peekState(*this);
    if (!st) return keys;
    auto add = [&](const std::string& k) {
        // A key used by both kinds of animation is listed once, with property animations first.
        if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    };
    for (const AnimationRecord& r : st->running) add(r.key);
    for (const auto& l : st->layers) add(l.key);
    return keys;
}

}  // namespace ui
