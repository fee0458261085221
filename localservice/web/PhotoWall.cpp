#include "localservice/web/PhotoWall.h"

#include <cairo.h>

#include <cmath>
#include <memory>

namespace ls::web {

namespace {

constexpr int kMinHeight = 60;
constexpr int kHeightSpread = 110;

const char* const kPlaces[] = {"湖边", "山顶", "晚霞", "海岸", "草原", "雪山", "日出", "小镇"};

struct Rgb {
    double r, g, b;
};

// A colour wheel step per photo, so neighbours differ.
Rgb hue(double h, double s, double v) {
    h = std::fmod(h, 1.0) * 6;
    const int i = int(h);
    const double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {v, t, p};
        case 1:
            return {q, v, p};
        case 2:
            return {p, v, t};
        case 3:
            return {p, q, v};
        case 4:
            return {t, p, v};
        default:
            return {v, p, q};
    }
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void hill(cairo_t* cr, double w, double h, double top, double phase, Rgb c) {
    cairo_move_to(cr, 0, h);
    for (int x = 0; x <= int(w); x += 4)
        cairo_line_to(cr, x, top + std::sin(x / w * 5 + phase) * h * 0.06);
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_fill(cr);
}

int heightOf(int number) {
    return kMinHeight + (number * 37) % kHeightSpread;
}

}  // namespace

std::vector<WallPhoto> wallPhotos(int count) {
    std::vector<WallPhoto> out;
    for (int n = 1; n <= count; ++n) {
        WallPhoto p;
        p.number = n;
        p.height = heightOf(n);
        p.path = "/photo/wall_" + std::to_string(n) + ".png";
        p.title = std::string(kPlaces[n % 8]) + " " + std::to_string(n);
        p.count = (n * 53) % 200;
        out.push_back(p);
    }
    return out;
}

std::string wallPhotoPng(int number) {
    const int w = kWallPhotoWidth, h = heightOf(number);
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h), cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()),
                                                               cairo_destroy);
    cairo_t* cr = context.get();
    const double base = number * 0.137;
    // Sky: a gradient from a deep to a pale tone of the photo's colour.
    const Rgb deep = hue(base + 0.55, 0.55, 0.75), pale = hue(base + 0.08, 0.35, 1.0);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h * 0.7);
    cairo_pattern_add_color_stop_rgb(sky, 0, deep.r, deep.g, deep.b);
    cairo_pattern_add_color_stop_rgb(sky, 1, pale.r, pale.g, pale.b);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    // The sun, low or high.
    const double sunX = 20 + (number * 29) % 60, sunY = h * (0.18 + 0.04 * (number % 4));
    cairo_arc(cr, sunX, sunY, 9 + number % 5, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1.0, 0.93, 0.55);
    cairo_fill(cr);
    // Two ranges of hills and a lake in front.
    hill(cr, w, h, h * 0.55, base * 7, hue(base + 0.30, 0.45, 0.55));
    hill(cr, w, h, h * 0.68, base * 11 + 1, hue(base + 0.33, 0.55, 0.40));
    cairo_rectangle(cr, 0, h * 0.84, w, h * 0.16);
    cairo_set_source_rgb(cr, deep.r * 0.8, deep.g * 0.9, std::min(1.0, deep.b * 1.1));
    cairo_fill(cr);
    cairo_surface_flush(surface.get());
    std::string bytes;
    cairo_surface_write_to_png_stream(surface.get(), append, &bytes);
    return bytes;
}

void installPhotoWall(WebStandin& standin, int count) {
    for (const WallPhoto& p : wallPhotos(count)) {
        standin.respond(p.path, [number = p.number](const LoggedRequest&) {
            Answer a;
            a.contentType = "image/png";
            a.body = wallPhotoPng(number);
            return a;
        });
    }
}

}  // namespace ls::web
