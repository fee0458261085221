// The journey in a real window: the application (roomclient) on an X server
// of its own (Xvfb), against the local service, driven from outside by real
// X input (xdotool's clicks and keys go through the server's test
// extension), with the application answering over its control channel only
// what a person's eyes would tell: the view tree (what is on screen, and
// where) and, for the roads no screen offers a control for yet, the road.
// Each step of the journey is judged on a fresh view tree, the window's
// pixels (XGetImage) must show the step's texts and, where the step names
// moving views, change between two pictures; a picture of the window per
// step is kept in the build tree (window-journey/NN-<step>.png, with a
// contact sheet).
#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/shell/LRContactSheet.h"
#include "app/shell/LRJourney.h"
#include "app/shell/LRJourneyWait.h"
#include "tests/app/journey/JourneyProcesses.h"
#include "tests/platform/host_sdl/XScreen.h"
#include "tests/support/Peers.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Wait.h"

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kXdotool = "/usr/bin/xdotool";
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// A sanitizer build of the application takes a while to start.
constexpr int64_t kStartMs = 90000;
constexpr int64_t kStepMs = 30000;
constexpr int64_t kMovingMs = 10000;
// How long a step's screen is given to draw what changed before it is
// judged again.
constexpr int64_t kSettleMs = 2000;
// Pixels a window picture may differ by from the application's own picture
// of the same moment (a clock's digits).
constexpr int kSamePictureSlack = 400;
// With the status bar left out: a text field's caret, which blinks.
constexpr int kSlideSlack = 80;

// Runs a program to its end; its exit status (-1 when it could not run).
int runToEnd(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const auto& p : parts) s += (s.empty() ? "" : ", ") + p;
    return s;
}

// More than one colour inside the rectangle: something is drawn there.
bool drawnIn(const gfx::Image& image, const std::vector<double>& f) {
    std::set<uint32_t> colours;
    const int x0 = std::max(0, int(f[0])), y0 = std::max(0, int(f[1]));
    const int x1 = std::min(image.pixelWidth(), int(f[0] + f[2]));
    const int y1 = std::min(image.pixelHeight(), int(f[1] + f[3]));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const gfx::Color c = image.pixel(x, y);
            colours.insert(uint32_t(c.r * 255) << 16 | uint32_t(c.g * 255) << 8 |
                           uint32_t(c.b * 255));
            if (colours.size() > 1) return true;
        }
    return false;
}

// The views that show live video, or their spinner while they load: both
// change between two pictures however quickly they are taken.
constexpr const char* kVideoClass = "LRShowVideoView";

std::vector<std::vector<double>> videoFrames(const nlohmann::json& tree) {
    std::vector<std::vector<double>> frames;
    if (!tree.is_object()) return frames;
    for (const auto& v : tree.value("views", nlohmann::json::array()))
        if (v.value("visible", false) && v.value("class", "") == kVideoClass && v.contains("frame"))
            frames.push_back(v["frame"].get<std::vector<double>>());
    return frames;
}

// What the window and the application's picture are not compared on: the
// live video tiles and the status bar (its clock turns on its own minute).
constexpr double kStatusBarHeight = 20;
std::vector<std::vector<double>> notCompared(const nlohmann::json& tree) {
    std::vector<std::vector<double>> frames = videoFrames(tree);
    frames.push_back({0, 0, double(kWidth), kStatusBarHeight});
    return frames;
}

// Pixels whose colour differs between the two pictures (one size), outside
// the given frames.

int differing(const gfx::Image& a, const gfx::Image& b,
              const std::vector<std::vector<double>>& skipped = {}) {
    auto inSkipped = [&](int x, int y) {
        for (const auto& f : skipped)
            if (x >= f[0] && x < f[0] + f[2] && y >= f[1] && y < f[1] + f[3]) return true;
        return false;
    };
    cairo_surface_t* sa = a.surface();
    cairo_surface_t* sb = b.surface();
    cairo_surface_flush(sa);
    cairo_surface_flush(sb);
    const unsigned char* da = cairo_image_surface_get_data(sa);
    const unsigned char* db = cairo_image_surface_get_data(sb);
    const int stride_a = cairo_image_surface_get_stride(sa);
    const int stride_b = cairo_image_surface_get_stride(sb);
    // Both are opaque pictures (ARGB32): the colour is the low 24 bits.
    constexpr uint32_t kColour = 0x00ffffffu;
    int n = 0;
    for (int y = 0; y < std::min(a.pixelHeight(), b.pixelHeight()); ++y) {
        const auto* ra = reinterpret_cast<const uint32_t*>(da + y * stride_a);
        const auto* rb = reinterpret_cast<const uint32_t*>(db + y * stride_b);
        for (int x = 0; x < std::min(a.pixelWidth(), b.pixelWidth()); ++x)
            if (((ra[x] ^ rb[x]) & kColour) != 0 && !inSkipped(x, y)) ++n;
    }
    return n;
}

class WindowJourney : public ::testing::Test {
  protected:
    void SetUp() override { signal(SIGPIPE, SIG_IGN); }

    // A fresh view tree; null when the application gave none.
    nlohmann::json dump() {
        auto answer = app.ask("dump");
        if (!answer) return nullptr;
        auto parsed = nlohmann::json::parse(*answer, nullptr, false);
        return parsed.is_discarded() ? nlohmann::json(nullptr) : parsed;
    }
    // The window has drawn everything of that tree (no animation left).
    static bool settled(const nlohmann::json& tree) {
        return tree.is_object() && tree.value("drawn", false) && !tree.value("animating", true);
    }
    // How a step is waited for: as the headless run waits (journeyAwaitStep),
    // on fresh view trees of a window that has drawn them, with the moving
    // views judged on the window's own pixels. *shown is the last tree seen.
    LRJourneyWait waitFor(const LRJourneyStep& step, nlohmann::json* shown) {
        LRJourneyWait w;
        w.runUntil = [](const std::function<bool()>& done, int64_t ms) {
            return rctest::waitUntil(done, std::chrono::milliseconds(ms));
        };
        // The application runs by itself: settling is its window drawing
        // what changed, within that time.
        w.run = [this](int64_t ms) {
            rctest::waitUntil([&] { return settled(dump()); }, std::chrono::milliseconds(ms));
        };
        w.nowMs = [] {
            return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
        };
        w.misses = [this, &step, shown] {
            *shown = dump();
            std::vector<std::string> m = journeyMisses(step, *shown);
            if (m.empty() && !settled(*shown)) m.push_back("the window drawn");
            return m;
        };
        w.moved = [this, &step] { return movedInWindow(step); };
        w.timeoutMs = kStepMs;
        w.settleMs = kSettleMs;
        return w;
    }
    // The playing views of the moving step change in the window's pixels
    // between two pictures, and the tree still shows them playing where they
    // were: a tile that went from a still picture to its spinner is no
    // moving video.
    bool movedInWindow(const LRJourneyStep& step) {
        const auto frames = journeyFramesOf(dump(), step.moving);
        if (int(frames.size()) < step.movingCount) return false;
        gfx::ImagePtr before = grab();
        if (!before) return false;
        return rctest::waitUntil(
            [&] {
                gfx::ImagePtr later = grab();
                return later && journeyPixelsMoved(*before, *later, frames) &&
                       journeyFramesOf(dump(), step.moving) == frames;
            },
            std::chrono::milliseconds(kMovingMs));
    }
    // shown: the command as a failure reports it (a password typed as
    // bullets); the command itself by default.
    void xdo(std::vector<std::string> args, const std::string& shown = "") {
        args.insert(args.begin(), kXdotool);
        EXPECT_EQ(runToEnd(args), 0) << (shown.empty() ? joined(args) : shown);
    }
    gfx::ImagePtr grab() { return xscreen::grab(window, kWidth, kHeight); }

    // The service, the X server and the application (with these extra
    // arguments) up, its window drawn and given the keys.
    void startAll(const std::vector<std::string>& extra) {
        RC_REQUIRE_PEER(rctest::HaveProgram(kXvfb), "Xvfb");
        RC_REQUIRE_PEER(rctest::HaveProgram(kXdotool), "xdotool");
        ASSERT_TRUE(service.start(RC_SOURCE_DIR "/tests/app/journey/journey_service.sh",
                                  RC_LOCALSERVICE, scratch.path()))
            << service.log();
        ASSERT_TRUE(x.start(kXvfb, scratch.path())) << x.why();
        ASSERT_TRUE(rctest::waitUntil([&] { return xscreen::connect(x.display()); }))
            << "cannot reach " << x.display();
        setenv("DISPLAY", x.display().c_str(), 1);  // for xdotool
        err = scratch.file("roomclient.err");
        std::vector<std::string> argv{RC_ROOMCLIENT, "--config", service.appConfig(), "--control"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ASSERT_TRUE(app.start(argv, {{"DISPLAY", x.display()}, {"SDL_VIDEODRIVER", "x11"}}, err));
        // The window is up once it reports its X id and has drawn.
        ASSERT_TRUE(rctest::waitUntil(
            [&] {
                const auto d = dump();
                window = d.is_object() ? d.value("window", 0ul) : 0;
                return window != 0 && d.value("drawn", false);
            },
            std::chrono::milliseconds(kStartMs)))
            << journeytest::readText(err);
        // The pointer over the window gives it the keys (no window manager).
        xdo({"mousemove", "--sync", "--window", std::to_string(window), "10", "10"});
    }
    void stopAll() {
        xscreen::disconnect();
        unsetenv("DISPLAY");
    }
    // Walks the steps by real input, each judged on fresh view trees, the
    // window's pixels compared with the application's own picture (outside
    // the live video tiles and the status bar's clock) at every step that
    // keeps a picture, and those pictures written to out with a contact
    // sheet. slack: the pixels they may differ by. Returns whether a step
    // ended the application through its exit path.
    bool walk(const std::vector<LRJourneyStep>& steps, const std::string& out, int slack);

    std::string err;
    rctest::ScratchDir scratch;
    journeytest::ServiceProcess service;
    journeytest::XServer x;
    journeytest::AppProcess app;
    unsigned long window = 0;
};

bool WindowJourney::walk(const std::vector<LRJourneyStep>& steps, const std::string& out,
                         int slack) {
    const std::string wid = std::to_string(window);
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    std::vector<std::string> pictures;
    bool exited = false;
    auto click = [&](const std::pair<double, double>& at) {
        xdo({"mousemove", "--sync", "--window", wid, std::to_string(int(at.first)),
             std::to_string(int(at.second))});
        xdo({"click", "1"});
    };
    // Where a tap's target is. One that went by itself while the last step
    // was judged, or while the click was on its way (the preview's detail
    // bar, the room's title bar, under load), is brought back first.
    auto tapTarget = [&](const LRJourneyStep& step) {
        auto point = journeyTapPoint(dump(), step.arg);
        if (!point && !step.reveal.empty()) {
            if (const auto via = journeyTapPoint(dump(), step.reveal)) {
                click(*via);
                rctest::waitUntil(
                    [&] { return (point = journeyTapPoint(dump(), step.arg)).has_value(); },
                    std::chrono::milliseconds(kStepMs));
            }
        }
        return point;
    };
    for (const LRJourneyStep& step : steps) {
        SCOPED_TRACE(step.name + " (" + describeAct(step) + ")");
        const auto began = std::chrono::steady_clock::now();
        auto msSince = [](std::chrono::steady_clock::time_point t) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - t)
                .count();
        };
        switch (step.act) {
            case LRJourneyAct::Nothing:
                break;
            case LRJourneyAct::Road:
                if (app.ask("road " + step.arg).value_or("no answer") != "ok") {
                    ADD_FAILURE() << "the road was refused";
                    return exited;
                }
                break;
            case LRJourneyAct::Tap: {
                const auto point = tapTarget(step);
                if (!point) {
                    ADD_FAILURE() << "nothing on screen shows " << step.arg
                                  << (step.reveal.empty() ? "" : " nor " + step.reveal);
                    return exited;
                }
                click(*point);
                break;
            }
            case LRJourneyAct::Type:
                xdo({"type", "--delay", "20", step.arg},
                    joined({kXdotool, "type", "--delay", "20", journeyShownArg(step)}));
                break;
            case LRJourneyAct::Key:
                xdo({"key", step.arg});
                break;
        }
        if (step.exits) {
            // The exit path ends the process by itself, with status 0.
            EXPECT_EQ(app.waitExit(kStepMs), std::optional<int>(0)) << journeytest::readText(err);
            exited = true;
            break;
        }
        nlohmann::json shown;
        std::string failure = journeyAwaitStep(step, waitFor(step, &shown));
        // A click the application did not take (it came while a screen was
        // still settling, or its target went just before it) is clicked
        // again once, as a person would, while its target is there or can be
        // brought back.
        if (!failure.empty() && step.act == LRJourneyAct::Tap) {
            if (const auto again = tapTarget(step)) {
                click(*again);
                failure = journeyAwaitStep(step, waitFor(step, &shown));
            }
        }
        const int64_t heldMs = msSince(began);
        // The tree the step was judged on stays for a look.
        if (!failure.empty())
            std::ofstream(out + "/" + step.name + "-failed.json") << shown.dump(1);
        EXPECT_EQ(failure, "");
        if (!failure.empty()) return exited;
        // The window shows what the application draws of its tree (the
        // host presents the last frame a moment later).
        // Only the screens kept are compared: a step between them may show
        // what lasts a moment (the preview's detail bar goes after 3 s), and
        // the next step's tap must come while it is there, as a person's does.
        gfx::ImagePtr picture;
        int off = -1;
        const std::string drawn = scratch.file("drawn.png");
        const bool same = !step.picture ||
                          rctest::waitUntil(
                              [&] {
                                  picture = grab();
                                  if (!picture || app.ask("picture " + drawn).value_or("") != "ok")
                                      return false;
                                  gfx::ImagePtr own = gfx::Image::fromFile(drawn);
                                  off = own ? differing(*picture, *own, notCompared(dump())) : -1;
                                  return off >= 0 && off <= slack;
                              },
                              std::chrono::milliseconds(kStepMs));
        // Where the test's time goes (it runs in CI): the step, then the
        // window compared with the application's picture.
        std::printf("step %s held in %lld ms, compared in %lld ms\n", step.name.c_str(),
                    static_cast<long long>(heldMs),
                    static_cast<long long>(msSince(began) - heldMs));
        // A step between kept screens with nothing to read off the window
        // goes on at once: what it shows may last a moment only.
        if (!step.picture && step.texts.empty()) continue;
        if (!picture) picture = grab();
        EXPECT_TRUE(picture) << "no picture of the window";
        if (!picture) return exited;
        EXPECT_TRUE(same) << off << " pixels of the window differ from the application's picture";
        if (!same) {
            // Both pictures stay beside the step's for a look.
            picture->writePng(out + "/" + step.name + "-window.png");
            std::filesystem::copy_file(drawn, out + "/" + step.name + "-app.png",
                                       std::filesystem::copy_options::overwrite_existing);
            std::ofstream(out + "/" + step.name + "-tree.json") << shown.dump(1);
        }
        // The window shows each of the step's texts where the tree puts it.
        for (const std::string& text : step.texts) {
            const auto where = journeyTarget(shown, text);
            EXPECT_TRUE(where) << text;
            if (!where) continue;
            EXPECT_TRUE(drawnIn(*picture, *where)) << "\"" << text << "\" is not drawn";
        }
        if (step.picture) {
            char number[8];
            std::snprintf(number, sizeof number, "%02zu", pictures.size() + 1);
            const std::string name = std::string(number) + "-" + step.name + ".png";
            EXPECT_TRUE(picture->writePng(out + "/" + name));
            pictures.push_back(name);
        }
    }
    EXPECT_TRUE(writeContactSheet(out, pictures, out + "/contact-sheet.png"));
    return exited;
}

TEST_F(WindowJourney, EveryStepByRealInputInAnXvfbWindow) {
    startAll({});
    if (HasFatalFailure() || IsSkipped()) return;
    EXPECT_TRUE(walk(journeySteps(), RC_JOURNEY_OUT, kSamePictureSlack))
        << "the journey did not end through the exit path";
    stopAll();
}

// The slides, transitions and keyboard changes on the way into a room and
// back, with the on-screen keys: after each step the window shows exactly
// what the application draws of its tree (no frame of a slide left over,
// no part of a moved button behind), without the application being asked
// to draw anything for it.
TEST_F(WindowJourney, EachSlideEndsInTheWindowAsTheApplicationDrawsIt) {
    startAll({"--touch-keyboard"});
    if (HasFatalFailure() || IsSkipped()) return;
    const std::set<std::string> kept = {"login-home",
                                        "login-page",
                                        "login-name-field",
                                        "login-name",
                                        "login-password-field",
                                        "login-typed",
                                        "hall",
                                        "hall-preview",
                                        "hall-local-room-previewed",
                                        "hall-local-room-detail-bar",
                                        "room",
                                        "room-public-chat",
                                        "room-chat-field",
                                        "room-chat-typed",
                                        "room-chat-sent",
                                        "room-title-bar-gone",
                                        "room-title-bar",
                                        "hall-again"};
    std::vector<LRJourneyStep> steps;
    for (LRJourneyStep step : journeySteps()) {
        if (!kept.count(step.name)) continue;
        step.picture = true;
        steps.push_back(step);
        // Escape puts the keys away: they slide down, and in the room the
        // input bar with them; on the login page the button under them
        // comes back into reach.
        if (step.name == "login-typed" || step.name == "room-chat-sent") {
            LRJourneyStep closed;
            closed.name = step.name == "login-typed" ? "login-keys-closed" : "room-keys-closed";
            closed.act = LRJourneyAct::Key;
            closed.arg = "Escape";
            closed.screen = step.screen;
            closed.gone = {"class:KeyboardKeys"};
            steps.push_back(closed);
        }
    }
    walk(steps, RC_JOURNEY_OUT "-slides", kSlideSlack);
    stopAll();
}

}  // namespace
