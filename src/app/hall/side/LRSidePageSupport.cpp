#include "app/hall/side/LRSidePageSupport.h"

#include "app/base/LRBaseViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRImageCategory.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/NavigationController.h"

namespace sidepages {

std::string text(const char* key, const char* defaultText) {
    return platform::localizedString(key, defaultText);
}

gfx::Color rgb(int r, int g, int b) {
    return gfx::Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1);
}

std::shared_ptr<ui::Label> label(const ui::Rect& frame, const gfx::Font& font,
                                 const gfx::Color& color, const std::string& text) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setFont(font);
    l->setTextColor(color);
    l->setBackgroundColor(gfx::Color::clear());
    l->setText(text);
    return l;
}

gfx::ImagePtr picture(const std::string& name, int leftCap, int topCap) {
    // Names may carry their type ("payButton.png"), as the system's
    // named-image cache takes them.
    constexpr std::string_view kPng = ".png";
    std::string base = name;
    if (base.size() > kPng.size() &&
        base.compare(base.size() - kPng.size(), kPng.size(), kPng) == 0)
        base.resize(base.size() - kPng.size());
    auto image = LRImageCategory::imageWithName(base);
    if (image && (leftCap || topCap)) return image->stretchable(leftCap, topCap);
    return image;
}

void dismissFormSheet(LRBaseViewController& page, LRViewUitily& router) {
    auto nav = page.navigationController();
    ui::ViewController& from = nav ? static_cast<ui::ViewController&>(*nav) : page;
    auto presenter =
        std::dynamic_pointer_cast<LRBaseViewController>(from.presentingViewController());
    from.dismissViewController(true);
    if (!router.isAdvanceSixVersion()) {
        if (auto hall = router.mainHallViewController()) hall->viewWillAppear(false);
        return;
    }
    // The screen under a form sheet does not appear again when the sheet
    // goes: it takes back the managers' delegate roles the page held.
    if (presenter && page.environment()) page.environment()->takeDelegateRoles(presenter);
}

}  // namespace sidepages
