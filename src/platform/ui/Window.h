// The window: the root of a view tree, 1024x768 landscape at scale 1 by
// default. It runs the layout and display passes, renders the tree into a
// picture (the headless screen and the SDL host's frame) and delivers touches,
// keys, text, input-method composition and the mouse wheel.
//
// Touches: the first touch of a sequence is hit-tested and keeps that view
// for the rest of the sequence; the recognisers of the view and its ancestors
// see each phase first (see GestureRecognizer.h for arbitration), then the
// view, whose handlers pass what they do not handle along the responder chain.
// One finger at a time: touches that begin while one is down are dropped.
//
// Dirty regions: every change a view makes to what is drawn marks its extent
// (bounds, shadow and unclipped subviews, in window coordinates) before and
// after the change; running animations mark what they sweep each frame.
// renderDirty() redraws only those rectangles into a kept frame and says
// which pixels changed, so the host copies no more than that. Under a scroll
// view whose content changes while nothing under it does (a chat list over
// the room's pictures), or a spinner stepping over a paused picture, the
// window keeps what lies under it and copies that back instead of drawing it
// again (the backdrop, one at a time).
//
// The status bar: while the application shows it, a 20-point strip along the
// top with the carrier, the time and the battery. The emulated system 7 lays
// it over the pages (they shift themselves below it); older systems put the
// root view under it.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/MachineStatus.h"
#include "platform/ui/View.h"

namespace gfx {
class CairoContext;
}

namespace ui {

class ViewController;
class Keyboard;

class Window : public View {
  public:
    static constexpr double kScreenWidth = 1024;
    static constexpr double kScreenHeight = 768;
    static constexpr double kStatusBarHeight = 20;
    // Past this many separate rectangles the cheapest pair is merged.
    static constexpr size_t kMaxDirtyRects = 8;
    // Two dirty rectangles become one when their box adds at most this share
    // of what they cover.
    static constexpr double kMergeSlack = 1.0 / 16;

    Window();
    explicit Window(const Rect& frame);
    ~Window() override;
    const char* className() const override { return "Window"; }
    // A screen added over a shown alert goes under it.
    void didAddSubview(View* subview) override;

    bool isKeyWindow() const { return keyWindow_; }
    void makeKeyAndVisible();

    // True when something changed since the last render, or an animation is
    // being shown, or one has ended since the last render (its end is still
    // to be drawn: a host that waits on this draws every animation through
    // to its last frame, however late its next turn comes).
    bool needsRender() const;
    // Marks the whole window (an exposed host window).
    void setNeedsRender() { markDirtyRect(bounds()); }
    // Marks a rectangle in window coordinates.
    void markDirtyRect(const Rect& r);
    // Marks what v draws (its extent in the window).
    void markDirtyView(const View& v);
    // The rectangles marked since the last render, whole pixels, merged.
    const std::vector<Rect>& dirtyRects() const { return dirty_; }
    // How many marks there have been, in any window (main thread). Every
    // change of a view in a window (its place, its look, the views in it)
    // marks it, so what depends on the trees alone holds while this stays
    // the same.
    static uint64_t marks() { return marks_; }

    // Layout pass, then display pass, over the whole tree.
    void runPasses();
    // Runs the passes and renders the tree over a black screen; the window
    // counts as drawn (for a host that shows these pictures alone).
    gfx::ImagePtr renderImage();
    bool renderPng(const std::string& path);
    // The same picture for a look from outside: what a host has still to
    // present (dirty regions, an animation's last frame) stays for it.
    gfx::ImagePtr pictureImage();
    // Runs the passes and redraws only what changed into frame (a picture of
    // the window's size that holds the last render); returns the rectangles
    // redrawn, in whole pixels (empty when nothing changed).
    std::vector<Rect> renderDirty(const std::shared_ptr<gfx::Image>& frame);

    // Touch delivery.
    void sendEvent(const Event& event);
    // One finger at a window location (timestamp from the main loop's clock).
    void sendTouch(TouchPhase phase, Point location);
    bool isTouchDown() const { return sequence_ != nullptr; }
    // The view the current touch began in.
    ViewPtr touchedView() const;
    // True when that view has been given touchesBegan and not cancelled.
    bool touchedViewHasBegan() const;

    // Text input goes to the first responder.
    ViewPtr firstResponder() const { return firstResponder_.lock(); }
    void setFirstResponder(const ViewPtr& v);
    // One responder hands over to another: the keyboard looks once, at the end.
    void beginResponderSwitch();
    void endResponderSwitch();
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    // A key: the first responder and then its next responders may take it.
    bool pressKey(const KeyPress& key) override;
    void setMarkedText(const std::string& text, size_t cursor) override;
    void unmarkText() override;
    // The first responder's caret in window coordinates.
    std::optional<Rect> caretRect() const override;
    // The mouse wheel at a window location: the deepest view under it that
    // scrolls takes it (delta as View::mouseWheel has it).
    bool sendScrollWheel(Point location, Point delta);

    // The on-screen keyboard of this window.
    Keyboard& keyboard();
    // Closes what is in front, as Escape does on a desktop: the alert on top
    // (by its cancel button; one without stays), the popover on top (as a
    // tap outside it), else the keys (the first responder resigns). False
    // when nothing was in front.
    bool closeFront();

    // The status bar strip (empty when it is hidden).
    Rect statusBarFrame() const;
    // The frame a root controller's view gets.
    Rect rootViewFrame() const;
    // The application showed or hid the status bar.
    void statusBarChanged();
    // When the strip's text (the time) next changes, in wall milliseconds.
    int64_t statusBarNextChangeWallMs() const;

    // The root controller: its view fills the window.
    const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
    void setRootViewControllerPtr(std::shared_ptr<ViewController> vc) { root_ = std::move(vc); }

  private:
    class Sequence;
    void collectAnimatedRegions();
    // The view from which up alone r shows (see renderDirty); null: none.
    const View* occluderOf(const Rect& r) const;
    // The backdrop (WindowBackdrop.cpp). A mark of r by v (null: by no
    // view) forgets it where r may change what lies under its scroll view.
    void backdropMarked(const View* v, const Rect& r);
    void forgetBackdrop();
    // Before a render of rects: forgets the backdrop where it no longer
    // holds, takes the scroll view marked since the last render as the next
    // one, and draws it where its scroll view was marked again and the
    // rects need it. occluders: each rectangle's (occluderOf).
    void prepareBackdrop(const std::vector<Rect>& rects, const std::vector<const View*>& occluders);
    // Whether r, with that occluder, is drawn over the backdrop: it holds r
    // and no opaque view from its scroll view up hides all of r.
    bool backdropServes(const Rect& r, const View* occluder) const;
    // Copies the backdrop under r and draws r from its scroll view up.
    void drawOverBackdrop(gfx::CairoContext& ctx, const Rect& r);
    // The window pixels a scroll view's marks reach (its rectangle inside
    // its clipping ancestors, whole pixels and one more on each side), when
    // a backdrop can be kept for it (placed by scale and move, shown, with
    // no translucent ancestor).
    std::optional<Rect> backdropRectOf(const View& scroller) const;
    // Whether v is drawn in a pass from the scroll view up: it, a view
    // inside it or one drawn after it.
    static bool drawnFromUp(const View& v, const View& scroller);
    // A view in the scroll view (or it) was marked: it takes the next
    // backdrop, or keeps the one it has.
    void noteScrollerMarked(const View& scroller);
    // A mark of r counted, and told to the backdrop.
    void noteMark(const Rect& r);
    // markDirtyRect's merge of r into the dirty rectangles.
    void addDirtyRect(const Rect& r);
    // The same for whole pixels inside the window. The rectangles kept do
    // not overlap. With split, one whose union with another would add more
    // than kMergeSlack of what the two cover (or reach into a third) is cut
    // around it instead; without, every union is taken (to merge them down
    // to kMaxDirtyRects).
    void addDirtyPixels(Rect p, bool split);
    void drawStatusBar(gfx::Context& ctx, const gfx::Image& drawn);
    bool darkUnderStatusBar(const gfx::Image& drawn) const;
    std::vector<Rect> takeDirty();
    // The strip's time ("9:05"), made once per wall minute.
    const std::string& statusBarTimeText() const;

    bool keyWindow_ = false;
    std::vector<Rect> dirty_;
    bool fullyDirty_ = true;
    static inline uint64_t marks_ = 0;
    // What lies under a scroll view: noted when its content changed (the
    // pixels not drawn yet), drawn when it changed again with nothing under
    // it changed in between (still), forgotten when something under it
    // changes or it moves.
    struct Backdrop {
        std::weak_ptr<const View> view;
        const View* raw = nullptr;  // the same, compared with in marks
        Rect rect;
        bool still = true;
        std::shared_ptr<gfx::Image> pixels;  // rect's size; null: not drawn yet
    };
    Backdrop backdrop_;
    // The scroll view with the latest mark inside it since the last render.
    std::weak_ptr<const View> markedScroller_;
    const View* markedScrollerRaw_ = nullptr;
    // Whether the backdrop's own scroll view was marked since the last render.
    bool backdropScrollerMarked_ = false;
    std::unique_ptr<Sequence> sequence_;
    TouchPtr currentTouch_;
    std::weak_ptr<View> firstResponder_;
    std::shared_ptr<ViewController> root_;
    std::unique_ptr<Keyboard> keyboard_;
    std::string shownStatusTime_;
    mutable int64_t statusTimeMinute_ = std::numeric_limits<int64_t>::min();
    mutable std::string statusTimeText_;
    // The battery as read when the minute last turned.
    mutable std::optional<BatteryReading> statusBattery_;
    int switching_ = 0;
};

// The main screen: its bounds and scale (1024x768 at scale 1, the one mode).
struct Screen {
    static Rect bounds() { return {0, 0, Window::kScreenWidth, Window::kScreenHeight}; }
    static double scale() { return 1; }
    static Size currentModeSize() { return bounds().size; }
};

}  // namespace ui
