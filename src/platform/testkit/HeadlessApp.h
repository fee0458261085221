// A headless application for tests: a window without SDL, a run loop on a
// manual clock installed as the UI layer's main loop, scripted input and
// probes. The status bar starts hidden (a test shows it to see the strip).
// Time moves only through advance(); input helpers run the loop between steps
// so timers due "now" have run.
//
// Live, it drives an application that runs on a loop of its own (the real
// clock, the process's notification centre): the same window, input and
// probes, with advance() running that loop for the time asked; the
// application object keeps the delegate it has.
//
// Thread: the test's thread (the loop thread).
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Lifecycle.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace testkit {

class HeadlessApp {
  public:
    HeadlessApp();
    // Drives a window made elsewhere (a tool's screen).
    explicit HeadlessApp(std::shared_ptr<ui::Window> window);
    // Live: on that loop and centre (both outlive this object).
    HeadlessApp(std::shared_ptr<ui::Window> window, platform::RunLoop& loop,
                platform::NotificationCenter& center);
    ~HeadlessApp();
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    // The manual clock (unused when live).
    platform::ManualClock& clock() { return clock_; }
    platform::RunLoop& loop() { return *loop_; }
    platform::NotificationCenter& notifications() { return *center_; }
    ui::Lifecycle& lifecycle() { return *lifecycle_; }
    bool isLive() const { return ownLoop_ == nullptr; }
    const std::shared_ptr<ui::Window>& window() const { return window_; }
    // Adds a view to the window.
    void show(const ui::ViewPtr& view);
    // Makes vc the window's root controller (its view fills the window).
    void showController(const ui::ViewControllerPtr& vc);

    // Time.
    void advance(double seconds);
    size_t runUntilIdle();

    // One finger, in window coordinates.
    void touchDown(ui::Point p);
    void touchMove(ui::Point p);
    void touchUp(ui::Point p);
    void touchCancel();
    // Down and up at p after `hold` seconds.
    void tap(ui::Point p, double hold = 0.05);
    // Down at from, `steps` moves spaced evenly over `duration` to `to`, up.
    void drag(ui::Point from, ui::Point to, double duration = 0.3, int steps = 10);
    // Text to the window's first responder.
    void typeText(const std::string& text);
    // A key that is not text (Return, Backspace, the arrows, Control-V...).
    void pressKey(ui::Key key, unsigned modifiers = ui::KeyModifierNone, char letter = 0);
    // The input method's composition, then its commit (typeText).
    void compose(const std::string& text, size_t cursor);
    // The mouse wheel at a window location (delta as View::mouseWheel has it).
    bool scrollWheel(ui::Point at, ui::Point delta);

    // Life-cycle.
    void enterBackground() { lifecycle_->enterBackground(); }
    void enterForeground() { lifecycle_->enterForeground(); }
    void interruptAudio(bool began = true) { lifecycle_->interruptAudio(began); }
    void memoryWarning() { lifecycle_->memoryWarning(); }

    // Probes.
    std::string dumpTree(const ui::View* root = nullptr) const;
    ui::ViewPtr find(int tag) const;
    ui::ViewPtr findText(const std::string& text) const;
    gfx::ImagePtr render();
    bool renderPng(const std::string& path);
    gfx::Color pixel(int x, int y);

  private:
    void dropOwnLoopsWork();

    platform::ManualClock clock_;
    std::unique_ptr<platform::RunLoop> ownLoop_;
    std::unique_ptr<platform::NotificationCenter> ownCenter_;
    platform::RunLoop* loop_;
    platform::NotificationCenter* center_;
    std::unique_ptr<ui::Lifecycle> lifecycle_;
    std::shared_ptr<ui::Window> window_;
};

}  // namespace testkit
