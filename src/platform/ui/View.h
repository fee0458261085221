// The base of every on-screen object, in the manner of UIKit's view: bounds,
// centre and transform are primary and the frame is derived from them; a
// layer's look (corner radius, shadow, border) is kept on the view itself.
//
// Layout and display passes work as in UIKit: setNeedsLayout marks a view and
// layoutIfNeeded runs layoutSubviews; setNeedsDisplay marks a view whose
// drawsContent() is true, and the window's display pass runs drawRect into the
// view's backing picture, only for views in a window that are not hidden.
// Rendering composites backings, built-in content and subviews every time.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Types.h"

namespace ui {

class View;
class ViewController;
class Window;
class GestureRecognizer;
class LayerAnimation;
struct ViewAnimationState;
using ViewPtr = std::shared_ptr<View>;

class View : public Responder, public std::enable_shared_from_this<View> {
  public:
    View();
    explicit View(const Rect& frame);
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Class name in dumps.
    virtual const char* className() const { return "View"; }

    // Geometry.
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    const Rect& bounds() const { return bounds_; }
    virtual void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point c);
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& t);
    // Maps this view's coordinates to its superview's.
    AffineTransform transformToSuperview() const;
    AffineTransform transformToWindow() const;
    Point convertPointToView(Point p, const View* to) const;
    Point convertPointFromView(Point p, const View* from) const;
    Rect convertRectToView(const Rect& r, const View* to) const;

    // Look.
    double alpha() const { return alpha_; }
    void setAlpha(double a);
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    // The layer's masksToBounds is the same switch.
    bool masksToBounds() const { return clipsToBounds_; }
    void setMasksToBounds(bool masks) { setClipsToBounds(masks); }
    const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(std::optional<Color> color);
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);

    // Layer properties.
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w);
    Color borderColor() const { return borderColor_; }
    void setBorderColor(const Color& c);
    std::optional<Color> shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<Color> c);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s);
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double o);
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double r);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool on) { userInteractionEnabled_ = on; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool on) { multipleTouchEnabled_ = on; }
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

    // Hierarchy.
    // Also for a view added while its superview was still being made (in
    // that one's constructor, before it could be named weakly).
    ViewPtr superview() const;
    // The controller whose root view this is, as UIKit's responder chain
    // finds it; null for other views.
    std::shared_ptr<ViewController> viewController() const { return controller_.lock(); }
    const std::vector<ViewPtr>& subviews() const { return subviews_; }
    Window* window() const;
    // Adding a view moves it from its old superview; adding a subview again
    // brings it to the front. A view cannot become its own descendant.
    void addSubview(const ViewPtr& view);
    void insertSubview(const ViewPtr& view, size_t index);
    void insertSubviewBelow(const ViewPtr& view, const View* sibling);
    void insertSubviewAbove(const ViewPtr& view, const View* sibling);
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void removeFromSuperview();
    bool isDescendantOfView(const View* view) const;
    // Depth first, pre-order, starting with the receiver itself.
    ViewPtr viewWithTag(int tag);

    // Hit testing: the deepest visible, interactive view under the point (in
    // this view's coordinates), front-most subview first.
    virtual ViewPtr hitTest(Point p, const Event* event);
    virtual bool pointInside(Point p, const Event* event) const;
    Responder* nextResponder() const override;

    // First responder: the window's receiver of typed text. Becoming one
    // first asks the current one to resign.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const override;

    // The mouse wheel at a point of this view; delta is how far the content
    // should move under the view, in points (positive y scrolls down, to
    // what is below). True when the view scrolled.
    virtual bool mouseWheel(Point location, Point delta) { return false; }

    // Recognisers see the touches of this view and its subviews first.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
    void removeGestureRecognizer(const GestureRecognizer* g);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return recognizers_;
    }

    // Layout.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Runs layoutSubviews where marked, from this view down.
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(Size size) const { return bounds_.size; }
    void sizeToFit();

    // Display.
    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    // Views that draw themselves in drawRect answer true.
    virtual bool drawsContent() const { return false; }
    virtual void drawRect(gfx::Context& ctx, const Rect& rect) {}
    // Runs the display pass for this view and its visible subviews.
    void displayIfNeeded();
    // Draws drawRect straight into ctx (tests, recordings); no backing.
    void drawLayerInto(gfx::Context& ctx);
    // How many times drawRect ran in display passes.
    int displayCount() const { return displayCount_; }
    // The picture the last display pass drew; null when drawRect drew nothing.
    bool hasBacking() const { return backing_ != nullptr; }

    // Draws the view and its subtree into ctx, whose coordinates are the
    // superview's. A subtree wholly outside ctx's clip (the window's dirty
    // rectangles, the picture's edges) is not drawn at all.
    virtual void render(gfx::Context& ctx);
    // For the render passes that follow, until set again: a view that hides
    // all of the pass's clip behind its opaque fill (Window::renderDirty
    // finds it). What is drawn before it and is not its ancestor is left
    // out, and its ancestors draw only what goes over it. Null: all drawn.
    static void setRenderOccluder(const View* occluder);
    // For the render passes that follow, until set again: a view at which
    // the pass ends. It and all drawn after it (its ancestors' overlays and
    // borders too) are left out. Null: all drawn. renderStopReached() says
    // whether the last pass came to it.
    static void setRenderStop(const View* stop);
    static bool renderStopReached();
    // How many times render drew this view (hidden, transparent or clipped
    // away: not counted).
    int renderCount() const { return renderCount_; }
    // A view whose pixels change render after render while what lies under
    // it often stays, which the window may keep (its backdrop): a scroll
    // view, whose content moves, and a spinner, which steps.
    bool keepsBackdrop() const { return keepsBackdrop_; }
    // True when nothing the view draws can show in its window now: not in
    // one, it or an ancestor hidden or transparent, wholly outside a clipping
    // ancestor or the window, or covered by an opaque view drawn after it
    // (an opaque background, square corners, scaled and moved only). What
    // changes only its own look (a spinner's step) need not be drawn then.
    bool isOutOfSight() const;
    // Renders just this subtree to a picture of the bounds' size.
    gfx::ImagePtr snapshot();
    // What the subtree draws, in this view's coordinates: the bounds, the
    // shadow, and the subviews' extents unless this view clips them.
    virtual Rect visualExtent() const;

    // Layer animations (basic, keyframe, group, transition) under a key; an
    // empty key gets a key of its own. A new animation under a key replaces
    // the old, which stops unfinished. The view animations of blocks are
    // kept under their property names ("position", "bounds", "opacity",
    // "transform") and are removed by the same calls.
    void addAnimation(const std::shared_ptr<LayerAnimation>& animation, const std::string& key);
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    std::shared_ptr<LayerAnimation> animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    // What is shown now while animations run (the model values otherwise):
    // the frame in the superview and the alpha.
    Rect presentationFrame() const;
    double presentationAlpha() const;

    // Hooks.
    virtual void willMoveToSuperview(View* newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void willRemoveSubview(View* subview) {}
    virtual void didAddSubview(View* subview) {}
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}

    // Extra fields of this class for dumps (" text=\"...\"").
    virtual void describe(std::string& out) const {}

  protected:
    // What the class draws of its own between the background and subviews
    // (pictures, text). The default draws the backing of drawRect.
    virtual void drawContent(gfx::Context& ctx);
    // What the class draws over its subviews (marks, separators, scroll
    // indicators), inside the clip.
    virtual void drawOverlay(gfx::Context& ctx) {}
    // Something that changes what is rendered (the window is dirty).
    void markDirty();
    // Set by the window itself: the walks up to the window (every mark,
    // every conversion to window points) stop at it without a cast.
    bool isWindow_ = false;
    // Set by scroll views and spinners (keepsBackdrop).
    bool keepsBackdrop_ = false;

  private:
    bool outsideClip(const gfx::Context& ctx) const;
    void resizeSubviews(Size oldSize);
    void attach(const ViewPtr& view, size_t index);
    void detachFromSuperview();
    void moved(Window* oldWindow);

    Rect bounds_;
    Point center_;
    AffineTransform transform_;
    double alpha_ = 1;
    bool hidden_ = false;
    bool opaque_ = true;
    bool clipsToBounds_ = false;
    std::optional<Color> backgroundColor_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::blackColor();
    std::optional<Color> shadowColor_ = Color::blackColor();
    Size shadowOffset_{0, -3};
    double shadowOpacity_ = 0;
    double shadowRadius_ = 3;
    int tag_ = 0;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    unsigned autoresizingMask_ = AutoresizingNone;
    bool autoresizesSubviews_ = true;

    std::weak_ptr<View> superview_;
    View* superviewRaw_ = nullptr;  // valid while attached; for walks during destruction
    std::weak_ptr<ViewController> controller_;  // set by the controller that owns it
    std::vector<ViewPtr> subviews_;

    bool needsLayout_ = true;
    bool needsDisplay_ = true;
    int displayCount_ = 0;
    int renderCount_ = 0;
    std::shared_ptr<gfx::Image> backing_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;

    friend struct ViewAnimationState;
    friend class ViewController;
    friend class Animator;
    // Running animations of this view (presentation values); null when none.
    std::unique_ptr<ViewAnimationState> animation_;
};

}  // namespace ui
