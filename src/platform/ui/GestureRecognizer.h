// Gesture recognisers in the manner of UIKit's: attached to a view, they see
// the touches of that view and its subviews before the hit view does.
//
// Arbitration: the window keeps every recogniser of a touch's chain. One that
// is about to begin (or, if discrete, to recognise) is first asked of its
// delegate; it fails if another recogniser that may not run alongside it has
// already begun. Once it wins, the others that may not run alongside it fail
// (or are cancelled), and with cancelsTouchesInView the hit view gets
// touchesCancelled and nothing more of the touch. A recogniser with
// delaysTouchesBegan holds the hit view's touchesBegan while it is possible.
//
// Tap: one finger, one tap, fails after kAllowableMovement points of movement,
// recognised at the touch's end (discrete: actions see only Ended).
// Pan: begins after kAllowableMovement points; translation is measured from the
// touch-down point. Long press: begins after minimumPressDuration (0.5 s) on
// the main loop's clock, fails if the finger moves more than allowableMovement
// first.
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Touch.h"

namespace ui {

class View;
class Window;
class GestureRecognizer;

enum class GestureRecognizerState {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3,
    Cancelled = 4,
    Failed = 5,
    Recognized = Ended
};

const char* gestureStateName(GestureRecognizerState s);

class GestureRecognizerDelegate {
  public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& g) { return true; }
    virtual bool gestureRecognizer(GestureRecognizer& g, const Touch& touch) { return true; }
    virtual bool shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer& g,
                                                                    GestureRecognizer& other) {
        return false;
    }
};

// Delivery context the window gives the recognisers of one touch sequence.
class GestureArena {
  public:
    virtual ~GestureArena() = default;
    // May g begin (or recognise) now? Fails the losers when it may.
    virtual bool claim(GestureRecognizer& g) = 0;
    // A recogniser's state changed outside the window's own delivery (a timer).
    virtual void stateChanged(GestureRecognizer& g) = 0;
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
  public:
    using Action = std::function<void(GestureRecognizer&)>;
    static constexpr double kAllowableMovement = 10;

    GestureRecognizer() = default;
    explicit GestureRecognizer(Action action);
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    virtual const char* className() const { return "GestureRecognizer"; }
    // Discrete recognisers go from Possible straight to Recognized.
    virtual bool isDiscrete() const { return false; }

    void addTarget(Action action);
    GestureRecognizerState state() const { return state_; }
    View* view() const { return view_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }
    bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
    void setDelaysTouchesBegan(bool on) { delaysTouchesBegan_ = on; }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<GestureRecognizerDelegate>& d) { delegate_ = d; }

    // Where the touch is, in v's coordinates (window coordinates when null).
    Point locationInView(const View* v) const;
    size_t numberOfTouches() const { return touches_.size(); }

    // Called by the window.
    void attachToView(View* v) { view_ = v; }
    void beginSequence(GestureArena* arena);
    void endSequence();
    bool wantsTouches() const;
    void deliverBegan(const TouchSet& touches, const Event* event);
    void deliverMoved(const TouchSet& touches, const Event* event);
    void deliverEnded(const TouchSet& touches, const Event* event);
    void deliverCancelled(const TouchSet& touches, const Event* event);
    // The arena decided against it.
    void forceFail();
    bool isActive() const {
        return state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed;
    }
    bool hasRecognized() const;
    bool canRunAlongside(GestureRecognizer& other);

  protected:
    virtual void touchesBegan(const TouchSet& touches, const Event* event) {}
    virtual void touchesMoved(const TouchSet& touches, const Event* event) {}
    virtual void touchesEnded(const TouchSet& touches, const Event* event) {}
    virtual void touchesCancelled(const TouchSet& touches, const Event* event);
    // Back to Possible after a sequence.
    virtual void reset() {}
    // Subclasses move through the states with this; it asks the arena before
    // beginning and sends the actions.
    void setState(GestureRecognizerState s);
    // A hook for subclasses that veto beginning (the scroll view's pan).
    virtual bool shouldBeginHook() { return true; }
    const TouchSet& touches() const { return touches_; }
    GestureArena* arena() const { return arena_; }

  private:
    void sendActions();

    GestureRecognizerState state_ = GestureRecognizerState::Possible;
    View* view_ = nullptr;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool delaysTouchesBegan_ = false;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<Action> actions_;
    TouchSet touches_;
    GestureArena* arena_ = nullptr;
    bool inSequence_ = false;
};

using GestureRecognizerPtr = std::shared_ptr<GestureRecognizer>;

class TapGestureRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    const char* className() const override { return "TapGestureRecognizer"; }
    bool isDiscrete() const override { return true; }
    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;

  protected:
    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;

  private:
    Point start_;
};

class PanGestureRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    const char* className() const override { return "PanGestureRecognizer"; }

    // Movement since touch-down, in v's coordinate scale.
    Point translationInView(const View* v) const;
    void setTranslation(Point t, const View* v);
    // Points per second over the last samples.
    Point velocityInView(const View* v) const;

  protected:
    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void reset() override;

  private:
    struct Sample {
        double t;
        Point p;  // window coordinates
    };
    Point start_;  // window coordinates
    Point current_;
    std::vector<Sample> samples_;
};

class LongPressGestureRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    const char* className() const override { return "LongPressGestureRecognizer"; }
    double minimumPressDuration = 0.5;
    double allowableMovement = kAllowableMovement;

  protected:
    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void reset() override;

  private:
    void cancelTimer();
    Point start_;
    platform::RunLoop::TimerId timer_ = 0;
};

}  // namespace ui
