// The application without a window for a person: the same application on
// the test kit, with a picture (PNG) of each screen it shows written into a
// folder. With the tour, it walks the journey (LRJourney) against the
// service: the login home over the hall, the login as a guest, the hall's
// live preview of the local tree, its detail bar, hot rooms and search
// popover, its action column's popovers, the info sheet with the feedback
// and about pages, the local room entered by tapping its anchor's strip tile
// and the preview's enter button, the room with its three mics' video, its
// game, backpack and share pages, the room's alerts with the recharge
// popover and the registration screen, an in-app web page, back to the hall,
// its login time-out alert, the my page's pickers and wallet, the log-out to
// the login screen, and the end
// through the guest time-out alert's "退出" (the application's exit path).
// Each step's taps are touches at the middle of the view it names, taken
// from the same view-tree dump the window journey reads. One line per
// picture and per step; a moving step gets a second picture a second later
// (or later, until each of its views changed, at most five seconds) and a
// line per moving view's middle; a contact sheet of the pictures, the
// view tree of a failed step, and a last line saying whether the journey
// held.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LRApplicationShell;

namespace testkit {
class HeadlessApp;
}

namespace ui {
class Window;
}

// Writes "NN-<label>.png" of the window into a folder, NN counting from 01.
// A picture is taken when asked, or when what is in front changed (another
// top screen, a modal screen, an alert or a popover).
class LRScreenShots {
  public:
    LRScreenShots(std::shared_ptr<ui::Window> window, std::string folder);

    // A picture now; false when it could not be written.
    bool shoot(const std::string& label);
    // A picture when the front changed since the last one.
    bool shootIfChanged(const std::string& label);
    // What is in front: the top screen's class and address, the modal
    // chain, the alerts and popovers on screen.
    std::string frontSignature() const;
    const std::vector<std::string>& written() const { return written_; }

  private:
    std::shared_ptr<ui::Window> window_;
    std::string folder_;
    std::string lastSignature_;
    std::vector<std::string> written_;
};

struct LRHeadlessOptions {
    std::string outDir;
    bool tour = true;
    // The local room of the service.
    int64_t roomId = 10001;
    // How long a step may take (real time), and how long the screen is left
    // to settle (animations, load views) before its picture.
    int64_t stepTimeoutMs = 20000;
    int64_t settleMs = 700;
    // How long the moving views are given to change between two pictures.
    int64_t movingMs = 1500;
    // Without the tour: how long the application runs.
    int64_t runMs = 3000;
};

// Runs the application headless until the tour's end or runMs; returns the
// process's exit status.
int runHeadless(LRApplicationShell& shell, testkit::HeadlessApp& app,
                const LRHeadlessOptions& options);
