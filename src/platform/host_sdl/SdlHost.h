// The window a person uses: one 1024x768 SDL2 window showing a ui::Window.
//
// Each turn: the SDL events waiting are delivered (the left mouse button is
// one finger; typed text goes to the first responder; keys drive the
// life-cycle), then one run-loop turn runs what is due, then, when the window
// is dirty or an animation is shown and at most 60 times a second, the tree is
// rendered into a Cairo ARGB32 picture, copied into one streaming texture
// (ARGB8888: the same bytes) and presented.
//
// Video surfaces: the host is the window's VideoSink. A new frame of a
// surface that nothing covers is not drawn by the window: the host uploads it
// into a streaming texture of the frame's own size (RGB24, its rows turned
// top-down in the copy) and, at the next present, draws the window's texture
// as it was with each surface's texture scaled into the surface's rectangle.
// Before each present every such surface is asked again; one that has become
// covered, moved under an animation or left the window goes back to being
// drawn with the window.
//
// Between turns the host sleeps in SDL's event wait until an event, work
// posted to the run loop (from any thread), the loop's next timer or the
// next present the frame cap allows.
//
// Keys: F5 background, F6 foreground, F7 audio interruption (began, then
// ended on the next press), F8 memory warning, Backspace deletes backwards,
// Escape quits.
//
// Thread: the main thread (the loop's thread).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Lifecycle.h"
#include "platform/ui/VideoSurfaceView.h"
#include "platform/ui/Window.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host {

class SdlHost : public ui::VideoSink {
  public:
    struct Options {
        std::string title = "Gallery";
        int maxFramesPerSecond = 60;
        // The renderer's flags: software works on every video driver.
        bool software = true;
    };

    SdlHost(std::shared_ptr<ui::Window> window, platform::RunLoop& loop, ui::Lifecycle& lifecycle,
            Options options);
    SdlHost(std::shared_ptr<ui::Window> window, platform::RunLoop& loop, ui::Lifecycle& lifecycle)
        : SdlHost(std::move(window), loop, lifecycle, Options{}) {}
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // Opens the window; false (with a log line) when SDL cannot.
    bool open();
    bool isOpen() const { return window_ != nullptr; }
    std::string videoDriver() const;

    // One turn; false once the window was closed or Escape pressed.
    bool turn();
    // How long the host may wait for an event after a turn: until the run
    // loop's next timer, the next present a pending change may have under
    // the frame cap, or kLongestWaitMs. Work posted to the loop from any
    // thread wakes the wait (the host is the loop's wake handler while open).
    static constexpr int kLongestWaitMs = 500;
    int msToWait() const;
    // Turns until quit; returns the process's exit code.
    int run();
    void requestQuit() { quit_ = true; }

    // Delivers one SDL event (the same path as polled events).
    void handle(const SDL_Event& e);

    int framesPresented() const { return frames_; }
    // Presents that rendered the window's tree, and frames uploaded into the
    // video surfaces' own textures.
    int windowRenders() const { return windowRenders_; }
    int videoUploads() const { return videoUploads_; }
    // Surfaces whose frames the host draws itself now.
    size_t videoLayers() const { return layers_.size(); }

    // ui::VideoSink
    bool videoFrameChanged(const std::shared_ptr<ui::VideoSurfaceView>& surface) override;
    // The renderer's last presented picture, read back.
    gfx::ImagePtr readBack();
    // The SDL window's X11 window id (0 on other drivers).
    unsigned long x11Window() const;

  private:
    struct VideoLayer {
        std::weak_ptr<ui::VideoSurfaceView> surface;
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        uint64_t uploaded = 0;  // the frame sequence in the texture
        ui::Rect rect;          // where it goes, as checked before this present
    };

    void present();
    // Surfaces no longer clear of everything go back to the window.
    void checkLayers();
    // The window's texture, then each layer's frame at its rectangle.
    void compose();
    bool upload(VideoLayer& layer, const ui::VideoSurfaceView& surface);
    static void destroy(VideoLayer& layer);

    std::shared_ptr<ui::Window> root_;
    platform::RunLoop& loop_;
    ui::Lifecycle& lifecycle_;
    Options options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool quit_ = false;
    bool fingerDown_ = false;
    bool audioInterrupted_ = false;
    bool sdlStarted_ = false;
    int frames_ = 0;
    int windowRenders_ = 0;
    int videoUploads_ = 0;
    bool videoDirty_ = false;
    std::vector<VideoLayer> layers_;
    int64_t lastPresentMs_ = -1'000'000;
};

}  // namespace host
