/*
 * Draws the activity banners with Cairo and serves them as PNG. installActivityBanners registers
 * one path per activity page, and each request draws its picture afresh in memory through
 * activityBannerPng. The drawing goes back to front (gradient, confetti, ribbon, gift box, star),
 * so the order of the steps decides what covers what. The activity number alone sets the gradient
 * and the places of the confetti, so the same number gives the same picture.
 */
#include "localservice/web/ActivityBanners.h"

#include <cairo.h>

#include <cmath>
#include <memory>

#include "localservice/web/WebPages.h"

namespace ls::web {

namespace {

struct BannerRgb {
    double r, g, b;
};

// Cairo hands over the PNG in pieces. closure must point to the std::string that gathers them,
// since the cast cannot check it.
cairo_status_t appendBannerBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void bannerBox(cairo_t* cr, double x, double y, double w, double h, BannerRgb c) {
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_fill(cr);
}

}  // namespace

std::string activityBannerPng(int number) {
    const int w = kBannerWidth, h = kBannerHeight;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h), cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()),
                                                               cairo_destroy);
    cairo_t* cr = context.get();
    // The background: red to gold, shifted per activity.
    const double shift = (number % 5) * 0.08;
    // Activity 7 has a shift of 2 * 0.08 = 0.16, so its gradient starts at (0.64, 0.32, 0.20). The
    // largest shift, 0.32, still keeps the channels within 0 to 1.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.80 - shift, 0.16 + shift, 0.20);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.98, 0.66 + shift / 2, 0.22);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    // Confetti.
    for (int i = 0; i < 40; ++i) {
        // Wraps the dots into the picture: for activity 7, dot 1 has x = 97 + 217 = 314 and y = 53
        // + 119 = 172, which wraps to 1.
        const double x = std::fmod(i * 97.0 + number * 31.0, w);
        const double y = std::fmod(i * 53.0 + number * 17.0, h);
        const BannerRgb colours[] = {{1, 0.95, 0.6}, {1, 1, 1}, {0.55, 0.85, 1}, {1, 0.6, 0.75}};
        const BannerRgb c = colours[i % 4];
        cairo_arc(cr, x, y, 3 + i % 4, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, 0.8);
        cairo_fill(cr);
    }
    // A ribbon across and a gift box on the right.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
    cairo_rectangle(cr, 0, h * 0.38, w, h * 0.24);
    cairo_fill(cr);
    const double bx = w - 170, by = 40, bw = 110, bh = 100;
    bannerBox(cr, bx, by + 22, bw, bh - 22, {0.93, 0.22, 0.25});
    bannerBox(cr, bx - 8, by, bw + 16, 26, {0.99, 0.33, 0.35});
    bannerBox(cr, bx + bw / 2 - 10, by, 20, bh, {1.0, 0.84, 0.25});
    cairo_set_source_rgb(cr, 1.0, 0.84, 0.25);
    cairo_set_line_width(cr, 8);
    cairo_arc(cr, bx + bw / 2 - 22, by - 10, 18, 0, 2 * M_PI);
    cairo_stroke(cr);
    // The stroke before this cleared the path; otherwise a line would join the two loops of the
    // bow.
    cairo_arc(cr, bx + bw / 2 + 22, by - 10, 18, 0, 2 * M_PI);
    cairo_stroke(cr);
    // A star on the left.
    const double cx = 110, cy = h / 2.0, outer = 52, inner = 22;
    // Ten corners, 36 degrees apart, alternate between the two radii. The first is at -90 degrees,
    // which points up because y grows downwards.
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = i % 2 ? inner : outer;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1.0, 0.92, 0.35);
    cairo_fill(cr);
    cairo_surface_flush(surface.get());
    std::string bytes;
    cairo_surface_write_to_png_stream(surface.get(), appendBannerBytes, &bytes);
    return bytes;
}

void installActivityBanners(WebStandin& standin) {
    for (int id : WebPages::kActivityPages)
        standin.respond("/pic/event_" + std::to_string(id) + ".png", [id](const LoggedRequest&) {
            Answer a;
            a.contentType = "image/png";
            a.body = activityBannerPng(id);
            return a;
        });
}

}  // namespace ls::web
