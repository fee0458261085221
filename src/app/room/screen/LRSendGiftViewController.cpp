/*
 * Builds the panel for sending a gift to one user in a room: a category bar over a gift grid, a
 * balance line, a circular strip of counts and a send button. Gifts are read from the current
 * room's catalogue on each use, while the controller keeps the chosen category, gift and count
 * position. Taps on the bar, grid, strip and arrows change that state and refresh the tiles
 * concerned. The send button checks the choice against the gifts now shown, passes it to the room
 * environment and turns the returned code into a tip, an alert or the closing of the panel.
 * loadView has to run before the widgets exist, so handlers that can fire without them test for
 * null.
 */
#include "app/room/screen/LRSendGiftViewController.h"

#include <cstdio>
#include <cstdlib>

#include "app/room/richtext/TQTextStyleLabel.h"
#include "app/room/screen/LRGiftViewCell.h"
#include "app/room/screen/LRRoomViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRImageView.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRGiftItem.h"
#include "model/items/LRUserItem.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/StringsTable.h"
#include "platform/foundation/TextCodec.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

using platform::localizedString;

// The position in this table is the count's identity on the strip: currentNum_ stores the index,
// not the number. A new text needs kCountChoices raised with it, since extra texts do not compile
// and missing ones leave null pointers that cannot become a std::string.
constexpr const char* kCountTexts[LRSendGiftViewController::kCountChoices] = {
    "1", "9", "13", "14", "21", "66", "88", "99", "521", "666", "888", "999", "1314"};

// Answers of SendGift.
enum SendGiftCode {
    // The values must match what SendGift returns, as sendAction switches on the raw int. A code
    // outside this list produces no message.
    kGiftSent = 1,
    kGiftUserHermit = 2,
    kGiftReceiverHermit = 3,
    kGiftReceiverGone = 4,
    kGiftProfessionOnly = 5,
    kGiftNoNetwork = 1001,
    kGiftGuest = 1003,
};

std::shared_ptr<ui::Button> arrowButton(const ui::Rect& frame, const std::string& image) {
    auto b = std::make_shared<ui::Button>(frame);
    b->setImage(LRImageCategory::imageWithName(image), ui::ControlStateNormal);
    b->setTitleColor(gfx::Color::blackColor(), ui::ControlStateNormal);
    return b;
}

}  // namespace

LRSendGiftViewController::LRSendGiftViewController(std::shared_ptr<LRUserItem> userItem,
                                                   std::shared_ptr<LRRoomScreenEnvironment> roomEnv,
                                                   std::shared_ptr<LRBaseEnvironment> env)
    : LRRoomBaseViewController(std::move(roomEnv), std::move(env)),
      userItem_(std::move(userItem)) {}

LRSendGiftViewController::~LRSendGiftViewController() {
    // The observer is registered in loadView, so a controller whose view was never loaded has
    // nothing to remove.
    if (observing_) environment()->notifications().removeObserver(this);
    // The alert may still be on screen when the controller goes, so it must stop reporting here.
    if (hermitAlert_) hermitAlert_->setDelegate(nullptr);
}

// Works only once a shared_ptr owns the controller; shared_from_this throws inside the
// constructor. Work that hands out this pointer as a delegate therefore belongs in loadView or
// later.
std::shared_ptr<LRSendGiftViewController> LRSendGiftViewController::self() {
    return std::static_pointer_cast<LRSendGiftViewController>(shared_from_this());
}

// Out-of-range positions give an empty text, which sendAction's atoi would read as 0.
std::string LRSendGiftViewController::numValueWithIndex(int index) {
    if (index < 0 || index >= kCountChoices) return "";
    return kCountTexts[index];
}

std::string LRSendGiftViewController::balanceText(int64_t balance) {
    const std::string format = localizedString("BALANCEPOINT", "余额:%lld J点");
    char buf[128];
    // The format comes from the strings table: only its one %lld is filled.
    const size_t at = format.find("%lld");
    // A translation without the placeholder is shown as it stands, without the number.
    if (at == std::string::npos) return format;
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(balance));
    // The 4 skips the characters of "%lld". With the default text and a balance of 1234 the result
    // is "余额:1234 J点".
    return format.substr(0, at) + buf + format.substr(at + 4);
}

std::string LRSendGiftViewController::priceText(float price) {
    char buf[64];
    // "%.f" prints no decimals and rounds, so 9.6 becomes "10" and the full text "10 J点". Even the
    // largest float needs only 39 digits, which fits the buffer.
    std::snprintf(buf, sizeof buf, "%.f", static_cast<double>(price));
    return std::string(buf) + " " + localizedString("LRTopViewCell4", "J点");
}

// ---- building ---------------------------------------------------------------------------------

void LRSendGiftViewController::loadView() {
    RC_CHECK_MAIN_THREAD();
    auto v = std::make_shared<ui::View>(kViewFrame);
    v->setBackgroundColor(gfx::Color::clear());
    setView(v);
    auto me = self();

    auto backing = std::make_shared<ui::ImageView>(kGridBackingFrame);
    backing->setImage(LRImageCategory::imageWithName("BG_info", "png", 10, 10));
    v->addSubview(backing);

    giftScrollView_ = std::make_shared<MYShowBoxScrollView>(kGridFrame, 0, kGridRows, kGridColumns,
                                                            kTileSize, me);
    giftScrollView_->setShouldShowActivetyView(true);
    giftScrollView_->setIsVerticalScroll(false);
    giftScrollView_->setPagingEnabled(false);
    giftScrollView_->setBackgroundColor(gfx::Color::clear());
    v->addSubview(giftScrollView_);

    auto balanceBar = std::make_shared<ui::ImageView>(kBalanceBarFrame);
    balanceBar->setImage(LRImageCategory::imageWithName("BG_room_balance"));
    v->addSubview(balanceBar);

    balanceLabel_ = std::make_shared<TQTextStyleLabel>(kBalanceLineFrame);
    balanceLabel_->setBackgroundColor(gfx::Color::clear());
    balanceLabel_->font = gfx::Font::systemFont(kFontSize);
    balanceLabel_->textColor = LRGiftViewCell::textColor();
    v->addSubview(balanceLabel_);

    auto caption = std::make_shared<ui::Label>(kCountCaptionFrame);
    caption->setTextAlignment(gfx::TextAlignment::Left);
    caption->setFont(gfx::Font::systemFont(kFontSize));
    caption->setTextColor(LRGiftViewCell::textColor());
    caption->setBackgroundColor(gfx::Color::clear());
    caption->setText(localizedString("LRNewMediaViewController15", "数量:"));
    v->addSubview(caption);

    // Button handlers hold the controller weakly. A strong capture would close a cycle, because
    // the controller owns the view tree that owns the buttons and their handlers.
    std::weak_ptr<LRSendGiftViewController> weak = me;
    auto left = arrowButton(kLeftArrowFrame, "Btn_gift_left");
    left->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto s = weak.lock()) s->leftAction();
        },
        ui::ControlEventTouchUpInside);
    v->addSubview(left);

    auto stripBacking = std::make_shared<ui::ImageView>(kStripBackingFrame);
    stripBacking->setImage(LRImageCategory::imageWithName("BG_room_send_gift_num", "png", 10, 10));
    v->addSubview(stripBacking);

    numView_ = std::make_shared<IAInfiniteGridView>(kStripFrame);
    numView_->setDataSource(me);
    numView_->setGridDelegate(me);
    numView_->setCircular(true);
    numView_->setPaging(true);
    numView_->setSelectedShowX(kStripSelectedX);
    numView_->setGridSize(kCountTileSize);
    v->addSubview(numView_);
    // The data source and layout settings are in place before this, because reloading asks the
    // controller for the number of tiles and their views.
    numView_->reloadData();
    numView_->jumpToIndex(0);

    auto right = arrowButton(kRightArrowFrame, "Btn_gift_right");
    right->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto s = weak.lock()) s->rightAction();
        },
        ui::ControlEventTouchUpInside);
    v->addSubview(right);

    auto send = std::make_shared<ui::Button>(kSendButtonFrame);
    send->setBackgroundImage(LRImageCategory::imageWithName("Btn_send_gift"),
                             ui::ControlStateNormal);
    send->setBackgroundImage(LRImageCategory::imageWithName("Btn_send_gift_selected"),
                             ui::ControlStateHighlighted);
    send->setTitle(localizedString("LRNewMediaViewControlle1", "赠送"), ui::ControlStateNormal);
    send->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto s = weak.lock()) s->sendAction();
        },
        ui::ControlEventTouchUpInside);
    v->addSubview(send);

    updateBalanceLabel();
    // viewDidUnload leaves the observer registered, so the flag keeps a second loadView from
    // adding it twice. A notification that arrives while no view is loaded ends at the null check
    // in updateBalanceLabel.
    if (!observing_) {
        environment()->notifications().addObserver(this, kBalanceChangeNotification,
                                                   [weak](const platform::Notification&) {
                                                       if (auto s = weak.lock())
                                                           s->updateBalanceLabel();
                                                   });
        observing_ = true;
    }
    // Comes last because it fills giftScrollView_ and adds the category bar to the view set above.
    updateContent();
}

// Delegates are cleared before the references are dropped, since other owners such as the view
// tree may keep the widgets alive a little longer. The chosen category, gift and count are left
// untouched.
void LRSendGiftViewController::viewDidUnload() {
    if (giftScrollView_) giftScrollView_->setDelegate(nullptr);
    if (numView_) {
        numView_->setDataSource(nullptr);
        numView_->setGridDelegate(nullptr);
    }
    if (segmentedView_) segmentedView_->setDelegate(nullptr);
    giftScrollView_.reset();
    balanceLabel_.reset();
    numView_.reset();
    segmentedView_.reset();
}

// No current room and a room without a gift list both come back as an empty list, so callers need
// only check bounds.
std::vector<std::shared_ptr<LRSourceGiftCategoryItem>> LRSendGiftViewController::catalogue() const {
    auto room = roomEnv_->currentRoomItem();
    if (!room) return {};
    return room->sourceGiftList().value_or(LRCurrentRoomItem::GiftCategoryList{});
}

// Gives an empty list when the category index is out of range or its entry is null. The negative
// test has to precede the size_t cast, which would turn -1 into a huge number.
std::vector<std::shared_ptr<LRGiftItem>> LRSendGiftViewController::shownGifts() const {
    auto list = catalogue();
    if (currentCategoryIndex_ < 0 || size_t(currentCategoryIndex_) >= list.size() ||
        !list[size_t(currentCategoryIndex_)])
        return {};
    return list[size_t(currentCategoryIndex_)]->giftList();
}

// Rebuilds the category bar as well as the grid. If the current index is outside the catalogue,
// the existing bar stays and the grid is set to zero gifts.
void LRSendGiftViewController::updateContent() {
    auto list = catalogue();
    std::shared_ptr<LRSourceGiftCategoryItem> category;
    if (currentCategoryIndex_ >= 0 && size_t(currentCategoryIndex_) < list.size()) {
        category = list[size_t(currentCategoryIndex_)];
        if (segmentedView_) {
            segmentedView_->setDelegate(nullptr);
            segmentedView_->removeFromSuperview();
            segmentedView_.reset();
        }
        std::vector<std::string> names;
        // A null category still adds a name, keeping segment positions equal to catalogue
        // positions; selectedSegmentIndex uses the segment number directly as the category index.
        for (const auto& c : list) names.push_back(c ? c->name.get().value_or("") : "");
        segmentedView_ =
            std::make_shared<LRCustomSegmentedView>(kSegmentedFrame, names, kSegmentedStyle);
        segmentedView_->setDelegate(self());
        segmentedView_->setBackgroundColor(gfx::Color::clear());
        view()->addSubview(segmentedView_);
    }
    const auto gifts = category ? category->giftList() : std::vector<std::shared_ptr<LRGiftItem>>{};
    // An empty category leaves the earlier gift in giftItem_, which is why sendAction checks that
    // the gift is among those shown.
    if (!gifts.empty()) giftItem_ = gifts.front();
    giftScrollView_->setTotalCount(int32_t(gifts.size()));
    giftScrollView_->reloadData();
}

void LRSendGiftViewController::updateBalanceLabel() {
    RC_CHECK_MAIN_THREAD();
    if (!balanceLabel_) return;
    auto user = roomEnv_->currentUserItem();
    // Without a current user the line shows a balance of 0.
    const int64_t balance = user ? user->userBalance.get() : 0;
    const std::string digits = std::to_string(balance);
    TQTextStyleLabel& label = *balanceLabel_;
    label.text = balanceText(balance);
    label.startAddAttribution();
    // Marks only the digits: the range is a start and a length, so 1234 gives length 4. The start
    // is fixed, so the text before the number must be exactly kBalanceDigitsAt units long; in the
    // default text that prefix is 3.
    label.setAttributionText(gfx::Font::systemFont(kFontSize), LRGiftViewCell::markColor(),
                             {kBalanceDigitsAt, uint32_t(digits.size())});
    label.endAddAttribution();
    label.redraw();
}

// Refreshes the grid for the current category and leaves the category bar alone, unlike
// updateContent. That way the bar is not replaced while it is reporting a selection.
void LRSendGiftViewController::updateGiftListView() {
    const auto gifts = shownGifts();
    if (!gifts.empty()) giftItem_ = gifts.front();
    // The selection is reset before the view check, so it is right even when no grid is loaded.
    giftIndex_ = 0;
    if (!giftScrollView_) return;
    giftScrollView_->setTotalCount(int32_t(gifts.size()));
    giftScrollView_->reloadData();
}

// ---- category bar and grid ------------------------------------------------------------------

void LRSendGiftViewController::selectedSegmentIndex(int32_t index) {
    RC_CHECK_MAIN_THREAD();
    // Must be set first, because shownGifts reads it to find the new category's gifts.
    currentCategoryIndex_ = index;
    updateGiftListView();
}

ui::ViewPtr LRSendGiftViewController::styleBoxViewCellWithIndex(int32_t index) {
    const auto gifts = shownGifts();
    if (index < 0 || size_t(index) >= gifts.size() || !gifts[size_t(index)]) return nullptr;
    const auto& gift = gifts[size_t(index)];
    auto cell = std::make_shared<LRGiftViewCell>(LRGiftViewCell::kFrame);
    // Selection is decided by object identity, not by ID or position.
    cell->setSelectedState(gift == giftItem_);
    cell->imageViewPic()->setImageViewWithPath(gift->giftImageURLPath(), kGiftPictureSaveType);
    cell->nameLabel()->setText(gift->name.get().value_or(""));

    TQTextStyleLabel& price = *cell->balanceLabel();
    price.text = priceText(gift->price.get());
    // Counted in UTF-16 units rather than bytes, since the label's ranges are in those units: "J点"
    // is 2 units but 4 bytes in UTF-8.
    const size_t units = platform::utf16Length(*price.text);
    price.startAddAttribution();
    // Marks the price and leaves the trailing currency word plain. For "10 J点" units is 5, so a
    // word length of 2 would mark the first 3. The comparison prevents the unsigned subtraction
    // from wrapping on a shorter text.
    price.setAttributionText(
        gfx::Font::systemFont(kFontSize), LRGiftViewCell::markColor(),
        {0, uint32_t(units >= kCurrencyWordLength ? units - kCurrencyWordLength : 0)});
    price.endAddAttribution();
    price.redraw();
    return cell;
}

void LRSendGiftViewController::selectedItemIndex(int32_t index) {
    const auto gifts = shownGifts();
    if (index >= 0 && size_t(index) < gifts.size()) giftItem_ = gifts[size_t(index)];
    if (giftScrollView_) {
        // giftItem_ has already changed, so the old tile is refreshed as unselected and the new
        // one as selected. Going from tile 2 to tile 5 reloads 2, then 5, and only then does
        // giftIndex_ become 5.
        giftScrollView_->reloadDataWithIndex(giftIndex_);
        giftScrollView_->reloadDataWithIndex(index);
    }
    giftIndex_ = index;
}

// Updates just the selection mark of an existing cell, so the picture and texts are not built
// again. Views of another type and stale indexes are ignored.
void LRSendGiftViewController::updateBoxView(const ui::ViewPtr& view, int32_t index) {
    const auto gifts = shownGifts();
    auto cell = std::dynamic_pointer_cast<LRGiftViewCell>(view);
    if (!cell || gifts.empty() || index < 0 || size_t(index) >= gifts.size()) return;
    cell->setSelectedState(gifts[size_t(index)] == giftItem_);
}

// ---- count strip ----------------------------------------------------------------------------

uint32_t LRSendGiftViewController::numberOfInfiniteGrids(IAInfiniteGridView&) {
    return kCountChoices;
}

ui::ViewPtr LRSendGiftViewController::infiniteGridView(IAInfiniteGridView& grid, int32_t index) {
    auto tile =
        std::make_shared<ui::Button>(ui::Rect{0, 0, kCountTileSize.width, grid.frame().height()});
    tile->setBackgroundColor(gfx::Color::clear());
    tile->setTitle(numValueWithIndex(index), ui::ControlStateNormal);
    // A tile built while scrolling gets its look from currentNum_, so the highlight survives tiles
    // being recreated.
    setCountTileHighlighted(tile, index == currentNum_);
    std::weak_ptr<LRSendGiftViewController> weak = self();
    tile->addAction(
        [weak](ui::Control& sender, const ui::Event*) {
            auto s = weak.lock();
            auto* b = dynamic_cast<ui::Button*>(&sender);
            if (s && b) s->numTapAction(*b);
        },
        ui::ControlEventTouchUpInside);
    return tile;
}

// Accepts null, which the callers rely on when the tile they look up is not visible. Turning the
// highlight off also clears the background image.
void LRSendGiftViewController::setCountTileHighlighted(const ui::ViewPtr& view, bool on) {
    auto tile = std::dynamic_pointer_cast<ui::Button>(view);
    if (!tile) return;
    tile->setTitleColor(on ? gfx::Color::whiteColor() : gfx::Color::blackColor(),
                        ui::ControlStateNormal);
    tile->setBackgroundImage(
        on ? LRImageCategory::imageWithName("Btn_room_send_gift_num_selected") : nullptr,
        ui::ControlStateNormal);
}

void LRSendGiftViewController::didSelectGridAtIndex(IAInfiniteGridView& grid, int32_t index) {
    if (index < 0 || index >= kCountChoices) return;
    currentNum_ = index;
    // Reloading rebuilds the tiles, which moves the highlight to the new currentNum_ without
    // touching single tiles.
    grid.reloadData();
}

void LRSendGiftViewController::numTapAction(ui::Button& tile) {
    if (!numView_) return;
    // Tags on the strip are kTagBase plus the index: kTagBase + 4 gives 4, the count "21". Any
    // other tag falls outside the range and is dropped.
    const int index = tile.tag() - IAInfiniteGridView::kTagBase;
    if (index < 0 || index >= kCountChoices) return;
    // The old tile is cleared before the tapped one is marked. In the opposite order, tapping the
    // tile already chosen would leave it without a highlight.
    setCountTileHighlighted(numView_->viewWithIndexAndVisible(currentNum_), false);
    setCountTileHighlighted(std::dynamic_pointer_cast<ui::Button>(tile.shared_from_this()), true);
    currentNum_ = index;
    numView_->jumpToIndex(currentNum_);
}

void LRSendGiftViewController::moveCount(int step) {
    RC_CHECK_MAIN_THREAD();
    if (!numView_) return;
    setCountTileHighlighted(numView_->viewWithIndexAndVisible(currentNum_), false);
    // Adding kCountChoices keeps the left operand from going negative. With 13 choices, a step of
    // -1 from 0 gives 12 ("1314"), and +1 from 12 gives 26 % 13 = 0 ("1").
    currentNum_ = (currentNum_ + step + kCountChoices) % kCountChoices;
    numView_->jumpToIndex(currentNum_);
    // Looked up after the jump, because the target tile may not have been visible before it.
    setCountTileHighlighted(numView_->viewWithIndexAndVisible(currentNum_), true);
}

void LRSendGiftViewController::leftAction() {
    moveCount(-1);
}

void LRSendGiftViewController::rightAction() {
    moveCount(+1);
}

// ---- sending --------------------------------------------------------------------------------

void LRSendGiftViewController::tip(const std::string& key, const std::string& defaultText) {
    // Without a main room controller there is nowhere to show the tip, and it is dropped.
    if (auto room = roomEnv_->router().mainRoomViewController())
        room->addTipView(localizedString(key, defaultText));
}

void LRSendGiftViewController::sendAction() {
    RC_CHECK_MAIN_THREAD();
    if (!userItem_) {
        tip("ERROR_SEND_GIFT_USER_LEAVE", "您选择用户已不在房间");
        return;
    }
    // Only a gift the user sees chosen is sent: with an empty catalogue or an
    // empty category shown nothing is chosen, whatever was chosen before.
    const auto gifts = shownGifts();
    bool shown = false;
    // Null entries never match, so a true result also proves that giftItem_ is not null, and the
    // code below can dereference it.
    for (const auto& g : gifts) shown = shown || (g && g == giftItem_);
    if (!shown) {
        tip("LRSendGiftViewController1", "请先选择礼物");
        return;
    }
    // The strip's text is the source of the number: position 8 is "521", so 521 gifts are sent.
    const int count = std::atoi(numValueWithIndex(currentNum_).c_str());
    const int code = roomEnv_->SendGift(userItem_->ID.get(), giftItem_->ID.get(),
                                        giftItem_->name.get().value_or(""), count);
    switch (code) {
        case kGiftSent:
            // The cast is needed because removeGiftView is called on the concrete room controller.
            // Success is the one result that closes the panel.
            if (auto room = std::dynamic_pointer_cast<LRRoomViewController>(
                    roomEnv_->router().mainRoomViewController()))
                room->removeGiftView();
            break;
        case kGiftUserHermit:
            // An earlier alert is detached first, so only the newest one reports to this
            // controller.
            if (hermitAlert_) hermitAlert_->setDelegate(nullptr);
            hermitAlert_ = std::make_shared<ui::AlertView>(
                localizedString("ALERT_BUTTON_TITLE", "提示"),
                localizedString("TIP_SEND_CHAT_FAIL_HERMIT",
                                "您当前为隐身状态，请取消隐身后再进行此操作！"),
                self(), localizedString("ALERT_BUTTON_CAN", "取消"),
                std::vector<std::string>{localizedString("ALERT_BUTTON_OK", "确定")});
            hermitAlert_->show();
            break;
        case kGiftReceiverHermit:
            tip("ERROR_USER_HERMIT", "对方为隐身状态，不能发送礼物！");
            break;
        case kGiftReceiverGone:
            tip("ERROR_USER_LEAVE", "用户已经离开了房间！");
            break;
        case kGiftProfessionOnly:
            tip("SEND_USER_GIFT_ERROR", "该礼物只能送给特定职业人");
            break;
        case kGiftNoNetwork:
            // Calls addTipView directly because this message also carries an icon and a distance,
            // which tip() does not pass.
            if (auto room = roomEnv_->router().mainRoomViewController())
                room->addTipView(localizedString("ERROR_NETWORK_SET_NETWORK",
                                                 "无法连接网络，请配置您的网络重新尝试！"),
                                 "Icon_not_work", kNoNetworkTipDistance);
            break;
        case kGiftGuest:
            roomEnv_->router().tipUserResgisterAlert();
            break;
        default:
            break;
    }
}

void LRSendGiftViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert,
                                                             int buttonIndex) {
    // Alerts are told apart by address; those not raised by sendAction's hermit case belong to the
    // base class.
    if (&alert != hermitAlert_.get()) {
        LRRoomBaseViewController::alertViewClickedButtonAtIndex(alert, buttonIndex);
        return;
    }
    // Confirming only turns the hermit state off. The gift is not sent again, so the user has to
    // press send once more.
    if (buttonIndex != alert.cancelButtonIndex()) roomEnv_->changeHermitState(false);
}
