// Page 3 (other apps), the title bar's actions (room list, settings,
// favourite) and sharing. The popovers of the chat input bar and the gift
// results are in LRRoomGiftActions.cpp.
#include <cstdio>

#include "app/base/LRNavigationController.h"
#include "app/room/screen/LRRoomSettingViewController.h"
#include "app/room/screen/LRRoomViewController.h"
#include "app/router/LRScreenRegistry.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRShowVideoView.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRRoomItem.h"
#include "model/items/LRUserItem.h"
#include "model/items/TextFormat.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

using platform::localizedString;

// Page 3's features, in the order shown; the salary entry needs a power
// above kSalaryPower. Tags and pictures belong to the feature.
struct OtherApp {
    const char* key;
    const char* title;
    int tag;
    // Completes the picture's name: 2 gives "otherImage2".
    int image;
    bool needsPower;
};
constexpr int kGameTag = 30, kSalaryTag = 31, kBackpackTag = 32, kRechargeTag = 33;
// Table order is screen order. A skipped entry leaves no gap, because positions are counted over
// the entries shown, not over the table.
constexpr OtherApp kOtherApps[] = {
    {"LRNewMediaViewControllerOther1", "凿金蛋", kGameTag, 0, false},
    {"LRNewMediaViewControllerOther2", "领工资", kSalaryTag, 1, true},
    {"LRNewMediaViewControllerOther3", "背包", kBackpackTag, 2, false},
    {"LRSquareViewController7", "充值中心", kRechargeTag, 3, false},
};
// The comparison is strict: power 5 hides the salary entry and power 6 shows it.
constexpr int kSalaryPower = 5;
constexpr int kAppsPerRow = 6;
constexpr double kAppStepX = 70, kAppStepY = 75, kAppX = 40, kAppY = 10, kAppSize = 50;
constexpr double kAppCornerRadius = 5, kAppTitleHeight = 20, kAppTitleFontSize = 12;
const ui::Rect kShelfFrame{10, 50, 250, 15};  // y grows by kAppStepY per row

// Popover contents and sizes.
const ui::Size kRoomListSize{290, 460};
const ui::Size kSettingSize{320, 400};
const ui::Size kPagePopoverSize{320, 460};
const ui::Rect kBackpackFrame{0, 0, 320, 416};
constexpr int kTopRoomsListType = 3;
constexpr int kBackpackWebViewType = 1;

// Favourites.
constexpr int kStoreSent = 1, kStoreFull = 2, kStoreNoNetwork = 1001;
constexpr int kStoreAdded = 11, kStoreRemoved = 12;
constexpr double kRemoveToolViewAfterStore = 3.0;

gfx::Color otherAppTitleColor() {
    return gfx::Color::rgba(235 / 255.0, 221 / 255.0, 206 / 255.0);
}

ui::PopoverControllerPtr pagePopover(const std::shared_ptr<ui::ViewController>& content,
                                     ui::Size size,
                                     const std::shared_ptr<ui::PopoverControllerDelegate>& d) {
    auto popover = std::make_shared<ui::PopoverController>(content);
    popover->setPopoverContentSize(size);
    popover->setDelegate(d);
    return popover;
}

// The stack lays its screen out at the screen's size; the popover then sizes
// the stack, and the screen follows it.
void fitToStack(LRBaseViewController& page) {
    // Flexible width and height let the page follow its stack when the popover resizes it.
    page.view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                     ui::AutoresizingFlexibleHeight);
}

// The page's stack (empty for a null page: the page is pushed later).
std::shared_ptr<LRNavigationController> wrapped(const std::shared_ptr<LRBaseViewController>& page) {
    if (page) fitToStack(*page);
    auto nav = LRNavigationController::initWithRootViewController(page);
    nav->setBackImageString(std::nullopt);
    return nav;
}

}  // namespace

// ---- page 3 ---------------------------------------------------------------------------------

void LRRoomViewController::setupotherAPPView() {
    // Removing an earlier copy of this page as well as the public chat page lets the method run
    // again without stacking pages.
    removeViewWithTag(kPublicChatPageTag);
    removeViewWithTag(kOtherAppsPageTag);
    ui::ViewPtr page = addPageView(kOtherAppsPageTag, true);
    auto user = roomEnv_->currentUserItem();
    // With no current user the salary entry stays hidden.
    const bool salary = user && user->power.get() > kSalaryPower;
    int i = 0;
    for (const OtherApp& app : kOtherApps) {
        if (app.needsPower && !salary) continue;
        const int row = i / kAppsPerRow;
        // The shelf is added once, at the start of a row and before its buttons, so it lies
        // beneath them. Row 0 has it at y 50; a seventh entry would start row 1 with a shelf at y
        // 125.
        if (i % kAppsPerRow == 0) {
            auto shelf = std::make_shared<ui::ImageView>(
                ui::Rect{kShelfFrame.x(), kShelfFrame.y() + row * kAppStepY, kShelfFrame.width(),
                         kShelfFrame.height()});
            shelf->setImage(LRImageCategory::imageWithName("otherappbg"));
            page->addSubview(shelf);
        }
        // The third entry shown has i = 2, so x = 2 * 70 + 40 = 180 and y = 10. When the salary
        // entry is hidden the backpack moves up to i = 1 and x = 110.
        const ui::Rect frame{(i % kAppsPerRow) * kAppStepX + kAppX, row * kAppStepY + kAppY,
                             kAppSize, kAppSize};
        auto button = std::make_shared<ui::Button>(frame);
        button->setBackgroundImage(
            LRImageCategory::imageWithName("otherImage" + std::to_string(app.image)),
            ui::ControlStateNormal);
        button->setClipsToBounds(true);
        button->setCornerRadius(kAppCornerRadius);
        // The buttons share one handler, which tells them apart by this tag alone; a new entry in
        // the table also needs a case there.
        button->setTag(app.tag);
        addTouchUp(*button, &LRRoomViewController::showBreakEggViewController);
        page->addSubview(button);

        // The title starts at the button's lower edge, so in row 0 it spans y 60 to 80.
        auto title = std::make_shared<ui::Label>(
            ui::Rect{frame.x(), frame.maxY(), frame.width(), kAppTitleHeight});
        title->setFont(gfx::Font::boldSystemFont(kAppTitleFontSize));
        title->setTextColor(otherAppTitleColor());
        title->setTextAlignment(gfx::TextAlignment::Center);
        title->setBackgroundColor(gfx::Color::clear());
        title->setText(localizedString(app.key, app.title));
        page->addSubview(title);
        // Reached only for entries that are shown, which is what closes the gap after a skipped
        // one.
        ++i;
    }
}

void LRRoomViewController::showBreakEggViewController(ui::Button& sender) {
    auto user = roomEnv_->currentUserItem();
    // A missing user counts as a guest.
    const bool guest = !user || user->isGuest.get();
    LRScreenRegistry& registry = roomEnv_->router().registry();
    // The page is told the popover it lives in (it closes and resizes it),
    // so the popover is made first, around the page's empty stack.
    auto open = [&](LRScreenId id, LRScreenRequest q = {}) {
        auto nav = wrapped(nullptr);
        auto popover = pagePopover(nav, kPagePopoverSize, sharedRoom());
        // Has to be set before make, since the request is how the page gets its popover.
        q.popoverController = popover;
        auto page = registry.make(id, q);
        // Without a page nothing is presented, and popoverControllerRoom_ keeps its earlier value.
        if (!page) return;
        DisableExtendedLayoutEdges(*page);
        nav->pushViewController(page, false);
        // wrapped() had no page to fit when the stack was made, so the fitting is done here after
        // the push.
        fitToStack(*page);
        popover->presentPopoverFromRect(sender.bounds(), sender, ui::PopoverArrowDirectionLeft,
                                        true);
        // Holds the popover beyond this lambda, and lets selectedRoomItem dismiss it.
        popoverControllerRoom_ = popover;
    };
    switch (sender.tag()) {
        case kGameTag:
            if (guest) return roomEnv_->router().tipUserResgisterAlert();
            open(LRScreenId::BreakEgg);
            break;
        case kSalaryTag: {
            LRScreenRequest q;
            auto room = currentRoom();
            // A missing room or user is sent as id "0".
            q.roomId = std::to_string(room ? room->ID.get() : 0);
            q.userId = std::to_string(user ? user->ID.get() : 0);
            open(LRScreenId::RoomSalary, q);
            break;
        }
        case kBackpackTag: {
            if (guest) return roomEnv_->router().tipUserResgisterAlert();
            LRScreenRequest q;
            q.urlString = roomEnv_->backpackPageURL();
            q.title = localizedString("LRNewMediaViewControllerOther3", "背包");
            q.frame = kBackpackFrame;
            q.webViewType = kBackpackWebViewType;
            // Outside a room the user list of the request stays at its default and the page is
            // still opened.
            if (auto room = currentRoom()) q.packageUserArray = room->recentUserList();
            open(LRScreenId::WebPage, q);
            break;
        }
        case kRechargeTag:
            roomEnv_->router().enterRechargeView(sender.shared_from_this());
            break;
        default:
            break;
    }
}

// ---- title bar actions ----------------------------------------------------------------------

void LRRoomViewController::moreAction(ui::Button& sender) {
    cancelRemoveToolView();
    LRScreenRequest q;
    q.roomListType = kTopRoomsListType;
    // The callback travels with the request to a page whose popover this screen holds; a strong
    // pointer kept there would form a cycle and keep the screen alive.
    std::weak_ptr<LRRoomViewController> self = weakRoom();
    q.selectedRoomItem = [self](const std::shared_ptr<LRRoomItem>& room) {
        if (auto s = self.lock()) s->selectedRoomItem(room);
    };
    auto page = roomEnv_->router().registry().make(LRScreenId::RoomList, q);
    if (!page) return;
    // The list does not need to know its popover, so its page can be wrapped directly, unlike in
    // showBreakEggViewController.
    popoverControllerRoom_ = pagePopover(wrapped(page), kRoomListSize, sharedRoom());
    popoverControllerRoom_->presentPopoverFromRect(sender.bounds(), sender,
                                                   ui::PopoverArrowDirectionUp, true);
}

void LRRoomViewController::settingAction(ui::Button& sender) {
    cancelRemoveToolView();
    // Made directly rather than through the registry and shown without a navigation stack, which
    // is why its view's frame is set by hand below.
    auto setting = std::make_shared<LRRoomSettingViewController>(roomEnv_, environment());
    setting->setRoomViewController(sharedRoom());
    popoverControllerRoom_ = pagePopover(setting, kSettingSize, sharedRoom());
    setting->view()->setFrame({0, 0, kSettingSize.width, kSettingSize.height});
    popoverControllerRoom_->presentPopoverFromRect(sender.bounds(), sender,
                                                   ui::PopoverArrowDirectionRight, true);
}

void LRRoomViewController::selectedRoomItem(const std::shared_ptr<LRRoomItem>& room) {
    // The popover is closed before the null check, so a null room still dismisses the list.
    if (popoverControllerRoom_) popoverControllerRoom_->dismissPopoverAnimated(true);
    if (!room) return;
    roomEnv_->router().loginRoomWithRoomItem(room->ID.get(), room->name.get().value_or(""),
                                             sharedRoom(), 1);
}

void LRRoomViewController::saveRoomAction() {
    auto user = roomEnv_->currentUserItem();
    auto room = currentRoom();
    if (!user || !room) return;
    // The button is a toggle: a room already saved is removed, any other is added.
    const bool add = !user->isSaveRoomWithRoomID(room->ID.get());
    const int32_t code = roomEnv_->switchSaveRoom(add, room->ID.get(), room->name.get());
    cancelRemoveToolView();
    switch (code) {
        // Nothing is shown yet: the button's picture and the success tip wait for OnStoreRoom.
        case kStoreSent:
            break;
        case kStoreFull:
            // The upgrade hint goes to users whose vipLevel and peerLevel are both below 1; with
            // either at 1 or more, the plain message is shown.
            if (user->vipLevel.get() < 1 && user->peerLevel() < 1)
                addTipView(localizedString("LR_STORE_FAIL_FULL",
                                           "您收藏的房间已经达到上限，升级为Brivel获得更大容量"));
            else
                addTipView(localizedString("LR_STORE_FAIL_FULL1", "您收藏的房间已经达到上限！"));
            break;
        case kStoreNoNetwork:
            addTipView(localizedString("ERROR_NETWORK_SET_NETWORK",
                                       "无法连接网络，请配置您的网络重新尝试！"),
                       "Icon_not_work");
            break;
        // Any code not listed above ends in the general error tip.
        default:
            addTipView(localizedString("LR_STORE_FAIL_EXPECTION", "操作异常，请您重新尝试！"));
            break;
    }
}

void LRRoomViewController::OnStoreRoom(int64_t roomId, int32_t type, bool isSuc) {
    LRRoomBaseViewController::OnStoreRoom(roomId, type, isSuc);
    // Other types still reach the base class but change nothing on this screen.
    if (type != kStoreAdded && type != kStoreRemoved) return;
    auto bar = view()->viewWithTag(kToolViewTag);
    // The bar may already be gone. The lookup then yields null, the picture is left alone and the
    // tip still appears.
    auto button = std::dynamic_pointer_cast<ui::Button>(bar ? bar->viewWithTag(kFavouriteButtonTag)
                                                            : nullptr);
    const bool added = type == kStoreAdded;
    if (button)
        button->setBackgroundImage(
            LRImageCategory::imageWithName(added ? "Btn_home_save_is" : "Btn_home_save"),
            ui::ControlStateNormal);
    // saveRoomAction cancelled the removal of the tool view, so it is scheduled again here, 3
    // seconds from the reply.
    scheduleRemoveToolView(kRemoveToolViewAfterStore);
    addTipView(added ? "收藏成功" : "取消成功");
}

// ---- sharing --------------------------------------------------------------------------------

void LRRoomViewController::showShareView() {
    auto user = roomEnv_->currentUserItem();
    // No sheet is built for a guest or a missing user; they get the registration alert instead.
    if (!user || user->isGuest.get()) {
        roomEnv_->router().tipUserResgisterAlert();
        return;
    }
    LRRoomShareSheet sheet;
    sheet.presenter = sharedRoom();
    sheet.appKey = roomEnv_->utility().sharingAppKey();
    sheet.text = shareText();
    sheet.image = shareImage();
    sheet.platforms = shareToPlatforms();
    std::weak_ptr<LRRoomViewController> self = weakRoom();
    const std::pair<const char*, const char*> custom[] = {{"faceb", "facebook"},
                                                          {"twitte", "twitter"}};
    int shareType = 1;
    for (const auto& [name, display] : custom) {
        LRRoomSharePlatform p;
        p.name = name;
        p.displayName = display;
        p.iconName = display;
        // Copied for each platform, because the lambda runs later: facebook gets 1 and twitter
        // gets 2, following the order of custom.
        const int type = shareType++;
        p.onClick = [self, type](const std::shared_ptr<ui::ViewController>& presenter) {
            auto s = self.lock();
            // The sheet can outlive the room screen, so a click after the screen is gone does
            // nothing.
            if (!s || !presenter) return;
            LRScreenRequest q;
            q.shareType = type;
            // Text and picture are made anew at the click, so they follow the room's state at that
            // moment and can differ from those put in the sheet earlier.
            q.shareText = s->shareText();
            q.shareImage = s->shareImage();
            auto page = s->roomEnv_->router().registry().make(LRScreenId::Share, q);
            if (!page) return;
            auto nav = LRNavigationController::initWithRootViewController(page);
            nav->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
            presenter->presentViewController(nav, true);
        };
        sheet.customPlatforms.push_back(std::move(p));
    }
    roomEnv_->presentShareSheet(sheet);
}

std::string LRRoomViewController::shareText() const {
    auto room = currentRoom();
    // Without a room the name is empty, the id 0 and the mic index 0, and a message is still
    // built.
    const std::string roomName = room ? room->name.get().value_or("") : "";
    const int64_t roomId = room ? room->ID.get() : 0;
    const std::string url = roomEnv_->utility().appLicationURL();
    const int micIndex = room ? int(room->currentMicIndex.get()) : 0;
    auto speaker = speakerOfMic(micIndex);
    // An empty mic's placeholder (id 0) is nobody to recommend.
    const std::string name =
        speaker && speaker->ID.get() != 0 ? speaker->name().value_or("") : std::string();
    // A non-empty name also proves that speaker is not null, which the use of speaker->ID below
    // relies on.
    if (!name.empty())
        return model::formatText(
            localizedString("ROOM_SHARE_MESSAGE",
                            "#Lumora主播#之我推荐--%@(%lld),房间:%@(%lld)。视频邂逅地址:%@"),
            {name, speaker->ID.get(), roomName, roomId, url});
    return model::formatText(localizedString("ROOM_SHARE_MESSAGE_NO_USERNAME",
                                             "#Lumora主播#之我推荐,房间:%@(%lld)。视频邂逅地址:%@"),
                             {roomName, roomId, url});
}

gfx::ImagePtr LRRoomViewController::shareImage() const {
    // A missing cell, or a cell without a video tile, leads to a null picture rather than a
    // failure, so users of the result have to accept null.
    auto cell = currentMicCell();
    auto tile = std::dynamic_pointer_cast<LRShowVideoView>(cell ? cell->viewWithTag(kVideoTileTag)
                                                                : nullptr);
    return tile ? tile->createCurrentImage() : nullptr;
}

std::vector<std::string> LRRoomViewController::shareToPlatforms() {
    // The last two are the names showShareView gives its custom platforms; the spellings have to
    // stay the same in both places.
    return {"qzone", "tolvi", "tencent", "renren", "wxsession", "wxtimeline", "faceb", "twitte"};
}
