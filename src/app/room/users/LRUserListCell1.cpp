/*
 * Builds and fills a row for one user: level icon, seller mark, round photo, name, id and badge
 * strip on a background picture. The factory calls build() before the first fill, and later fills
 * reuse the same views. A fill sets each part for both outcomes, so nothing of the previous user
 * remains, and a null user gives a blank row with the default photo. The default photo's name and
 * the rule for saving photos are taken from LRUserListCell, so the two rows treat a photo number
 * alike.
 */
#include "app/room/users/LRUserListCell1.h"

#include <any>
#include <utility>

#include "app/room/users/LRUserListCell.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRImageCategory.h"
#include "model/items/ItemConventions.h"
#include "model/items/LRUserItem.h"
#include "platform/ui/MainLoop.h"

std::shared_ptr<LRUserListCell1> LRUserListCell1::initWithStyle(
    ui::TableViewCellStyle style, std::string reuseIdentifier,
    const std::shared_ptr<LRUserItem>& user, const LRViewUitily* router) {
    auto cell = std::make_shared<LRUserListCell1>(style, std::move(reuseIdentifier), router);
    cell->build();
    // Called for a null user as well, which puts the row into its blank state.
    cell->updateWithUserItem(user);
    return cell;
}

LRUserListCell1::LRUserListCell1(ui::TableViewCellStyle style, std::string reuseIdentifier,
                                 const LRViewUitily* router)
    : TableViewCell(style, std::move(reuseIdentifier)), router_(router) {
    thread_.bindToCurrent();
}

// Must run before any fill, since updateWithUserItem uses these views without testing them. The
// background is added first and so lies beneath the rest.
void LRUserListCell1::build() {
    setBackgroundColor(gfx::Color::clear());
    setClipsToBounds(true);
    setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
    const ui::ViewPtr& content = contentView();
    content->setBackgroundColor(gfx::Color::clear());

    auto background =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName(kBackgroundPicture));
    background->setFrame(kBackgroundFrame);
    content->addSubview(background);

    iconImageView_ = std::make_shared<ui::ImageView>(kIconFrame);
    iconImageView_->setBackgroundColor(gfx::Color::clear());
    content->addSubview(iconImageView_);

    sellerImageView_ =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName(kSellerPicture));
    sellerImageView_->setFrame(kSellerFrame);
    sellerImageView_->setBackgroundColor(gfx::Color::clear());
    // Hidden until a fill finds that the user is a seller.
    sellerImageView_->setHidden(true);
    content->addSubview(sellerImageView_);

    photoImageView_ = std::make_shared<LRImageView>(kPhotoFrame);
    photoImageView_->setCornerRadius(kPhotoRadius);
    photoImageView_->setClipsToBounds(true);
    photoImageView_->setBackgroundColor(gfx::Color::clear());
    content->addSubview(photoImageView_);
    defaultPhoto_ = LRImageCategory::imageWithName(LRUserListCell::kDefaultPhoto);

    nameLabel_ = std::make_shared<ui::Label>(kNameFrame);
    nameLabel_->setFont(gfx::Font::systemFont(kNameFontSize));
    nameLabel_->setTextColor(gfx::Color::blackColor());
    nameLabel_->setAdjustsFontSizeToFitWidth(true);
    nameLabel_->setBackgroundColor(gfx::Color::clear());
    content->addSubview(nameLabel_);

    rxLabel_ = std::make_shared<ui::Label>(kIdFrame);
    rxLabel_->setFont(gfx::Font::systemFont(kIdFontSize));
    rxLabel_->setTextColor(gfx::Color::grayColor());
    rxLabel_->setAdjustsFontSizeToFitWidth(true);
    rxLabel_->setBackgroundColor(gfx::Color::clear());
    content->addSubview(rxLabel_);

    userListIconsView_ = std::make_shared<LRUserListIconsView1>();
    content->addSubview(userListIconsView_);
}

void LRUserListCell1::updateWithUserItem(const std::shared_ptr<LRUserItem>& user) {
    RC_CHECK_THREAD(thread_);
    // A null user counts as no hermit, so a blank row gets full alpha and loses any cover left on
    // it.
    const bool hermit = user && user->isHermitState.get();
    const double alpha = hermit ? kHermitAlpha : 1.0;
    for (const ui::ViewPtr& v :
         {ui::ViewPtr(iconImageView_), ui::ViewPtr(sellerImageView_), ui::ViewPtr(photoImageView_),
          ui::ViewPtr(nameLabel_), ui::ViewPtr(userListIconsView_), ui::ViewPtr(rxLabel_)})
        v->setAlpha(alpha);

    // Without a level picture the image is set to null, which clears the icon of the user shown
    // before.
    const auto level =
        user ? LRViewUitily::userLevelImageName(user->peerLevel(), user->vipLevel.get())
             : std::nullopt;
    iconImageView_->setImage(level ? LRImageCategory::imageWithName(*level) : nullptr);

    // The returned name serves only as a yes or no here; the picture itself was fixed in build().
    // For a seller the level icon moves to its other frame, and for anyone else it goes back, as
    // the row may have shown a seller before.
    const bool seller = user && LRViewUitily::userSellerImageName(user->isSeller.get());
    iconImageView_->setFrame(seller ? kIconOverSellerFrame : kIconFrame);
    sellerImageView_->setHidden(!seller);

    // Shown at once in place of the last user's face, and left there when there is no user or no
    // router.
    photoImageView_->setImage(defaultPhoto_);
    if (user && router_) {
        const int photo = user->phoneNum();
        photoImageView_->setImageViewWithPath(router_->photoImageURL(photo, user->ID.get()),
                                              photo < LRUserListCell::kFirstUploadedPhoto
                                                  ? LRUserListCell::kSaveUserPhoto
                                                  : LRUserListCell::kSaveTemporary);
    }

    nameLabel_->setText(user ? model::textOrEmpty(user->name()) : std::string());
    rxLabel_->setText(user ? user->idString() : std::string());

    userListIconsView_->updateWithUserItem(user);
    // Read after the strip's own update, so that the placing uses its size for this user. The
    // strip is then set against the right margin and centred in height: one that is 40 wide starts
    // 40 plus kStripRightMargin before the row's right edge.
    const ui::Rect strip = userListIconsView_->frame();
    userListIconsView_->setFrame({kRowWidth - kStripRightMargin - strip.width(),
                                  (kRowHeight - strip.height()) / 2, strip.width(),
                                  strip.height()});

    // The tag is the only record of the cover. Looking it up keeps a row filled with two hermits
    // in turn from getting a second cover, which would darken it further.
    auto cover = viewWithTag(kHermitCoverTag);
    if (hermit && !cover) {
        auto c = std::make_shared<ui::View>(kBackgroundFrame);
        c->setBackgroundColor(gfx::Color::grayColor());
        c->setAlpha(kCoverAlpha);
        c->setTag(kHermitCoverTag);
        // The cover is added last and lies over the whole content, so it must let touches through
        // to the row.
        c->setUserInteractionEnabled(false);
        contentView()->addSubview(c);
    } else if (!hermit && cover) {
        cover->removeFromSuperview();
    }
}

// Turns the two texts white while the row is highlighted and gives them back the colours set in
// build(): black for the name, grey for the id.
void LRUserListCell1::setHighlighted(bool on, bool animated) {
    TableViewCell::setHighlighted(on, animated);
    // One test covers both labels, because build() makes them together.
    if (!nameLabel_) return;  // not built yet
    nameLabel_->setTextColor(on ? gfx::Color::whiteColor() : gfx::Color::blackColor());
    rxLabel_->setTextColor(on ? gfx::Color::whiteColor() : gfx::Color::grayColor());
}

// May be called off the main thread: it touches no view and only posts the image to the main loop.
// An object that isn't an image, or a null image, is ignored.
void LRUserListCell1::upadtePhotoImageView(const platform::Notification& notification) {
    const auto* image = std::any_cast<gfx::ImagePtr>(&notification.object);
    if (!image || !*image) return;
    // Held weakly, so that a waiting post doesn't keep a discarded row alive.
    std::weak_ptr<LRUserListCell1> self =
        std::static_pointer_cast<LRUserListCell1>(shared_from_this());
    gfx::ImagePtr picture = *image;
    ui::mainLoop().post([self, picture] {
        if (auto s = self.lock()) s->updatePhotoImageViewPart(picture);
    });
}

// Replaces whatever photo is shown; it must run on the thread that constructed the row.
void LRUserListCell1::updatePhotoImageViewPart(const gfx::ImagePtr& image) {
    RC_CHECK_THREAD(thread_);
    photoImageView_->setImage(image);
}
