// A view whose bounds origin is the offset into a larger content, moved by a
// pan recogniser, in the manner of UIKit's scroll view.
//
// Motion is stepped by a 16 ms repeating timer on the main loop, so a test on
// a manual clock sees exact offsets: dragging follows the finger (past an edge
// at half rate when bouncing), a release with speed decelerates by
// decelerationRate per millisecond, an edge overshoot springs back in 0.3 s,
// paging snaps to a page in 0.3 s, and setContentOffset(..., true) moves in
// 0.3 s.
//
// Content touches: with delaysContentTouches the content's touchesBegan waits
// 150 ms; a drag that starts before that cancels the touch without the content
// seeing it. After the content has the touch, a drag still starts (and
// cancels the content's touch) when canCancelContentTouches and
// touchesShouldCancelInContentView say so; the latter refuses controls.
//
// The delegate hears, for a drag: willBeginDragging, didScroll...,
// willEndDragging, didEndDragging(decelerate), and when it decelerates
// willBeginDecelerating, didScroll..., didEndDecelerating; an animated offset
// ends with didEndScrollingAnimation. The mouse wheel (from the host) moves
// the offset directly and the delegate hears didScroll.
//
// Every offset change runs the scroll view's layoutSubviews at once, before
// didScroll, so content that tiles itself (endless strips) follows every
// step; an offset moved from inside that pass starts no second one.
//
// Scroll indicators: thin bars along the right and bottom edges that show
// where the bounds lie in the content; they appear with every offset change
// (and flashScrollIndicators) and go 0.5 s after the last one.
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

namespace ui {

class ScrollView;

class ScrollViewDelegate {
  public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView& scrollView) {}
    virtual void scrollViewWillBeginDragging(ScrollView& scrollView) {}
    // Velocity in points per millisecond; the target may be changed.
    virtual void scrollViewWillEndDragging(ScrollView& scrollView, Point velocity,
                                           Point& targetContentOffset) {}
    virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool decelerate) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView& scrollView) {}
    virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) {}
};

class ScrollView : public View {
  public:
    static constexpr double kDecelerationRateNormal = 0.998;
    static constexpr double kDecelerationRateFast = 0.99;
    static constexpr int64_t kStepMs = 16;
    static constexpr int64_t kContentTouchDelayMs = 150;
    static constexpr double kSnapSeconds = 0.3;
    static constexpr int64_t kIndicatorShowMs = 500;
    static constexpr double kIndicatorThickness = 3;
    static constexpr double kIndicatorInset = 2;
    static constexpr double kIndicatorMinLength = 20;

    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;
    const char* className() const override { return "ScrollView"; }

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size s);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point p);
    void setContentOffset(Point p, bool animated);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& i);
    void scrollRectToVisible(const Rect& r, bool animated);
    // Moves the offset as content that re-centres itself does: a drag under
    // way and a running scroll move along by the same amount, so neither
    // pulls the content back.
    void recenterContentOffset(Point p);

    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool on) { pagingEnabled_ = on; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on);
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool on) { showsHorizontal_ = on; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool on) { showsVertical_ = on; }
    // Shows the indicators for a moment.
    void flashScrollIndicators();
    bool scrollIndicatorsShown() const;
    // Where the vertical and horizontal indicator are drawn (empty when the
    // content fits that way), in content coordinates.
    Rect verticalIndicatorRect() const;
    Rect horizontalIndicatorRect() const;
    bool delaysContentTouches() const { return delaysContentTouches_; }
    void setDelaysContentTouches(bool on) { delaysContentTouches_ = on; }
    bool canCancelContentTouches() const { return canCancelContentTouches_; }
    void setCanCancelContentTouches(bool on) { canCancelContentTouches_ = on; }
    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double r) { decelerationRate_ = r; }

    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }

    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ScrollViewDelegate>& d) { delegate_ = d; }

    const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }

    virtual bool touchesShouldCancelInContentView(View* view);
    // The mouse wheel moves the content by delta, within the edges (a view
    // that scrolls only sideways takes a vertical wheel sideways); a paging
    // view turns a page per step instead. At an edge the wheel goes on to the
    // view's superviews.
    bool mouseWheel(Point location, Point delta) override;

    // The offsets the content can rest at.
    Point minimumOffset() const;
    Point maximumOffset() const;

    void describe(std::string& out) const override;

  protected:
    void drawOverlay(gfx::Context& ctx) override;

  private:
    class Pan;
    class Delay;
    enum class Motion { None, Decelerate, Snap, Animate };

    void setUp();
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;
    bool canBeginPan();
    void touchDown();
    void panChanged();
    void panEnded();
    void startSnap(Point target, Motion kind);
    void startTimer();
    void stopMotion();
    void step();
    Point clamped(Point p) const;
    void notifyDidScroll();
    void layoutForNewOffset();

    Size contentSize_;
    EdgeInsets contentInset_;
    bool pagingEnabled_ = false;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool alwaysBounceHorizontal_ = false;
    bool alwaysBounceVertical_ = false;
    bool showsHorizontal_ = true;
    bool showsVertical_ = true;
    bool delaysContentTouches_ = true;
    bool canCancelContentTouches_ = true;
    double decelerationRate_ = kDecelerationRateNormal;
    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<GestureRecognizer> delay_;

    Point dragStart_;
    Motion motion_ = Motion::None;
    platform::RunLoop::TimerId timer_ = 0;
    int64_t lastStepMs_ = 0;
    Point velocity_;  // points per millisecond
    Point snapFrom_, snapTo_;
    int64_t snapStartMs_ = 0;
    bool inOffsetLayout_ = false;
    int64_t indicatorUntilMs_ = 0;
    platform::RunLoop::TimerId indicatorTimer_ = 0;
};

}  // namespace ui
