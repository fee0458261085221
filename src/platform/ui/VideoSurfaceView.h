// A view whose content is a moving picture: packed RGB24 frames, 3 bytes a
// pixel in R, G, B order, rows bottom-up (the first row in memory is the
// picture's bottom row), drawn between the background and the subviews and
// stretched to the bounds (bilinear, edge pixels padded, any size, aspect
// ratio ignored). A frame stays shown until the next one, whatever is laid
// over it meanwhile.
//
// Frames come in two ways:
// - showFrame(), on the main thread, takes a frame at once;
// - submitFrame() may be called from any thread (an engine's video thread):
//   the frame is copied into the one pending slot, where a newer frame
//   replaces one not yet shown, so nothing queues up; the main loop is asked
//   once to show it and takes the latest on its next turn.
// A frame shorter than width x height x 3 bytes, or with a side outside 1 to
// gfx::Image::kMaxSide, is dropped with a log line.
//
// A frame handed over waits less than one display frame: frames are shown
// on a grid of display frames of the main loop's clock (nextDisplayFrameMs),
// and the hand-over posts its task to be run by the next one
// (postFrameTask), so that the frames of several surfaces arriving within
// one display frame wake the main thread once and go to the screen
// together; a frame handed over just after a display frame is due early
// enough for its present to end within one display frame (frameDueMs).
//
// Where it goes: rendered into a picture (headless runs, PNGs, dirty
// regions), the frame is converted once per frame to the picture's pixels
// (only those under the clip where the context can tell where it lies). In
// a window whose host takes video (VideoSink), a new frame of a surface that
// nothing covers is handed to the host, which puts it into the surface's
// rectangle itself without redrawing the window; a surface that is covered,
// moving or translucent is redrawn with the window instead. While the host
// shows a surface (setShownByHost), the host's renders of the window's kept
// frame (HostRenderScope) leave the frame out: what they keep along the
// surface's edge (its rounded corners, edges between pixels) is what lies
// under the frame, with which the host blends each frame by the edge's
// coverage (windowEdgeCoverage).
//
// Threads: the view lives on the main thread. submitFrame() is the one entry
// that may come from another thread; it takes only the pending slot's lock
// (EXCLUDES(pendingMutex_)) and posts to the main loop.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadChecker.h"
#include "platform/ui/View.h"

namespace ui {

class VideoSurfaceView;
class Window;

// What a window's host offers the video surfaces in that window.
class VideoSink {
  public:
    virtual ~VideoSink() = default;
    // A surface has a new frame and nothing covers it. True when the host
    // puts it on the screen itself at its next present (it asks the surface
    // again there, see uncoveredWindowRect()); false to have the window
    // redraw the surface's region.
    virtual bool videoFrameChanged(const std::shared_ptr<VideoSurfaceView>& surface) = 0;
};

class VideoSurfaceView : public View {
  public:
    // One display frame at 60 a second, in the loop clock's milliseconds.
    static constexpr int64_t kDisplayFrameMs = 16;
    // The first display frame at or after nowMs.
    static int64_t nextDisplayFrameMs(int64_t nowMs);
    // What a present costs at most, as the frames' due times allow for it.
    static constexpr int64_t kPresentAllowanceMs = 4;
    // When a frame handed over at handedOverMs goes up: on the first display
    // frame at or after it, unless that leaves too little of a display frame
    // for its present to end inside one (then that much earlier).
    static int64_t frameDueMs(int64_t handedOverMs);
    // Any thread. Posts to the main loop the task that shows a new frame: it
    // may wait until the display frame the frame is due in, so a host bound
    // to wake by then anyway need not wake for it.
    static void postFrameTask(platform::RunLoop::Task task);
    // While postFrameTask posts on this thread (the loop's wake hook runs
    // inside the post): the loop-clock ms its task is due by. Nullopt for
    // any other post.
    static std::optional<int64_t> postingFrameDueMs();

    VideoSurfaceView();
    explicit VideoSurfaceView(const Rect& frame);
    ~VideoSurfaceView() override;
    const char* className() const override { return "VideoSurfaceView"; }

    // Any thread. Latest wins; shown on the next turn of the main loop.
    void submitFrame(const uint8_t* rgb24BottomUp, size_t length, int width, int height)
        EXCLUDES(pendingMutex_);
    // Main thread. Shown from now on. handedOverMs: when the frame was handed
    // over (the loop clock's ms; now when not given).
    void showFrame(const uint8_t* rgb24BottomUp, size_t length, int width, int height,
                   std::optional<int64_t> handedOverMs = std::nullopt);
    // Main thread. The same, taking the bytes over instead of copying them:
    // `bytes` (at least width x height x 3) becomes the frame, and gets back
    // the storage of the frame shown before, to be filled again.
    void showFrame(std::vector<uint8_t>& bytes, int width, int height,
                   std::optional<int64_t> handedOverMs = std::nullopt);
    // Main thread. Forgets the frame (nothing of it is drawn any more).
    void clearFrame();

    // The frame shown (main thread): its bytes (rows bottom-up), size and a
    // number that grows with every new frame (0 before the first).
    bool hasFrame() const { return frameWidth_ > 0; }
    const std::vector<uint8_t>& frameBytes() const { return frame_; }
    int frameWidth() const { return frameWidth_; }
    int frameHeight() const { return frameHeight_; }
    uint64_t frameSequence() const { return sequence_; }
    // When the frame shown was handed over (the loop clock's ms).
    int64_t frameHandedOverMs() const { return handedOverMs_; }
    // Frames dropped as malformed (any thread).
    uint64_t droppedFrames() const { return dropped_.load(); }
    // How many times the frame was converted for rendering (in part or
    // whole), and the pixels converted in all.
    uint64_t conversions() const { return conversions_; }
    uint64_t convertedPixels() const { return convertedPixels_; }

    // Where the host may put the frame itself: the surface's rectangle in
    // window pixels when it is in a window, shown, opaque, placed by scale
    // and translation only, without subviews, a border or running
    // animations, inside every clipping ancestor (whose rounded corners the
    // edge's coverage covers), clear of the status bar, and nothing drawn
    // after it overlaps it. Empty otherwise.
    std::optional<Rect> uncoveredWindowRect() const;
    // The window rectangles of the surface's own rounded corners (none when
    // it is square).
    std::vector<Rect> windowCornerRects() const;
    // Whether rounded corners cut into the frame: its own, or those of a
    // clipping view around it (roundedClipsAround, outermost first).
    bool hasRoundedEdge() const;
    std::vector<const View*> roundedClipsAround() const;
    // The window pixels along the surface's edge that its frame covers only
    // in part (0 to 254 of 255): its rounded corners, and the edges that lie
    // between pixels, as the window draws them (the clip's smoothing, the
    // picture's sharp edge). Row by row, inside the whole pixels [x0, x1) x
    // [y0, y1) that the surface touches.
    struct EdgePixel {
        int x = 0, y = 0;
        uint8_t coverage = 0;
    };
    struct EdgeCoverage {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::vector<EdgePixel> pixels;
    };
    EdgeCoverage windowEdgeCoverage() const;

    // Main thread. The host puts this surface's frames on the screen itself
    // (set while it does): its renders of the window's kept frame leave the
    // frame out. Clearing it redraws the surface with its frame.
    void setShownByHost(bool on);
    bool isShownByHost() const { return shownByHost_; }
    // Main thread. While one lives, the window is being rendered into the
    // host's kept frame.
    class HostRenderScope {
      public:
        HostRenderScope();
        ~HostRenderScope();
        HostRenderScope(const HostRenderScope&) = delete;
        HostRenderScope& operator=(const HostRenderScope&) = delete;
    };

    // The host of a window (null: none). The window outlives the setting.
    static void setVideoSink(const Window* window, VideoSink* sink);
    static VideoSink* videoSink(const Window* window);

    void describe(std::string& out) const override;

  protected:
    void drawContent(gfx::Context& ctx) override;
    // The main loop, for subclasses that post to it from other threads.
    static platform::RunLoop& loop();

  private:
    static bool acceptable(const uint8_t* data, size_t length, int width, int height);
    std::optional<Rect> findUncoveredWindowRect(const Window& window) const;
    void takePending();
    void frameChanged();

    platform::ThreadChecker thread_;

    // The frame shown, main thread only.
    std::vector<uint8_t> frame_;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    uint64_t sequence_ = 0;
    int64_t handedOverMs_ = 0;
    // The frame converted to the picture's pixels: the boxes of its pixels
    // that hold the frame of convertedSequence_ (the rest is stale).
    struct PixelBox {
        int x0, y0, x1, y1;
        bool contains(const PixelBox& o) const {
            return o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1;
        }
    };
    std::vector<PixelBox> neededBoxes(const gfx::Context& ctx) const;
    std::shared_ptr<gfx::Image> converted_;
    uint64_t convertedSequence_ = 0;
    std::vector<PixelBox> convertedBoxes_;
    uint64_t conversions_ = 0;
    uint64_t convertedPixels_ = 0;
    bool shownByHost_ = false;
    // uncoveredWindowRect's last answer, for the window and the count of
    // marks it was found at.
    struct Uncovered {
        const Window* window = nullptr;
        uint64_t marks = 0;
        std::optional<Rect> rect;
    };
    mutable Uncovered uncovered_;

    // The pending slot shared with the submitting threads. The posted task
    // reaches it through the view's weak reference, so a view that is gone
    // gets nothing.
    mutable platform::Mutex pendingMutex_;
    std::vector<uint8_t> pendingBytes_ GUARDED_BY(pendingMutex_);
    int pendingWidth_ GUARDED_BY(pendingMutex_) = 0;
    int pendingHeight_ GUARDED_BY(pendingMutex_) = 0;
    int64_t pendingHandedOverMs_ GUARDED_BY(pendingMutex_) = 0;
    bool hasPending_ GUARDED_BY(pendingMutex_) = false;
    bool showPosted_ GUARDED_BY(pendingMutex_) = false;
    std::atomic<uint64_t> dropped_{0};
};

}  // namespace ui
