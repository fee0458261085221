// The SDL window on the dummy video driver (events, text, keys, the frame
// cap, the presented picture), and once on a real X server (Xvfb) with a
// screenshot of the window compared with the headless picture.
#include <SDL.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define RC_LSAN 1
#endif
#endif

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/host_sdl/SdlHost.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/VideoSurfaceView.h"
#include "tests/platform/host_sdl/XScreen.h"
#include "tests/support/Peers.h"
#include "tests/support/VideoFrames.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/Wait.h"

namespace {

class Field : public ui::View {
  public:
    using View::View;
    std::string text;
    std::vector<ui::Key> keys;
    bool canBecomeFirstResponder() const override { return true; }
    bool pressKey(const ui::KeyPress& k) override {
        keys.push_back(k.key);
        return k.key == ui::Key::Escape;
    }
    void insertText(const std::string& t) override { text += t; }
    void deleteBackward() override {
        if (!text.empty()) text.pop_back();
    }
};

struct Scene {
    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    platform::NotificationCenter center;
    ui::Lifecycle lifecycle{center};
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    std::shared_ptr<ui::Button> button = std::make_shared<ui::Button>(ui::Rect{100, 100, 200, 80});
    std::shared_ptr<Field> field = std::make_shared<Field>(ui::Rect{400, 100, 300, 40});
    int taps = 0;
    std::vector<std::string> notes;

    Scene() {
        ui::setMainLoop(&loop);
        window->setBackgroundColor(gfx::Color::white(0.9));
        button->setBackgroundColor(gfx::Color{0.2, 0.5, 0.9, 1});
        button->setTitle("按钮 Button", ui::ControlStateNormal);
        button->addAction([this](ui::Control&, const ui::Event*) { ++taps; },
                          ui::ControlEventTouchUpInside);
        field->setBackgroundColor(gfx::Color::whiteColor());
        auto label = std::make_shared<ui::Label>(ui::Rect{100, 300, 600, 40});
        label->setText("文泉驿 headless and real");
        window->addSubview(button);
        window->addSubview(field);
        window->addSubview(label);
        window->makeKeyAndVisible();
        field->becomeFirstResponder();
        center.addObserver(this, "",
                           [this](const platform::Notification& n) { notes.push_back(n.name); });
    }
    ~Scene() { ui::setMainLoop(nullptr); }
};

void push(const SDL_Event& e) {
    SDL_Event copy = e;
    ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
}

SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x, e.button.y = y;
    }
    return e;
}

SDL_Event key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    return e;
}

// Lays a black view over the window at `at` and shows a new frame of one
// colour in the surface, then lets the host present.
void coverAndShow(Scene& s, host::SdlHost& h, ui::VideoSurfaceView& surface, const ui::Rect& at,
                  rctest::Rgb colour) {
    auto cover = std::make_shared<ui::View>(at);
    cover->setBackgroundColor(gfx::Color::blackColor());
    s.window->addSubview(cover);
    const auto frame = rctest::videoFrame(176, 144, colour);
    surface.showFrame(frame.data(), frame.size(), 176, 144);
    s.clock.advance(16);
    h.turn();
}

class DummyDriver : public ::testing::Test {
  protected:
    void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

TEST_F(DummyDriver, MouseIsOneFingerTextGoesToTheFirstResponderKeysDriveTheLifecycle) {
    Scene s;
    host::SdlHost h(s.window, s.loop, s.lifecycle);
    ASSERT_TRUE(h.open());
    EXPECT_EQ(h.videoDriver(), "dummy");
    push(mouse(SDL_MOUSEBUTTONDOWN, 150, 120));
    push(mouse(SDL_MOUSEMOTION, 160, 130));
    push(mouse(SDL_MOUSEBUTTONUP, 160, 130));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "好ab");
    push(text);
    push(key(SDLK_BACKSPACE));
    push(key(SDLK_F5));
    push(key(SDLK_F6));
    push(key(SDLK_F7));
    push(key(SDLK_F8));
    EXPECT_TRUE(h.turn());
    EXPECT_EQ(s.taps, 1);
    EXPECT_EQ(s.field->text, "好a");
    EXPECT_EQ(s.notes, (std::vector<std::string>{
                           ui::kWillResignActiveNotification, ui::kDidEnterBackgroundNotification,
                           ui::kWillEnterForegroundNotification, ui::kDidBecomeActiveNotification,
                           ui::kAudioSessionInterruptionNotification,
                           ui::kDidReceiveMemoryWarningNotification}));
    // Escape closes what is in front, here the keys: the field gives them
    // up and hears no key; closing the window ends the run through the
    // termination path.
    push(key(SDLK_ESCAPE));
    EXPECT_TRUE(h.turn());
    EXPECT_EQ(s.field->keys, (std::vector<ui::Key>{ui::Key::Backspace}));
    EXPECT_FALSE(s.field->isFirstResponder());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_FALSE(h.turn());
    EXPECT_EQ(s.notes.back(), ui::kWillTerminateNotification);
}

// Control-Q ends the run through the termination path; a plain q is typed
// text, not a key.
TEST_F(DummyDriver, ControlQEndsTheRun) {
    Scene s;
    host::SdlHost h(s.window, s.loop, s.lifecycle);
    int hooked = 0;
    h.setTerminationHook([&] { ++hooked; });
    ASSERT_TRUE(h.open());
    push(key(SDLK_q));
    EXPECT_TRUE(h.turn());
    EXPECT_EQ(hooked, 0);
    SDL_Event q = key(SDLK_q);
    q.key.keysym.mod = KMOD_LCTRL;
    push(q);
    EXPECT_FALSE(h.turn());
    EXPECT_EQ(hooked, 1);
}

TEST_F(DummyDriver, RendersWhenDirtyAtMostSixtyTimesASecond) {
    Scene s;
    host::SdlHost h(s.window, s.loop, s.lifecycle);
    ASSERT_TRUE(h.open());
    h.turn();
    EXPECT_EQ(h.framesPresented(), 1);
    h.turn();
    EXPECT_EQ(h.framesPresented(), 1);  // nothing changed
    s.button->setAlpha(0.5);
    h.turn();
    EXPECT_EQ(h.framesPresented(), 1);  // too soon
    s.clock.advance(16);
    h.turn();
    EXPECT_EQ(h.framesPresented(), 2);
    // The presented frame is the headless picture.
    gfx::ImagePtr shown = h.readBack();
    ASSERT_NE(shown, nullptr);
    gfx::ImageDiff d = gfx::compareImages(*shown, *s.window->renderImage(), 0);
    EXPECT_EQ(d.differingPixels, 0);
}

// Each frame put on the screen leaves its times; turns that show nothing
// leave none.
TEST_F(DummyDriver, KeepsTheTimesOfTheFramesItPresents) {
    Scene s;
    host::SdlHost h(s.window, s.loop, s.lifecycle);
    ASSERT_TRUE(h.open());
    for (int i = 0; i < 3; ++i) {
        s.button->setAlpha(i % 2 ? 0.5 : 1);
        s.clock.advance(16);
        h.turn();
        h.turn();  // nothing changed
    }
    EXPECT_EQ(h.framesPresented(), 3);
    const host::FrameTimes::Summary times = h.frameTimes().summary();
    EXPECT_EQ(times.frames, 3);
    EXPECT_GT(times.cpuMaxMs, 0);
    EXPECT_GE(times.wallMaxMs, times.cpuMaxMs * 0.999);
}

// A video surface the host draws itself: its frames go into a texture of
// their own, scaled into the surface's rectangle, without the window's tree
// being rendered again; once something covers it, the window draws it.
TEST_F(DummyDriver, AnUncoveredVideoSurfaceIsUploadedAloneAndACoveredOneGoesBackToTheWindow) {
    Scene s;
    auto surface = std::make_shared<ui::VideoSurfaceView>(ui::Rect{100, 400, 320, 240});
    s.window->addSubview(surface);
    host::SdlHost h(s.window, s.loop, s.lifecycle);
    ASSERT_TRUE(h.open());
    h.turn();
    ASSERT_EQ(h.windowRenders(), 1);
    // From another thread, as an engine's video thread hands frames over;
    // the top row differs, so a picture upside down shows.
    const auto frame = rctest::videoFrame(176, 144, {200, 30, 40}, {10, 250, 10});
    std::thread feeder([&] { surface->submitFrame(frame.data(), frame.size(), 176, 144); });
    feeder.join();
    s.clock.advance(16);
    h.turn();
    EXPECT_EQ(h.framesPresented(), 2);
    EXPECT_EQ(h.windowRenders(), 1);
    EXPECT_EQ(h.videoUploads(), 1);
    EXPECT_EQ(h.videoLayers(), 1u);
    gfx::ImagePtr shown = h.readBack();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(rctest::rgbOf(shown->pixel(260, 520)), (rctest::Rgb{200, 30, 40}));
    EXPECT_EQ(rctest::rgbOf(shown->pixel(260, 400)), (rctest::Rgb{10, 250, 10}));
    // Nothing new: no upload, no present.
    s.clock.advance(16);
    h.turn();
    EXPECT_EQ(h.framesPresented(), 2);
    // A view laid over it: the window draws the surface again, with its frame.
    coverAndShow(s, h, *surface, {150, 450, 50, 50}, {20, 40, 220});
    EXPECT_EQ(h.windowRenders(), 2);
    EXPECT_EQ(h.videoUploads(), 1);
    EXPECT_EQ(h.videoLayers(), 0u);
    shown = h.readBack();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(rctest::rgbOf(shown->pixel(360, 600)), (rctest::Rgb{20, 40, 220}));
    EXPECT_EQ(rctest::rgbOf(shown->pixel(170, 470)), (rctest::Rgb{0, 0, 0}));
    EXPECT_EQ(gfx::compareImages(*shown, *s.window->renderImage(), 0).differingPixels, 0);
}

// A surface with rounded corners, over what the window draws in colours of
// its own: the host puts each frame up itself and blends it into what lies
// under the corners, without the window rendering anything for a frame, so
// the window shows what the window's own picture shows, corners and all,
// also scaled and with a radius changed between frames.
TEST_F(DummyDriver, ARoundedVideoSurfaceIsBlendedIntoWhatLiesUnderItsCorners) {
    Scene s;
    auto under = std::make_shared<ui::View>(ui::Rect{90, 390, 340, 260});
    under->setBackgroundColor(gfx::Color{0.8, 0.6, 0.2, 1});
    s.window->addSubview(under);
    // A second colour under the right-hand corners.
    auto stripe = std::make_shared<ui::View>(ui::Rect{250, 0, 90, 260});
    stripe->setBackgroundColor(gfx::Color{0.1, 0.3, 0.7, 1});
    under->addSubview(stripe);
    auto surface = std::make_shared<ui::VideoSurfaceView>(ui::Rect{10, 10, 320, 240});
    surface->setClipsToBounds(true);
    surface->setCornerRadius(12);
    surface->setBackgroundColor(gfx::Color{0.9, 0.9, 0.1, 1});
    under->addSubview(surface);
    host::SdlHost h(s.window, s.loop, s.lifecycle);
    ASSERT_TRUE(h.open());
    h.turn();
    // One colour a frame: the host's nearest-pixel stretch and the window's
    // smooth one give the same pixels.
    const rctest::Rgb colours[] = {{200, 30, 40},   {20, 40, 220}, {10, 250, 10},
                                   {250, 250, 250}, {240, 120, 0}, {0, 0, 0}};
    int frames = 0;
    for (const rctest::Rgb& c : colours) {
        if (frames == 2) {
            // Scaled by its parent, and a rounder clip.
            under->setTransform(ui::AffineTransform::makeScale(0.75, 0.75));
            surface->setCornerRadius(30);
        }
        if (frames == 3) {
            // What lies under its right-hand corners changes while it stays
            // put: the host blends into the new colour, not the one it saw.
            stripe->setBackgroundColor(gfx::Color{0.9, 0.1, 0.5, 1});
        }
        if (frames == 4) {
            // Its edges between pixels: the window blends the frame into
            // those it covers in part, also just outside its rectangle.
            under->setTransform(ui::AffineTransform::makeScale(0.5, 0.5));
            surface->setFrame({10.7, 11.5, 320, 240});
            surface->setCornerRadius(8);
        }
        const auto frame = rctest::videoFrame(176, 144, c);
        surface->showFrame(frame.data(), frame.size(), 176, 144);
        s.clock.advance(16);
        h.turn();
        ++frames;
        SCOPED_TRACE("frame " + std::to_string(frames));
        EXPECT_EQ(h.videoLayers(), 1u);
        EXPECT_EQ(h.videoUploads(), frames);
        // The window drew its own pixels under the surface once, when the
        // host took it, and again each time it moved (and, for the fourth,
        // where the colour under it changed).
        if (frames % 2 == 0 && frames != 4) {
            EXPECT_EQ(h.lastRenderedPixels(), 0);
        }
        gfx::ImagePtr shown = h.readBack();
        ASSERT_NE(shown, nullptr);
        const ui::Rect place = surface->convertRectToView(surface->bounds(), nullptr);
        EXPECT_EQ(rctest::rgbOf(shown->pixel(int(place.midX()), int(place.midY()))), c);
        // The corners are cut: what is under the surface shows there.
        EXPECT_EQ(rctest::rgbOf(shown->pixel(int(place.minX()), int(place.minY()))),
                  (rctest::Rgb{204, 153, 51}));
        // The edges' blend as the window draws it, to a few units of
        // rounding (the window's clip rounds its mask its own way), and the
        // second colour under the right-hand corners.
        constexpr int kRounding = 4;
        EXPECT_EQ(gfx::compareImages(*shown, *s.window->renderImage(), kRounding).differingPixels,
                  0);
    }
    // Covered: the window draws the surface, frame and all, again.
    const ui::Rect place = surface->convertRectToView(surface->bounds(), nullptr);
    coverAndShow(s, h, *surface, {place.midX(), place.midY(), 20, 20}, {90, 20, 160});
    EXPECT_EQ(h.videoLayers(), 0u);
    gfx::ImagePtr shown = h.readBack();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(gfx::compareImages(*shown, *s.window->renderImage(), 0).differingPixels, 0);
}

// The host stretches a frame itself: each window pixel of the surface's
// rectangle shows the frame pixel under its centre, upright, whatever the
// sizes, and nothing outside the rectangle changes.
TEST_F(DummyDriver, TheHostStretchesEachFramePixelOverItsOwnCell) {
    struct Case {
        int fw, fh;      // frame
        ui::Rect place;  // surface
    };
    for (const Case& c : {Case{4, 3, {100, 400, 320, 240}}, Case{5, 7, {37, 31, 301, 421}},
                          Case{1, 1, {500, 100, 64, 48}}, Case{640, 480, {100, 100, 320, 240}}}) {
        SCOPED_TRACE(std::to_string(c.fw) + "x" + std::to_string(c.fh));
        Scene s;
        auto surface = std::make_shared<ui::VideoSurfaceView>(c.place);
        s.window->addSubview(surface);
        host::SdlHost h(s.window, s.loop, s.lifecycle);
        ASSERT_TRUE(h.open());
        h.turn();
        // Rows bottom-up; each pixel its own colour from its place (top-down).
        std::vector<uint8_t> frame(size_t(c.fw) * size_t(c.fh) * 3);
        auto colour = [](int x, int y) {
            return rctest::Rgb{(x * 37 + 11) % 256, (y * 53 + 7) % 256, (x * 11 + y * 5) % 256};
        };
        for (int y = 0; y < c.fh; ++y)
            for (int x = 0; x < c.fw; ++x) {
                const rctest::Rgb px = colour(x, y);
                uint8_t* p = frame.data() + (size_t(c.fh - 1 - y) * size_t(c.fw) + size_t(x)) * 3;
                for (int k = 0; k < 3; ++k) p[k] = uint8_t(px[size_t(k)]);
            }
        surface->showFrame(frame.data(), frame.size(), c.fw, c.fh);
        s.clock.advance(16);
        h.turn();
        ASSERT_EQ(h.videoUploads(), 1);
        gfx::ImagePtr shown = h.readBack();
        ASSERT_NE(shown, nullptr);
        // Each window pixel shows the frame pixel under its centre (every
        // seventh, and the last row and column).
        const int x0 = int(c.place.minX()), y0 = int(c.place.minY());
        const int w = int(c.place.width()), hh = int(c.place.height());
        auto check = [&](int wx, int wy) {
            const int fx = int((wx - x0 + 0.5) * c.fw / w), fy = int((wy - y0 + 0.5) * c.fh / hh);
            ASSERT_EQ(rctest::rgbOf(shown->pixel(wx, wy)), colour(fx, fy)) << wx << "," << wy;
        };
        for (int wy = y0; wy < y0 + hh; wy += 7)
            for (int wx = x0; wx < x0 + w; wx += 7) check(wx, wy);
        for (int wx = x0; wx < x0 + w; ++wx) check(wx, y0 + hh - 1);
        for (int wy = y0; wy < y0 + hh; ++wy) check(x0 + w - 1, wy);
        // Just outside: the window's own background.
        EXPECT_EQ(rctest::rgbOf(shown->pixel(int(c.place.maxX()), int(c.place.maxY()) - 1)),
                  rctest::rgbOf(s.window->renderImage()->pixel(int(c.place.maxX()),
                                                               int(c.place.maxY()) - 1)));
    }
}

// The frames of surfaces handed over from their own threads within one
// display frame go up together in one present: on the display frame they
// are due in, whatever the moment of the hand-over within it, or at once
// when every surface has a new frame. Each surface shows its latest frame,
// none later than one display frame after it was handed over. A window
// change meanwhile goes up with them.
TEST_F(DummyDriver, FramesOfSeveralSurfacesGoUpTogetherByTheirDisplayFrame) {
    Scene s;
    ui::Application::shared().setStatusBarHidden(true);
    const ui::Rect places[] = {{20, 400, 300, 200}, {360, 400, 300, 200}, {700, 400, 300, 200}};
    std::vector<std::shared_ptr<ui::VideoSurfaceView>> surfaces;
    for (const ui::Rect& r : places) {
        surfaces.push_back(std::make_shared<ui::VideoSurfaceView>(r));
        s.window->addSubview(surfaces.back());
    }
    host::SdlHost h(s.window, s.loop, s.lifecycle);
    ASSERT_TRUE(h.open());
    h.turn();
    constexpr int64_t kFrame = ui::VideoSurfaceView::kDisplayFrameMs;
    // Where in the display frame the hand-over falls; the sizes change too.
    const int64_t phases[] = {0, 1, 7, kFrame - 1};
    const int sizes[][2] = {{176, 144}, {320, 240}, {64, 48}, {320, 240}};
    int round = 0;
    for (int64_t phase : phases) {
        SCOPED_TRACE("phase " + std::to_string(phase));
        // Into the display frame, well after the last present.
        const int64_t start = ui::VideoSurfaceView::nextDisplayFrameMs(s.clock.nowMs() + kFrame);
        s.clock.set(start + phase);
        const int presents = h.framesPresented(), uploads = h.videoUploads();
        const int w = sizes[round][0], hgt = sizes[round][1];
        std::vector<rctest::Rgb> colours;
        std::vector<std::thread> feeders;
        // Two of the three in the even rounds, all three in the odd ones.
        const size_t fed = round % 2 == 0 ? 2 : 3;
        for (size_t i = 0; i < fed; ++i)
            colours.push_back({40 * round + 10 * int(i), 200 - 30 * int(i), 17 * (round + 1)});
        for (size_t i = 0; i < fed; ++i) {
            feeders.emplace_back([&, i] {
                // A stale frame first: the latest one wins.
                const auto stale = rctest::videoFrame(w, hgt, {1, 2, 3});
                surfaces[i]->submitFrame(stale.data(), stale.size(), w, hgt);
                const auto frame = rctest::videoFrame(w, hgt, colours[i]);
                surfaces[i]->submitFrame(frame.data(), frame.size(), w, hgt);
            });
        }
        for (std::thread& t : feeders) t.join();
        if (round == 2) s.button->setAlpha(0.5);  // the window changes meanwhile
        h.turn();
        const int64_t due = phase == 0 || fed == surfaces.size() ? start + phase : start + kFrame;
        if (s.clock.nowMs() < due) {
            EXPECT_EQ(h.framesPresented(), presents);  // not before its display frame
            EXPECT_EQ(h.waitTimeoutMs(), due - s.clock.nowMs());
            s.clock.set(due);
            h.turn();
        }
        EXPECT_EQ(s.clock.nowMs(), due);
        EXPECT_EQ(h.framesPresented(), presents + 1);
        EXPECT_EQ(h.videoUploads(), uploads + int(fed));
        EXPECT_EQ(h.lateVideoFrames(), 0);
        EXPECT_LE(h.maxVideoDelayMs(), kFrame);
        gfx::ImagePtr shown = h.readBack();
        ASSERT_NE(shown, nullptr);
        for (size_t i = 0; i < fed; ++i)
            EXPECT_EQ(rctest::rgbOf(shown->pixel(int(places[i].midX()), int(places[i].midY()))),
                      colours[i]);
        EXPECT_EQ(gfx::compareImages(*shown, *s.window->renderImage(), 0).differingPixels, 0);
        // Nothing new: nothing more goes up.
        s.clock.advance(kFrame);
        h.turn();
        EXPECT_EQ(h.framesPresented(), presents + 1);
        ++round;
    }
    EXPECT_EQ(h.videoFramesShown(), 2 + 3 + 2 + 3);
    ui::Application::shared().setStatusBarHidden(false);
}

// A frame handed over just after a present (another surface's) is not held
// a whole display frame behind it: it goes up when it is due, half a display
// frame after that present at the earliest, so that with the present's own
// time it still shows within one display frame of its hand-over.
TEST_F(DummyDriver, AFrameJustAfterAnotherSurfacesPresentGoesUpWhenItIsDue) {
    Scene s;
    ui::Application::shared().setStatusBarHidden(true);
    auto first = std::make_shared<ui::VideoSurfaceView>(ui::Rect{20, 400, 300, 200});
    auto second = std::make_shared<ui::VideoSurfaceView>(ui::Rect{360, 400, 300, 200});
    s.window->addSubview(first);
    s.window->addSubview(second);
    host::SdlHost h(s.window, s.loop, s.lifecycle);
    ASSERT_TRUE(h.open());
    h.turn();
    constexpr int64_t kFrame = ui::VideoSurfaceView::kDisplayFrameMs;
    const auto frame = rctest::videoFrame(176, 144, {200, 30, 40});
    const int64_t start = ui::VideoSurfaceView::nextDisplayFrameMs(s.clock.nowMs() + kFrame);
    s.clock.set(start);
    first->showFrame(frame.data(), frame.size(), 176, 144, start);
    h.turn();
    const int presents = h.framesPresented();
    ASSERT_EQ(h.videoFramesShown(), 1);
    // One millisecond later the other surface's frame: due an allowance
    // before the end of its display frame, not at the frame cap's next turn.
    for (int64_t after : {int64_t(1), kFrame / 2 - 1}) {
        SCOPED_TRACE(after);
        const int64_t handedOver = s.clock.nowMs() + after;
        s.clock.set(handedOver);
        second->showFrame(frame.data(), frame.size(), 176, 144, handedOver);
        h.turn();
        const int64_t due =
            std::max(ui::VideoSurfaceView::frameDueMs(handedOver), handedOver - after + kFrame / 2);
        EXPECT_EQ(h.waitTimeoutMs(), due - handedOver);
        s.clock.set(due);
        h.turn();
        EXPECT_LE(s.clock.nowMs() - handedOver, kFrame - ui::VideoSurfaceView::kPresentAllowanceMs);
    }
    EXPECT_EQ(h.framesPresented(), presents + 2);
    EXPECT_EQ(h.videoFramesShown(), 3);
    EXPECT_EQ(h.lateVideoFrames(), 0);
    ui::Application::shared().setStatusBarHidden(false);
}

// A new frame handed over while the host sleeps wakes it only when its
// wait would end after the frame is due (its display frame, or earlier by
// a present's allowance); the frame is shown on the next turn either way.
// Other work always wakes it.
struct FrameWakeCase {
    const char* name;
    bool waiting;
    std::optional<int64_t> waitMs;  // from the hand-over; nullopt: until an event
    int64_t phase;                  // of the hand-over in its display frame
    bool wakes;
};

class DummyDriverFrameWake : public ::testing::TestWithParam<FrameWakeCase> {
  protected:
    void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

int wakeEventsQueued() {
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT);
}

TEST_P(DummyDriverFrameWake, WakesTheHostOnlyWhenItsWaitEndsAfterTheFrameIsDue) {
    const FrameWakeCase& c = GetParam();
    Scene s;
    auto surface = std::make_shared<ui::VideoSurfaceView>(ui::Rect{100, 400, 320, 240});
    s.window->addSubview(surface);
    host::SdlHost h(s.window, s.loop, s.lifecycle);
    ASSERT_TRUE(h.open());
    h.turn();
    const int64_t tick = ui::VideoSurfaceView::nextDisplayFrameMs(
        s.clock.nowMs() + 2 * ui::VideoSurfaceView::kDisplayFrameMs);
    s.clock.set(tick + c.phase);
    h.turn();
    ASSERT_EQ(wakeEventsQueued(), 0);
    if (c.waiting) h.beginWait(c.waitMs);
    const auto frame = rctest::videoFrame(176, 144, {200, 30, 40});
    std::thread feeder([&] { surface->submitFrame(frame.data(), frame.size(), 176, 144); });
    feeder.join();
    EXPECT_EQ(wakeEventsQueued(), c.wakes ? 1 : 0);
    if (c.waiting) h.endWait();
    const uint64_t before = surface->frameSequence();
    h.turn();
    EXPECT_EQ(surface->frameSequence(), before + 1);
    // Any other work posted meanwhile wakes it.
    if (c.waiting) h.beginWait(c.waitMs);
    std::thread poster([&] { s.loop.post([] {}); });
    poster.join();
    EXPECT_EQ(wakeEventsQueued(), 1);
    if (c.waiting) h.endWait();
    h.turn();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DummyDriverFrameWake,
    // Due on its display frame, or earlier by what a present may take
    // (handed over at 3, due at 15: its present ends within 16 ms).
    ::testing::Values(FrameWakeCase{"WaitEndsBeforeTheFrameIsDue", true, 5, 3, false},
                      FrameWakeCase{"WaitEndsWhenItIsDue", true, 12, 3, false},
                      FrameWakeCase{"WaitEndsAfterItIsDue", true, 13, 3, true},
                      FrameWakeCase{"LateInItsFrameWaitEndsOnIt", true, 6, 10, false},
                      FrameWakeCase{"LateInItsFrameWaitEndsAfterIt", true, 7, 10, true},
                      FrameWakeCase{"HandedOverOnADisplayFrame", true, 1, 0, true},
                      FrameWakeCase{"WaitsForAnEventAlone", true, std::nullopt, 3, true},
                      FrameWakeCase{"Awake", false, std::nullopt, 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Between turns the host sleeps until there is something to do: work posted
// from another thread puts an event in its queue, and the wait it asks for
// follows the loop's next timer and the frame cap (a new video frame too).
TEST_F(DummyDriver, SleepsUntilWorkIsPostedATimerIsDueOrTheNextFrameMayBeShown) {
    Scene s;
    // The status bar's minute is a wait of its own (the host loop's tests).
    ui::Application::shared().setStatusBarHidden(true);
    host::SdlHost h(s.window, s.loop, s.lifecycle);
    ASSERT_TRUE(h.open());
    h.turn();
    EXPECT_EQ(h.waitTimeoutMs(), std::nullopt);
    const auto timer = s.loop.addTimer(250, [] {});
    h.turn();
    EXPECT_EQ(h.waitTimeoutMs(), 250);
    s.loop.cancelTimer(timer);
    // A change just after a present waits for the frame cap's next slot.
    s.button->setAlpha(0.5);
    EXPECT_EQ(h.waitTimeoutMs(), 16);
    s.clock.advance(10);
    EXPECT_EQ(h.waitTimeoutMs(), 6);
    s.clock.advance(6);
    h.turn();
    EXPECT_EQ(h.waitTimeoutMs(), std::nullopt);
    // Posted from another thread: the wait ends at once, with one event
    // however many posts came.
    bool ran = false;
    std::thread poster([&] {
        for (int i = 0; i < 5; ++i) s.loop.post([&] { ran = true; });
    });
    poster.join();
    EXPECT_EQ(SDL_WaitEventTimeout(nullptr, 10000), 1);
    SDL_PumpEvents();
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT), 1);
    h.turn();
    EXPECT_TRUE(ran);
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT), 0);
    // A video frame the host draws itself, handed over on a display frame
    // just after a present, waits for half the frame cap.
    auto surface = std::make_shared<ui::VideoSurfaceView>(ui::Rect{100, 400, 320, 240});
    s.window->addSubview(surface);
    s.clock.set(ui::VideoSurfaceView::nextDisplayFrameMs(s.clock.nowMs() + 16));
    h.turn();
    const auto frame = rctest::videoFrame(176, 144, {200, 30, 40});
    surface->showFrame(frame.data(), frame.size(), 176, 144);
    EXPECT_EQ(h.videoLayers(), 1u);
    EXPECT_EQ(h.waitTimeoutMs(), 8);
    s.clock.advance(8);
    h.turn();
    EXPECT_EQ(h.videoUploads(), 1);
    EXPECT_EQ(h.waitTimeoutMs(), std::nullopt);
    ui::Application::shared().setStatusBarHidden(false);
}

// --- a real X server ---

class RealWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        RC_REQUIRE_PEER(rctest::HaveProgram(rctest::VirtualDisplay::kProgram), "Xvfb");
        std::string log = std::string(RC_BINARY_DIR) + "/xvfb-" + std::to_string(getpid()) + ".log";
        xvfb_.emplace("1024x768x24", log);
        const std::string name = xvfb_->name();
        ASSERT_FALSE(name.empty()) << "Xvfb did not start; see " << log;
        ASSERT_TRUE(rctest::waitUntil([&] { return xscreen::connect(name); }))
            << "cannot connect to Xvfb on " << name << "; see " << log;
        connected_ = true;
        setenv("DISPLAY", name.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    void TearDown() override {
        if (connected_) xscreen::disconnect();
        unsetenv("DISPLAY");
    }
    // Presents (with a whole render each time, as the window may be mapped
    // after the first frames) until the window on the server shows what the
    // window renders headless.
    static bool showsTheHeadlessPicture(Scene& s, host::SdlHost& h, bool renderAgain,
                                        const std::string& png) {
        gfx::ImagePtr headless = s.window->renderImage();
        gfx::ImageDiff last;
        bool same = rctest::waitUntil(
            [&] {
                if (renderAgain) {
                    s.window->setNeedsRender();
                    s.clock.advance(20);
                    h.turn();
                }
                gfx::ImagePtr shot = xscreen::grab(h.x11Window(), 1024, 768);
                if (!shot) return false;
                last = gfx::compareImages(*shot, *headless, 2);
                if (last.differingPixels == 0)
                    shot->writePng(std::string(RC_BINARY_DIR) + "/" + png);
                return last.differingPixels == 0;
            },
            std::chrono::seconds(10));
        EXPECT_TRUE(same) << last.differingPixels << " pixels differ, mean " << last.meanDifference;
        return same;
    }

  private:
    std::optional<rctest::VirtualDisplay> xvfb_;
    bool connected_ = false;
#ifdef RC_LSAN
    // Xlib's modules, loaded and unloaded by SDL, keep a few blocks for good;
    // our own code is checked for leaks by the dummy-driver tests.
    __lsan::ScopedDisabler xlibKeepsBlocks_;
#endif
};

TEST_F(RealWindow, ScreenshotUnderXvfbMatchesTheHeadlessPicture) {
    Scene s;
    host::SdlHost h(s.window, s.loop, s.lifecycle);
    ASSERT_TRUE(h.open());
    EXPECT_EQ(h.videoDriver(), "x11");
    ASSERT_NE(h.x11Window(), 0u);
    showsTheHeadlessPicture(s, h, true, "xvfb-window.png");
    // Xvfb has shared memory and the usual format: the host's own puts.
    EXPECT_GT(h.xPuts(), 0);
}

// A spinner's step is one put of its own rectangle, and the present returns
// before the server has answered it.
TEST_F(RealWindow, ASpinnerStepPutsItsRectangleAloneWithoutWaitingOnTheServer) {
    Scene s;
    host::SdlHost h(s.window, s.loop, s.lifecycle);
    ASSERT_TRUE(h.open());
    auto spinner =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
    spinner->setFrame({500, 500, 75, 75});
    s.window->addSubview(spinner);
    spinner->startAnimating();
    ASSERT_TRUE(showsTheHeadlessPicture(s, h, true, "xvfb-spinner.png"));
    const int64_t puts = h.xPuts();
    for (int step = 1; step <= 3 * ui::ActivityIndicatorView::kSpokes; ++step) {
        s.clock.advance(ui::ActivityIndicatorView::kStepMs);
        h.turn();
        ASSERT_EQ(h.xPuts(), puts + step);
        // Its rectangle with the pixel round it that a dirty region keeps.
        EXPECT_EQ(h.lastFramePixels(), 77 * 77);
        EXPECT_TRUE(h.xPutUnanswered());
    }
    // What the steps put is what the window shows.
    showsTheHeadlessPicture(s, h, false, "xvfb-spinner-stepped.png");
}

constexpr int64_t kLongWaitMs = 30000;  // longer than any wait for the server

// Under X11 work posted from other threads ends the host's wait through a
// counter of its own: no event goes round through the X server (the wait
// takes no SDL event), and once taken the next post wakes it again.
TEST_F(RealWindow, WorkPostedFromAnotherThreadEndsTheWaitWithoutAnEvent) {
    Scene s;
    ui::Application::shared().setStatusBarHidden(true);
    host::SdlHost h(s.window, s.loop, s.lifecycle);
    ASSERT_TRUE(h.open());
    ASSERT_TRUE(showsTheHeadlessPicture(s, h, true, "xvfb-wake.png"));
    SDL_Event e;
    while (h.waitForEvent(0, e) == 1) h.handle(e);
    h.turn();
    int ran = 0;
    for (int round = 1; round <= 2; ++round) {
        std::thread poster([&] {
            for (int i = 0; i < 5; ++i) s.loop.post([&] { ++ran; });
        });
        poster.join();
        // Only the posts end it before its long timeout.
        const auto start = std::chrono::steady_clock::now();
        h.beginWait(kLongWaitMs);
        EXPECT_EQ(h.waitForEvent(kLongWaitMs, e), 0);
        h.endWait();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLongWaitMs));
        h.turn();
        EXPECT_EQ(ran, 5 * round);
        EXPECT_EQ(h.waitForEvent(0, e), 0);
    }
    ui::Application::shared().setStatusBarHidden(false);
}

}  // namespace
