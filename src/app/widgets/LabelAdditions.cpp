/*
 * Builds a label in one call, leaving the label's own settings in place for whatever the caller
 * omits.
 */
#include "app/widgets/LabelAdditions.h"

std::shared_ptr<ui::Label> LabelAdditions::initWithFrame(const ui::Rect& frame,
                                                         std::optional<gfx::Font> font,
                                                         std::optional<gfx::Color> textColor,
                                                         gfx::TextAlignment align) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setBackgroundColor(gfx::Color::clear());
    if (font) label->setFont(*font);
    if (textColor) label->setTextColor(*textColor);
    // Left is taken to be what a new label already has, so it makes no call.
    if (align != gfx::TextAlignment::Left) label->setTextAlignment(align);
    return label;
}
