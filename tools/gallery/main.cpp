// gallery --png OUT.png [--screen NAME] [--crop X,Y,W,H] [--zoom K]: renders a
// gallery screen headless to a PNG (optionally a part of it, enlarged, for a
// close look). Screens: widgets (the default), boxes (the box grid's first
// page), boxes-page2 (after a swipe), cover (the dimming cover over the grid),
// picker (the cancel and done bar slid in), and the shell page's screens:
// shell, shell-tip, shell-picture-tip, shell-load, shell-loadtitle,
// shell-nonet, shell-popover, shell-alert, shell-push, shell-upgrade.
//
// Pages that register themselves are found by name too (gallery --list).
//
// gallery --window [--screen PAGE] [--stats]: the box-grid screen (or a page
// that can be opened live) in a real SDL window; --stats prints the frames,
// the pixels copied and the wake-ups when the window closes.
#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/host_sdl/SdlHost.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Lifecycle.h"
#include "tools/gallery/BoxScreen.h"
#include "tools/gallery/Gallery.h"
#include "tools/gallery/PageRegistry.h"
#include "tools/gallery/ShellScreen.h"

namespace {

int usage() {
    std::fprintf(
        stderr,
        "usage: gallery --png OUT.png [--screen widgets|boxes|boxes-page2|cover|picker|shell...]"
        " [--crop X,Y,W,H] [--zoom K]\n       gallery --window [--screen PAGE] [--stats]\n"
        "       gallery --list\n");
    return 2;
}

gfx::ImagePtr renderBoxes(const std::string& screen) {
    gallery::BoxScreen s = gallery::makeBoxScreen();
    testkit::HeadlessApp app(s.window);
    app.render();
    app.advance(0.6);  // every page built
    if (screen == "boxes-page2") {
        app.drag({800, 380}, {400, 380}, 0.1, 5);
        app.advance(0.5);
    } else if (screen == "cover") {
        app.tap(s.coverButton);
        app.tap({500, 380});  // swallowed: no box reports it
        app.tap(s.coverButton);
    } else if (screen == "picker") {
        app.tap({300, 300});
        app.tap(s.panelButton);
        app.advance(0.5);
    }
    return app.render();
}

}  // namespace

int main(int argc, char** argv) {
    std::string png, screen = "widgets";
    bool window = false, stats = false;
    double cx = 0, cy = 0, cw = 0, ch = 0, zoom = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            png = argv[++i];
        else if (std::strcmp(argv[i], "--screen") == 0 && i + 1 < argc)
            screen = argv[++i];
        else if (std::strcmp(argv[i], "--window") == 0)
            window = true;
        else if (std::strcmp(argv[i], "--stats") == 0)
            stats = true;
        else if (std::strcmp(argv[i], "--list") == 0) {
            for (const gallery::Page& p : gallery::allPages())
                std::printf("%s\t%s\n", p.name.c_str(), p.about.c_str());
            return 0;
        } else if (std::strcmp(argv[i], "--crop") == 0 && i + 1 < argc)
            std::sscanf(argv[++i], "%lf,%lf,%lf,%lf", &cx, &cy, &cw, &ch);
        else if (std::strcmp(argv[i], "--zoom") == 0 && i + 1 < argc)
            zoom = std::atof(argv[++i]);
        else
            return usage();
    }
    if (window) {
        gallery::BoxScreen s;
        std::shared_ptr<ui::Window> shown;
        std::shared_ptr<void> keep;
        const gallery::Page* page = gallery::findPage(screen);
        if (page && page->build) {
            shown = std::make_shared<ui::Window>();
            shown->makeKeyAndVisible();
            keep = page->build(*shown);
        } else if (screen == "widgets" || screen == "boxes") {
            s = gallery::makeBoxScreen();
            shown = s.window;
        } else {
            return usage();
        }
        ui::Lifecycle lifecycle;
        host::SdlHost host(shown, platform::RunLoop::main(), lifecycle);
        const int rc = host.run();
        if (stats)
            std::printf("frames %d pixels %lld last-frame %lld wakeups %lld\n",
                        host.framesPresented(), static_cast<long long>(host.pixelsCopied()),
                        static_cast<long long>(host.lastFramePixels()),
                        static_cast<long long>(host.wakeups()));
        return rc;
    }
    if (png.empty() || zoom <= 0 || zoom > 16) return usage();
    gfx::ImagePtr image;
    if (const gallery::Page* page = gallery::findPage(screen)) {
        image = page->render();
    } else if (screen == "widgets") {
        image = gallery::makeGalleryWindow()->renderImage();
    } else if (screen == "boxes" || screen == "boxes-page2" || screen == "cover" ||
               screen == "picker") {
        image = renderBoxes(screen);
    } else if (screen.rfind("shell", 0) == 0 && (image = gallery::renderShell(screen))) {
    } else {
        return usage();
    }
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
