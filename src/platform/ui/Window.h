// The window: the root of a view tree, 1024x768 landscape at scale 1 by
// default. It runs the layout and display passes, renders the tree into a
// picture (the headless screen and the SDL host's frame) and delivers touches.
//
// Touches: the first touch of a sequence is hit-tested and keeps that view
// for the rest of the sequence; the recognisers of the view and its ancestors
// see each phase first (see GestureRecognizer.h for arbitration), then the
// view, whose handlers pass what they do not handle along the responder chain.
// One finger at a time: touches that begin while one is down are dropped.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {

class ViewController;

class Window : public View {
  public:
    static constexpr double kScreenWidth = 1024;
    static constexpr double kScreenHeight = 768;

    Window();
    explicit Window(const Rect& frame);
    ~Window() override;
    const char* className() const override { return "Window"; }

    bool isKeyWindow() const { return keyWindow_; }
    void makeKeyAndVisible();

    // True when something changed since the last render, or an animation is
    // being shown.
    bool needsRender() const;
    void setNeedsRender() { needsRender_ = true; }

    // Layout pass, then display pass, over the whole tree.
    void runPasses();
    // Runs the passes and renders the tree over a black screen.
    gfx::ImagePtr renderImage();
    bool renderPng(const std::string& path);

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
    void setFirstResponder(const ViewPtr& v) { firstResponder_ = v; }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    // The root controller: its view fills the window.
    const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
    void setRootViewControllerPtr(std::shared_ptr<ViewController> vc) { root_ = std::move(vc); }

  private:
    class Sequence;
    bool keyWindow_ = false;
    bool needsRender_ = true;
    std::unique_ptr<Sequence> sequence_;
    TouchPtr currentTouch_;
    std::weak_ptr<View> firstResponder_;
    std::shared_ptr<ViewController> root_;
};

// The main screen: its bounds and scale (1024x768 at scale 1, the one mode).
struct Screen {
    static Rect bounds() { return {0, 0, Window::kScreenWidth, Window::kScreenHeight}; }
    static double scale() { return 1; }
    static Size currentModeSize() { return bounds().size; }
};

}  // namespace ui
