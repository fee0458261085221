// The host's loop on the dummy video driver: how long it may sleep, the
// wake-up from another thread, only the dirty pixels copied, and the input
// it turns into keys, wheel, composition, clipboard and the close.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/foundation/Clock.h"
#include "platform/host_sdl/SdlHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "tests/support/Wait.h"

namespace {

using ui::Rect;

struct LoopScene {
    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    platform::NotificationCenter center;
    ui::Lifecycle lifecycle{center};
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    std::shared_ptr<ui::TextField> field = std::make_shared<ui::TextField>(Rect{100, 100, 300, 30});
    std::shared_ptr<ui::ScrollView> scroll =
        std::make_shared<ui::ScrollView>(Rect{100, 300, 300, 200});
    std::shared_ptr<ui::View> box = std::make_shared<ui::View>(Rect{600, 300, 40, 40});

    LoopScene() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ui::setMainLoop(&loop);
        window->setBackgroundColor(gfx::Color::white(0.9));
        field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
        window->addSubview(field);
        scroll->setContentSize({300, 1000});
        scroll->setBackgroundColor(gfx::Color::white(0.5));
        window->addSubview(scroll);
        box->setBackgroundColor(gfx::Color::rgba(0.9, 0.2, 0.2));
        window->addSubview(box);
        window->makeKeyAndVisible();
        ui::Application::shared().setStatusBarHidden(true);
    }
    ~LoopScene() {
        ui::Application::shared().setStatusBarHidden(false);
        ui::setMainLoop(nullptr);
    }
};

void pushEvent(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

SDL_Event keyDown(SDL_Keycode k, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    return e;
}

TEST(HostLoop, SleepsUntilTheNextTimerFrameOrMinuteAndNoLonger) {
    LoopScene s;
    host::SdlHost h(s.window, s.loop, s.lifecycle);
    ASSERT_TRUE(h.open());
    h.turn();  // the first frame
    EXPECT_EQ(h.framesPresented(), 1);
    // Nothing due: only an event can bring work.
    EXPECT_EQ(h.waitTimeoutMs(), std::nullopt);
    // A change right after a frame waits for the next one, 16 ms on.
    s.box->setAlpha(0.5);
    EXPECT_EQ(h.waitTimeoutMs(), 16);
    h.turn();
    EXPECT_EQ(h.framesPresented(), 1);
    s.clock.advance(16);
    h.turn();
    EXPECT_EQ(h.framesPresented(), 2);
    EXPECT_EQ(h.waitTimeoutMs(), std::nullopt);
    // A timer that exists is what the host wakes for.
    s.loop.addTimer(250, [] {});
    EXPECT_EQ(h.waitTimeoutMs(), 250);
    s.clock.advance(100);
    EXPECT_EQ(h.waitTimeoutMs(), 150);
    // With the status bar shown the strip's clock changes each minute.
    ui::Application::shared().setStatusBarHidden(false);
    h.turn();
    s.clock.advance(200);
    h.turn();
    const auto wait = h.waitTimeoutMs();
    ASSERT_TRUE(wait.has_value());
    EXPECT_GT(*wait, 0);
    EXPECT_LE(*wait, 60000);
}

TEST(HostLoop, APostFromAnotherThreadWakesTheSleepingHost) {
    LoopScene s;
    host::SdlHost h(s.window, s.loop, s.lifecycle);
    ASSERT_TRUE(h.open());
    h.turn();
    ASSERT_EQ(h.waitTimeoutMs(), std::nullopt);  // run() will wait for events alone
    std::atomic<bool> quitByTask{false};
    std::atomic<bool> running{true};
    std::atomic<bool> fellBack{false};
    std::thread poster([&] {
        // Once the host sleeps in SDL's wait, the post must wake it.
        EXPECT_TRUE(rctest::waitUntil([&] { return h.isWaiting(); }));
        s.loop.post([&] {
            quitByTask = true;
            h.requestQuit();
        });
        // A host that did not wake would sleep on: after a long while, end it.
        for (int i = 0; i < 2000 && running; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (running) {
            fellBack = true;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
    EXPECT_EQ(h.run(), 0);
    running = false;
    poster.join();
    EXPECT_TRUE(quitByTask);
    EXPECT_FALSE(fellBack);
    EXPECT_GE(h.wakeups(), 1);
}

TEST(HostLoop, CopiesOnlyTheDirtyPixelsToTheWindow) {
    LoopScene s;
    host::SdlHost h(s.window, s.loop, s.lifecycle);
    ASSERT_TRUE(h.open());
    h.turn();
    EXPECT_EQ(h.lastFramePixels(), 1024 * 768);  // the first frame is all of it
    s.box->setFrame({700, 300, 40, 40});
    s.clock.advance(20);
    h.turn();
    EXPECT_EQ(h.framesPresented(), 2);
    // Where the box was and is, a pixel of margin round each.
    EXPECT_LE(h.lastFramePixels(), 2 * 43 * 43);
    EXPECT_GE(h.lastFramePixels(), 2 * 40 * 40);
    gfx::ImagePtr shown = h.readBack();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(gfx::compareImages(*shown, *s.window->renderImage(), 0).differingPixels, 0);
    // Nothing changed: no frame.
    s.clock.advance(20);
    h.turn();
    EXPECT_EQ(h.framesPresented(), 2);
}

TEST(HostLoop, KeysCompositionClipboardWheelAndClose) {
    LoopScene s;
    host::SdlHost h(s.window, s.loop, s.lifecycle);
    bool terminated = false;
    h.setTerminationHook([&] { terminated = true; });
    ASSERT_TRUE(h.open());
    ASSERT_TRUE(s.field->becomeFirstResponder());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "hello");
    pushEvent(text);
    pushEvent(keyDown(SDLK_LEFT));
    pushEvent(keyDown(SDLK_LEFT, KMOD_LSHIFT));
    pushEvent(keyDown(SDLK_c, KMOD_LCTRL));
    pushEvent(keyDown(SDLK_END));
    pushEvent(keyDown(SDLK_v, KMOD_LCTRL));
    pushEvent(keyDown(SDLK_HOME));
    pushEvent(keyDown(SDLK_DELETE));
    h.turn();
    EXPECT_EQ(s.field->text(), "ellol");
    // The selection went to SDL's clipboard.
    char* board = SDL_GetClipboardText();
    EXPECT_STREQ(board, "l");
    SDL_free(board);
    // The input method's composition (its cursor counted in characters).
    SDL_Event edit{};
    edit.type = SDL_TEXTEDITING;
    std::strcpy(edit.edit.text, "你h");
    edit.edit.start = 1;
    pushEvent(edit);
    h.turn();
    EXPECT_EQ(s.field->editor().markedText(), "你h");
    EXPECT_EQ(s.field->editor().markedCursor(), 3u);
    std::strcpy(text.text.text, "你好");
    pushEvent(text);
    h.turn();
    EXPECT_EQ(s.field->text(), "你好ellol");
    // Return asks the delegate: the field does not resign.
    pushEvent(keyDown(SDLK_RETURN));
    h.turn();
    EXPECT_TRUE(s.field->isFirstResponder());
    // The wheel scrolls the scroll view under the pointer.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 200, motion.motion.y = 400;
    pushEvent(motion);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;  // two notches towards the user: down
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    pushEvent(wheel);
    h.turn();
    EXPECT_EQ(s.scroll->contentOffset().y, 2 * host::SdlHost::kWheelStep);
    // Escape puts the keys away (the field resigns); closing ends the run
    // through the hook.
    pushEvent(keyDown(SDLK_ESCAPE));
    EXPECT_TRUE(h.turn());
    EXPECT_FALSE(s.field->isFirstResponder());
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    pushEvent(close);
    EXPECT_FALSE(h.turn());
    EXPECT_TRUE(terminated);
}

}  // namespace
