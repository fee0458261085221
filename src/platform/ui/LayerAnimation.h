// Layer animations in the manner of Core Animation: basic (from, to), keyframe
// (values at key times), groups, and transitions (fade, push, move in,
// reveal). They are added to a view under a key (View::addAnimation) and run
// on the main loop's clock, so a test advances time and reads positions.
//
// An animation changes only what is drawn (the presentation); the model
// values of the view stay as they are. Key paths: "opacity", "position",
// "position.x", "position.y", "bounds" (x, y, width, height, or width and
// height), "bounds.size", "transform" (a, b, c, d, tx, ty), "transform.scale",
// "transform.scale.x", "transform.scale.y", "transform.rotation" (radians,
// also "transform.rotation.z"), "transform.translation.x" and ".y". A
// keyframe animation interpolates its values; paths are not followed.
//
// Timing: beginTime is on the loop's clock in seconds (0: when added);
// duration, repeatCount (0 is once, infinity forever), autoreverses; at the
// end the animation is removed unless removedOnCompletion is false, and then
// its last value shows while fillMode keeps it forwards. The delegate hears
// animationDidStart when the animation begins and animationDidStop when it
// ends or is removed (finished false), each on the main loop. Delegates are
// held weakly: a screen that is gone hears nothing.
//
// Thread: the main thread.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Types.h"

namespace ui {

class LayerAnimation;
class View;

class LayerAnimationDelegate {
  public:
    virtual ~LayerAnimationDelegate() = default;
    virtual void animationDidStart(LayerAnimation&) {}
    virtual void animationDidStop(LayerAnimation&, bool finished) {}
};

enum class FillMode { Removed, Forwards, Backwards, Both };

// The values an animation changes while it is shown.
struct PresentationValues {
    double alpha = 1;
    Point center;
    Size size;
    AffineTransform transform;
};

// Reads and writes one key path of the presentation; false for an unknown path.
bool readKeyPath(const PresentationValues& values, const std::string& keyPath,
                 std::vector<double>& out);
bool writeKeyPath(PresentationValues& values, const std::string& keyPath,
                  const std::vector<double>& value);

class LayerAnimation : public std::enable_shared_from_this<LayerAnimation> {
  public:
    static constexpr double kDefaultDuration = 0.25;
    static constexpr float kForever = std::numeric_limits<float>::infinity();

    virtual ~LayerAnimation() = default;
    virtual const char* className() const = 0;

    double duration = kDefaultDuration;
    double beginTime = 0;
    float repeatCount = 0;
    bool autoreverses = false;
    bool removedOnCompletion = true;
    FillMode fillMode = FillMode::Removed;
    AnimationCurve timingFunction = AnimationCurve::Linear;
    std::weak_ptr<LayerAnimationDelegate> delegate;

    // Seconds from the start to the end of every repeat.
    double activeDuration() const;
    // The eased fraction of one pass at local time t (0 before, 1 after), and
    // whether the animation shows anything at t (the fill mode decides
    // outside the active time).
    bool fractionAt(double t, double& fraction) const;
    // Changes the presentation for local time t (seconds since its begin).
    virtual void apply(PresentationValues& values, double t) const;
    virtual bool isTransition() const { return false; }

  protected:
    // Changes the presentation for a fraction of one pass.
    virtual void applyFraction(PresentationValues& values, double fraction) const {}
};

using LayerAnimationPtr = std::shared_ptr<LayerAnimation>;

class BasicAnimation : public LayerAnimation {
  public:
    static std::shared_ptr<BasicAnimation> animationWithKeyPath(std::string keyPath);
    const char* className() const override { return "BasicAnimation"; }

    std::string keyPath;
    // Empty: from what is shown, to the model value.
    std::vector<double> fromValue;
    std::vector<double> toValue;

  protected:
    void applyFraction(PresentationValues& values, double fraction) const override;
};

enum class CalculationMode { Linear, Discrete, Paced };

class KeyframeAnimation : public LayerAnimation {
  public:
    static std::shared_ptr<KeyframeAnimation> animationWithKeyPath(std::string keyPath);
    const char* className() const override { return "KeyframeAnimation"; }

    std::string keyPath;
    std::vector<std::vector<double>> values;
    // Fractions of the duration, one per value, rising from 0 to 1; empty
    // spreads the values evenly (paced: by the distance between them).
    std::vector<double> keyTimes;
    CalculationMode calculationMode = CalculationMode::Linear;

    // The value at a fraction of one pass.
    std::vector<double> valueAt(double fraction) const;

  protected:
    void applyFraction(PresentationValues& values, double fraction) const override;
};

class AnimationGroup : public LayerAnimation {
  public:
    static std::shared_ptr<AnimationGroup> animation();
    const char* className() const override { return "AnimationGroup"; }

    // Each child's beginTime is relative to the group's start; the group's
    // duration cuts them off.
    std::vector<LayerAnimationPtr> animations;

    void apply(PresentationValues& values, double t) const override;
};

enum class TransitionType { Fade, Push, MoveIn, Reveal };
enum class TransitionSubtype { FromRight, FromLeft, FromTop, FromBottom };

// Takes a picture of the view when added and shows the change against it:
// fade cross-fades, push slides the old content out as the new comes in from
// the subtype's side, move in slides the new over the old, reveal slides the
// old away from over the new.
class Transition : public LayerAnimation {
  public:
    static std::shared_ptr<Transition> animation();
    const char* className() const override { return "Transition"; }

    TransitionType type = TransitionType::Fade;
    TransitionSubtype subtype = TransitionSubtype::FromLeft;

    bool isTransition() const override { return true; }
};

}  // namespace ui
