/*
 * Sets up a window, a run loop and the process-wide UI state for tests, then drives them with
 * made-up input. An app either owns its loop, clock and notification centre or borrows a loop and
 * centre from the caller. Input methods send their event to the window and then run the loop until
 * idle, so work it posted has run by the time they return. The constructors and the destructor set
 * and clear shared state such as the main loop, so two apps must not overlap.
 */
#include "platform/testkit/HeadlessApp.h"

#include <cmath>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/TreeDump.h"

namespace testkit {

HeadlessApp::HeadlessApp() : HeadlessApp(nullptr) {}

HeadlessApp::HeadlessApp(std::shared_ptr<ui::Window> window)
    : ownLoop_(std::make_unique<platform::RunLoop>(clock_)),
      ownCenter_(std::make_unique<platform::NotificationCenter>()),
      loop_(ownLoop_.get()),
      center_(ownCenter_.get()),
      lifecycle_(std::make_unique<ui::Lifecycle>(*center_)),
      window_(std::move(window)) {
    // Set before the window is made and shown, so that work either of them posts to the main loop
    // has one.
    ui::setMainLoop(loop_);
    if (!window_) window_ = std::make_shared<ui::Window>();
    window_->makeKeyAndVisible();
    window_->keyboard().setNotificationCenter(*center_);
    // Reset first: the status bar, key window and centre are then set on a fresh application.
    ui::Application::shared().reset();
    // Layout tests read the top of the screen: the strip starts hidden here
    // (setStatusBarHidden(false) shows it, as the device does).
    ui::Application::shared().setStatusBarHidden(true);
    ui::Application::shared().setKeyWindow(window_);
    ui::Application::shared().attach(*center_);
    ui::AudioSession::shared().attach(*center_);
    ui::AlertView::resetStack();
}

// The loop and centre are kept by pointer and must outlive this app. Unlike the constructor above,
// this one leaves the application's state, the status bar and the alert stack as they are.
HeadlessApp::HeadlessApp(std::shared_ptr<ui::Window> window, platform::RunLoop& loop,
                         platform::NotificationCenter& center)
    : loop_(&loop),
      center_(&center),
      lifecycle_(std::make_unique<ui::Lifecycle>(center)),
      window_(std::move(window)) {
    ui::setMainLoop(loop_);
    if (!window_) window_ = std::make_shared<ui::Window>();
    window_->makeKeyAndVisible();
    window_->keyboard().setNotificationCenter(*center_);
    ui::Application::shared().setKeyWindow(window_);
    ui::Application::shared().attach(*center_);
    ui::AudioSession::shared().attach(*center_);
}

HeadlessApp::~HeadlessApp() {
    // A touch left down gets its end while the window still stands.
    if (window_->isTouchDown()) window_->sendTouch(ui::TouchPhase::Cancelled, {});
    ui::AlertView::resetStack();
    ui::ActionSheet::closeAll();
    ui::AudioSession::shared().detach();
    // A live app only detaches: the application is not reset and the loop is not run to idle.
    if (isLive()) {
        ui::Application::shared().detach();
        window_.reset();
        dropOwnLoopsWork();
        ui::setMainLoop(nullptr);
        return;
    }
    ui::Application::shared().reset();
    if (auto root = window_->rootViewController()) window_->setRootViewControllerPtr(nullptr);
    window_.reset();
    // Runs what the teardown posted. Whatever is left after that, such as timers not yet due, is
    // dropped next, and the main loop is cleared last because that work may still ask for it.
    loop_->runUntilIdle();
    dropOwnLoopsWork();
    ui::setMainLoop(nullptr);
}

// What the own loop still holds (an animation's completion holding a screen)
// goes while the own notification centre, which its views observe, still
// stands: the members go in the other order.
void HeadlessApp::dropOwnLoopsWork() {
    // A borrowed loop is left alone: its pending work belongs to the caller.
    if (ownLoop_) ownLoop_->dropPending();
}

void HeadlessApp::showController(const ui::ViewControllerPtr& vc) {
    ui::setRootViewController(*window_, vc);
    window_->runPasses();
}

void HeadlessApp::show(const ui::ViewPtr& view) {
    window_->addSubview(view);
    window_->runPasses();
}

void HeadlessApp::advance(double seconds) {
    // Rounded to the nearest millisecond: 0.0166 s is 17 ms, where a plain cast would give 16.
    const int64_t ms = int64_t(std::llround(seconds * 1000));
    if (isLive()) {
        // Real time: the loop runs what comes for that long.
        loop_->runUntil([] { return false; }, ms);
        return;
    }
    // Work already posted runs before the clock moves, so a timer it starts counts from the
    // present time; the second run finishes what the advance set off.
    loop_->runUntilIdle();
    loop_->advance(ms);
    loop_->runUntilIdle();
}

size_t HeadlessApp::runUntilIdle() {
    return loop_->runUntilIdle();
}

void HeadlessApp::touchDown(ui::Point p) {
    // Pending passes run first, so the touch meets the views where they now belong.
    window_->runPasses();
    window_->sendTouch(ui::TouchPhase::Began, p);
    loop_->runUntilIdle();
}

void HeadlessApp::touchMove(ui::Point p) {
    window_->sendTouch(ui::TouchPhase::Moved, p);
    loop_->runUntilIdle();
}

void HeadlessApp::touchUp(ui::Point p) {
    window_->sendTouch(ui::TouchPhase::Ended, p);
    loop_->runUntilIdle();
}

void HeadlessApp::touchCancel() {
    window_->sendTouch(ui::TouchPhase::Cancelled, {});
    loop_->runUntilIdle();
}

void HeadlessApp::tap(ui::Point p, double hold) {
    touchDown(p);
    if (hold > 0) advance(hold);
    touchUp(p);
}

// Time passes before each move. From x 0 to 90 in 0.3 s and 3 steps, the moves land on 30, 60 and
// 90 at 100, 200 and 300 ms. Each step is rounded to whole milliseconds by itself: 0.1 s in 16
// steps is 16 times 6, or 96 ms.
void HeadlessApp::drag(ui::Point from, ui::Point to, double duration, int steps) {
    // Keeps the divisions by steps below from dividing by zero.
    if (steps < 1) steps = 1;
    touchDown(from);
    for (int i = 1; i <= steps; ++i) {
        advance(duration / steps);
        double k = double(i) / steps;
        touchMove({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
    }
    touchUp(to);
}

void HeadlessApp::typeText(const std::string& text) {
    window_->insertText(text);
    loop_->runUntilIdle();
}

void HeadlessApp::pressKey(ui::Key key, unsigned modifiers, char letter) {
    ui::KeyPress press;
    press.key = key;
    press.modifiers = modifiers;
    press.letter = letter;
    window_->pressKey(press);
    loop_->runUntilIdle();
}

void HeadlessApp::compose(const std::string& text, size_t cursor) {
    window_->setMarkedText(text, cursor);
    loop_->runUntilIdle();
}

bool HeadlessApp::scrollWheel(ui::Point at, ui::Point delta) {
    window_->runPasses();
    // Kept before the loop runs, so the result tells of the event itself and not of what followed.
    const bool took = window_->sendScrollWheel(at, delta);
    loop_->runUntilIdle();
    return took;
}

std::string HeadlessApp::dumpTree(const ui::View* root) const {
    return ui::dumpTree(root ? *root : *window_);
}

ui::ViewPtr HeadlessApp::find(int tag) const {
    return window_->viewWithTag(tag);
}

namespace {

// Depth first, a view before its subviews and those in their order, so of two labels with the same
// text the earlier one is found. The text must match in full, and only labels count.
ui::ViewPtr findTextIn(const ui::ViewPtr& v, const std::string& text) {
    if (auto* l = dynamic_cast<ui::Label*>(v.get()); l && l->text() == text) return v;
    for (const ui::ViewPtr& s : v->subviews())
        if (ui::ViewPtr found = findTextIn(s, text)) return found;
    return nullptr;
}

}  // namespace

ui::ViewPtr HeadlessApp::findText(const std::string& text) const {
    return findTextIn(window_, text);
}

gfx::ImagePtr HeadlessApp::render() {
    return window_->renderImage();
}

bool HeadlessApp::renderPng(const std::string& path) {
    return window_->renderPng(path);
}

// Renders the whole window on each call; to test many pixels, take one render() and read from
// that.
gfx::Color HeadlessApp::pixel(int x, int y) {
    return render()->pixel(x, y);
}

}  // namespace testkit
