#include "platform/host_sdl/XShmPresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "platform/foundation/Log.h"

namespace host {

namespace {

// A put the server has not answered within this long is given up on: the
// picture is drawn into again rather than the window hanging.
constexpr int kCompletionWaitMs = 250;

// XShmAttach fails (a server on another machine) with an X error, which
// would otherwise end the process: it is trapped while the attach is tried.
bool gAttachFailed = false;
int trapAttachError(Display*, XErrorEvent*) {
    gAttachFailed = true;
    return 0;
}

}  // namespace

struct XShmPresenter::X {
    // A connection of the presenter's own: the completion events come to it
    // alone (on SDL's connection SDL's event pump would take them).
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool attached = false;
    int completionType = -1;

    ~X() {
        if (attached) {
            XShmDetach(display, &shm);
            XSync(display, False);
        }
        if (image) {
            image->data = nullptr;  // the shared segment is not Xlib's to free
            XDestroyImage(image);
        }
        if (shm.shmaddr && shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm.shmaddr);
        if (gc) XFreeGC(display, gc);
        if (display) XCloseDisplay(display);
    }
};

bool x11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    if (!window) return false;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

std::unique_ptr<XShmPresenter> XShmPresenter::open(SDL_Window* window, int width, int height) {
    SDL_SysWMinfo info;
    if (!x11Info(window, info)) return nullptr;
    auto x = std::make_unique<X>();
    x->display = XOpenDisplay(XDisplayString(info.info.x11.display));
    if (!x->display) return nullptr;
    x->window = info.info.x11.window;
    if (!XShmQueryExtension(x->display)) return nullptr;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x->display, x->window, &attributes)) return nullptr;
    const Visual* visual = attributes.visual;
    if (attributes.depth != 24 || !visual || visual->red_mask != 0xff0000 ||
        visual->green_mask != 0xff00 || visual->blue_mask != 0xff)
        return nullptr;
    x->image = XShmCreateImage(x->display, attributes.visual, unsigned(attributes.depth), ZPixmap,
                               nullptr, &x->shm, unsigned(width), unsigned(height));
    if (!x->image || x->image->bits_per_pixel != 32 || x->image->byte_order != LSBFirst ||
        x->image->width != width || x->image->height != height)
        return nullptr;
    x->shm.shmid =
        shmget(IPC_PRIVATE, size_t(x->image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (x->shm.shmid < 0) return nullptr;
    x->shm.shmaddr = static_cast<char*>(shmat(x->shm.shmid, nullptr, 0));
    if (x->shm.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(x->shm.shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    x->image->data = x->shm.shmaddr;
    x->shm.readOnly = True;
    gAttachFailed = false;
    XErrorHandler before = XSetErrorHandler(trapAttachError);
    const bool asked = XShmAttach(x->display, &x->shm);
    XSync(x->display, False);
    XSetErrorHandler(before);
    // The segment goes once both sides let go of it.
    shmctl(x->shm.shmid, IPC_RMID, nullptr);
    if (!asked || gAttachFailed) return nullptr;
    x->attached = true;
    XGCValues values{};
    values.graphics_exposures = False;
    x->gc = XCreateGC(x->display, x->window, GCGraphicsExposures, &values);
    if (!x->gc) return nullptr;
    x->completionType = XShmGetEventBase(x->display) + ShmCompletion;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        x->image->data, width, height, 32, x->image->bytes_per_line, SDL_PIXELFORMAT_RGB888);
    if (!surface) {
        RC_LOGW("XShmPresenter: no surface: %s", SDL_GetError());
        return nullptr;
    }
    SDL_FillRect(surface, nullptr, 0);
    std::unique_ptr<XShmPresenter> presenter(new XShmPresenter(std::move(x)));
    presenter->surface_ = surface;
    return presenter;
}

XShmPresenter::XShmPresenter(std::unique_ptr<X> x) : x_(std::move(x)) {}

XShmPresenter::~XShmPresenter() {
    // The server reads the segment until the last put is done.
    collect(true);
    if (surface_) SDL_FreeSurface(surface_);
}

void XShmPresenter::collect(bool block) {
    Display* d = x_->display;
    while (owed_ > 0) {
        while (owed_ > 0 && XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == x_->completionType) --owed_;
        }
        if (owed_ == 0 || !block) return;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        if (poll(&p, 1, kCompletionWaitMs) <= 0) {
            RC_LOGW("XShmPresenter: the X server did not answer a put within %d ms",
                    kCompletionWaitMs);
            owed_ = 0;
            return;
        }
    }
}

SDL_Surface* XShmPresenter::surfaceToDraw() {
    collect(false);
    if (owed_ > 0) {
        ++waits_;
        collect(true);
    }
    return surface_;
}

bool XShmPresenter::put(const SDL_Rect* rects, int count) {
    int last = -1;
    for (int i = 0; i < count; ++i)
        if (rects[i].w > 0 && rects[i].h > 0) last = i;
    if (last < 0) return true;
    for (int i = 0; i <= last; ++i) {
        const SDL_Rect& r = rects[i];
        if (r.w <= 0 || r.h <= 0) continue;
        // Only the last rectangle asks for its completion: the server takes
        // the requests in order.
        if (!XShmPutImage(x_->display, x_->window, x_->gc, x_->image, r.x, r.y, r.x, r.y,
                          unsigned(r.w), unsigned(r.h), i == last ? True : False))
            return false;
    }
    ++owed_;
    XFlush(x_->display);
    ++puts_;
    return true;
}

}  // namespace host
