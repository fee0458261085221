/*
 * Connects the base screens, the room screen, the router and the video tiles to the services held
 * by the composition. Most calls go straight to the hub, the account, room or media service, or
 * the utility object. The base, room and tile adapters test c_ at each use and without it do
 * nothing, give an empty answer or fall back to their base class. The router adapter holds the
 * composition by reference instead, so it must not outlive it. The router and the application
 * delegate are held weakly and locked for the length of a call.
 */
#include "app/shell/LRShellEnvironments.h"

#include <map>

#include "app/base/LRBaseViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/shell/LRAppComposition.h"
#include "app/shell/LRAppDelegate.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Device.h"
#include "platform/ui/Window.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/media/LRMediaWebclientManger.h"
#include "services/room/LRRoomWebClientManager.h"
#include "services/web/LRWebClientManager.h"

namespace {
// The item is reached through the current user, so without a user there is no current room either.
// Callers must test the result for null.
std::shared_ptr<LRCurrentRoomItem> currentRoomOf(LRAppComposition& c) {
    auto user = c.hub().currentUserItem();
    return user ? user->currentRoomItem.get() : nullptr;
}
}  // namespace

// ---- the base screens -------------------------------------------------------------------

LRShellBaseEnvironment::LRShellBaseEnvironment(LRAppComposition& composition,
                                               std::weak_ptr<LRViewUitily> router)
    : c_(&composition), router_(std::move(router)) {}

// The screen takes both roles in one call, so the hub and the account service report to the same
// screen; setting only one would split their events between two screens.
void LRShellBaseEnvironment::takeDelegateRoles(
    const std::shared_ptr<LRBaseViewController>& screen) {
    if (!c_) return;
    c_->hub().setDelegate(screen);
    c_->account().setDelegate(screen);
}

bool LRShellBaseEnvironment::isLogin() const {
    return c_ && c_->account().isLogin;
}

bool LRShellBaseEnvironment::getUserIsLogOut() const {
    return c_ && c_->hub().getUserIsLogOut();
}

std::optional<std::string> LRShellBaseEnvironment::updateContent() const {
    return c_ ? c_->hub().updateContent : std::nullopt;
}

std::optional<int64_t> LRShellBaseEnvironment::currentUserId() const {
    // No value means no composition or no user, which keeps that case apart from a user whose id
    // happens to be 0.
    if (!c_) return std::nullopt;
    if (auto user = c_->hub().currentUserItem()) return user->ID.get();
    return std::nullopt;
}

int LRShellBaseEnvironment::examineNetWorkStatus() const {
    // The qualified call runs the base class's own version; an unqualified one would come back
    // here and never end.
    return c_ ? c_->utility().examineNetWorkStatus() : LRBaseEnvironment::examineNetWorkStatus();
}

bool LRShellBaseEnvironment::isAdvanceVersion() const {
    return c_ ? c_->utility().isAdvanceVersion() : LRBaseEnvironment::isAdvanceVersion();
}

void LRShellBaseEnvironment::upgradeApplication() {
    if (c_) c_->utility().upgradeApplication();
}

void LRShellBaseEnvironment::setCurrentRoomPassword(const std::string& password) {
    if (!c_) return;
    // The password belongs to the current room item, so it is dropped when there is no such room.
    if (auto room = currentRoomOf(*c_)) room->password.set(password);
}

std::string LRShellBaseEnvironment::currentRoomPassword() const {
    // An empty string stands both for no current room and for a room whose password is empty;
    // callers cannot tell them apart.
    auto room = c_ ? currentRoomOf(*c_) : nullptr;
    return room ? room->password.get() : std::string();
}

void LRShellBaseEnvironment::enterRoomWithPassword(const std::string& password) {
    if (c_) c_->room().enterRoomWithPassword(password);
}

void LRShellBaseEnvironment::loginWithSaveUser() {
    // This goes through the router, not straight to the account service as
    // LRShellRouterEnvironment::loginWithSaveUser() does; nothing happens once the router is gone.
    if (auto r = router_.lock()) r->loginWithSaveUser();
}

platform::UserDefaults& LRShellBaseEnvironment::defaults() {
    // The reference comes from the utility's environment, whose defaults pointer must be set.
    // Callers should not keep it longer than the composition lives.
    return c_ ? *c_->utility().environment().defaults : LRBaseEnvironment::defaults();
}

platform::NotificationCenter& LRShellBaseEnvironment::notifications() {
    return c_ ? c_->center() : LRBaseEnvironment::notifications();
}

// ---- the room screen ----------------------------------------------------------------------

LRShellRoomEnvironment::LRShellRoomEnvironment(LRAppComposition& composition,
                                               std::weak_ptr<LRViewUitily> router)
    : c_(&composition), router_(std::move(router)) {}

void LRShellRoomEnvironment::setRoomDelegate(
    const std::shared_ptr<services::room::LRRoomWebClientDelegate>& screen) {
    if (c_) c_->room().setDelegate(screen);
}

void LRShellRoomEnvironment::setMediaDelegate(
    const std::shared_ptr<services::media::LRMediaWebclientMangerDelegate>& screen) {
    // The media service is tested on its own, as here and in the mic calls below it may be absent
    // while the composition is there.
    if (c_ && c_->media()) c_->media()->setDelegate(screen);
}

void LRShellRoomEnvironment::LogOutRoom() {
    if (c_) c_->room().LogOutRoom();
}

int LRShellRoomEnvironment::SendChat(int chatType, int64_t ID, const std::string& content,
                                     bool isPublic) {
    // Without a composition the answer is a plain 0, while the gift and flower calls below ask the
    // base class for theirs.
    return c_ ? c_->room().SendChat(chatType, ID, content, isPublic) : 0;
}

void LRShellRoomEnvironment::openVideoMicOfIndex(int micIndex) {
    if (c_ && c_->media()) c_->media()->openVideoMicOfIndex(micIndex);
}

void LRShellRoomEnvironment::closeVideoMicOfIndex(int micIndex) {
    if (c_ && c_->media()) c_->media()->closeVideoMicOfIndex(micIndex);
}

void LRShellRoomEnvironment::openAudioMicOfIndex(int micIndex) {
    if (c_ && c_->media()) c_->media()->openAudioMicOfIndex(micIndex);
}

void LRShellRoomEnvironment::GetUserInfo(int64_t userId) {
    if (c_) c_->account().GetUserInfo(userId);
}

bool LRShellRoomEnvironment::sendFeedBackContent(const std::string& text) {
    // The device model is sent along with the user's text. Without a composition nothing is sent
    // and the answer is false.
    return c_ && c_->account().sendFeedBackContent(text, ui::Device::model());
}

int LRShellRoomEnvironment::SendGift(int64_t toID, int64_t giftID, const std::string& giftName,
                                     int useCount) {
    return c_ ? c_->room().SendGift(toID, giftID, giftName, useCount)
              : LRRoomScreenEnvironment::SendGift(toID, giftID, giftName, useCount);
}

int LRShellRoomEnvironment::SendFlowerWithToID(int64_t toID, int index) {
    return c_ ? c_->room().SendFlowerWithToID(toID, index)
              : LRRoomScreenEnvironment::SendFlowerWithToID(toID, index);
}

void LRShellRoomEnvironment::changeHermitState(bool hermit) {
    if (c_) c_->room().changeHermitState(hermit);
}

void LRShellRoomEnvironment::closeAudioMicOfIndex(int micIndex) {
    if (c_ && c_->media()) c_->media()->closeAudioMicOfIndex(micIndex);
}

int32_t LRShellRoomEnvironment::switchSaveRoom(bool add, int64_t roomID,
                                               const std::optional<std::string>& roomName) {
    return c_ ? c_->account().switchSaveRoom(add, roomID, roomName)
              : LRRoomScreenEnvironment::switchSaveRoom(add, roomID, roomName);
}

std::string LRShellRoomEnvironment::backpackPageURL() const {
    // An empty string tells the caller that there is no page to open; otherwise the path is put on
    // the configured site host.
    return c_ ? c_->hub().hosts().url(services::web::WebRole::Site, "/mobile.php") : "";
}

namespace {

// The sharing sheet's rows and what a tap on each does.
class ShellShareSheet : public ui::ActionSheetDelegate,
                        public std::enable_shared_from_this<ShellShareSheet> {
  public:
    explicit ShellShareSheet(LRRoomShareSheet sheet) : sheet_(std::move(sheet)) {}
    // Must be called on an object owned by a shared_ptr, since it hands itself to the sheet as
    // delegate. Nothing is shown when the presenting screen has already gone.
    void show() {
        auto presenter = sheet_.presenter.lock();
        if (!presenter) return;
        std::vector<std::string> titles;
        // One title per platform in the same order, so that the button's place leads back to the
        // platform after a tap.
        for (const std::string& name : sheet_.platforms) titles.push_back(titleOf(name));
        sheetView_ = std::make_shared<ui::ActionSheet>(std::nullopt, shared_from_this(),
                                                       std::string("取消"), std::nullopt, titles);
        sheetView_->showInView(*presenter->view());
    }
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override {
        // Button numbers count the sheet's own buttons too: if the first platform button is number
        // 1, button 3 gives place 2, the third platform. The cancel button and numbers outside the
        // list do nothing; the test for a negative place must stay ahead of the cast to size_t,
        // which would turn it into a huge number.
        const int at = buttonIndex - sheet.firstOtherButtonIndex();
        if (buttonIndex == sheet.cancelButtonIndex() || at < 0 ||
            size_t(at) >= sheet_.platforms.size())
            return;
        const std::string& name = sheet_.platforms[size_t(at)];
        // A custom platform acts only if it has a click function, which is given the presenter, or
        // null if that screen has gone by then. Without such a function the tap is only logged.
        for (const auto& p : sheet_.customPlatforms)
            if (p.name == name && p.onClick) return p.onClick(sheet_.presenter.lock());
        RC_LOGI("share: no client of %s on this system", name.c_str());
    }

  private:
    std::string titleOf(const std::string& name) const {
        // A custom platform's display name wins over the built-in title of the same name. A name
        // found in neither place is shown as it is: "renren" becomes "人人网", while an unlisted
        // "abc" stays "abc".
        for (const auto& p : sheet_.customPlatforms)
            if (p.name == name) return p.displayName;
        static const std::map<std::string, std::string> kTitles = {
            {"qzone", "QQ空间"},  {"tolvi", "微博"},         {"tencent", "腾讯微博"},
            {"renren", "人人网"}, {"wxsession", "微信好友"}, {"wxtimeline", "微信朋友圈"}};
        auto it = kTitles.find(name);
        return it != kTitles.end() ? it->second : name;
    }
    // A copy of the request, because the tap comes after show() has returned and still needs the
    // platform list and the click functions.
    LRRoomShareSheet sheet_;
    std::shared_ptr<ui::ActionSheet> sheetView_;
};

}  // namespace

void LRShellRoomEnvironment::presentShareSheet(const LRRoomShareSheet& sheet) {
    auto shown = std::make_shared<ShellShareSheet>(sheet);
    // The local pointer ends with this call while the tap comes later, so the object is also
    // stored here. Presenting again replaces the earlier one.
    shareSheet_ = shown;
    shown->show();
}

std::shared_ptr<LRCurrentUserItem> LRShellRoomEnvironment::currentUserItem() const {
    return c_ ? c_->hub().currentUserItem() : nullptr;
}

LRUitily& LRShellRoomEnvironment::utility() const {
    return c_ ? c_->utility() : LRRoomScreenEnvironment::utility();
}

LRViewUitily& LRShellRoomEnvironment::router() const {
    // The lock lasts only for this statement: the returned reference does not keep the router
    // alive, so use it at once and do not store it.
    if (auto r = router_.lock()) return *r;
    return LRRoomScreenEnvironment::router();
}

// ---- the router ----------------------------------------------------------------------------

LRShellRouterEnvironment::LRShellRouterEnvironment(LRAppComposition& composition,
                                                   std::weak_ptr<LRAppDelegate> delegate)
    : c_(composition),
      delegate_(std::move(delegate)),
      hosts_(model::ItemHosts::fromSettings(composition.settings())) {}

std::shared_ptr<ui::ViewController> LRShellRouterEnvironment::hallViewController() {
    auto d = delegate_.lock();
    // The hall belongs to the application delegate and is fetched anew at each call; null once the
    // delegate is gone.
    return d ? d->viewController() : nullptr;
}

std::shared_ptr<ui::Window> LRShellRouterEnvironment::window() {
    auto d = delegate_.lock();
    return d ? d->window() : nullptr;
}

bool LRShellRouterEnvironment::isLogin() {
    return c_.account().isLogin;
}

bool LRShellRouterEnvironment::loginRoom(const std::shared_ptr<LRRoomItem>& room) {
    return c_.room().loginRoom(room);
}

void LRShellRouterEnvironment::setCurrentRoomMicIndex(int micIndex) {
    // The index is stored unsigned, so a negative one is refused first: -1 would become 4294967295
    // with a 32-bit unsigned. The room then keeps its earlier index.
    if (micIndex < 0) return;
    if (auto room = currentRoomOf(c_)) room->currentMicIndex.set(unsigned(micIndex));
}

void LRShellRouterEnvironment::setRoomDelegate(const std::shared_ptr<ui::ViewController>& screen) {
    // A screen that follows no room event is no delegate: the role stays empty.
    c_.room().setDelegate(
        std::dynamic_pointer_cast<services::room::LRRoomWebClientDelegate>(screen));
}

int LRShellRouterEnvironment::loginWithSaveUser() {
    // The account service's number is returned as it is; the caller has to interpret it.
    return c_.account().loginWithSaveUser();
}

bool LRShellRouterEnvironment::isEnterBackground() {
    return c_.hub().isEnterBackground;
}

void LRShellRouterEnvironment::logOutLumora() {
    c_.hub().logOutLumora();
}

LRUitily& LRShellRouterEnvironment::utility() {
    return c_.utility();
}

// ---- the video tiles ----------------------------------------------------------------------

bool LRShellVideoTileEnvironment::isEnterBackground() {
    // The hub's flag is read at each call, so a tile that asks again sees a change at once.
    return c_ ? c_->hub().isEnterBackground : LRShowVideoViewEnvironment::isEnterBackground();
}

bool LRShellVideoTileEnvironment::getUserSwitchViedoIndex() {
    return c_ ? c_->utility().getUserSwitchViedoIndex()
              : LRShowVideoViewEnvironment::getUserSwitchViedoIndex();
}

bool LRShellVideoTileEnvironment::isWWANStatu() {
    return c_ ? c_->utility().isWWANStatu() : LRShowVideoViewEnvironment::isWWANStatu();
}

bool LRShellVideoTileEnvironment::getStopReceiveVideoWhenWWAN() {
    // Only the user's setting is given here; whether the mobile network is in use is the separate
    // question answered by isWWANStatu().
    return c_ ? c_->utility().getStopReceiveVideoWhenWWAN()
              : LRShowVideoViewEnvironment::getStopReceiveVideoWhenWWAN();
}

bool LRShellVideoTileEnvironment::isNotUserItem(int64_t userId) {
    return c_ ? c_->utility().isNotUserItem(userId)
              : LRShowVideoViewEnvironment::isNotUserItem(userId);
}

std::shared_ptr<LRUserItem> LRShellVideoTileEnvironment::speakerOfMic(const LRMicInfoItem& mic) {
    // The room's mics are written on the room's network thread under its lock.
    if (c_) {
        // The speaker is looked up by mic index, but only after the item itself is found in the
        // current room by its address. A tile still holding mic 2 of another room would otherwise
        // get the speaker on mic 2 of this one; it gets the base class's answer instead.
        if (auto room = currentRoomOf(*c_)) {
            for (const auto& m : room->micList())
                if (m.get() == &mic) return room->speakerItemWithMicIndex(mic.micIndex.get());
        }
    }
    return LRShowVideoViewEnvironment::speakerOfMic(mic);
}
