// Gallery pages a person can also open in a window: the page builds its views
// into a window, and its optional script drives the headless run (taps,
// typing, time) before the picture is taken. Each page lives in its own file
// and registers with one RC_GALLERY_LIVE_PAGE line (and its file in
// RC_GALLERY_PAGES).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tools/gallery/PageRegistry.h"

namespace testkit {
class HeadlessApp;
}

namespace gallery {

using PageBuild = std::function<std::shared_ptr<void>(ui::Window& window)>;
using PageScript = std::function<void(testkit::HeadlessApp& app)>;

bool registerLivePage(const std::string& name, const std::string& about, PageBuild build,
                      PageScript script);
// The headless picture: the page built in a fresh window, then its script.
gfx::ImagePtr renderLivePage(const PageBuild& build, const PageScript& script);

// A title along the page's top, below the status bar, in the house look.
std::shared_ptr<ui::Label> pageTitle(ui::Window& window, const std::string& text);
// A caption over a part of a page.
std::shared_ptr<ui::Label> pageCaption(ui::Window& window, const ui::Rect& frame,
                                       const std::string& text);

}  // namespace gallery

// At file scope: RC_GALLERY_LIVE_PAGE("name", "what it shows", build, script);
#define RC_GALLERY_LIVE_PAGE(name, about, build, script)                                \
    [[maybe_unused]] static const bool RC_GALLERY_PAGE_JOIN(galleryPage, __COUNTER__) = \
        ::gallery::registerLivePage(name, about, build, script)
