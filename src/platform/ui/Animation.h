// View animations in the manner of UIKit's animation blocks. A property set
// inside a block takes its new value at once (tests read final frames
// immediately); the change is also kept as an AnimationRecord, from which the
// renderer draws the presentation value until the record's time is over. The
// did-stop call and the completion run on the main loop after the delay and
// duration, on its clock.
//
// Animated keys: "position" (centre), "bounds" (size), "opacity" (alpha) and
// "transform".
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Types.h"

namespace gfx {
class Context;
}

namespace ui {

class View;
class Window;
class LayerAnimation;
struct PresentationValues;
struct ViewAnimationState;

enum class AnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

// Times are seconds made from the clock's milliseconds: an animation ends
// this close to its end, so one that is due ends on its millisecond.
inline constexpr double kAnimationTimeSlack = 1e-6;

enum AnimationOptions : unsigned {
    AnimationOptionLayoutSubviews = 1 << 0,
    AnimationOptionAllowUserInteraction = 1 << 1,
    AnimationOptionBeginFromCurrentState = 1 << 2,
    AnimationOptionCurveEaseInOut = 0 << 16,
    AnimationOptionCurveEaseIn = 1 << 16,
    AnimationOptionCurveEaseOut = 2 << 16,
    AnimationOptionCurveLinear = 3 << 16
};

struct AnimationRecord {
    std::string animationID;  // beginAnimations' name; empty for block animations
    std::string key;
    std::string viewClass;
    int viewTag = 0;
    std::weak_ptr<View> view;
    std::vector<double> from;
    std::vector<double> to;
    double startTime = 0;  // seconds on the main loop's clock
    double delay = 0;
    double duration = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    bool autoreverses = false;
};

// Eased progress in [0, 1] for a linear fraction.
double animationProgress(AnimationCurve curve, double fraction);

// Every animation record made, for tests.
class AnimationLog {
  public:
    static AnimationLog& shared();
    const std::vector<AnimationRecord>& records() const { return records_; }
    void add(const AnimationRecord& r) { records_.push_back(r); }
    void clear() { records_.clear(); }

  private:
    std::vector<AnimationRecord> records_;
};

class Animator {
  public:
    using DidStop = std::function<void(const std::string& animationID, bool finished)>;

    static void beginAnimations(const std::string& animationID);
    static void setAnimationDuration(double seconds);
    static void setAnimationDelay(double seconds);
    static void setAnimationCurve(AnimationCurve curve);
    static void setAnimationRepeatAutoreverses(bool on);
    static void setAnimationDidStop(DidStop didStop);
    static void commitAnimations();

    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    std::function<void(bool finished)> completion = {});
    static void animateWithDuration(double duration, double delay, unsigned options,
                                    const std::function<void()>& animations,
                                    std::function<void(bool finished)> completion = {});

    // True inside a block (between begin and commit, or in the closure).
    static bool isInBlock();
    // Called by the view's setters while in a block.
    static void record(View& view, const char* key, std::vector<double> from,
                       std::vector<double> to);
    // True while an animation still changes what is shown (one of a view
    // that is alive).
    static bool hasLiveAnimations();
    // True while the window has an animated view whose next frame differs
    // from the last one drawn: one still changing, or one that has ended
    // since (its last frame, at its end, is still to be drawn).
    static bool needsFrame(const Window& window);
    // Drops a view's running animations (the layer's removeAllAnimations).
    static void removeAllAnimations(View& view);
    // For each animated view in the window: what it covered in the last frame
    // and what it covers now (window coordinates). Views whose animations
    // have all ended are marked one last time and forgotten.
    static void collectDirtyRegions(Window& window, const std::function<void(const Rect&)>& mark);
    // Where view's bounds are drawn in its window at now: its presentation
    // and that of every ancestor, as the render composes them.
    static AffineTransform shownToWindow(const View& view, double now);
    // Marks where the removed view, and any animated view inside it, was
    // last drawn (a frame of a slide may still be on the screen there).
    static void markLastDrawn(const View& removed, Window& window);
    // The view's animation state, made (and registered for dirty regions) on
    // first use; null peeks without making one.
    static ViewAnimationState& stateFor(View& view);
    static ViewAnimationState* peekState(const View& view);
};

// A view's running animations: those of blocks (records) and the layer's
// (basic, keyframe, group, transition).
struct ViewAnimationState {
    struct Layer {
        std::string key;
        std::shared_ptr<LayerAnimation> animation;
        double begin = 0;  // seconds on the loop's clock
        platform::RunLoop::TimerId startTimer = 0, stopTimer = 0;
        gfx::ImagePtr before;           // a transition's picture of the old content
        std::shared_ptr<bool> stopped;  // the delegate has heard the stop
    };
    std::vector<AnimationRecord> running;
    std::vector<Layer> layers;
    Rect lastDrawn;  // in the window, as last rendered
    bool registered = false;
    // It was changing when last drawn: the frame at its end is still due.
    bool wasChanging = false;

    ~ViewAnimationState();
    // The presentation value of key at now, or false when nothing runs.
    bool presentation(const std::string& key, double now, std::vector<double>& out);
    void prune(double now);
    // The alpha and placement the view is drawn with at now.
    void present(const View& view, double now, double& alpha, AffineTransform& toSuper);
    // True while something still changes (a block or a layer animation in its
    // time, or waiting for it).
    bool changing(double now) const;
    bool empty() const { return running.empty() && layers.empty(); }
    // Around the content of a view with a running transition: true when one
    // runs (then endTransition must follow).
    bool beginTransition(gfx::Context& ctx, const Rect& bounds, double now);
    void endTransition(gfx::Context& ctx, const Rect& bounds, double now);

    // A picture of the view's own content and subviews (a transition's old state).
    static gfx::ImagePtr capture(View& view);

  private:
    // The layer animations' part (LayerAnimation.cpp).
    bool applyLayers(PresentationValues& values, double now) const;
    bool layersChanging(double now) const;
    void pruneLayers(double now);
    const Layer* runningTransition(double now, double& fraction) const;
};

}  // namespace ui
