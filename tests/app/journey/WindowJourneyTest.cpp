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
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/shell/LRContactSheet.h"
#include "app/shell/LRJourney.h"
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
// Pixels a window picture may differ by from the application's own picture
// of the same moment (a clock's digits).
constexpr int kSamePictureSlack = 400;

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

// Pixels whose colour differs between the two pictures (one size).
// Pixels that differ outside the given frames (live video, which moves
// between the two pictures).
// The views that show live video.
constexpr const char* kVideoClass = "LRShowVideoView";

int differing(const gfx::Image& a, const gfx::Image& b,
              const std::vector<std::vector<double>>& skipped = {}) {
    auto inSkipped = [&](int x, int y) {
        for (const auto& f : skipped)
            if (x >= f[0] && x < f[0] + f[2] && y >= f[1] && y < f[1] + f[3]) return true;
        return false;
    };
    int n = 0;
    for (int y = 0; y < std::min(a.pixelHeight(), b.pixelHeight()); ++y)
        for (int x = 0; x < std::min(a.pixelWidth(), b.pixelWidth()); ++x) {
            if (inSkipped(x, y)) continue;
            const gfx::Color p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::lround(p.r * 255) != std::lround(q.r * 255) ||
                std::lround(p.g * 255) != std::lround(q.g * 255) ||
                std::lround(p.b * 255) != std::lround(q.b * 255))
                ++n;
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
    // Waits until the step holds on a view tree whose window has drawn
    // everything (no animation left); that tree, or the last one seen.
    nlohmann::json waitFor(const LRJourneyStep& step, int64_t timeoutMs,
                           std::vector<std::string>* misses) {
        nlohmann::json last;
        const bool held = rctest::waitUntil(
            [&] {
                last = dump();
                *misses = journeyMisses(step, last);
                return misses->empty() && last.value("drawn", false) &&
                       !last.value("animating", true);
            },
            std::chrono::milliseconds(timeoutMs));
        if (held) misses->clear();
        return last;
    }
    void xdo(std::vector<std::string> args) {
        args.insert(args.begin(), kXdotool);
        EXPECT_EQ(runToEnd(args), 0) << joined(args);
    }
    gfx::ImagePtr grab() { return xscreen::grab(window, kWidth, kHeight); }

    rctest::ScratchDir scratch;
    journeytest::ServiceProcess service;
    journeytest::XServer x;
    journeytest::AppProcess app;
    unsigned long window = 0;
};

TEST_F(WindowJourney, EveryStepByRealInputInAnXvfbWindow) {
    RC_REQUIRE_PEER(rctest::HaveProgram(kXvfb), "Xvfb");
    RC_REQUIRE_PEER(rctest::HaveProgram(kXdotool), "xdotool");
    ASSERT_TRUE(service.start(RC_SOURCE_DIR "/tests/app/journey/journey_service.sh",
                              RC_LOCALSERVICE, scratch.path()))
        << service.log();
    ASSERT_TRUE(x.start(kXvfb, scratch.path())) << x.why();
    ASSERT_TRUE(rctest::waitUntil([&] { return xscreen::connect(x.display()); }))
        << "cannot reach " << x.display();
    setenv("DISPLAY", x.display().c_str(), 1);  // for xdotool
    const std::string err = scratch.file("roomclient.err");
    ASSERT_TRUE(app.start({RC_ROOMCLIENT, "--config", service.appConfig(), "--control"},
                          {{"DISPLAY", x.display()}, {"SDL_VIDEODRIVER", "x11"}}, err));

    // The window is up once it reports its X id and has drawn.
    ASSERT_TRUE(rctest::waitUntil(
        [&] {
            const auto d = dump();
            window = d.is_object() ? d.value("window", 0ul) : 0;
            return window != 0 && d.value("drawn", false);
        },
        std::chrono::milliseconds(kStartMs)))
        << journeytest::readText(err);
    const std::string wid = std::to_string(window);
    // The pointer over the window gives it the keys (no window manager).
    xdo({"mousemove", "--sync", "--window", wid, "10", "10"});

    const std::string out = std::string(RC_JOURNEY_OUT);
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    std::vector<std::string> pictures;
    bool exited = false;
    for (const LRJourneyStep& step : journeySteps()) {
        SCOPED_TRACE(step.name + " (" + describeAct(step) + ")");
        switch (step.act) {
            case LRJourneyAct::Nothing:
                break;
            case LRJourneyAct::Road:
                ASSERT_EQ(app.ask("road " + step.arg).value_or("no answer"), "ok");
                break;
            case LRJourneyAct::Tap: {
                const auto target = journeyTarget(dump(), step.arg);
                ASSERT_TRUE(target) << "nothing on screen shows " << step.arg;
                const auto& f = *target;
                xdo({"mousemove", "--sync", "--window", wid, std::to_string(int(f[0] + f[2] / 2)),
                     std::to_string(int(f[1] + f[3] / 2))});
                xdo({"click", "1"});
                break;
            }
            case LRJourneyAct::Type:
                xdo({"type", "--delay", "20", step.arg});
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
        std::vector<std::string> misses;
        const nlohmann::json shown = waitFor(step, kStepMs, &misses);
        ASSERT_TRUE(misses.empty()) << "it lacks " << joined(misses);
        // The window shows what the application draws of its tree (the
        // host presents the last frame a moment later).
        gfx::ImagePtr picture;
        int off = -1;
        const std::string drawn = scratch.file("drawn.png");
        const bool same = rctest::waitUntil(
            [&] {
                picture = grab();
                if (!picture || app.ask("picture " + drawn).value_or("") != "ok") return false;
                gfx::ImagePtr own = gfx::Image::fromFile(drawn);
                off = own ? differing(*picture, *own, journeyFramesOf(shown, kVideoClass)) : -1;
                return off >= 0 && off <= kSamePictureSlack;
            },
            std::chrono::milliseconds(kStepMs));
        ASSERT_TRUE(picture) << "no picture of the window";
        EXPECT_TRUE(same) << off << " pixels of the window differ from the application's picture";
        // The window shows each of the step's texts where the tree puts it.
        for (const std::string& text : step.texts) {
            const auto where = journeyTarget(shown, text);
            ASSERT_TRUE(where) << text;
            EXPECT_TRUE(drawnIn(*picture, *where)) << "\"" << text << "\" is not drawn";
        }
        if (!step.moving.empty()) {
            const auto frames = journeyFramesOf(shown, step.moving);
            EXPECT_TRUE(rctest::waitUntil(
                [&] {
                    gfx::ImagePtr later = grab();
                    return later && journeyPixelsMoved(*picture, *later, frames);
                },
                std::chrono::milliseconds(kMovingMs)))
                << "the " << step.moving << " pictures did not move";
        }
        if (step.picture) {
            char number[8];
            std::snprintf(number, sizeof number, "%02zu", pictures.size() + 1);
            const std::string name = std::string(number) + "-" + step.name + ".png";
            EXPECT_TRUE(picture->writePng(out + "/" + name));
            pictures.push_back(name);
        }
    }
    EXPECT_TRUE(exited) << "the journey did not end through the exit path";
    EXPECT_TRUE(writeContactSheet(out, pictures, out + "/contact-sheet.png"));
    xscreen::disconnect();
    unsetenv("DISPLAY");
}

}  // namespace
