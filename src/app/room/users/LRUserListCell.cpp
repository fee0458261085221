/*
 * Builds the row's views once, then refills them in place for a user or for the visitor count. The
 * factory constructs the row, builds it and, when given a user, fills it; later fills go straight
 * to updateWithUserItem or showGuestUserItemNum. Since one row may switch between the two, each
 * resets what the other leaves behind: hidden views, alpha, font and panel. A photo arrives either
 * through the photo view, which is given the router's address, or as a finished image in a
 * notification, which is passed on to the main loop.
 */
#include "app/room/users/LRUserListCell.h"

#include <any>
#include <utility>

#include "app/router/LRViewUitily.h"
#include "app/widgets/LRImageCategory.h"
#include "model/items/ItemConventions.h"
#include "model/items/LRUserItem.h"
#include "model/items/TextFormat.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/MainLoop.h"

namespace {

constexpr const char* kNameFormat = "%@  (%@)";

// The x from which the badge strip and the buttons are placed: 105 + 250 = 355.
double nameRight() {
    return LRUserListCell::kNameFrame.x() + LRUserListCell::kNameFrame.width();
}

}  // namespace

// build() is called here and not in the constructor because it uses shared_from_this, which needs
// a shared_ptr that already owns the row. With a null user the row is built but left unfilled.
std::shared_ptr<LRUserListCell> LRUserListCell::initWithStyle(
    ui::TableViewCellStyle style, std::string reuseIdentifier,
    const std::shared_ptr<LRUserItem>& user, const LRViewUitily* router) {
    auto cell = std::make_shared<LRUserListCell>(style, std::move(reuseIdentifier), router);
    cell->build();
    if (user) cell->updateWithUserItem(user);
    return cell;
}

LRUserListCell::LRUserListCell(ui::TableViewCellStyle style, std::string reuseIdentifier,
                               const LRViewUitily* router)
    : TableViewCell(style, std::move(reuseIdentifier)), router_(router) {
    // The fills check against the thread that constructs the row, so it has to be created on the
    // main thread.
    thread_.bindToCurrent();
}

LRUserListCell::~LRUserListCell() = default;

std::shared_ptr<ui::Button> LRUserListCell::makeButton(double x, const std::string& picture) {
    auto b = std::make_shared<ui::Button>(ui::Rect{x, kButtonY, kButtonSide, kButtonSide});
    b->setBackgroundColor(gfx::Color::clear());
    b->setBackgroundImage(LRImageCategory::imageWithName(picture), ui::ControlStateNormal);
    // The pressed look is found by name alone: a picture passed in needs a twin whose name ends in
    // "_selected".
    b->setBackgroundImage(LRImageCategory::imageWithName(picture + "_selected"),
                          ui::ControlStateHighlighted);
    contentView()->addSubview(b);
    return b;
}

void LRUserListCell::build() {
    setBackgroundColor(gfx::Color::clear());
    setClipsToBounds(true);
    contentView()->setBackgroundColor(gfx::Color::clear());

    photoImageView_ = std::make_shared<LRImageView>(kPhotoFrame);
    // Half of the 50-point side, so that together with the clipping below the square photo shows
    // as a circle.
    photoImageView_->setCornerRadius(kPhotoRadius);
    photoImageView_->setClipsToBounds(true);
    photoImageView_->setBackgroundColor(gfx::Color::clear());
    contentView()->addSubview(photoImageView_);
    defaultPhoto_ = LRImageCategory::imageWithName(kDefaultPhoto);

    nameLabel_ = std::make_shared<ui::Label>(kNameFrame);
    nameLabel_->setFont(gfx::Font::systemFont(kNameFontSize));
    nameLabel_->setTextColor(nameColor());
    nameLabel_->setAdjustsFontSizeToFitWidth(true);
    nameLabel_->setBackgroundColor(gfx::Color::clear());
    contentView()->addSubview(nameLabel_);

    // The strip starts at the name label's right edge, whatever the name.
    userListIconsView_ = std::make_shared<LRUserListIconsView>();
    userListIconsView_->setFrame({nameRight(), kIconsY, 0, LRUserListIconsView::kBadgeSide});
    contentView()->addSubview(userListIconsView_);

    // chatX is 355 + 210 = 565. The gift button stands one gap and one side further left, at
    // 487.5, and the report button as far to the right, at 642.5; it ends at 697.5, inside the
    // row's 773.
    const double chatX = nameRight() + kChatAfterName;
    sendGiftButton_ = makeButton(chatX - kButtonGap - kButtonSide, "Btn_room_userList_send_gift");
    sendChatButton_ = makeButton(chatX, "Btn_room_userList_send_chat");
    sendFeedBackButton_ =
        makeButton(chatX + kButtonSide + kButtonGap, "Btn_room_userList_send_feedback");
    // The row owns the buttons and they hold these closures, so a strong pointer here would make a
    // cycle that keeps the row alive.
    std::weak_ptr<LRUserListCell> self =
        std::static_pointer_cast<LRUserListCell>(shared_from_this());
    sendGiftButton_->addAction(
        [self](ui::Control&, const ui::Event*) {
            if (auto s = self.lock()) s->sendGiftAction();
        },
        ui::ControlEventTouchUpInside);
    sendChatButton_->addAction(
        [self](ui::Control&, const ui::Event*) {
            if (auto s = self.lock()) s->sendChatAction();
        },
        ui::ControlEventTouchUpInside);

    lineImageView_ = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName(kLinePicture));
    lineImageView_->setFrame({0, kLineY, kRowWidth, kLineHeight});
    contentView()->addSubview(lineImageView_);
}

// The line closes the row in both forms: collapsed, 68 + 2 is the row height of 70; expanded, 243
// + 2 = 245 is the panel's lower edge, 60 + 185.
void LRUserListCell::setLineY(double y) {
    lineImageView_->setFrame({0, y, kRowWidth, kLineHeight});
}

std::shared_ptr<ui::Label> LRUserListCell::panelLabel(const ui::Rect& frame) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setBackgroundColor(gfx::Color::clear());
    label->setFont(gfx::Font::systemFont(kPanelFontSize));
    label->setTextColor(panelColor());
    return label;
}

// Takes the old panel away on every fill and, if the row is expanded, makes a new one. The labels
// are members and outlive the panel, so they are moved into the new one instead of being made
// again.
void LRUserListCell::layoutPanel(LRUserItem& user) {
    if (auto old = viewWithTag(kPanelTag)) old->removeFromSuperview();
    if (!showUserInfo_) {
        // Collapsed, the label pointers become null, which is why the loops over the views test
        // each pointer.
        areaLabel_.reset();
        ageLabel_.reset();
        introLabel_.reset();
        setLineY(kLineY);
        return;
    }
    setLineY(kExpandedLineY);
    auto panel = std::make_shared<ui::ImageView>(
        LRImageCategory::imageWithName(kPanelPicture, "png", kPanelLeftCap, kPanelTopCap));
    panel->setFrame(kPanelFrame);
    panel->setTag(kPanelTag);
    // Under the buttons, whose lower edge it meets.
    contentView()->insertSubview(panel, 0);
    // The frames are relative to the panel, whose top is at 60: the area line at 30 appears at 90
    // in the row.
    if (!areaLabel_) areaLabel_ = panelLabel(kAreaFrame);
    if (!ageLabel_) ageLabel_ = panelLabel(kAgeFrame);
    if (!introLabel_) {
        introLabel_ = panelLabel(kIntroFrame);
        introLabel_->setNumberOfLines(0);
    }
    panel->addSubview(areaLabel_);
    panel->addSubview(ageLabel_);
    panel->addSubview(introLabel_);
    areaLabel_->setText(model::formatText(
        "%@ %@",
        {platform::localizedString("LRNewMediaViewController21", "地区 :"), user.areaString()}));
    ageLabel_->setText(model::formatText(
        "%@%@",
        {platform::localizedString("LRNewMediaViewController22", "年龄 :"), user.ageString()}));
    // The mood may be absent; the label is then emptied, so that a reused row doesn't keep the
    // previous user's text.
    const auto mood = user.moodContent.get();
    introLabel_->setText(
        mood ? model::formatText("%@%@", {platform::localizedString("INTRO_TITLE", "心情:"), *mood})
             : std::string());
}

// A null user changes nothing: the row keeps what it showed before. Otherwise the order matters:
// views are unhidden, then the panel is laid out, then alpha is set.
void LRUserListCell::updateWithUserItem(const std::shared_ptr<LRUserItem>& user) {
    RC_CHECK_THREAD(thread_);
    if (!user) return;
    // The visitor row uses a bold 18-point font on this same label.
    nameLabel_->setFont(gfx::Font::systemFont(kNameFontSize));
    // The visitor row may have hidden these.
    for (const ui::ViewPtr& v :
         {ui::ViewPtr(nameLabel_), ui::ViewPtr(photoImageView_), ui::ViewPtr(areaLabel_),
          ui::ViewPtr(ageLabel_), ui::ViewPtr(introLabel_), ui::ViewPtr(sendChatButton_),
          ui::ViewPtr(sendGiftButton_), ui::ViewPtr(sendFeedBackButton_),
          ui::ViewPtr(userListIconsView_)})
        if (v) v->setHidden(false);

    layoutPanel(*user);

    // Comes after layoutPanel, which may just have created the area and age labels at full alpha.
    // The 1.0 branch is needed too, to bring back a row that last showed a hermit.
    const double alpha = user->isHermitState.get() ? kHermitAlpha : 1.0;
    for (const ui::ViewPtr& v :
         {ui::ViewPtr(photoImageView_), ui::ViewPtr(nameLabel_), ui::ViewPtr(userListIconsView_),
          ui::ViewPtr(areaLabel_), ui::ViewPtr(ageLabel_)})
        if (v) v->setAlpha(alpha);

    // Set before the load starts, so that a reused row doesn't show the previous user's face while
    // the new photo is on its way. Without a router this picture stays.
    photoImageView_->setImage(defaultPhoto_);
    const int photo = user->phoneNum();
    // The photo number picks the save type: 31999 is still kept as a user photo (3), 32000 is
    // already temporary (2).
    if (router_)
        photoImageView_->setImageViewWithPath(
            router_->photoImageURL(photo, user->ID.get()),
            photo < kFirstUploadedPhoto ? kSaveUserPhoto : kSaveTemporary);

    // A name "Ann" with the id text "12" gives "Ann  (12)".
    nameLabel_->setText(
        model::formatText(kNameFormat, {model::textOrEmpty(user->name()), user->idString()}));
    userListIconsView_->updateWithUserItem(user);
}

// Ignores showUserInfo: the visitor row is collapsed in any case. Only the panel is removed here;
// label objects made for an expanded user stay, hidden, and the next expanded fill uses them
// again.
void LRUserListCell::showGuestUserItemNum(int count) {
    RC_CHECK_THREAD(thread_);
    if (auto old = viewWithTag(kPanelTag)) old->removeFromSuperview();
    setLineY(kLineY);
    // A row that showed a user loads his photo no more.
    photoImageView_->setImageViewWithPath(std::string(), kSaveTemporary);
    photoImageView_->setImage(defaultPhoto_);
    // The row may last have shown a hermit at half alpha.
    photoImageView_->setAlpha(1.0);
    photoImageView_->setHidden(false);
    nameLabel_->setHidden(false);
    nameLabel_->setAlpha(1.0);
    nameLabel_->setText(
        model::formatText(platform::localizedString("USER_S_COUNT", "%d个游客"), {int64_t(count)}));
    nameLabel_->setFont(gfx::Font::boldSystemFont(kVisitorFontSize));
    // The row stands for nobody: nothing to chat with, give to or report.
    for (const ui::ViewPtr& v :
         {ui::ViewPtr(areaLabel_), ui::ViewPtr(ageLabel_), ui::ViewPtr(introLabel_),
          ui::ViewPtr(userListIconsView_), ui::ViewPtr(sendChatButton_),
          ui::ViewPtr(sendGiftButton_), ui::ViewPtr(sendFeedBackButton_)})
        if (v) v->setHidden(true);
}

// The pointer form of any_cast gives null for an object of another type instead of throwing, so a
// notification without an image is dropped.
void LRUserListCell::upadtePhotoImageView(const platform::Notification& notification) {
    const auto* image = std::any_cast<gfx::ImagePtr>(&notification.object);
    if (!image || !*image) return;
    std::weak_ptr<LRUserListCell> self =
        std::static_pointer_cast<LRUserListCell>(shared_from_this());
    // The closure runs after this call has returned, so it takes its own reference to the image
    // and not one to the notification.
    gfx::ImagePtr picture = *image;
    ui::mainLoop().post([self, picture] {
        // The row may be gone by the time the loop gets here; the image is then dropped.
        if (auto s = self.lock()) s->updatePhotoImageViewPart(picture);
    });
}

void LRUserListCell::updatePhotoImageViewPart(const gfx::ImagePtr& image) {
    RC_CHECK_THREAD(thread_);
    photoImageView_->setImage(image);
}
