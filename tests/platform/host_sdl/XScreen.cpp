/*
 * Reads an X11 window's pixels into a gfx::Image over one shared connection, which connect must
 * open before grab can return anything but null.
 */
#include "tests/platform/host_sdl/XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdint>

namespace xscreen {

namespace {
Display* dpy = nullptr;
}

bool connect(const std::string& display) {
    // While a connection is open, a different display name is ignored until disconnect.
    if (!dpy) dpy = XOpenDisplay(display.c_str());
    return dpy != nullptr;
}

void disconnect() {
    if (dpy) XCloseDisplay(dpy);
    dpy = nullptr;
}

gfx::ImagePtr grab(unsigned long window, int width, int height) {
    if (!dpy) return nullptr;
    XSync(dpy, False);
    XImage* xi =
        XGetImage(dpy, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!xi) return nullptr;
    auto image = gfx::Image::create(width, height);
    cairo_surface_t* s = image->surface();
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        // XGetPixel handles the server's byte order; the OR forces opaque alpha, so 0x00336699
        // becomes 0xff336699.
        for (int x = 0; x < width; ++x) row[x] = 0xff000000u | uint32_t(XGetPixel(xi, x, y));
    }
    // Tells cairo the pixels changed behind its back, pairing with the flush above.
    cairo_surface_mark_dirty(s);
    XDestroyImage(xi);
    return image;
}

}  // namespace xscreen
