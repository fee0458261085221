#include "app/shell/LRHeadlessRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/base/LRBaseViewController.h"
#include "app/shell/LRApplicationShell.h"
#include "app/shell/LRContactSheet.h"
#include "app/shell/LRJourney.h"
#include "app/shell/LRJourneyDump.h"
#include "app/shell/LRJourneyRoads.h"
#include "app/shell/LRJourneyWait.h"
#include "platform/foundation/FileUtil.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The screen in front of a controller: its modal chain, and a navigation
// stack's top screen (which may present one itself).
const ui::ViewController* frontOf(const ui::ViewController* vc) {
    if (!vc) return nullptr;
    if (auto presented = vc->presentedViewController()) return frontOf(presented.get());
    if (auto* nav = dynamic_cast<const ui::NavigationController*>(vc))
        if (auto top = nav->topViewController()) return frontOf(top.get());
    return vc;
}

}  // namespace

LRScreenShots::LRScreenShots(std::shared_ptr<ui::Window> window, std::string folder)
    : window_(std::move(window)), folder_(std::move(folder)) {}

std::string LRScreenShots::frontSignature() const {
    std::string s;
    if (const ui::ViewController* front = frontOf(window_->rootViewController().get())) {
        char address[32];
        std::snprintf(address, sizeof address, "@%p", static_cast<const void*>(front));
        s += front->className();
        s += address;
    }
    // Alerts and popovers lie on the window over the root's view.
    for (const ui::ViewPtr& v : window_->subviews()) s += std::string("|") + v->className();
    return s;
}

bool LRScreenShots::shoot(const std::string& label) {
    char number[8];
    std::snprintf(number, sizeof number, "%02zu", written_.size() + 1);
    const std::string name = std::string(number) + "-" + label + ".png";
    lastSignature_ = frontSignature();
    if (!window_->renderPng(folder_ + "/" + name)) {
        say("screen not written: " + name);
        return false;
    }
    written_.push_back(name);
    say("screen " + folder_ + "/" + name);
    return true;
}

bool LRScreenShots::shootIfChanged(const std::string& label) {
    if (frontSignature() == lastSignature_) return true;
    return shoot(label);
}

namespace {

// Walks the journey's steps on the live headless application.
class Journey {
  public:
    Journey(LRApplicationShell& shell, testkit::HeadlessApp& app, const LRHeadlessOptions& options,
            LRScreenShots& shots)
        : shell_(shell), app_(app), options_(options), shots_(shots) {}

    int run();

  private:
    // The tree as the next frame shows it: views a layout makes (a table's
    // rows) exist once the passes ran, as a host runs them each frame.
    nlohmann::json dump() {
        app_.window()->runPasses();
        return journeyDump(shell_, {});
    }
    void settle() { app_.advance(double(options_.settleMs) / 1000.0); }
    LRJourneyWait waitFor(const LRJourneyStep& step);
    // Does the step's act; what went wrong, or empty.
    std::string act(const LRJourneyStep& step);
    // What the step still lacks, including the exit.
    std::vector<std::string> misses(const LRJourneyStep& step) {
        std::vector<std::string> m = journeyMisses(step, dump());
        if (step.exits && !shell_.exitRequested()) m.push_back("the exit asked");
        return m;
    }
    bool moved(const LRJourneyStep& step);
    // Whether a tap at the point lands in a load view that does not hold
    // the view the target names.
    bool underLoadView(const std::string& target, std::pair<double, double> point);
    // A second picture of a moving step a second later, and the middle of
    // each moving view, for a check of the two pictures from outside.
    void shootMoving(const LRJourneyStep& step);
    static constexpr double kMovingPictureGapSeconds = 1.0;
    static constexpr int64_t kMovingPictureMaxWaitMs = 4000;

    LRApplicationShell& shell_;
    testkit::HeadlessApp& app_;
    const LRHeadlessOptions& options_;
    LRScreenShots& shots_;
};

std::string Journey::act(const LRJourneyStep& step) {
    switch (step.act) {
        case LRJourneyAct::Nothing:
            return {};
        case LRJourneyAct::Road: {
            LRJourneyRoadOptions road;
            road.roomId = options_.roomId;
            return takeJourneyRoad(shell_, step.arg, road) ? "" : "the road was refused";
        }
        case LRJourneyAct::Tap: {
            auto point = journeyTapPoint(dump(), step.arg);
            if (!point && !step.reveal.empty()) {
                if (auto via = journeyTapPoint(dump(), step.reveal)) {
                    app_.tap({via->first, via->second});
                    app_.runUntilIdle();
                    point = journeyTapPoint(dump(), step.arg);
                }
            }
            if (!point) return "nothing shows \"" + step.arg + "\"";
            // A person waits for a load view over the target (the hall's,
            // until its video plays) to go before tapping.
            if (underLoadView(step.arg, *point)) {
                const int64_t stepMs = 100;
                for (int64_t waited = 0; waited < options_.stepTimeoutMs; waited += stepMs) {
                    app_.advance(double(stepMs) / 1000.0);
                    point = journeyTapPoint(dump(), step.arg);
                    if (!point) return "nothing shows \"" + step.arg + "\"";
                    if (!underLoadView(step.arg, *point)) {
                        say("tap on " + step.arg + " waited " + std::to_string(waited + stepMs) +
                            " ms for a load view over it");
                        break;
                    }
                }
            }
            app_.tap({point->first, point->second});
            return {};
        }
        case LRJourneyAct::Type:
            app_.typeText(step.arg);
            return {};
        case LRJourneyAct::Key:
            // Return is the line end the host hands the focused field; other
            // keys arrive with the host's key presses only.
            if (step.arg != "Return") return "no key presses here (" + step.arg + ")";
            app_.typeText("\n");
            return {};
    }
    return "unknown act";
}

LRJourneyWait Journey::waitFor(const LRJourneyStep& step) {
    LRJourneyWait w;
    w.runUntil = [this](const std::function<bool()>& done, int64_t ms) {
        return app_.loop().runUntil(done, ms);
    };
    w.run = [this](int64_t ms) { app_.advance(double(ms) / 1000.0); };
    w.nowMs = [] {
        return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
    };
    w.misses = [this, &step] { return misses(step); };
    w.moved = [this, &step] { return moved(step); };
    w.timeoutMs = options_.stepTimeoutMs;
    w.settleMs = options_.settleMs;
    return w;
}

bool Journey::underLoadView(const std::string& target, std::pair<double, double> point) {
    const auto index = journeyTapIndex(dump(), target);
    const ui::View* wanted = index ? journeyViewAt(*app_.window(), *index) : nullptr;
    ui::ViewPtr hit = app_.window()->hitTest({point.first, point.second}, nullptr);
    for (const ui::View* v = hit.get(); v; v = v->superview().get())
        if (v->tag() == LRBaseViewController::kFullLoadViewTag)
            return !wanted || !wanted->isDescendantOfView(v);
    return false;
}

bool Journey::moved(const LRJourneyStep& step) {
    const auto frames = journeyFramesOf(dump(), step.moving);
    gfx::ImagePtr before = app_.render();
    const int64_t stepMs = 100;
    for (int64_t waited = 0; waited < options_.movingMs; waited += stepMs) {
        app_.advance(double(stepMs) / 1000.0);
        gfx::ImagePtr after = app_.render();
        // Still playing where they were: a still picture that turned into a
        // spinner is no moving video.
        if (before && after && journeyPixelsMoved(*before, *after, frames))
            return journeyFramesOf(dump(), step.moving) == frames;
    }
    return false;
}

void Journey::shootMoving(const LRJourneyStep& step) {
    const auto frames = journeyFramesOf(dump(), step.moving);
    // A second later, or later still until every view changed (a loaded
    // machine may hold one mic's pictures back for a moment).
    gfx::ImagePtr before = app_.render();
    app_.advance(kMovingPictureGapSeconds);
    const int64_t stepMs = 100;
    for (int64_t waited = 0; waited < kMovingPictureMaxWaitMs; waited += stepMs) {
        gfx::ImagePtr now = app_.render();
        if (!before || !now || journeyPixelsMoved(*before, *now, frames)) break;
        app_.advance(double(stepMs) / 1000.0);
    }
    shots_.shoot(step.name + "-a-second-later");
    int n = 0;
    for (const auto& f : frames) {
        char line[160];
        std::snprintf(line, sizeof line, "moving %s %d centre %d,%d half side %d",
                      step.name.c_str(), ++n, int(f[0] + f[2] / 2), int(f[1] + f[3] / 2),
                      int(std::min(f[2], f[3]) / 4));
        say(line);
    }
}

int Journey::run() {
    settle();
    bool held = true;
    for (const LRJourneyStep& step : journeySteps()) {
        const std::string what = step.name + " (" + describeAct(step) + ")";
        std::string failure = act(step);
        if (failure.empty()) failure = journeyAwaitStep(step, waitFor(step));
        if (step.picture) shots_.shoot(step.name);
        if (failure.empty() && step.picture && !step.moving.empty()) shootMoving(step);
        if (!failure.empty()) {
            say("step failed: " + what + ": " + failure);
            // The view tree the step was judged on, to see what it showed.
            const std::string tree = options_.outDir + "/failed-step.json";
            if (platform::writeFileAtomically(tree, dump().dump(1))) say("view tree " + tree);
            held = false;
            break;
        }
        say("step held: " + what);
    }
    if (writeContactSheet(options_.outDir, shots_.written(),
                          options_.outDir + "/contact-sheet.png"))
        say("contact sheet " + options_.outDir + "/contact-sheet.png");
    say(held ? "journey held" : "journey broken");
    return held ? shell_.exitStatus() : 1;
}

}  // namespace

int runHeadless(LRApplicationShell& shell, testkit::HeadlessApp& app,
                const LRHeadlessOptions& options) {
    if (!platform::ensureDirectory(options.outDir)) {
        std::fprintf(stderr, "roomclient: cannot make %s\n", options.outDir.c_str());
        return 2;
    }
    LRScreenShots shots(app.window(), options.outDir);
    if (options.tour) return Journey(shell, app, options, shots).run();
    // Without the tour: each screen the application shows, until the time is
    // up or it asks to end.
    const int64_t stepMs = 100;
    for (int64_t ran = 0; ran < options.runMs && !shell.exitRequested(); ran += stepMs) {
        app.advance(double(stepMs) / 1000.0);
        shots.shootIfChanged("screen");
    }
    return shell.exitStatus();
}
