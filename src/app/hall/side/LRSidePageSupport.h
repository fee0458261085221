// Small pieces the side pages share: texts of the strings table, colours of
// 0-255 components, labels, pictures, closing a form sheet.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"

class LRBaseViewController;
class LRViewUitily;

namespace sidepages {

std::string text(const char* key, const char* defaultText);
gfx::Color rgb(int r, int g, int b);
std::shared_ptr<ui::Label> label(const ui::Rect& frame, const gfx::Font& font,
                                 const gfx::Color& color, const std::string& text = {});
// The picture of that name (with or without its ".png"), stretchable with those caps (0, 0: as it
// is).
gfx::ImagePtr picture(const std::string& name, int leftCap = 0, int topCap = 0);
// Closes the form sheet the page is in; the screen under it takes the
// managers' delegate roles again (on systems before 6.0 the hall, through
// its viewWillAppear).
void dismissFormSheet(LRBaseViewController& page, LRViewUitily& router);

}  // namespace sidepages
