#include "platform/host_sdl/SdlHost.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/foundation/Log.h"

namespace host {

namespace {
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Work posted to the loop wakes the host's event wait with one event of this
// type; one is in the queue at most (the flag is cleared before the host
// reads its events).
std::atomic<bool> wakePending{false};

Uint32 wakeEventType() {
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

// Any thread (the run loop's wake handler).
void wakeHostWait() {
    if (wakePending.exchange(true)) return;
    const Uint32 type = wakeEventType();
    if (type == Uint32(-1)) return;
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
}
}  // namespace

SdlHost::SdlHost(std::shared_ptr<ui::Window> window, platform::RunLoop& loop,
                 ui::Lifecycle& lifecycle, Options options)
    : root_(std::move(window)), loop_(loop), lifecycle_(lifecycle), options_(std::move(options)) {}

SdlHost::~SdlHost() {
    if (window_) loop_.setWakeHandler(nullptr);
    if (ui::VideoSurfaceView::videoSink(root_.get()) == this)
        ui::VideoSurfaceView::setVideoSink(root_.get(), nullptr);
    for (VideoLayer& layer : layers_) destroy(layer);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlHost::open() {
    if (window_) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        RC_LOGE("SdlHost::open: SDL video failed: %s", SDL_GetError());
        return false;
    }
    sdlStarted_ = true;
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                               SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, SDL_WINDOW_SHOWN);
    if (!window_) {
        RC_LOGE("SdlHost::open: no window: %s", SDL_GetError());
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, options_.software ? SDL_RENDERER_SOFTWARE : 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
        RC_LOGE("SdlHost::open: no renderer: %s", SDL_GetError());
        return false;
    }
    // Mouse coordinates stay in the screen's points when the window is resized.
    SDL_RenderSetLogicalSize(renderer_, kWidth, kHeight);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kWidth, kHeight);
    if (!texture_) {
        RC_LOGE("SdlHost::open: no texture: %s", SDL_GetError());
        return false;
    }
    SDL_StartTextInput();
    ui::VideoSurfaceView::setVideoSink(root_.get(), this);
    (void)wakeEventType();
    loop_.setWakeHandler(&wakeHostWait);
    root_->setNeedsRender();
    return true;
}

std::string SdlHost::videoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

void SdlHost::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && !fingerDown_) {
                fingerDown_ = true;
                root_->sendTouch(ui::TouchPhase::Began, {double(e.button.x), double(e.button.y)});
            }
            break;
        case SDL_MOUSEMOTION:
            if (fingerDown_)
                root_->sendTouch(ui::TouchPhase::Moved, {double(e.motion.x), double(e.motion.y)});
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && fingerDown_) {
                fingerDown_ = false;
                root_->sendTouch(ui::TouchPhase::Ended, {double(e.button.x), double(e.button.y)});
            }
            break;
        case SDL_TEXTINPUT:
            root_->insertText(e.text.text);
            break;
        case SDL_KEYDOWN:
            switch (e.key.keysym.sym) {
                case SDLK_ESCAPE:
                    quit_ = true;
                    break;
                case SDLK_BACKSPACE:
                    root_->deleteBackward();
                    break;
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
                default:
                    break;
            }
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                root_->setNeedsRender();
            break;
        default:
            break;
    }
}

bool SdlHost::turn() {
    if (!window_) return false;
    wakePending.store(false);
    SDL_Event e;
    while (!quit_ && SDL_PollEvent(&e)) handle(e);
    loop_.runUntilIdle();
    int64_t now = loop_.clock().nowMs();
    int64_t interval = options_.maxFramesPerSecond > 0 ? 1000 / options_.maxFramesPerSecond : 0;
    if ((root_->needsRender() || videoDirty_) && now - lastPresentMs_ >= interval) {
        lastPresentMs_ = now;
        present();
    }
    return !quit_;
}

int SdlHost::msToWait() const {
    int64_t wait = kLongestWaitMs;
    const int64_t work = loop_.msUntilWork();
    if (work >= 0) wait = std::min(wait, work);
    if (root_->needsRender() || videoDirty_) {
        const int64_t interval =
            options_.maxFramesPerSecond > 0 ? 1000 / options_.maxFramesPerSecond : 0;
        wait =
            std::min(wait, std::max<int64_t>(0, lastPresentMs_ + interval - loop_.clock().nowMs()));
    }
    return int(wait);
}

int SdlHost::run() {
    if (!open()) return 1;
    while (turn()) SDL_WaitEventTimeout(nullptr, msToWait());
    return 0;
}

void SdlHost::present() {
    checkLayers();
    if (root_->needsRender()) {
        gfx::ImagePtr image = root_->renderImage();
        cairo_surface_t* s = image->surface();
        cairo_surface_flush(s);
        SDL_UpdateTexture(texture_, nullptr, cairo_image_surface_get_data(s),
                          cairo_image_surface_get_stride(s));
        ++windowRenders_;
    }
    compose();
    SDL_RenderPresent(renderer_);
    videoDirty_ = false;
    ++frames_;
}

bool SdlHost::videoFrameChanged(const std::shared_ptr<ui::VideoSurfaceView>& surface) {
    if (!renderer_ || !surface || surface->window() != root_.get()) return false;
    bool known = false;
    for (const VideoLayer& layer : layers_) known = known || layer.surface.lock() == surface;
    if (!known) {
        VideoLayer layer;
        layer.surface = surface;
        layers_.push_back(layer);
    }
    videoDirty_ = true;
    return true;
}

void SdlHost::checkLayers() {
    for (auto it = layers_.begin(); it != layers_.end();) {
        std::shared_ptr<ui::VideoSurfaceView> surface = it->surface.lock();
        std::optional<ui::Rect> rect;
        if (surface && surface->window() == root_.get()) rect = surface->uncoveredWindowRect();
        if (rect) {
            it->rect = *rect;
            ++it;
            continue;
        }
        destroy(*it);
        it = layers_.erase(it);
        // Its latest frame is drawn with the window from now on.
        if (surface) surface->redrawWithWindow();
    }
}

void SdlHost::compose() {
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    for (VideoLayer& layer : layers_) {
        std::shared_ptr<ui::VideoSurfaceView> surface = layer.surface.lock();
        if (!surface || !surface->hasFrame()) continue;
        if ((!layer.texture || layer.uploaded != surface->frameSequence()) &&
            !upload(layer, *surface))
            continue;
        const int x0 = int(std::lround(layer.rect.minX())),
                  y0 = int(std::lround(layer.rect.minY()));
        const int x1 = int(std::lround(layer.rect.maxX())),
                  y1 = int(std::lround(layer.rect.maxY()));
        const SDL_Rect dst{x0, y0, x1 - x0, y1 - y0};
        SDL_RenderCopy(renderer_, layer.texture, nullptr, &dst);
    }
}

bool SdlHost::upload(VideoLayer& layer, const ui::VideoSurfaceView& surface) {
    const int w = surface.frameWidth(), h = surface.frameHeight();
    if (!layer.texture || layer.width != w || layer.height != h) {
        destroy(layer);
        layer.texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!layer.texture) {
            RC_LOGE("SdlHost: no %dx%d video texture: %s", w, h, SDL_GetError());
            return false;
        }
        SDL_SetTextureScaleMode(layer.texture, SDL_ScaleModeLinear);
        layer.width = w;
        layer.height = h;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(layer.texture, nullptr, &pixels, &pitch) != 0) {
        RC_LOGE("SdlHost: video texture not locked: %s", SDL_GetError());
        return false;
    }
    // The frame's rows are bottom-up; the texture's are top-down.
    const size_t row = size_t(w) * 3;
    const uint8_t* from = surface.frameBytes().data();
    auto* to = static_cast<uint8_t*>(pixels);
    for (int y = 0; y < h; ++y)
        std::memcpy(to + size_t(y) * size_t(pitch), from + size_t(h - 1 - y) * row, row);
    SDL_UnlockTexture(layer.texture);
    layer.uploaded = surface.frameSequence();
    ++videoUploads_;
    return true;
}

void SdlHost::destroy(VideoLayer& layer) {
    if (layer.texture) SDL_DestroyTexture(layer.texture);
    layer.texture = nullptr;
    layer.width = layer.height = 0;
}

gfx::ImagePtr SdlHost::readBack() {
    if (!renderer_) return nullptr;
    auto image = gfx::Image::create(kWidth, kHeight);
    cairo_surface_t* s = image->surface();
    cairo_surface_flush(s);
    // The software renderer keeps the presented frame in its surface.
    compose();
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888,
                             cairo_image_surface_get_data(s),
                             cairo_image_surface_get_stride(s)) != 0) {
        RC_LOGE("SdlHost::readBack: %s", SDL_GetError());
        return nullptr;
    }
    cairo_surface_mark_dirty(s);
    return image;
}

unsigned long SdlHost::x11Window() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!window_) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
#else
    return 0;
#endif
}

}  // namespace host
