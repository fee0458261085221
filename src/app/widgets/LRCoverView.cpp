/*
 * Gives the cover its dimming look and reports finished touches; the delegate is held weakly, so a
 * tap after its end does nothing.
 */
#include "app/widgets/LRCoverView.h"

LRCoverView::LRCoverView(const ui::Rect& frame) : View(frame) {
    setBackgroundColor(gfx::Color::blackColor());
    setAlpha(0.8);
    setTag(kTag);
}

LRCoverView::~LRCoverView() {
    delegate_.reset();
}

void LRCoverView::touchesBegan(const ui::TouchSet&, const ui::Event*) {
    // Swallowed: not passed to the next responder.
}

void LRCoverView::touchesEnded(const ui::TouchSet&, const ui::Event*) {
    if (auto d = delegate()) d->coverViewTap(*this);
}
