// The window a person uses: one 1024x768 SDL2 window showing a ui::Window.
//
// Each turn: the SDL events waiting are delivered, then one run-loop turn
// runs what is due, then, when the window has dirty regions (or an animation
// is shown) and at most 60 times a second, only those regions are redrawn
// into the kept frame and only their pixels are copied to the window's
// surface and pushed to the screen: under X11 by the host's own
// shared-memory puts, which do not wait on the server (XShmPresenter),
// elsewhere by SDL_UpdateWindowSurfaceRects.
//
// Video surfaces: the host is the window's VideoSink. A new frame of a
// surface that nothing covers is not drawn by the window: at the next
// present the host stretches it (nearest pixels, its rows turned top-down)
// straight into the surface's rectangle of the window surface, in the
// window's usual format (otherwise through a picture of the frame's own size
// in the window's format, scaled by SDL), and pushes only that rectangle.
// While the host shows a surface, the window's renders into the kept frame
// leave its frame out (VideoSurfaceView::setShownByHost), so along a
// surface's edge (rounded corners, edges between pixels) the kept frame holds
// what lies under the frame: the host blends each frame into it there by the
// edge's coverage, as the window draws it, without rendering the window
// again. Before each present every such surface is asked again; one that has
// become covered, moved under an animation or left the window goes back to
// being drawn with the window. Dirty regions of the window drawn over a
// surface's rectangle are followed by its frame again.
//
// New video frames are shown on the display frame they are due in (the
// video surfaces' grid of display frames): the frames of every surface that
// arrived by then go up in one present, with the window's own changes; once
// every surface the host shows has a new frame they go up at once. A change
// of the window alone is shown at once. All at most 60 times a second.
//
// Between turns the host sleeps until an event comes or the run loop's next
// timer (or the next frame, or the status bar's next minute) falls due; with
// nothing due it waits for events alone. Work posted to the run loop from any
// thread, and timers added, wake it (under X11 through a counter its wait
// polls beside the X connection, elsewhere through an SDL event), bar a new
// video frame's task (VideoSurfaceView::postFrameTask) due after the wait
// ends anyway.
//
// Input: the left mouse button is one finger; the wheel scrolls the view
// under the pointer; typed text and the input method's composition go to the
// first responder, as do Return, Tab, Backspace, Delete, the arrows, Home,
// End, Page Up and Down, and Control-A/C/X/V; the desktop's clipboard stands
// behind the pasteboard while the window is open. Escape closes what is in
// front (Window::closeFront: an alert, a popover, the keys). F5 background,
// F6 foreground, F7 audio interruption (began, then ended on the next press),
// F8 memory warning. Closing the window or Control-Q runs the application's
// termination path (the termination hook; by default the life-cycle's
// terminate) and ends run().
//
// Thread: the main thread (the loop's thread); the wake-up may come from any.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/host_sdl/FrameStretch.h"
#include "platform/host_sdl/FrameTimes.h"
#include "platform/ui/Lifecycle.h"
#include "platform/ui/VideoSurfaceView.h"
#include "platform/ui/Window.h"

union SDL_Event;
struct SDL_PixelFormat;
struct SDL_Rect;
struct SDL_Surface;
struct SDL_Window;

namespace host {

class XShmPresenter;

class SdlHost : public ui::VideoSink {
  public:
    // Points the content moves per notch of the wheel.
    static constexpr double kWheelStep = 40;

    struct Options {
        std::string title = "Gallery";
        int maxFramesPerSecond = 60;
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

    // One turn; false once the window was closed.
    bool turn();
    // Turns until quit, sleeping between turns; returns the process's exit code.
    int run();
    void requestQuit() { quit_ = true; }
    // What closing the window runs (before run() returns).
    void setTerminationHook(std::function<void()> hook) { terminationHook_ = std::move(hook); }

    // Delivers one SDL event (the same path as polled events).
    void handle(const SDL_Event& e);
    // How long the host may sleep now, in ms: until the next timer, frame
    // (a dirty window or a new video frame under the frame cap) or status-bar
    // minute; nullopt when only an event can bring work. Work posted to the
    // loop from any thread wakes the wait (the host is the loop's wake hook
    // while open).
    std::optional<int64_t> waitTimeoutMs() const;

    int framesPresented() const { return frames_; }
    // Pixels copied to the window, in all and in the last frame.
    int64_t pixelsCopied() const { return pixelsCopied_; }
    int64_t lastFramePixels() const { return lastFramePixels_; }
    // Pixels of the window's tree rendered for the last present.
    int64_t lastRenderedPixels() const { return lastRenderedPixels_; }
    // Presents that rendered the window's tree, and frames copied into the
    // video surfaces' own pictures.
    int windowRenders() const { return windowRenders_; }
    int videoUploads() const { return videoUploads_; }
    // Surfaces whose frames the host draws itself now.
    size_t videoLayers() const { return layers_.size(); }
    // Frames of those surfaces put on the window, the longest time from a
    // frame's hand-over to the end of its present (the loop clock's ms), and
    // how many went up later than one display frame after their hand-over.
    int64_t videoFramesShown() const { return videoFramesShown_; }
    int64_t maxVideoDelayMs() const { return maxVideoDelayMs_; }
    int64_t lateVideoFrames() const { return lateVideoFrames_; }
    // The times of the frames put on the screen (its line is logged at exit).
    FrameTimes& frameTimes() { return frameTimes_; }

    // Presents pushed by the host's own X11 puts (0 on SDL's window
    // surface), those that had to wait for the server to read the one
    // before, and whether the server has yet to answer the last one (the
    // present returned without waiting for it).
    int64_t xPuts() const;
    int64_t xPutWaits() const;
    bool xPutUnanswered() const;

    // ui::VideoSink
    bool videoFrameChanged(const std::shared_ptr<ui::VideoSurfaceView>& surface) override;
    // How many times the wait in run() returned; whether run() is in it now
    // (any thread may ask).
    int64_t wakeups() const { return wakeups_; }
    bool isWaiting() const { return waiting_.load(); }
    // run()'s wait for events, of timeoutMs (nullopt: until an event), begins
    // and ends: while it lasts, a new video frame's task due by its end does
    // not wake it (a caller that drives turns itself may say so as well).
    void beginWait(std::optional<int64_t> timeoutMs);
    void endWait();
    // run()'s wait itself: until an event, a wake-up or timeoutMs (nullopt:
    // no timeout); 1 with the SDL event it took into e, 0 without one.
    int waitForEvent(std::optional<int64_t> timeoutMs, SDL_Event& e);
    // The window surface's pixels, read back.
    gfx::ImagePtr readBack();
    // The SDL window's X11 window id (0 on other drivers).
    unsigned long x11Window() const;

  private:
    struct Wake;
    struct VideoLayer {
        std::weak_ptr<ui::VideoSurfaceView> surface;
        SDL_Surface* picture = nullptr;  // the frame, top-down, at its own size
        uint64_t uploaded = 0;           // the frame sequence in the picture
        uint64_t shown = 0;              // the frame sequence last put on the window
        ui::Rect rect;                   // where it goes, as checked before this present
        // The pixels along its edge that the frame covers in part, for the
        // rectangle, radius and clip they were found for.
        ui::VideoSurfaceView::EdgeCoverage edge;
        ui::Rect edgeRect;
        double edgeRadius = -1;
        bool edgeClips = false;
        // The kept frame's colours at those pixels, read again only when a
        // render covers them or the edge changes: far apart in the kept
        // frame, they cost a cache miss each when read for every frame.
        std::vector<uint32_t> edgeKept;
        FrameStretch stretch;  // its columns, kept between frames
    };

    // pumped: SDL's wait has just read the window system's events.
    bool turn(bool pumped);
    void present();
    // When the next present may happen (nullopt: nothing to show).
    std::optional<int64_t> presentDueMs() const;
    void noteVideoDelay(const ui::VideoSurfaceView& surface);
    bool allLayersHaveNewFrames() const;
    // Surfaces no longer clear of everything go back to the window.
    void checkLayers();
    bool upload(VideoLayer& layer, const ui::VideoSurfaceView& surface, const SDL_Surface& target);
    // The window's usual pixel format (xRGB, four bytes a pixel), into which
    // a frame is stretched straight from its own bytes (drawStretched).
    static bool isXrgb(const SDL_PixelFormat& format);
    // The edge's pixels (kept: the kept frame's colours there) are blended
    // as their rows are drawn.
    bool drawStretched(const ui::VideoSurfaceView& surface, FrameStretch& stretch,
                       SDL_Surface& target, const SDL_Rect& dst,
                       const ui::VideoSurfaceView::EdgeCoverage& edge,
                       const std::vector<uint32_t>& kept);
    // The edge's pixels that the frame covers in part, for the layer's place.
    static const ui::VideoSurfaceView::EdgeCoverage& edgeOf(VideoLayer& layer,
                                                            const ui::VideoSurfaceView& surface);
    // Reads the kept frame's colours at the layer's edge pixels.
    void keepEdge(VideoLayer& layer) const;
    // The frame just put into dst blended with the kept frame's colours along
    // the surface's edge, by how much of each the frame covers (other window
    // formats than xRGB).
    void blendEdge(const ui::VideoSurfaceView::EdgeCoverage& edge,
                   const std::vector<uint32_t>& keptColours, const SDL_Rect& dst,
                   SDL_Surface& target);
    // Frees the layer's picture and gives the surface back to the window.
    static void destroy(VideoLayer& layer);
    void closeRequested();
    void updateTextInputRect();

    std::shared_ptr<ui::Window> root_;
    platform::RunLoop& loop_;
    ui::Lifecycle& lifecycle_;
    Options options_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<XShmPresenter> presenter_;  // null: SDL's window surface
    std::shared_ptr<gfx::Image> frame_;
    std::shared_ptr<Wake> wake_;
    std::function<void()> terminationHook_;
    bool quit_ = false;
    bool fingerDown_ = false;
    bool audioInterrupted_ = false;
    bool sdlStarted_ = false;
    // SDL's X connection (a Display*), where the host waits on it itself.
    void* xDisplay_ = nullptr;
    ui::Point pointer_;
    std::optional<ui::Rect> imeRect_;
    int frames_ = 0;
    int64_t pixelsCopied_ = 0;
    int64_t lastFramePixels_ = 0;
    int64_t lastRenderedPixels_ = 0;
    int64_t wakeups_ = 0;
    int windowRenders_ = 0;
    int videoUploads_ = 0;
    bool videoDirty_ = false;
    int64_t videoDueMs_ = 0;  // the display frame the new video frames are due in
    int64_t videoFramesShown_ = 0;
    int64_t maxVideoDelayMs_ = 0;
    int64_t lateVideoFrames_ = 0;
    int64_t lateBy_[3] = {};          // the late frames by how late (see noteVideoDelay)
    int64_t latePutVideoFrames_ = 0;  // late already when put into the window's surface
    std::vector<VideoLayer> layers_;
    std::vector<uint32_t> edgeFrame_;  // blendEdge's frame colours, kept between frames
    std::atomic<bool> waiting_{false};
    int64_t lastPresentMs_ = -1'000'000;
    FrameTimes frameTimes_;
};

}  // namespace host
