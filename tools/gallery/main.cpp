// gallery --png OUT.png [--crop X,Y,W,H] [--zoom K]: renders the gallery
// screen headless to a PNG (optionally a part of it, enlarged, for a close look).
#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/gallery/Gallery.h"

int main(int argc, char** argv) {
    std::string png;
    double cx = 0, cy = 0, cw = 0, ch = 0, zoom = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            png = argv[++i];
        else if (std::strcmp(argv[i], "--crop") == 0 && i + 1 < argc)
            std::sscanf(argv[++i], "%lf,%lf,%lf,%lf", &cx, &cy, &cw, &ch);
        else if (std::strcmp(argv[i], "--zoom") == 0 && i + 1 < argc)
            zoom = std::atof(argv[++i]);
    }
    if (png.empty() || zoom <= 0 || zoom > 16) {
        std::fprintf(stderr, "usage: gallery --png OUT.png [--crop X,Y,W,H] [--zoom K]\n");
        return 2;
    }
    auto window = gallery::makeGalleryWindow();
    gfx::ImagePtr image = window->renderImage();
    if (cw > 0 && ch > 0) {
        auto part = gfx::Image::create(int(cw * zoom), int(ch * zoom));
        cairo_t* cr = cairo_create(part->surface());
        cairo_scale(cr, zoom, zoom);
        cairo_set_source_surface(cr, image->surface(), -cx, -cy);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_destroy(cr);
        image = part;
    }
    if (!image->writePng(png)) {
        std::fprintf(stderr, "gallery: cannot write %s\n", png.c_str());
        return 1;
    }
    return 0;
}
