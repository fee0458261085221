// A spinner: twelve spokes fading round a circle. While it animates in a
// window the brightest spoke steps round once a second (a timer on the main
// loop, twelve steps, so headless renders show the step of the loop's clock);
// it hides when stopped unless told not to. Out of sight (View::isOutOfSight)
// it stops stepping, and starts again when it is next drawn. Each step is
// stroked once per look (size, colour, scale, place within a pixel) into a
// picture that every spinner of that look then copies.
//
// Thread: the main thread.
#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

namespace ui {

enum class ActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class ActivityIndicatorView : public View {
  public:
    static constexpr int kSpokes = 12;
    static constexpr int64_t kStepMs = 1000 / kSpokes;

    explicit ActivityIndicatorView(
        ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);
    ~ActivityIndicatorView() override;
    const char* className() const override { return "ActivityIndicatorView"; }

    ActivityIndicatorViewStyle style() const { return style_; }
    void setStyle(ActivityIndicatorViewStyle style);
    Color color() const { return color_; }
    void setColor(const Color& c);
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool on);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // Which spoke is brightest now.
    int step() const { return step_; }

    Size sizeThatFits(Size size) const override;
    void render(gfx::Context& ctx) override;
    void describe(std::string& out) const override;

    void didMoveToWindow() override;

  protected:
    void drawContent(gfx::Context& ctx) override;

  private:
    void updateTimer();
    ActivityIndicatorViewStyle style_;
    Color color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
    int step_ = 0;
    platform::RunLoop::TimerId timer_ = 0;
};

}  // namespace ui
