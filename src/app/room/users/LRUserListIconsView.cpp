/*
 * Builds a row's badge strip by clearing it and then appending fixed-size places from left to
 * right. width_ is the shared cursor: removeAllSubViews resets it, addBadge puts the next place
 * there and moves it on, and fitWidth turns its last value into the frame's width. Both
 * updateWithUserItem methods keep that order and differ in the badges they append.
 */
#include "app/room/users/LRUserListIconsView.h"

#include "app/router/LRViewUitily.h"
#include "app/widgets/LRImageCategory.h"
#include "model/items/LRUserItem.h"
#include "platform/ui/ImageView.h"

LRUserListIconsView::LRUserListIconsView(const std::shared_ptr<LRUserItem>& user)
    : View(ui::Rect{0, 0, 0, kBadgeSide}) {
    setBackgroundColor(gfx::Color::clear());
    if (user) updateWithUserItem(user);
}

void LRUserListIconsView::removeAllSubViews() {
    const auto badges = subviews();  // a copy: removing changes the list
    for (const auto& v : badges) v->removeFromSuperview();
    width_ = 0;
}

// The place is added and width_ moves on even when the name is null, so the badges after it don't
// shift.
void LRUserListIconsView::addBadge(const std::optional<std::string>& pictureName) {
    auto badge = std::make_shared<ui::ImageView>(ui::Rect{width_, 0, kBadgeSide, kBadgeSide});
    badge->setBackgroundColor(gfx::Color::clear());
    if (pictureName) badge->setImage(LRImageCategory::imageWithName(*pictureName));
    addSubview(badge);
    width_ += kBadgeSide;
}

void LRUserListIconsView::fitWidth() {
    const ui::Rect f = frame();
    setFrame({f.x(), f.y(), width_, kBadgeSide});
}

void LRUserListIconsView::updateWithUserItem(const std::shared_ptr<LRUserItem>& user) {
    removeAllSubViews();
    if (user) {
        // Any sexType other than 1 gets the male picture.
        addBadge(std::string(user->sexType.get() == kFemale ? kFemalePicture : kMalePicture));
        if (auto seller = LRViewUitily::userSellerImageName(user->isSeller.get())) addBadge(seller);
        // The level badge only when its picture exists.
        if (auto level = LRViewUitily::userLevelImageName(user->peerLevel(), user->vipLevel.get());
            level && LRImageCategory::imageWithName(*level))
            addBadge(level);
        // The power badge keeps its place even without its picture.
        if (user->showPower()) addBadge(LRViewUitily::userPowerImageName(user->power.get()));
        // For a seller with no level picture and no power, sex sits at x 0, seller at 20 and
        // camera at 40, so the strip ends 60 wide.
        addBadge(user->hasCamera.get() ? std::optional<std::string>(kCameraPicture) : std::nullopt);
    }
    fitWidth();
}

// The base constructor gets no user here and so adds no badges of its own. The update also runs
// for a null user, leaving one empty camera place, 20 wide.
LRUserListIconsView1::LRUserListIconsView1(const std::shared_ptr<LRUserItem>& user) {
    updateWithUserItem(user);
}

// This hides the base method and doesn't override it: a call through an LRUserListIconsView
// pointer builds the longer strip.
void LRUserListIconsView1::updateWithUserItem(const std::shared_ptr<LRUserItem>& user) {
    removeAllSubViews();
    if (user && user->showPower()) addBadge(LRViewUitily::userPowerImageName(user->power.get()));
    addBadge(user && user->hasCamera.get() ? std::optional<std::string>(kCameraPicture)
                                           : std::nullopt);
    fitWidth();
}
