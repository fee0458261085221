// The gallery's pages by name. Each page lives in its own file and registers
// itself with one line (RC_GALLERY_PAGE); the page files are compiled into
// the gallery program (RC_GALLERY_PAGES in CMakeLists.txt).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"

namespace ui {
class Window;
}

namespace gallery {

struct Page {
    std::string name;
    std::string about;
    std::function<gfx::ImagePtr()> render;
    // Pages a person can also open in a window (gallery --window --screen
    // NAME) build their views into it and return what must stay alive with
    // them (LivePage.h).
    std::function<std::shared_ptr<void>(ui::Window&)> build = {};
};

bool registerPage(Page page);
// Null for a name no page has.
const Page* findPage(const std::string& name);
const std::vector<Page>& allPages();

}  // namespace gallery

#define RC_GALLERY_PAGE_JOIN2(a, b) a##b
#define RC_GALLERY_PAGE_JOIN(a, b) RC_GALLERY_PAGE_JOIN2(a, b)
// At file scope: RC_GALLERY_PAGE("name", "what it shows", renderFunction);
#define RC_GALLERY_PAGE(name, about, render)                                            \
    [[maybe_unused]] static const bool RC_GALLERY_PAGE_JOIN(galleryPage, __COUNTER__) = \
        ::gallery::registerPage({name, about, render})
