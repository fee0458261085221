/*
 * Keeps the pages in one function-local static list, built on first use, so the page files' static
 * initializers can register in any order.
 */
#include "tools/gallery/PageRegistry.h"

namespace gallery {

namespace {

std::vector<Page>& pages() {
    static std::vector<Page> list;
    return list;
}

}  // namespace

bool registerPage(Page page) {
    pages().push_back(std::move(page));
    return true;
}

// The first match wins when two pages share a name. A later registerPage can move the list's
// elements, so don't hold the pointer across one.
const Page* findPage(const std::string& name) {
    for (const Page& p : pages())
        if (p.name == name) return &p;
    return nullptr;
}

const std::vector<Page>& allPages() {
    return pages();
}

}  // namespace gallery
