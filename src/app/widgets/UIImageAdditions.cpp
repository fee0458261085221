/*
 * Draws a picture into a new bitmap of a requested size, or turns it grey pixel by pixel. The four
 * public resize calls differ in the mode they hand to resize, which takes the bitmap's size from
 * targetSize and the drawing rectangle from resizeRect. That rectangle may reach past the bitmap,
 * which is how the overflow gets cut. Results carry the source picture's name.
 */
#include "app/widgets/UIImageAdditions.h"

#include <cmath>

#include "platform/gfx/CairoContext.h"
#include "platform/ui/Window.h"

using gfx::Rect;
using gfx::Size;

Size UIImage_Additions::targetSize(Size size) {
    Size mode = ui::Screen::currentModeSize();
    if (mode.width == 640 && mode.height == 960) return {size.width * 2, size.height * 2};
    return size;
}

// k is the number of picture units per target unit. A 200x100 picture for a 100x100 target is not
// narrower: Scale takes k = 2 and returns {0, 25, 100, 50}, Cut takes k = 1 and returns {-50, 0,
// 200, 100}, and TopLeft returns that same size at the origin.
Rect UIImage_Additions::resizeRect(Resize mode, Size p, Size t) {
    const double iw = p.width, ih = p.height, w = t.width, h = t.height;
    // Sizes of zero or less leave here, before the divisions below.
    if (mode == Resize::Stretch || iw <= 0 || ih <= 0 || w <= 0 || h <= 0) return {0, 0, w, h};
    const bool narrower = iw / ih < w / h;
    double k;
    if (mode == Resize::Scale) {
        k = narrower ? ih / h : iw / w;
        if (narrower) return {(w - iw / k) / 2, 0, iw / k, ih / k};
        return {0, (h - ih / k) / 2, iw / k, ih / k};
    }
    k = narrower ? iw / w : ih / h;
    if (mode == Resize::TopLeft) return {0, 0, iw / k, ih / k};
    if (narrower) return {0, (h - ih / k) / 2, iw / k, ih / k};
    return {(w - iw / k) / 2, 0, iw / k, ih / k};
}

gfx::ImagePtr UIImage_Additions::resize(Resize mode, const gfx::Image& image, Size size) {
    Size t = targetSize(size);
    auto out = gfx::Image::create(int(std::lround(t.width)), int(std::lround(t.height)));
    {
        gfx::CairoContext ctx(out);
        ctx.drawImage(image, resizeRect(mode, image.size(), t));
    }
    out->setName(image.name());
    return out;
}

gfx::ImagePtr UIImage_Additions::scaleImagetoSize(const gfx::Image& image, Size size) {
    return resize(Resize::Scale, image, size);
}
gfx::ImagePtr UIImage_Additions::cutImagetoSize(const gfx::Image& image, Size size) {
    return resize(Resize::Cut, image, size);
}
gfx::ImagePtr UIImage_Additions::topLeftImagetoSize(const gfx::Image& image, Size size) {
    return resize(Resize::TopLeft, image, size);
}
gfx::ImagePtr UIImage_Additions::stretchImagetoSize(const gfx::Image& image, Size size) {
    return resize(Resize::Stretch, image, size);
}

gfx::ImagePtr UIImage_Additions::grayImage(const gfx::Image& image) {
    const int w = int(image.size().width), h = int(image.size().height);
    // Drawn without alpha: Cairo's RGB24 is the 32-bit word with the top byte
    // skipped, the bitmap format the grey conversion reads.
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(rgb);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_surface(cr, image.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    // A new Cairo image surface starts zeroed, so transparent parts of the picture come out black.
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo may hold drawing back, so the surface is flushed before its pixels are read directly;
    // mark_dirty later tells Cairo that the other surface was written behind its back.
    cairo_surface_flush(rgb);
    auto out = gfx::Image::create(w, h);
    cairo_surface_t* dst = out->surface();
    cairo_surface_flush(dst);
    const unsigned char* src = cairo_image_surface_get_data(rgb);
    unsigned char* d = cairo_image_surface_get_data(dst);
    const int ss = cairo_image_surface_get_stride(rgb), ds = cairo_image_surface_get_stride(dst);
    for (int y = 0; y < h; ++y) {
        // Rows are found by stride, since a row may be padded and the two surfaces have their own
        // strides.
        const auto* in = reinterpret_cast<const uint32_t*>(src + size_t(y) * ss);
        auto* o = reinterpret_cast<uint32_t*>(d + size_t(y) * ds);
        for (int x = 0; x < w; ++x) {
            // Red, green and blue bytes of 33 66 99 (hex) give g = 0x66 and the opaque word
            // 0xFF666666.
            uint32_t g = (in[x] >> 8) & 0xFF;
            o[x] = 0xFF000000u | (g << 16) | (g << 8) | g;
        }
    }
    cairo_surface_mark_dirty(dst);
    cairo_surface_destroy(rgb);
    out->setName(image.name());
    return out;
}
