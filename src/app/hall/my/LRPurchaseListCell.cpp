/*
 * Builds the fixed layout of one recharge record and leaves it without content. The constructor
 * creates the card, the two labels and the mark once; the owner of the table then fills them
 * through the accessors each time the cell is used for a record.
 */
#include "app/hall/my/LRPurchaseListCell.h"

#include "app/widgets/LRImageCategory.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// The order line ends at 25 + 430 = 455, so the mark at 460 stays clear of it and ends at 482,
// inside the 500-wide card.
const ui::Rect kCard{0, 0, 500, 115};
const ui::Rect kOrder{25, 10, 430, 20};
const ui::Rect kMark{460, 14, 22, 22};
const ui::Rect kDetail{25, 60, 450, 40};
constexpr double kTextSize = 15;

gfx::Color grey(int level) {
    return gfx::Color::rgba(level / 255.0, level / 255.0, level / 255.0);
}

}  // namespace

LRPurchaseListCell::LRPurchaseListCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    // Added first so that the labels and the mark lie above the picture.
    auto card =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_purchase_list_cell"));
    card->setFrame(kCard);
    contentView()->addSubview(card);

    orderIDLabel_ = std::make_shared<ui::Label>(kOrder);
    orderIDLabel_->setTextColor(grey(51));
    orderIDLabel_->setFont(gfx::Font::systemFont(kTextSize));
    orderIDLabel_->setTextAlignment(gfx::TextAlignment::Center);
    orderIDLabel_->setBackgroundColor(gfx::Color::clear());
    contentView()->addSubview(orderIDLabel_);

    sucImageView_ = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("Icon_suc"));
    sucImageView_->setFrame(kMark);
    // Hidden until the code that fills the cell shows it.
    sucImageView_->setHidden(true);
    contentView()->addSubview(sucImageView_);

    detailLabel_ = std::make_shared<ui::Label>(kDetail);
    detailLabel_->setTextColor(grey(101));
    detailLabel_->setFont(gfx::Font::systemFont(kTextSize));
    detailLabel_->setNumberOfLines(0);
    detailLabel_->setBackgroundColor(gfx::Color::clear());
    contentView()->addSubview(detailLabel_);
}
