#include "platform/host_sdl/SdlHost.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <cairo.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/host_sdl/XShmPresenter.h"
#include "platform/ui/Pasteboard.h"

// Xlib (through SDL_syswm.h) names an event type KeyPress.
#undef KeyPress

namespace host {

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The desktop's clipboard behind the pasteboard.
class SdlClipboard : public ui::PasteboardStore {
  public:
    std::optional<std::string> string() const override {
        if (!SDL_HasClipboardText()) return std::nullopt;
        char* text = SDL_GetClipboardText();
        if (!text) return std::nullopt;
        std::string out = text;
        SDL_free(text);
        return out;
    }
    void setString(const std::string& s) override {
        if (SDL_SetClipboardText(s.c_str()) != 0)
            RC_LOGW("SdlHost: clipboard refused the text: %s", SDL_GetError());
    }
};

// SDL's text-editing cursor counts characters; the responder wants bytes.
size_t byteOfCharacter(const char* text, int chars) {
    size_t i = 0;
    const size_t n = std::strlen(text);
    while (chars > 0 && i < n) {
        ++i;
        while (i < n && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        --chars;
    }
    return i;
}

std::optional<ui::KeyPress> keyPress(const SDL_KeyboardEvent& k) {
    ui::KeyPress press;
    const Uint16 mod = k.keysym.mod;
    if (mod & KMOD_SHIFT) press.modifiers |= ui::KeyModifierShift;
    if (mod & KMOD_CTRL) press.modifiers |= ui::KeyModifierControl;
    if (mod & KMOD_ALT) press.modifiers |= ui::KeyModifierAlt;
    switch (k.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            press.key = ui::Key::Return;
            break;
        case SDLK_TAB:
            press.key = ui::Key::Tab;
            break;
        case SDLK_BACKSPACE:
            press.key = ui::Key::Backspace;
            break;
        case SDLK_DELETE:
            press.key = ui::Key::Delete;
            break;
        case SDLK_LEFT:
            press.key = ui::Key::Left;
            break;
        case SDLK_RIGHT:
            press.key = ui::Key::Right;
            break;
        case SDLK_UP:
            press.key = ui::Key::Up;
            break;
        case SDLK_DOWN:
            press.key = ui::Key::Down;
            break;
        case SDLK_HOME:
            press.key = ui::Key::Home;
            break;
        case SDLK_END:
            press.key = ui::Key::End;
            break;
        case SDLK_PAGEUP:
            press.key = ui::Key::PageUp;
            break;
        case SDLK_PAGEDOWN:
            press.key = ui::Key::PageDown;
            break;
        default:
            // Letters count only with Control (plain ones arrive as text).
            if ((mod & KMOD_CTRL) && k.keysym.sym >= SDLK_a && k.keysym.sym <= SDLK_z) {
                press.key = ui::Key::Letter;
                press.letter = char('a' + (k.keysym.sym - SDLK_a));
                break;
            }
            return std::nullopt;
    }
    return press;
}

// Milliseconds since this process started (the kernel's start time, in clock
// ticks since boot, against the boot clock now); -1 when unknown.
int64_t msSinceProcessStart() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold blanks: the fields count from its ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    constexpr int kStartTimeField = 22;  // counted from 1, the pid being 1
    for (int i = 3; i <= kStartTimeField && fields >> field; ++i) {
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticks = std::strtod(field.c_str(), nullptr);
    const double startMs = ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
    return int64_t(double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - startMs);
}

}  // namespace

// The wake-up shared with the run loop's hook, which may outlive the host on
// another thread: it holds only SDL's event type, the host's own wake-up
// counter under X11 (an eventfd the wait polls beside the X connection) and
// a flag.
struct SdlHost::Wake {
    static constexpr int64_t kAwake = INT64_MIN;
    Uint32 eventType = 0;
    int fd = -1;
    std::atomic<bool> pending{false};
    // When the host's wait ends (the loop clock's ms; INT64_MAX: at an event
    // alone), kAwake while it is not waiting.
    std::atomic<int64_t> waitEndsMs{kAwake};
    Wake() = default;
    Wake(const Wake&) = delete;
    Wake& operator=(const Wake&) = delete;
    ~Wake() {
        if (fd >= 0) close(fd);
    }
    // From any thread: the first wake-up since the host last took one.
    void send() {
        if (pending.exchange(true)) return;
        if (fd >= 0) {
            const uint64_t one = 1;
            // Only a full counter fails, and then a wake-up is owed anyway.
            [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
        } else if (eventType != Uint32(-1)) {
            SDL_Event e{};
            e.type = eventType;
            SDL_PushEvent(&e);
        }
    }
    // On the main thread, once the wait has seen it: the counter emptied
    // before the flag is let go, so a wake-up sent in between is not lost.
    void taken() {
        uint64_t count;
        [[maybe_unused]] const ssize_t n = read(fd, &count, sizeof count);
        pending = false;
    }
};

void SdlHost::beginWait(std::optional<int64_t> timeoutMs) {
    if (wake_) wake_->waitEndsMs = timeoutMs ? loop_.clock().nowMs() + *timeoutMs : INT64_MAX;
    waiting_ = true;
}

void SdlHost::endWait() {
    waiting_ = false;
    if (wake_) wake_->waitEndsMs = Wake::kAwake;
}

SdlHost::SdlHost(std::shared_ptr<ui::Window> window, platform::RunLoop& loop,
                 ui::Lifecycle& lifecycle, Options options)
    : root_(std::move(window)), loop_(loop), lifecycle_(lifecycle), options_(std::move(options)) {}

SdlHost::~SdlHost() {
    if (videoFramesShown_ > 0)
        RC_LOGI(
            "SdlHost: %lld video frames shown, at most %lld ms after their hand-over, %lld "
            "later than one display frame (by 1-2 ms %lld, by 3-16 ms %lld, by more %lld) once "
            "pushed to the screen, %lld when put into the window's surface",
            static_cast<long long>(videoFramesShown_), static_cast<long long>(maxVideoDelayMs_),
            static_cast<long long>(lateVideoFrames_), static_cast<long long>(lateBy_[0]),
            static_cast<long long>(lateBy_[1]), static_cast<long long>(lateBy_[2]),
            static_cast<long long>(latePutVideoFrames_));
    if (frameTimes_.frames() > 0) RC_LOGI("SdlHost: %s", frameTimes_.line().c_str());
    if (presenter_ && presenter_->puts() > 0)
        RC_LOGI(
            "SdlHost: %lld presents put to the X server, %lld of them waited for the one before",
            static_cast<long long>(presenter_->puts()),
            static_cast<long long>(presenter_->waits()));
    loop_.setWakeHook(nullptr);
    if (ui::VideoSurfaceView::videoSink(root_.get()) == this)
        ui::VideoSurfaceView::setVideoSink(root_.get(), nullptr);
    for (VideoLayer& layer : layers_) destroy(layer);
    presenter_.reset();
    if (window_) {
        ui::Pasteboard::generalPasteboard().setStore(nullptr);
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
    }
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlHost::open() {
    if (window_) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        RC_LOGE("SdlHost::open: SDL video failed: %s", SDL_GetError());
        return false;
    }
    sdlStarted_ = true;
    // The window's own surface, written straight to the X server (shared
    // memory where there is some): without this SDL may put the surface in a
    // GL texture, and a software GL then redraws the whole window each frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                               SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, SDL_WINDOW_SHOWN);
    if (!window_) {
        RC_LOGE("SdlHost::open: no window: %s", SDL_GetError());
        return false;
    }
    // Under X11 the host pushes its pixels itself, without SDL's wait on the
    // server after each present; elsewhere through SDL's window surface.
    presenter_ = XShmPresenter::open(window_, kWidth, kHeight);
    if (!presenter_ && !SDL_GetWindowSurface(window_)) {
        RC_LOGE("SdlHost::open: no window surface: %s", SDL_GetError());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    frame_ = gfx::Image::create(kWidth, kHeight);
    wake_ = std::make_shared<Wake>();
    wake_->eventType = SDL_RegisterEvents(1);
    // Under X11 SDL's own wait wakes by sending an event through the X
    // server, from the posting thread: a request and a round through the
    // server for every wake-up. The host waits on the X connection and a
    // counter of its own instead.
    SDL_SysWMinfo info;
    if (x11Info(window_, info)) {
        wake_->fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wake_->fd >= 0)
            xDisplay_ = info.info.x11.display;
        else
            RC_LOGW("SdlHost::open: no eventfd (%s): SDL's wait wakes the host", strerror(errno));
    }
    std::shared_ptr<Wake> wake = wake_;
    loop_.setWakeHook([wake] {
        // A new frame's task posted while the host sleeps until its display
        // frame (or sooner) is run when the host wakes anyway: the frames of
        // one display frame cost one wake-up. The task is queued before this
        // runs, so a host that has not woken yet finds it.
        if (std::optional<int64_t> due = ui::VideoSurfaceView::postingFrameDueMs()) {
            const int64_t ends = wake->waitEndsMs.load();
            if (ends != Wake::kAwake && ends <= *due) return;
        }
        wake->send();
    });
    ui::Pasteboard::generalPasteboard().setStore(std::make_shared<SdlClipboard>());
    SDL_StartTextInput();
    ui::VideoSurfaceView::setVideoSink(root_.get(), this);
    root_->setNeedsRender();
    return true;
}

std::string SdlHost::videoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

void SdlHost::closeRequested() {
    if (quit_) return;
    quit_ = true;
    if (terminationHook_)
        terminationHook_();
    else
        lifecycle_.terminate();
}

void SdlHost::handle(const SDL_Event& e) {
    if (wake_ && e.type == wake_->eventType) {
        wake_->pending = false;
        return;
    }
    switch (e.type) {
        case SDL_QUIT:
            closeRequested();
            break;
        case SDL_MOUSEBUTTONDOWN:
            pointer_ = {double(e.button.x), double(e.button.y)};
            if (e.button.button == SDL_BUTTON_LEFT && !fingerDown_) {
                fingerDown_ = true;
                root_->sendTouch(ui::TouchPhase::Began, pointer_);
            }
            break;
        case SDL_MOUSEMOTION:
            pointer_ = {double(e.motion.x), double(e.motion.y)};
            if (fingerDown_) root_->sendTouch(ui::TouchPhase::Moved, pointer_);
            break;
        case SDL_MOUSEBUTTONUP:
            pointer_ = {double(e.button.x), double(e.button.y)};
            if (e.button.button == SDL_BUTTON_LEFT && fingerDown_) {
                fingerDown_ = false;
                root_->sendTouch(ui::TouchPhase::Ended, pointer_);
            }
            break;
        case SDL_MOUSEWHEEL: {
            // Wheel up shows what is above: the offset goes down.
            const double flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            root_->sendScrollWheel(pointer_,
                                   {flip * e.wheel.x * kWheelStep, -flip * e.wheel.y * kWheelStep});
            break;
        }
        case SDL_TEXTINPUT:
            root_->insertText(e.text.text);
            break;
        case SDL_TEXTEDITING:
            if (e.edit.text[0] == '\0')
                root_->unmarkText();
            else
                root_->setMarkedText(e.edit.text, byteOfCharacter(e.edit.text, e.edit.start));
            break;
        case SDL_KEYDOWN:
            switch (e.key.keysym.sym) {
                case SDLK_F5:
                    lifecycle_.enterBackground();
                    break;
                case SDLK_F6:
                    lifecycle_.enterForeground();
                    break;
                case SDLK_F7:
                    audioInterrupted_ = !audioInterrupted_;
                    lifecycle_.interruptAudio(audioInterrupted_);
                    break;
                case SDLK_F8:
                    lifecycle_.memoryWarning();
                    break;
                case SDLK_ESCAPE:
                    // What is in front goes, as in a desktop program.
                    root_->closeFront();
                    break;
                case SDLK_q:
                    if (e.key.keysym.mod & KMOD_CTRL) {
                        closeRequested();
                        break;
                    }
                    if (auto press = keyPress(e.key)) root_->pressKey(*press);
                    break;
                default:
                    if (auto press = keyPress(e.key)) root_->pressKey(*press);
                    break;
            }
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested();
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESTORED)
                root_->setNeedsRender();
            break;
        default:
            break;
    }
}

bool SdlHost::turn() {
    return turn(false);
}

bool SdlHost::turn(bool pumped) {
    if (!window_) return false;
    frameTimes_.beginTurn();
    SDL_Event e;
    // Right after SDL's wait the window system's events are in SDL's queue
    // already: taking them without asking the X server again saves its
    // round of reads (what came meanwhile, the next wait takes first).
    if (pumped)
        while (!quit_ && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
            handle(e);
    else
        while (!quit_ && SDL_PollEvent(&e)) handle(e);
    loop_.runUntilIdle();
    const int64_t now = loop_.clock().nowMs();
    if (std::optional<int64_t> due = presentDueMs(); due && now >= *due) {
        lastPresentMs_ = now;
        const int shown = frames_;
        present();
        if (frames_ != shown) frameTimes_.framePresented();
    }
    updateTextInputRect();
    frameTimes_.endTurn();
    return !quit_;
}

std::optional<int64_t> SdlHost::presentDueMs() const {
    const int64_t interval =
        options_.maxFramesPerSecond > 0 ? 1000 / options_.maxFramesPerSecond : 0;
    // New video frames go up on the display frame they are due in, with
    // whatever else of the window changed by then, so that the frames of
    // several surfaces share one present; a change of the window alone is
    // shown at once (both under the frame cap).
    // When every surface the host shows has a new frame there is nothing to
    // wait for: they go up at once. New frames wait at most half a display
    // frame after the present before: held to the whole frame cap, a frame
    // handed over just after a present (another surface's) would go up a
    // display frame later, and with the present's own time, too late.
    if (videoDirty_)
        return std::max(allLayersHaveNewFrames() ? lastPresentMs_ : videoDueMs_,
                        lastPresentMs_ + interval / 2);
    if (root_->needsRender()) return lastPresentMs_ + interval;
    return std::nullopt;
}

std::optional<int64_t> SdlHost::waitTimeoutMs() const {
    if (quit_) return 0;
    const int64_t now = loop_.clock().nowMs();
    std::optional<int64_t> wait;
    auto consider = [&](int64_t ms) {
        ms = std::max<int64_t>(0, ms);
        if (!wait || ms < *wait) wait = ms;
    };
    if (auto due = loop_.nextTimerDueMs()) consider(*due - now);
    if (std::optional<int64_t> due = presentDueMs()) consider(*due - now);
    if (!root_->statusBarFrame().isEmpty())
        consider(root_->statusBarNextChangeWallMs() - loop_.clock().wallMs());
    return wait;
}

int SdlHost::run() {
    if (!open()) return 1;
    bool pumped = false;
    while (turn(pumped)) {
        pumped = true;
        std::optional<int64_t> wait = waitTimeoutMs();
        SDL_Event e;
        beginWait(wait);
        const int got = waitForEvent(wait, e);
        endWait();
        ++wakeups_;
        frameTimes_.beginTurn();  // the event it woke for is the turn's
        if (got) handle(e);
    }
    return 0;
}

int SdlHost::waitForEvent(std::optional<int64_t> timeoutMs, SDL_Event& e) {
    const int ms = timeoutMs ? int(std::clamp<int64_t>(*timeoutMs, 0, INT32_MAX)) : -1;
    if (!xDisplay_ || !wake_ || wake_->fd < 0)
        return ms >= 0 ? SDL_WaitEventTimeout(&e, ms) : SDL_WaitEvent(&e);
    auto take = [&] { return SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT); };
    // The turn before took what SDL had; what came since is in SDL's queue
    // or Xlib's (read already, or now), where it would not wake the poll.
    if (take() == 1) return 1;
    auto* display = static_cast<Display*>(xDisplay_);
    if (XEventsQueued(display, QueuedAfterFlush) == 0) {
        pollfd p[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_->fd, POLLIN, 0}};
        if (poll(p, 2, ms) > 0 && (p[1].revents & POLLIN)) wake_->taken();
    }
    SDL_PumpEvents();
    return take() == 1 ? 1 : 0;
}

void SdlHost::present() {
    videoDirty_ = false;
    checkLayers();
    std::vector<ui::Rect> rects;
    int64_t renderedPixels = 0;
    if (root_->needsRender()) {
        // The surfaces shown here leave their frames out of the kept frame.
        ui::VideoSurfaceView::HostRenderScope scope;
        rects = root_->renderDirty(frame_);
    }
    if (!rects.empty()) ++windowRenders_;
    SDL_Surface* target = presenter_ ? presenter_->surfaceToDraw() : SDL_GetWindowSurface(window_);
    if (!target) {
        RC_LOGE("SdlHost::present: no window surface: %s", SDL_GetError());
        return;
    }
    std::vector<SDL_Rect> copied;
    int64_t pixels = 0;
    // The frame's pixels as an SDL surface (Cairo's ARGB32 is ARGB8888 in
    // memory on this machine), blitted rectangle by rectangle.
    cairo_surface_t* kept = frame_->surface();
    cairo_surface_flush(kept);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        cairo_image_surface_get_data(kept), kWidth, kHeight, 32,
        cairo_image_surface_get_stride(kept), SDL_PIXELFORMAT_ARGB8888);
    if (!source) {
        RC_LOGE("SdlHost::present: %s", SDL_GetError());
        return;
    }
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    // Into the usual xRGB window the kept frame's rows are copied as they
    // are (its alpha byte is the window's unused one): SDL's blit converts
    // ARGB to xRGB pixel by pixel.
    const bool copyRows = isXrgb(*target->format) && SDL_MUSTLOCK(target) == 0;
    const ui::Rect screen{0, 0, double(std::min(kWidth, target->w)),
                          double(std::min(kHeight, target->h))};
    for (const ui::Rect& r : rects) {
        SDL_Rect box{int(r.x()), int(r.y()), int(r.width()), int(r.height())};
        if (copyRows) {
            const ui::Rect in = r.intersection(screen);
            if (in.isEmpty()) continue;
            box = {int(in.x()), int(in.y()), int(in.width()), int(in.height())};
            const auto* from = static_cast<const uint8_t*>(source->pixels);
            auto* to = static_cast<uint8_t*>(target->pixels);
            for (int y = box.y; y < box.y + box.h; ++y)
                std::memcpy(to + size_t(y) * size_t(target->pitch) + size_t(box.x) * 4,
                            from + size_t(y) * size_t(source->pitch) + size_t(box.x) * 4,
                            size_t(box.w) * 4);
        } else {
            SDL_Rect to = box;
            if (SDL_BlitSurface(source, &box, target, &to) != 0) continue;
        }
        copied.push_back(box);
        pixels += int64_t(box.w) * box.h;
        renderedPixels += int64_t(box.w) * box.h;
    }
    // The surfaces the host draws itself: a new frame, or window pixels just
    // copied over their rectangle, puts the frame on the window again.
    std::vector<std::shared_ptr<ui::VideoSurfaceView>> fresh;  // counted once they are up
    for (VideoLayer& layer : layers_) {
        std::shared_ptr<ui::VideoSurfaceView> surface = layer.surface.lock();
        if (!surface) continue;
        const int x0 = int(std::lround(layer.rect.minX())),
                  y0 = int(std::lround(layer.rect.minY()));
        const int x1 = int(std::lround(layer.rect.maxX())),
                  y1 = int(std::lround(layer.rect.maxY()));
        SDL_Rect dst{x0, y0, x1 - x0, y1 - y0};
        // With the pixels its edge covers in part, which the window leaves to it.
        const ui::VideoSurfaceView::EdgeCoverage& edge = edgeOf(layer, *surface);
        SDL_Rect box = dst;
        if (edge.x1 > edge.x0 && edge.y1 > edge.y0) {
            const SDL_Rect outer{edge.x0, edge.y0, edge.x1 - edge.x0, edge.y1 - edge.y0};
            SDL_UnionRect(&dst, &outer, &box);
        }
        const SDL_Rect screen{0, 0, kWidth, kHeight};
        if (!SDL_IntersectRect(&box, &screen, &box)) continue;
        bool overdrawn = false;
        for (const SDL_Rect& c : copied) overdrawn = overdrawn || SDL_HasIntersection(&c, &box);
        // What the window keeps under the edge, read again only where this
        // present rendered over it.
        if (overdrawn) layer.edgeKept.clear();
        if (!surface->hasFrame()) continue;
        if (layer.shown == surface->frameSequence() && !overdrawn) continue;
        if (layer.edgeKept.size() != edge.pixels.size()) keepEdge(layer);
        if (isXrgb(*target->format)) {
            // The usual window format: the frame is stretched straight into
            // it, and its edge blended row by row as it goes.
            if (!drawStretched(*surface, layer.stretch, *target, dst, edge, layer.edgeKept))
                continue;
            if (layer.uploaded != surface->frameSequence()) {
                layer.uploaded = surface->frameSequence();
                ++videoUploads_;
            }
        } else {
            if (layer.uploaded != surface->frameSequence() && !upload(layer, *surface, *target))
                continue;
            if (SDL_BlitScaled(layer.picture, nullptr, target, &dst) != 0) {
                RC_LOGW("SdlHost::present: video not drawn: %s", SDL_GetError());
                continue;
            }
            blendEdge(edge, layer.edgeKept, dst, *target);
        }
        if (layer.shown != layer.uploaded) {
            fresh.push_back(surface);
            if (loop_.clock().nowMs() - surface->frameHandedOverMs() >
                ui::VideoSurfaceView::kDisplayFrameMs)
                ++latePutVideoFrames_;
        }
        layer.shown = layer.uploaded;
        copied.push_back(box);
        pixels += int64_t(box.w) * box.h;
    }
    SDL_FreeSurface(source);
    lastRenderedPixels_ = renderedPixels;
    if (copied.empty()) return;
    if (presenter_) {
        if (!presenter_->put(copied.data(), int(copied.size())))
            RC_LOGW("SdlHost::present: the X server refused the put");
    } else if (SDL_UpdateWindowSurfaceRects(window_, copied.data(), int(copied.size())) != 0) {
        RC_LOGW("SdlHost::present: %s", SDL_GetError());
    }
    for (const auto& surface : fresh) noteVideoDelay(*surface);
    pixelsCopied_ += pixels;
    lastFramePixels_ = pixels;
    if (++frames_ == 1)
        RC_LOGI("SdlHost: first frame presented %lld ms after the process started",
                static_cast<long long>(msSinceProcessStart()));
}

int64_t SdlHost::xPuts() const {
    return presenter_ ? presenter_->puts() : 0;
}

int64_t SdlHost::xPutWaits() const {
    return presenter_ ? presenter_->waits() : 0;
}

bool SdlHost::xPutUnanswered() const {
    return presenter_ && presenter_->unanswered();
}

bool SdlHost::videoFrameChanged(const std::shared_ptr<ui::VideoSurfaceView>& surface) {
    if (!window_ || !surface || surface->window() != root_.get()) return false;
    bool known = false;
    for (const VideoLayer& layer : layers_) known = known || layer.surface.lock() == surface;
    if (!known) {
        VideoLayer layer;
        layer.surface = surface;
        layers_.push_back(layer);
        // What lies under its edge, without its frame, comes into the kept
        // frame with the next present (where its edge covers pixels in part).
        surface->setShownByHost(true);
        const ui::Rect place = surface->convertRectToView(surface->bounds(), nullptr);
        auto whole = [](double v) { return v == std::round(v); };
        if (surface->hasRoundedEdge() || !whole(place.minX()) || !whole(place.minY()) ||
            !whole(place.maxX()) || !whole(place.maxY()))
            root_->markDirtyRect(place);
    }
    // Due by when it was handed over, not by when its task ran: a task run
    // just after its display frame does not wait for the next one.
    const int64_t due = ui::VideoSurfaceView::frameDueMs(surface->frameHandedOverMs());
    videoDueMs_ = videoDirty_ ? std::min(videoDueMs_, due) : due;
    videoDirty_ = true;
    return true;
}

bool SdlHost::allLayersHaveNewFrames() const {
    for (const VideoLayer& layer : layers_) {
        std::shared_ptr<ui::VideoSurfaceView> surface = layer.surface.lock();
        if (surface && surface->hasFrame() && layer.shown == surface->frameSequence()) return false;
    }
    return true;
}

void SdlHost::noteVideoDelay(const ui::VideoSurfaceView& surface) {
    const int64_t delay = loop_.clock().nowMs() - surface.frameHandedOverMs();
    ++videoFramesShown_;
    maxVideoDelayMs_ = std::max(maxVideoDelayMs_, delay);
    if (delay > ui::VideoSurfaceView::kDisplayFrameMs) {
        ++lateVideoFrames_;
        // By up to two ms (the wait's own slack), up to a display frame more,
        // or more than that.
        constexpr int64_t kSlackMs = 2;
        const int64_t over = delay - ui::VideoSurfaceView::kDisplayFrameMs;
        ++lateBy_[over <= kSlackMs ? 0 : over <= ui::VideoSurfaceView::kDisplayFrameMs ? 1 : 2];
        RC_LOGD("SdlHost: a video frame went up %lld ms after it was handed over",
                static_cast<long long>(delay));
    }
}

void SdlHost::checkLayers() {
    for (auto it = layers_.begin(); it != layers_.end();) {
        std::shared_ptr<ui::VideoSurfaceView> surface = it->surface.lock();
        std::optional<ui::Rect> rect;
        if (surface && surface->window() == root_.get()) rect = surface->uncoveredWindowRect();
        if (rect) {
            // Moved: the window's pixels where it was come back with it.
            if (it->shown != 0 && !(it->rect == *rect)) it->shown = 0;
            it->rect = *rect;
            ++it;
            continue;
        }
        // Its latest frame is drawn with the window from now on.
        destroy(*it);
        it = layers_.erase(it);
    }
}

bool SdlHost::isXrgb(const SDL_PixelFormat& f) {
    return f.BytesPerPixel == 4 && f.Rshift == 16 && f.Gshift == 8 && f.Bshift == 0;
}

namespace {

// As the window composes an opaque picture through its coverage: frame x
// coverage + kept x (1 - coverage), each product rounded to eight bits as
// pixman rounds it. Channels of eight bits.
inline uint8_t blendChannel(unsigned frame, unsigned under, unsigned cover) {
    auto mul = [](unsigned a, unsigned b) {
        const unsigned t = a * b + 0x80;
        return (t + (t >> 8)) >> 8;
    };
    return uint8_t(std::min(255u, mul(frame, cover) + mul(under, 255 - cover)));
}

// An xRGB frame pixel over an opaque ARGB32 kept one.
inline uint32_t blendXrgb(uint32_t frame, uint32_t kept, unsigned cover, uint32_t fill) {
    return fill | (uint32_t(blendChannel((frame >> 16) & 0xff, (kept >> 16) & 0xff, cover)) << 16) |
           (uint32_t(blendChannel((frame >> 8) & 0xff, (kept >> 8) & 0xff, cover)) << 8) |
           blendChannel(frame & 0xff, kept & 0xff, cover);
}

}  // namespace

bool SdlHost::drawStretched(const ui::VideoSurfaceView& surface, FrameStretch& stretch,
                            SDL_Surface& target, const SDL_Rect& dst,
                            const ui::VideoSurfaceView::EdgeCoverage& edge,
                            const std::vector<uint32_t>& kept) {
    const int w = surface.frameWidth(), h = surface.frameHeight();
    const int x0 = std::max(dst.x, 0), x1 = std::min(dst.x + dst.w, target.w);
    const int y0 = std::max(dst.y, 0), y1 = std::min(dst.y + dst.h, target.h);
    if (w <= 0 || h <= 0 || x1 <= x0 || y1 <= y0) return false;
    if (SDL_MUSTLOCK(&target) && SDL_LockSurface(&target) != 0) {
        RC_LOGE("SdlHost: window surface not locked: %s", SDL_GetError());
        return false;
    }
    // Nearest pixels, each taken at the centre of the window pixel.
    const int n = x1 - x0;
    stretch.plan(w, dst.x, dst.w, x0, x1);
    const uint32_t fill = target.format->Amask;
    const size_t row = size_t(w) * 3;
    const uint8_t* frame = surface.frameBytes().data();
    auto* pixels = static_cast<uint8_t*>(target.pixels);
    auto sourceRow = [&](int y) {
        return (int64_t(2 * (std::clamp(y, y0, y1 - 1) - dst.y) + 1) * h) / (int64_t(2) * dst.h);
    };
    // The frame's colour at a window pixel of the rectangle, or at the
    // nearest one inside for a pixel of the edge just outside it (the
    // picture's edge is padded). The frame's rows are bottom-up.
    auto frameColour = [&](int x, int64_t sy) {
        return fill | FrameStretch::xrgbOf(frame + size_t(h - 1 - sy) * row +
                                           stretch.offsetOf(std::clamp(x, x0, x1 - 1) - x0));
    };
    // The edge's pixels of each window row are blended right after the row
    // is written, while its lines are at hand; they may reach a row past the
    // frame's.
    const bool hasEdge = !edge.pixels.empty() && kept.size() == edge.pixels.size();
    const int rowsFrom = hasEdge ? std::max(0, std::min(y0, edge.y0)) : y0;
    const int rowsTo = hasEdge ? std::min(target.h, std::max(y1, edge.y1)) : y1;
    size_t e = 0, lastRowFrom = 0, lastRowTo = 0;
    const uint32_t* previous = nullptr;
    int64_t previousRow = -1;
    for (int y = rowsFrom; y < rowsTo; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(target.pitch));
        const int64_t sy = sourceRow(y);
        if (y >= y0 && y < y1) {
            if (sy == previousRow) {
                // A frame row stretched over several window rows: the row
                // above again, its blended edge pixels put back first.
                std::memcpy(out + x0, previous + x0, size_t(n) * 4);
                for (size_t i = lastRowFrom; i < lastRowTo; ++i) {
                    const int x = edge.pixels[i].x;
                    if (x >= x0 && x < x1) out[x] = frameColour(x, sy);
                }
            } else {
                const uint8_t* src = frame + size_t(h - 1 - sy) * row;
                // The frame was written on the video thread's core: its next
                // row is asked for now, to be at hand when this one is done
                // (the frame's rows run down in memory, against the
                // prefetcher's guess).
                if (sy + 1 < h)
                    for (size_t b = 0; b < row; b += 64) __builtin_prefetch(src - row + b);
                stretch.row(src, out + x0, fill);
            }
            previous = out;
            previousRow = sy;
        }
        if (!hasEdge) continue;
        while (e < edge.pixels.size() && edge.pixels[e].y < y) ++e;
        lastRowFrom = e;
        for (; e < edge.pixels.size() && edge.pixels[e].y == y; ++e) {
            const ui::VideoSurfaceView::EdgePixel& p = edge.pixels[e];
            if (p.x < 0 || p.x >= target.w) continue;
            out[p.x] = blendXrgb(frameColour(p.x, sy), kept[e], p.coverage, fill);
        }
        lastRowTo = e;
    }
    if (SDL_MUSTLOCK(&target)) SDL_UnlockSurface(&target);
    return true;
}

bool SdlHost::upload(VideoLayer& layer, const ui::VideoSurfaceView& surface,
                     const SDL_Surface& target) {
    const int w = surface.frameWidth(), h = surface.frameHeight();
    // In the window's own format where it has four bytes a pixel, so that
    // the scaled blit is a plain stretch: from RGB24 SDL scales pixel by
    // pixel through its generic converter, about fifteen times slower.
    const SDL_PixelFormat& to = *target.format;
    const bool wide = to.BytesPerPixel == 4;
    const Uint32 format = wide ? to.format : Uint32(SDL_PIXELFORMAT_RGB24);
    if (!layer.picture || layer.picture->w != w || layer.picture->h != h ||
        layer.picture->format->format != format) {
        destroy(layer);
        layer.picture = SDL_CreateRGBSurfaceWithFormat(0, w, h, SDL_BITSPERPIXEL(format), format);
        if (!layer.picture) {
            RC_LOGE("SdlHost: no %dx%d video picture: %s", w, h, SDL_GetError());
            return false;
        }
        SDL_SetSurfaceBlendMode(layer.picture, SDL_BLENDMODE_NONE);
    }
    if (SDL_LockSurface(layer.picture) != 0) {
        RC_LOGE("SdlHost: video picture not locked: %s", SDL_GetError());
        return false;
    }
    // The frame's rows are bottom-up; the picture's are top-down.
    const size_t row = size_t(w) * 3;
    const uint8_t* from = surface.frameBytes().data();
    auto* pixels = static_cast<uint8_t*>(layer.picture->pixels);
    const size_t pitch = size_t(layer.picture->pitch);
    const bool xrgb = wide && to.Rshift == 16 && to.Gshift == 8 && to.Bshift == 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = from + size_t(h - 1 - y) * row;
        if (!wide) {
            std::memcpy(pixels + size_t(y) * pitch, src, row);
            continue;
        }
        auto* out = reinterpret_cast<uint32_t*>(pixels + size_t(y) * pitch);
        if (xrgb) {
            // The usual window format.
            gfx::rgb24ToXrgb32(src, out, w, to.Amask);
            continue;
        }
        for (int x = 0; x < w; ++x, src += 3)
            out[x] = (uint32_t(src[0]) << to.Rshift) | (uint32_t(src[1]) << to.Gshift) |
                     (uint32_t(src[2]) << to.Bshift) | to.Amask;
    }
    SDL_UnlockSurface(layer.picture);
    layer.uploaded = surface.frameSequence();
    ++videoUploads_;
    return true;
}

void SdlHost::destroy(VideoLayer& layer) {
    if (layer.picture) SDL_FreeSurface(layer.picture);
    layer.picture = nullptr;
    // Given back, the surface is redrawn with its frame.
    if (std::shared_ptr<ui::VideoSurfaceView> surface = layer.surface.lock())
        surface->setShownByHost(false);
}

const ui::VideoSurfaceView::EdgeCoverage& SdlHost::edgeOf(VideoLayer& layer,
                                                          const ui::VideoSurfaceView& surface) {
    if (!(layer.edgeRect == layer.rect) || layer.edgeRadius != surface.cornerRadius() ||
        layer.edgeClips != surface.clipsToBounds()) {
        layer.edge = surface.windowEdgeCoverage();
        layer.edgeKept.clear();
        layer.edgeRect = layer.rect;
        layer.edgeRadius = surface.cornerRadius();
        layer.edgeClips = surface.clipsToBounds();
    }
    return layer.edge;
}

void SdlHost::keepEdge(VideoLayer& layer) const {
    const ui::VideoSurfaceView::EdgeCoverage& edge = layer.edge;
    layer.edgeKept.resize(edge.pixels.size());
    cairo_surface_t* kept = frame_->surface();
    cairo_surface_flush(kept);
    const unsigned char* data = cairo_image_surface_get_data(kept);
    const size_t stride = size_t(cairo_image_surface_get_stride(kept));
    for (size_t i = 0; i < edge.pixels.size(); ++i) {
        const ui::VideoSurfaceView::EdgePixel& e = edge.pixels[i];
        layer.edgeKept[i] =
            e.x >= 0 && e.y >= 0 && e.x < kWidth && e.y < kHeight
                ? reinterpret_cast<const uint32_t*>(data + size_t(e.y) * stride)[e.x]
                : 0;
    }
}

void SdlHost::blendEdge(const ui::VideoSurfaceView::EdgeCoverage& edge,
                        const std::vector<uint32_t>& keptColours, const SDL_Rect& dst,
                        SDL_Surface& target) {
    if (edge.pixels.empty() || keptColours.size() != edge.pixels.size() || dst.w <= 0 || dst.h <= 0)
        return;
    const int bytes = target.format->BytesPerPixel;
    if (bytes < 2 || bytes > 4) return;
    if (SDL_MUSTLOCK(&target) && SDL_LockSurface(&target) != 0) return;
    auto* pixels = static_cast<uint8_t*>(target.pixels);
    const int w = std::min(target.w, kWidth), h = std::min(target.h, kHeight);
    auto at = [&](int x, int y) {
        return pixels + size_t(y) * size_t(target.pitch) + size_t(x) * size_t(bytes);
    };
    // The frame's colour at each pixel first: an edge pixel outside the
    // stretched rectangle takes that of the nearest one inside (the picture's
    // edge is padded), which may itself be an edge pixel blended below.
    edgeFrame_.resize(edge.pixels.size());
    for (size_t i = 0; i < edge.pixels.size(); ++i) {
        const int x = std::clamp(edge.pixels[i].x, dst.x, dst.x + dst.w - 1);
        const int y = std::clamp(edge.pixels[i].y, dst.y, dst.y + dst.h - 1);
        Uint32 value = 0;
        if (x >= 0 && y >= 0 && x < w && y < h) std::memcpy(&value, at(x, y), size_t(bytes));
        edgeFrame_[i] = value;
    }
    for (size_t i = 0; i < edge.pixels.size(); ++i) {
        const ui::VideoSurfaceView::EdgePixel& e = edge.pixels[i];
        if (e.x < 0 || e.y < 0 || e.x >= w || e.y >= h) continue;
        Uint8 r, g, b;
        SDL_GetRGB(edgeFrame_[i], target.format, &r, &g, &b);
        // The kept frame is opaque ARGB32: its colour is not scaled.
        const uint32_t k = keptColours[i];
        const Uint32 value = SDL_MapRGB(
            target.format, blendChannel(r, (k >> 16) & 0xff, e.coverage),
            blendChannel(g, (k >> 8) & 0xff, e.coverage), blendChannel(b, k & 0xff, e.coverage));
        std::memcpy(at(e.x, e.y), &value, size_t(bytes));
    }
    if (SDL_MUSTLOCK(&target)) SDL_UnlockSurface(&target);
}

void SdlHost::updateTextInputRect() {
    std::optional<ui::Rect> caret = root_->caretRect();
    if (caret == imeRect_) return;
    imeRect_ = caret;
    if (!caret) return;
    // The input method's window goes just under the caret.
    SDL_Rect r{int(caret->x()), int(caret->y()), std::max(1, int(caret->width())),
               std::max(1, int(caret->height()))};
    SDL_SetTextInputRect(&r);
}

gfx::ImagePtr SdlHost::readBack() {
    if (!window_) return nullptr;
    SDL_Surface* shown = presenter_ ? presenter_->surface() : SDL_GetWindowSurface(window_);
    if (!shown) return nullptr;
    auto image = gfx::Image::create(kWidth, kHeight);
    cairo_surface_t* s = image->surface();
    cairo_surface_flush(s);
    const int w = std::min(kWidth, shown->w), h = std::min(kHeight, shown->h);
    if (SDL_LockSurface(shown) != 0) return nullptr;
    const int rc = SDL_ConvertPixels(w, h, shown->format->format, shown->pixels, shown->pitch,
                                     SDL_PIXELFORMAT_ARGB8888, cairo_image_surface_get_data(s),
                                     cairo_image_surface_get_stride(s));
    SDL_UnlockSurface(shown);
    if (rc != 0) {
        RC_LOGE("SdlHost::readBack: %s", SDL_GetError());
        return nullptr;
    }
    // The window has no alpha: every pixel is opaque.
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) row[x] |= 0xff000000u;
    }
    cairo_surface_mark_dirty(s);
    return image;
}

unsigned long SdlHost::x11Window() const {
    SDL_SysWMinfo info;
    return x11Info(window_, info) ? info.info.x11.window : 0;
}

}  // namespace host
