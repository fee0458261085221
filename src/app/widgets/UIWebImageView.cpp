/*
 * Builds a tile from four subviews and fills it in one call. The constructor creates and styles
 * the subviews, then runs loadImageWithUrl with an empty title and the number 0 to give them their
 * first frames. Later calls to loadImageWithUrl replace the layout, texts and picture together, so
 * one tile can serve one entry after another.
 */
#include "app/widgets/UIWebImageView.h"

#include "app/widgets/LRImageCategory.h"
#include "services/pictures/LRDownImageOperation.h"

UIWebImageView::UIWebImageView(const ui::Rect& frame, const std::optional<std::string>& urlPath,
                               int32_t style)
    : ui::View(frame), style_(style) {
    setBackgroundColor(gfx::Color::whiteColor());
    setShadowColor(gfx::Color::lightGrayColor());
    setShadowOffset({-3, 3});
    setShadowOpacity(0.5);

    imageView_ = std::make_shared<LRImageView>();
    imageView_->setUserInteractionEnabled(true);
    imageView_->setBackgroundColor(std::nullopt);
    addSubview(imageView_);

    titleLabel_ = std::make_shared<ui::Label>();
    titleLabel_->setBackgroundColor(std::nullopt);
    titleLabel_->setTextColor(gfx::Color::white(102 / 255.0));
    titleLabel_->setTextAlignment(gfx::TextAlignment::Left);
    titleLabel_->setFont(gfx::Font::boldSystemFont(10));
    addSubview(titleLabel_);

    badyIconImageView_ = std::make_shared<ui::ImageView>();
    badyIconImageView_->setImage(LRImageCategory::imageWithName("Icon_he", "png"));
    addSubview(badyIconImageView_);

    subTitleLabe_ = std::make_shared<ui::Label>();
    subTitleLabe_->setBackgroundColor(std::nullopt);
    subTitleLabe_->setTextColor(gfx::Color::rgba(254 / 255.0, 145 / 255.0, 16 / 255.0));
    subTitleLabe_->setTextAlignment(gfx::TextAlignment::Left);
    subTitleLabe_->setFont(gfx::Font::boldSystemFont(9));
    addSubview(subTitleLabe_);

    // Comes last, because it sets frames and texts on the subviews made above.
    loadImageWithUrl(urlPath, "", 0, kDefaultPictureHeight);
}

void UIWebImageView::loadImageWithUrl(const std::optional<std::string>& url,
                                      const std::string& title, int32_t badyNum,
                                      double imageHeight) {
    // Positions follow from the bounds at the time of the call. With a width of 100 and a picture
    // height of 90, the title takes y 90 to 105, and the icon and number start at y 105; the
    // number's line ends at 118.
    const double w = bounds().width(), p = imageHeight;
    imageView_->setFrame({0, 0, kPictureWidth, p});
    titleLabel_->setFrame({kInset, p, w - 2 * kInset, kTitleHeight});
    titleLabel_->setText(title);
    badyIconImageView_->setFrame({kInset, p + kTitleHeight, kIconSide, kIconSide});
    // 2.5 right of the icon, at its top, ending 10 before the width measured
    // from the icon's right edge.
    subTitleLabe_->setFrame({20, p + kTitleHeight, w - 27.5, kNumberHeight});
    subTitleLabe_->setText(std::to_string(badyNum));
    // Clears the previous picture first, so a reused tile does not show it while the new one
    // loads, and stays empty when there is no URL.
    imageView_->setImage(nullptr);
    setContentMode(ui::ContentMode::ScaleAspectFit);
    if (url) imageView_->setImageViewWithPath(*url, services::pictures::kSaveTemporary);
}
