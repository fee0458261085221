// The window: the root of a view tree, 1024x768 landscape at scale 1 by
// default. It runs the layout and display passes and renders the tree into a
// picture (the headless screen and the SDL host's frame).
//
// Thread: the main thread.
#pragma once

#include <string>

#include "platform/ui/View.h"

namespace ui {

class Window : public View {
  public:
    static constexpr double kScreenWidth = 1024;
    static constexpr double kScreenHeight = 768;

    Window();
    explicit Window(const Rect& frame);
    const char* className() const override { return "Window"; }

    bool isKeyWindow() const { return keyWindow_; }
    void makeKeyAndVisible();

    // True when something changed since the last render.
    bool needsRender() const { return needsRender_; }
    void setNeedsRender() { needsRender_ = true; }

    // Layout pass, then display pass, over the whole tree.
    void runPasses();
    // Runs the passes and renders the tree over a black screen.
    gfx::ImagePtr renderImage();
    bool renderPng(const std::string& path);

  private:
    bool keyWindow_ = false;
    bool needsRender_ = true;
};

// The main screen: its bounds and scale (1024x768 at scale 1, the one mode).
struct Screen {
    static Rect bounds() { return {0, 0, Window::kScreenWidth, Window::kScreenHeight}; }
    static double scale() { return 1; }
    static Size currentModeSize() { return bounds().size; }
};

}  // namespace ui
