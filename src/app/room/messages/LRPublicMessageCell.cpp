/*
 * Builds a table row around one message view and uses that same view to measure row heights.
 * Construction takes two steps: the constructor sets up the base cell alone, and build adds the
 * view, so rows must come from initWithStyle before a height is asked of them.
 */
#include "app/room/messages/LRPublicMessageCell.h"

#include <utility>

LRPublicMessageCell::LRPublicMessageCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {}

std::shared_ptr<LRPublicMessageCell> LRPublicMessageCell::initWithStyle(
    ui::TableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::make_shared<LRPublicMessageCell>(style, std::move(reuseIdentifier));
    cell->build();
    return cell;
}

void LRPublicMessageCell::build() {
    setBackgroundColor(gfx::Color::clear());
    publicMessageView_ = LRShowPublicMessageView::initWithFrame(
        {kViewX, kViewY, kViewWidth, kViewHeight}, nullptr,
        LRShowPublicMessageView::lineTextColor(), LRShowPublicMessageView::kNoTime);
    publicMessageView_->setBodyFont(gfx::Font::systemFont(LRShowPublicMessageView::kBodyFontSize));
    contentView()->addSubview(publicMessageView_);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

double LRPublicMessageCell::rowHeightForMessageItem(
    const std::shared_ptr<LRBaseMessageItem>& item) {
    if (!item) return 0;
    // A line measured at 40 is kept as 56 and returned from here on. A later change to the item's
    // text has no effect on the height until contentHeight is set back to 0 or below.
    if (const float kept = item->contentHeight.get(); kept > 0) return kept;
    publicMessageView_->updateWithMessageItem(item);
    const double height = publicMessageView_->contentHeight() + kRowExtraHeight;
    item->contentHeight.set(static_cast<float>(height));
    return height;
}
