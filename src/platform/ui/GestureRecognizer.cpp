/*
 * Runs the state machine shared by the gesture recognisers, and the tap, pan and long press built
 * on it. A touch sequence is opened with beginSequence, fed through the deliver methods and closed
 * with endSequence, which makes the recogniser ready for the next. Subclasses judge the touches
 * and ask for a new state through setState, the gate where delegate and arena may refuse a
 * beginning. Accepted changes send the actions first and then inform the arena.
 */
#include "platform/ui/GestureRecognizer.h"

#include <cmath>

#include "platform/ui/MainLoop.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

const char* gestureStateName(GestureRecognizerState s) {
    switch (s) {
        case GestureRecognizerState::Possible:
            return "possible";
        case GestureRecognizerState::Began:
            return "began";
        case GestureRecognizerState::Changed:
            return "changed";
        case GestureRecognizerState::Ended:
            return "ended";
        case GestureRecognizerState::Cancelled:
            return "cancelled";
        case GestureRecognizerState::Failed:
            return "failed";
    }
    return "?";
}

GestureRecognizer::GestureRecognizer(Action action) {
    addTarget(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(Action action) {
    if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Switching off in mid-sequence ends the gesture: one under way is cancelled and its actions
    // hear of it, one still possible fails silently.
    if (!on && inSequence_) {
        if (isActive())
            setState(GestureRecognizerState::Cancelled);
        else if (state_ == GestureRecognizerState::Possible)
            setState(GestureRecognizerState::Failed);
    }
}

Point GestureRecognizer::locationInView(const View* v) const {
    // Follows the first touch of the sequence only; without touches the answer is the zero point.
    if (touches_.empty()) return {};
    return touches_.front()->locationInView(v);
}

// The arena is borrowed until endSequence. The state is not reset here, since endSequence has
// already put it back to Possible.
void GestureRecognizer::beginSequence(GestureArena* arena) {
    arena_ = arena;
    inSequence_ = true;
    touches_.clear();
}

void GestureRecognizer::endSequence() {
    inSequence_ = false;
    arena_ = nullptr;
    touches_.clear();
    // Set directly because setState refuses Possible; no action runs and the arena is not told.
    state_ = GestureRecognizerState::Possible;
    reset();
}

bool GestureRecognizer::wantsTouches() const {
    if (!enabled_) return false;
    if (state_ == GestureRecognizerState::Failed || state_ == GestureRecognizerState::Cancelled)
        return false;
    return !(state_ == GestureRecognizerState::Ended);
}

void GestureRecognizer::deliverBegan(const TouchSet& touches, const Event* event) {
    // Recorded before the subclass sees them, as the tap counts numberOfTouches(). Touches are not
    // removed when they end, so the count covers all begun in this sequence.
    for (const TouchPtr& t : touches) touches_.push_back(t);
    touchesBegan(touches, event);
}

void GestureRecognizer::deliverMoved(const TouchSet& touches, const Event* event) {
    touchesMoved(touches, event);
}

void GestureRecognizer::deliverEnded(const TouchSet& touches, const Event* event) {
    touchesEnded(touches, event);
}

void GestureRecognizer::deliverCancelled(const TouchSet& touches, const Event* event) {
    touchesCancelled(touches, event);
}

void GestureRecognizer::touchesCancelled(const TouchSet&, const Event*) {
    setState(isActive() ? GestureRecognizerState::Cancelled : GestureRecognizerState::Failed);
}

// Bypasses setState so that the arena is not called back about its own decision. Actions run
// before reset, so a cancelled pan can still report its velocity.
void GestureRecognizer::forceFail() {
    if (isActive()) {
        state_ = GestureRecognizerState::Cancelled;
        sendActions();
    } else if (state_ == GestureRecognizerState::Possible) {
        state_ = GestureRecognizerState::Failed;
    }
    reset();
}

bool GestureRecognizer::hasRecognized() const {
    return isActive() || state_ == GestureRecognizerState::Ended;
}

// Consent from either delegate is enough, each being asked with its own recogniser first. Without
// a delegate the answer is no.
bool GestureRecognizer::canRunAlongside(GestureRecognizer& other) {
    auto mine = delegate();
    if (mine && mine->shouldRecognizeSimultaneouslyWithGestureRecognizer(*this, other)) return true;
    auto theirs = other.delegate();
    return theirs && theirs->shouldRecognizeSimultaneouslyWithGestureRecognizer(other, *this);
}

void GestureRecognizer::setState(GestureRecognizerState s) {
    using S = GestureRecognizerState;
    // Hold a reference: an action may remove the recogniser from its view.
    std::shared_ptr<GestureRecognizer> keep = weak_from_this().lock();
    S prev = state_;
    // A discrete recogniser jumps from Possible to Ended, and that counts as a beginning which
    // needs the same permission.
    bool starting = s == S::Began || (s == S::Ended && prev == S::Possible);
    if (starting) {
        if (prev != S::Possible) return;
        auto d = delegate();
        // The arena comes last because a granted claim makes the rivals fail; that must not happen
        // for a gesture which the hook or delegate then vetoes.
        bool allowed = shouldBeginHook() && (!d || d->gestureRecognizerShouldBegin(*this)) &&
                       (!arena_ || arena_->claim(*this));
        if (!allowed) {
            state_ = S::Failed;
            if (arena_) arena_->stateChanged(*this);
            return;
        }
        state_ = s;
        sendActions();
    } else if (s == S::Changed || s == S::Ended) {
        // Changed and Ended are dropped unless the gesture has begun, so a late touch cannot
        // revive one that failed.
        if (!isActive()) return;
        state_ = s;
        sendActions();
    } else if (s == S::Cancelled) {
        if (isActive()) {
            state_ = S::Cancelled;
            sendActions();
        } else if (prev == S::Possible) {
            // A gesture that never began has nothing to cancel: it fails, and no action hears of
            // it.
            state_ = S::Failed;
        } else {
            return;
        }
    } else if (s == S::Failed) {
        if (prev != S::Possible) return;
        state_ = S::Failed;
    } else {
        return;
    }
    if (arena_) arena_->stateChanged(*this);
}

void GestureRecognizer::sendActions() {
    // An action may add a target, which could move the vector's storage during the loop. The copy
    // also means new targets first run at the next change.
    std::vector<Action> copy = actions_;
    for (const Action& a : copy) a(*this);
}

// --- tap ---

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event*) {
    if (numberOfTouches() > size_t(numberOfTouchesRequired) || touches.empty()) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    start_ = touches.front()->windowLocation;
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event*) {
    if (touches.empty()) return;
    // Straight-line distance from the start, and the limit itself is allowed: a move of (6, 8) is
    // exactly 10 points and the tap survives.
    if (distance(touches.front()->windowLocation, start_) > kAllowableMovement)
        setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::touchesEnded(const TouchSet&, const Event*) {
    if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Recognized);
}

// --- pan ---

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event*) {
    if (touches.empty()) return;
    start_ = current_ = touches.front()->windowLocation;
    samples_ = {{touches.front()->timestamp, current_}};
}

void PanGestureRecognizer::touchesMoved(const TouchSet& touches, const Event*) {
    if (touches.empty()) return;
    current_ = touches.front()->windowLocation;
    double t = touches.front()->timestamp;
    // At least two samples must remain, or no velocity could be computed. With times 0.00, 0.05
    // and 0.12 the first is dropped.
    samples_.push_back({t, current_});
    // Keep a tenth of a second of samples for the velocity.
    while (samples_.size() > 2 && t - samples_.front().t > 0.1) samples_.erase(samples_.begin());
    if (state() == GestureRecognizerState::Possible) {
        // start_ stays at the touch-down point, so the first translation reported is already more
        // than 10 points long.
        if (distance(current_, start_) > kAllowableMovement)
            setState(GestureRecognizerState::Began);
    } else if (isActive()) {
        setState(GestureRecognizerState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event*) {
    if (!touches.empty()) {
        current_ = touches.front()->windowLocation;
        double t = touches.front()->timestamp;
        // Lifting in place adds no sample, as the extra time would dilute the speed: 20 points in
        // 0.05 s is 400 per second, but 200 if the lift came 0.05 s later and counted. back()
        // relies on the sample from touchesBegan.
        if (!(samples_.back().p == current_)) samples_.push_back({t, current_});
    }
    setState(isActive() ? GestureRecognizerState::Ended : GestureRecognizerState::Failed);
}

void PanGestureRecognizer::reset() {
    samples_.clear();
}

Point PanGestureRecognizer::translationInView(const View* v) const {
    // Both ends are converted before subtracting, so a scaled view gets the movement in its own
    // units.
    Point a = v ? v->convertPointFromView(start_, nullptr) : start_;
    Point b = v ? v->convertPointFromView(current_, nullptr) : current_;
    return {b.x - a.x, b.y - a.y};
}

void PanGestureRecognizer::setTranslation(Point t, const View* v) {
    Point cur = v ? v->convertPointFromView(current_, nullptr) : current_;
    Point s{cur.x - t.x, cur.y - t.y};
    // Moves the start so that the translation now reads t: at (150, 80), t = (10, 0) puts it at
    // (140, 80). Setting zero after each change yields increments. The velocity samples are
    // untouched.
    start_ = v ? v->convertPointToView(s, nullptr) : s;
}

Point PanGestureRecognizer::velocityInView(const View* v) const {
    // Average from oldest to newest sample; zero with fewer than two or with no time between them.
    // After reset it is zero too, so read it within the action.
    if (samples_.size() < 2) return {};
    const Sample& a = samples_.front();
    const Sample& b = samples_.back();
    double dt = b.t - a.t;
    if (dt <= 0) return {};
    Point pa = v ? v->convertPointFromView(a.p, nullptr) : a.p;
    Point pb = v ? v->convertPointFromView(b.p, nullptr) : b.p;
    return {(pb.x - pa.x) / dt, (pb.y - pa.y) / dt};
}

// --- long press ---

LongPressGestureRecognizer::~LongPressGestureRecognizer() {
    cancelTimer();
}

void LongPressGestureRecognizer::cancelTimer() {
    if (timer_) mainLoop().cancelTimer(timer_);
    timer_ = 0;
}

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, const Event*) {
    if (touches.empty()) return;
    start_ = touches.front()->windowLocation;
    cancelTimer();
    // The timer must not keep the recogniser alive, so it holds a weak reference and does nothing
    // once the object is gone. The default 0.5 s becomes 500 ms.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = mainLoop().addTimer(int64_t(std::llround(minimumPressDuration * 1000)), [weak] {
        auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
        if (!self) return;
        // The timer has fired, so its id is forgotten before any action can lead to cancelTimer.
        self->timer_ = 0;
        if (self->state() == GestureRecognizerState::Possible)
            self->setState(GestureRecognizerState::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, const Event*) {
    if (touches.empty()) return;
    if (state() == GestureRecognizerState::Possible) {
        // Movement matters only before the press begins; afterwards any distance is reported as
        // Changed.
        if (distance(touches.front()->windowLocation, start_) > allowableMovement) {
            cancelTimer();
            setState(GestureRecognizerState::Failed);
        }
    } else if (isActive()) {
        setState(GestureRecognizerState::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet&, const Event*) {
    // A finger lifted early fails the press, and no timer is left waiting.
    cancelTimer();
    setState(isActive() ? GestureRecognizerState::Ended : GestureRecognizerState::Failed);
}

void LongPressGestureRecognizer::reset() {
    // A leftover timer would find the state Possible again and could begin a press in a later
    // sequence.
    cancelTimer();
}

}  // namespace ui
