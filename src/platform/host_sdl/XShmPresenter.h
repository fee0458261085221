// The window's pixels pushed to an X server without waiting on it.
//
// SDL's window surface under X11 puts its rectangles through shared memory
// and then waits for the server's round trip (XSync), so that the surface is
// not written while the server still reads it: every present blocks the main
// thread once more. Here the host draws into a shared-memory picture of its
// own, each rectangle goes up with XShmPutImage asking for a completion
// event, on a connection of its own, and the present returns once the
// requests are written. Only a present that comes before the server has read
// the last one waits for it (the previous put's completion), which at most
// 60 presents a second is rare.
//
// Only for an X11 window of the usual format (24-bit colour in 32-bit
// pixels, xRGB) on a server with shared memory; otherwise open() says no and
// the host keeps SDL's window surface.
//
// Thread: the main thread (the host's).
#pragma once

#include <cstdint>
#include <memory>

struct SDL_Rect;
struct SDL_Surface;
struct SDL_SysWMinfo;
struct SDL_Window;

namespace host {

// The window's X11 handles into info, when it is an X11 window.
bool x11Info(SDL_Window* window, SDL_SysWMinfo& info);

class XShmPresenter {
  public:
    // Null when the window is not an X11 window this can draw for.
    static std::unique_ptr<XShmPresenter> open(SDL_Window* window, int width, int height);
    ~XShmPresenter();
    XShmPresenter(const XShmPresenter&) = delete;
    XShmPresenter& operator=(const XShmPresenter&) = delete;

    // The picture to draw into, once the server has read what went up last
    // (waits for that only when it has not yet).
    SDL_Surface* surfaceToDraw();
    // The picture as it is, to read.
    SDL_Surface* surface() const { return surface_; }
    // Puts the rectangles on the window and returns without waiting.
    bool put(const SDL_Rect* rects, int count);

    // Puts sent, and presents that had to wait for the one before.
    int64_t puts() const { return puts_; }
    int64_t waits() const { return waits_; }
    // The last put's completion has not been taken yet.
    bool unanswered() const { return owed_ > 0; }

  private:
    struct X;
    explicit XShmPresenter(std::unique_ptr<X> x);
    // Takes the completions that came; with block, until none is owed.
    void collect(bool block);

    std::unique_ptr<X> x_;
    SDL_Surface* surface_ = nullptr;
    int owed_ = 0;  // completions not yet received
    int64_t puts_ = 0;
    int64_t waits_ = 0;
};

}  // namespace host
