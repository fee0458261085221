// The SDL window on a real X server (Xvfb) driven by real X input (xdotool
// sends its keys and buttons through the server's test extension): typing
// reaches the focused field, Return reaches its delegate, the wheel scrolls
// the list under the pointer, and a click turns a switch.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define RC_REAL_INPUT_LSAN 1
#endif
#endif

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/host_sdl/SdlHost.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "tests/platform/host_sdl/XScreen.h"
#include "tests/support/Peers.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/Wait.h"

namespace {

using ui::Rect;

constexpr const char* kXdotool = "/usr/bin/xdotool";

// Runs a program to its end; its exit status.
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

class Returns : public ui::TextFieldDelegate {
  public:
    int returns = 0;
    bool textFieldShouldReturn(ui::TextField&) override {
        ++returns;
        return true;
    }
};

// Longer than any wait for the server: a wait that runs to it failed.
constexpr int64_t kKeysWaitMs = 30000;

TEST(RealInput, TypingReturnWheelAndAClickUnderXvfb) {
    RC_REQUIRE_PEER(rctest::HaveProgram(rctest::VirtualDisplay::kProgram), "Xvfb");
    RC_REQUIRE_PEER(rctest::HaveProgram(kXdotool), "xdotool");
    const std::string log =
        std::string(RC_BINARY_DIR) + "/xvfb-input-" + std::to_string(getpid()) + ".log";
    rctest::VirtualDisplay xvfb("1024x768x24", log);
    const std::string name = xvfb.name();
    ASSERT_FALSE(name.empty()) << "Xvfb did not start; see " << log;
    ASSERT_TRUE(rctest::waitUntil([&] { return xscreen::connect(name); }))
        << "cannot connect to Xvfb on " << name << "; see " << log;
    setenv("DISPLAY", name.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    {
#ifdef RC_REAL_INPUT_LSAN
        // Xlib's modules, loaded and unloaded by SDL, keep a few blocks for good.
        __lsan::ScopedDisabler xlibKeepsBlocks;
#endif
        platform::RunLoop loop(platform::steadyClock());
        ui::setMainLoop(&loop);
        platform::NotificationCenter center;
        ui::Lifecycle lifecycle(center);
        auto window = std::make_shared<ui::Window>();
        window->setBackgroundColor(gfx::Color::white(0.9));
        auto field = std::make_shared<ui::TextField>(Rect{100, 100, 300, 30});
        field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
        auto returns = std::make_shared<Returns>();
        field->setDelegate(returns);
        window->addSubview(field);
        auto list = std::make_shared<ui::ScrollView>(Rect{100, 300, 300, 300});
        list->setContentSize({300, 2000});
        list->setBackgroundColor(gfx::Color::white(0.6));
        window->addSubview(list);
        auto sw = std::make_shared<ui::Switch>(Rect{600, 120, 0, 0});
        int switched = 0;
        sw->addAction([&](ui::Control&, const ui::Event*) { ++switched; },
                      ui::ControlEventValueChanged);
        window->addSubview(sw);
        window->makeKeyAndVisible();
        host::SdlHost h(window, loop, lifecycle);
        ASSERT_TRUE(h.open());
        const unsigned long win = h.x11Window();
        ASSERT_NE(win, 0u);
        field->becomeFirstResponder();
        // Until the window is up and shown, nothing reaches it.
        ASSERT_TRUE(rctest::waitUntil([&] {
            h.turn();
            return h.framesPresented() > 0;
        }));
        const std::string wid = std::to_string(win);
        auto xdo = [&](std::vector<std::string> args) {
            args.insert(args.begin(), kXdotool);
            EXPECT_EQ(runToEnd(args), 0) << args[1];
        };
        auto pumpUntil = [&](const std::function<bool()>& done) {
            return rctest::waitUntil([&] {
                h.turn();
                return done();
            });
        };
        // The pointer over the window gives it the keys (no window manager).
        xdo({"mousemove", "--sync", "--window", wid, "250", "400"});
        xdo({"windowfocus", "--sync", wid});
        // Keys typed while the host waits end its wait with an event, before
        // its long timeout: only its poll of the X connection sees them come.
        SDL_Event key;
        // The focus's events, and the wake-ups the turn's work asks for.
        h.turn();
        while (h.waitForEvent(0, key) == 1) h.handle(key);
        std::thread typist([&] {
            EXPECT_TRUE(rctest::waitUntil([&] { return h.isWaiting(); }));
            xdo({"type", "--delay", "20", "hello xvfb"});
        });
        const auto start = std::chrono::steady_clock::now();
        h.beginWait(kKeysWaitMs);
        const int woke = h.waitForEvent(kKeysWaitMs, key);
        h.endWait();
        const auto waited = std::chrono::steady_clock::now() - start;
        typist.join();
        ASSERT_LT(waited, std::chrono::milliseconds(kKeysWaitMs));
        ASSERT_EQ(woke, 1);
        h.handle(key);
        EXPECT_TRUE(pumpUntil([&] { return field->text() == "hello xvfb"; })) << field->text();
        xdo({"key", "BackSpace", "Left", "Left", "Delete"});
        EXPECT_TRUE(pumpUntil([&] { return field->text() == "hello xf"; })) << field->text();
        xdo({"key", "Return"});
        EXPECT_TRUE(pumpUntil([&] { return returns->returns == 1; }));
        // Wheel down (button 5) three notches over the list.
        xdo({"click", "--repeat", "3", "--delay", "30", "5"});
        EXPECT_TRUE(pumpUntil([&] {
            return list->contentOffset().y == 3 * host::SdlHost::kWheelStep;
        })) << list->contentOffset().y;
        // A click on the switch turns it on.
        xdo({"mousemove", "--sync", "--window", wid, "625", "135"});
        xdo({"click", "1"});
        EXPECT_TRUE(pumpUntil([&] { return switched == 1 && sw->isOn(); }));
        ui::setMainLoop(nullptr);
    }
    xscreen::disconnect();
    unsetenv("DISPLAY");
}

}  // namespace
