/*
 * Routes the app between its hall, room, login, web and recharge screens, and shows the alerts
 * that lead there. Everything it needs from outside comes through the environment, while the
 * registry makes the screens. Where the user is gets worked out on each call from the hall's
 * navigation stack, not from stored state. Room entry has two steps: a login request that names a
 * delegate, then the push of the room screen once that delegate reports success. Alerts carry a
 * tag, and the click handler uses it to choose the follow-up. Notifications reach it through weak
 * references, so it must be owned by a shared pointer.
 */
#include "app/router/LRViewUitily.h"

#include <cstdio>
#include <cstdlib>

#include "app/base/LRBaseViewController.h"
#include "app/base/LRNavigationController.h"
#include "app/widgets/MYShowBoxScrollView.h"
#include "model/items/LRRoomItem.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

std::string text(const std::string& key, const std::string& defaultText) {
    return platform::localizedString(key, defaultText);
}

std::string alertTitle() {
    return text("ALERT_BUTTON_TITLE", "提示");
}

std::string okTitle() {
    return text("ALERT_BUTTON_OK", "确定");
}

}  // namespace

// ---- the environment's defaults -------------------------------------------------------

const model::ItemHosts& LRRouterEnvironment::pictureHosts() {
    return model::itemEnvironment()->hosts();
}

LRUitily& LRRouterEnvironment::utility() {
    return LRUitily::defaultUitily();
}

void LRRouterEnvironment::exitProcess(int status) {
    ui::Application::shared().exitProcess(status);
}

// ---- life ---------------------------------------------------------------------------------

LRViewUitily& LRViewUitily::defaultUitily() {
    // Built on the first call and kept for the life of the process, with the default environment
    // and the default registry and notification center of create.
    static const std::shared_ptr<LRViewUitily> router =
        create(std::make_shared<LRRouterEnvironment>());
    return *router;
}

std::shared_ptr<LRViewUitily> LRViewUitily::create(std::shared_ptr<LRRouterEnvironment> environment,
                                                   LRScreenRegistry& registry,
                                                   platform::NotificationCenter& center) {
    std::shared_ptr<LRViewUitily> router(
        new LRViewUitily(std::move(environment), registry, center));
    // Observing waits until a shared pointer owns the router, because weak_from_this gives an
    // empty pointer inside the constructor and the handlers would then never find the router.
    router->observe();
    return router;
}

// The environment is never null: a null argument is replaced by a default one here and in
// setEnvironment, so the other methods use it without a check. The registry and the center are
// held by reference and must outlive the router.
LRViewUitily::LRViewUitily(std::shared_ptr<LRRouterEnvironment> environment,
                           LRScreenRegistry& registry, platform::NotificationCenter& center)
    : env_(environment ? std::move(environment) : std::make_shared<LRRouterEnvironment>()),
      registry_(registry),
      center_(center) {}

LRViewUitily::~LRViewUitily() {
    center_.removeObserver(this);
}

void LRViewUitily::observe() {
    std::weak_ptr<LRViewUitily> weak = weak_from_this();
    // Turns a member function into a notification handler. Locking the weak pointer keeps the
    // router alive while the step runs, and a notification that comes after its end does nothing.
    auto handler = [weak](void (LRViewUitily::*step)()) {
        return [weak, step](const platform::Notification&) {
            if (auto r = weak.lock()) ((*r).*step)();
        };
    };
    center_.addObserver(this, kRoomLostReConnection, handler(&LRViewUitily::OnRoomReConnection));
    center_.addObserver(this, kUserSequeezeLogOut, handler(&LRViewUitily::OnUserSequeezeLogOut));
    center_.addObserver(this, kBackgroundNoAudioLogOutTime,
                        handler(&LRViewUitily::backgroundNoAudioLogoutTime));
}

void LRViewUitily::setEnvironment(std::shared_ptr<LRRouterEnvironment> environment) {
    env_ = environment ? std::move(environment) : std::make_shared<LRRouterEnvironment>();
}

// ---- where the screens are --------------------------------------------------------------

std::shared_ptr<LRBaseViewController> LRViewUitily::mainHallViewController() const {
    // Null when there is no hall or when the hall is not a base screen; callers must check.
    return std::dynamic_pointer_cast<LRBaseViewController>(env_->hallViewController());
}

std::shared_ptr<ui::NavigationController> LRViewUitily::mainNavigationController() const {
    auto hall = env_->hallViewController();
    return hall ? hall->navigationController() : nullptr;
}

// Gives the room screen only while it is on top of the hall's stack. With another screen pushed
// over the room the result is null, and frontScreen then falls back to the hall.
std::shared_ptr<LRBaseViewController> LRViewUitily::mainRoomViewController() const {
    auto nav = mainNavigationController();
    if (!nav) return nullptr;
    auto top = nav->topViewController();
    if (!registry_.isScreen(top.get(), LRScreenId::Room)) return nullptr;
    return std::dynamic_pointer_cast<LRBaseViewController>(top);
}

std::shared_ptr<ui::Window> LRViewUitily::currentWindow() const {
    return env_->window();
}

std::shared_ptr<LRBaseViewController> LRViewUitily::frontScreen() const {
    if (auto room = mainRoomViewController()) return room;
    return mainHallViewController();
}

// ---- room entry -----------------------------------------------------------------------

bool LRViewUitily::loginRoomWithRoomItem(
    int64_t roomId, const std::string& roomName,
    const std::shared_ptr<LRBaseViewController>& viewController, int currentMicIndex) {
    // The checks run from cheap to costly: login state, room id, then the request itself. Each
    // failure shows its own tip and returns false before the mic index or the delegate is touched,
    // so a refused entry leaves the environment's room settings as they were.
    if (!env_->isLogin()) {
        // The hall, even when the room screen is on top.
        if (auto hall = mainHallViewController())
            hall->addTipView(text("NETWORK_LOADING_REPEAT_ERROR", "数据正在请求中，请稍后"));
        return false;
    }
    // Looked up once, so that a failure tip and the load view land on the same screen.
    auto front = frontScreen();
    if (roomId <= 0) {
        if (front)
            front->addTipView(
                text("TIP_NO_EXIT_ROOM", "手机端目前不存在此房间，请您尝试其它房间！"));
        return false;
    }
    auto room = std::make_shared<LRRoomItem>();
    room->initWithRoomID(roomId, roomName);
    if (!env_->loginRoom(room)) {
        if (front)
            front->addTipView(
                text("ERROR_NETWORK_SET_NETWORK", "无法连接网络，请配置您的网络重新尝试！"),
                "Icon_not_work");
        return false;
    }
    // True means only that the request was accepted. The outcome comes later through the delegate,
    // which has to remove the load view and, on success, open the room with enterRoomHomeView.
    env_->setCurrentRoomMicIndex(currentMicIndex);
    env_->setRoomDelegate(viewController);
    if (front) front->addFullLoadView(text("NETWORK_LOADING_NOW", "正在加载..."), kLoadViewAlpha);
    return true;
}

// Second step of room entry, called after the login has succeeded. Without a hall stack it logs
// and gives up; if the registry makes no room screen, nothing is pushed.
void LRViewUitily::enterRoomHomeView() {
    auto nav = mainNavigationController();
    if (!nav) {
        RC_LOGW("LRViewUitily::enterRoomHomeView: no main navigation stack");
        return;
    }
    LRScreenRequest request;
    request.currentMicIndex = 0;
    request.wantsFullScreenLayout = true;
    if (auto room = registry_.make(LRScreenId::Room, request)) nav->pushViewController(room, true);
}

void LRViewUitily::popToHallViewController(bool animated) {
    auto nav = mainNavigationController();
    if (!nav) return;
    // The room is looked up before the pop, since afterwards it is no longer on top and could not
    // be found. It is told that it will disappear only when it is the top screen.
    if (auto room = mainRoomViewController()) room->viewWillDisappear(false);
    nav->popToRootViewControllerAnimated(animated);
}

// ---- screens opened from a presenting screen ------------------------------------------

void LRViewUitily::openScreen(const std::shared_ptr<LRBaseViewController>& presenter,
                              const std::shared_ptr<LRBaseViewController>& screen, int showType) {
    // A null screen is accepted, which lets the callers pass on the registry's result unchecked.
    if (!presenter || !screen) return;
    if (showType == kShowModal) {
        // A modal screen gets a navigation stack of its own, so it can push further screens
        // without touching the presenter's stack. The bar is hidden and the parent set before
        // presentation, so both are in place when the screen comes up.
        auto nav = LRNavigationController::initWithRootViewController(screen);
        screen->setParentBaseViewController(presenter);
        nav->setNavigationBarHidden(true, false);
        // Full screen, coming up from the bottom (cover vertical); the older
        // systems' call and the completion-taking one present alike here.
        nav->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        presenter->presentViewController(nav, true);
    } else if (showType == kShowPushed) {
        auto nav = presenter->navigationController();
        if (!nav) {
            RC_LOGW("LRViewUitily: %s has no navigation stack to push on", presenter->className());
            return;
        }
        nav->pushViewController(screen, true);
    }
}

namespace {
bool knownShowType(int showType) {
    return showType == LRViewUitily::kShowModal || showType == LRViewUitily::kShowPushed;
}
}  // namespace

void LRViewUitily::enterWebView(const std::shared_ptr<LRBaseViewController>& viewController,
                                int showType, const std::string& urlString,
                                const std::string& title) {
    // An unknown show type stops here, before the registry builds a page that openScreen would
    // only drop.
    if (!viewController || !knownShowType(showType)) return;
    LRScreenRequest request;
    request.urlString = urlString;
    request.title = title;
    if (showType == kShowModal) {
        request.frame = kModalWebFrame;
    } else {
        // A pushed page fills the presenter: only the size is taken and the origin is set to zero,
        // because the bounds' own origin may be shifted. It also asks for the navigation bar and
        // back button, while a modal page gets a fixed frame.
        const ui::Rect bounds = viewController->view()->bounds();
        request.frame = {0, 0, bounds.width(), bounds.height()};
        request.isShowNavANDBack = true;
    }
    auto page = registry_.make(LRScreenId::WebPage, request);
    if (!page) return;
    DisableExtendedLayoutEdges(*page);
    ShiftSubviewsBelowStatusBar(*page->view());
    openScreen(viewController, page, showType);
}

void LRViewUitily::enterRegisterView(const std::shared_ptr<LRBaseViewController>& viewController,
                                     int showType) {
    if (!viewController || !knownShowType(showType)) return;
    openScreen(viewController, registry_.make(LRScreenId::Register), showType);
}

void LRViewUitily::enterLoginView(const std::shared_ptr<LRBaseViewController>& viewController,
                                  int showType, bool showBack) {
    if (!viewController || !knownShowType(showType)) return;
    LRScreenRequest request;
    request.showBackButton = showBack;
    openScreen(viewController, registry_.make(LRScreenId::Login, request), showType);
}

namespace {

// The screen a view belongs to: the nearest screen whose root view holds it.
std::shared_ptr<LRBaseViewController> screenOf(const std::shared_ptr<ui::View>& view) {
    // The walk starts at the view itself and goes up through its superviews. A controller that is
    // not a base screen is passed over, and a view that belongs to no base screen gives null.
    for (ui::ViewPtr v = view; v; v = v->superview())
        if (auto screen = std::dynamic_pointer_cast<LRBaseViewController>(v->viewController()))
            return screen;
    return nullptr;
}

}  // namespace

void LRViewUitily::enterRechargeView(const std::shared_ptr<ui::View>& view) {
    auto recharge = registry_.make(LRScreenId::Recharge);
    if (!recharge) return;
    DisableExtendedLayoutEdges(*recharge);
    // The navigation stack lays its screen out at the screen's size; the
    // popover then sizes the stack, and the screen follows it.
    recharge->view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                          ui::AutoresizingFlexibleHeight);
    auto nav = LRNavigationController::initWithRootViewController(recharge);
    auto popover = std::make_shared<ui::PopoverController>(nav);
    // The router is the popover's delegate so that it hears the dismissal and can wake the screen
    // underneath.
    popover->setDelegate(shared_from_this());
    popover->setPopoverContentSize(kRechargeSize);
    // Held here to keep the popover alive while it is shown, and compared by address when a
    // dismissal arrives. A new recharge popover takes the place of the one before.
    rechargePopover_ = popover;
    if (view) {
        // Remembered weakly: the screen under the popover may go away while it is open, and the
        // dismissal then has nothing to wake.
        rechargeUnder_ = screenOf(view);
        popover->presentPopoverFromRect(view->bounds(), *view, ui::PopoverArrowDirectionRight,
                                        true);
        return;
    }
    // Without a view, as from the balance alert, the popover is anchored in the room screen. When
    // the room is not on top, nothing is presented.
    auto room = mainRoomViewController();
    rechargeUnder_ = room;
    if (room)
        popover->presentPopoverFromRect(kRechargeAnchor, *room->view(),
                                        ui::PopoverArrowDirectionAny, true);
}

void LRViewUitily::popoverControllerDidDismissPopover(ui::PopoverController& popover) {
    // A dismissal from a popover that has since been replaced is ignored, since rechargeUnder_
    // already belongs to the newer one.
    if (&popover != rechargePopover_.get()) return;
    // The recharge page took the managers' roles while it was shown.
    if (auto under = rechargeUnder_.lock()) under->viewWillAppear(false);
    rechargeUnder_.reset();
}

bool LRViewUitily::loginWithSaveUser() {
    // Only 101 counts as success. 1001 also raises the network alert; any other result returns
    // false without a message, so the caller has to tell the user.
    const int result = env_->loginWithSaveUser();
    if (result == 101) return true;
    if (result == 1001) noNetWorkAlert();
    return false;
}

// ---- system version ------------------------------------------------------------------------

float LRViewUitily::deviceVersion() const {
    // strtof stops at the first character that does not fit a number, so "6.1.3" reads as 6.1 and
    // text without a leading number as 0. Only the first two parts of a version can be compared
    // this way.
    return std::strtof(ui::Device::systemVersion().c_str(), nullptr);
}

bool LRViewUitily::isAdvanceSixVersion() const {
    // Version 6.0 itself counts; "5.1.1" reads as 5.1 and does not.
    return deviceVersion() >= 6.0f;
}

// ---- alerts ------------------------------------------------------------------------------------

ui::AlertViewPtr LRViewUitily::makeAlert(
    const std::string& messageKey, const std::string& messageDefault, const std::string& cancelKey,
    const std::string& cancelDefault,
    const std::optional<std::pair<std::string, std::string>>& other, int tag) {
    // Builds an alert without showing it, so callers can store it first. The router becomes the
    // delegate, and the tag is set before the alert is shown because alertViewClickedButtonAtIndex
    // chooses its action by it. Without a second button the list stays empty and only the cancel
    // button remains.
    std::vector<std::string> others;
    if (other) others.push_back(text(other->first, other->second));
    auto alert = std::make_shared<ui::AlertView>(alertTitle(), text(messageKey, messageDefault),
                                                 shared_from_this(), text(cancelKey, cancelDefault),
                                                 std::move(others));
    alert->setTag(tag);
    return alert;
}

void LRViewUitily::tipUserResgisterAlert() {
    makeAlert("ERROR_USER_IS_GEUST_LIMIT", "您目前还是游客，请登录后重试！", "LRViewUitily4",
              "稍后注册", std::pair<std::string, std::string>{"USER_REGISTER_TEXT", "注册"},
              kRegisterAlertTag)
        ->show();
}

void LRViewUitily::tipUserResgisterAlert2() {
    makeAlert("ERROR_USER_IS_GEUST_LIMIT2", "3秒快速注册，感受流畅视频体验，畅享与主播一对一私聊！",
              "ALERT_BUTTON_CAN", "取消",
              std::pair<std::string, std::string>{"USER_REGISTER_TEXT", "注册"}, kRegisterAlertTag)
        ->show();
}

void LRViewUitily::balanceNoEnoughAlert() {
    makeAlert("ERROR_SEND_GIFT_AVAILABLE_REDUEC", "您的余额不足,请您充值后再操作！",
              "ALERT_BUTTON_CAN", "取消",
              std::pair<std::string, std::string>{"LRViewUitily6", "去充值"}, kBalanceAlertTag)
        ->show();
}

void LRViewUitily::isNotWifiAlert() {
    if (noWifiAlert_) return;  // one of its kind on screen at a time
    noWifiAlert_ = makeAlert("ERROR_NETWORK_NOT_WIFI",
                             "您正在使用非wifi上网，本产品可能会消耗较多流量并产生额外费用，"
                             "建议您将上网方式改为wifi。",
                             "ALERT_BUTTON_OK", "确定", std::nullopt, kNotWifiAlertTag);
    noWifiAlert_->show();
}

// The stored pointer is the sign that an alert is up, so repeated failures do not stack alerts. It
// is cleared when the user presses the button or through cancelNetWorkAlert; until then further
// calls do nothing.
void LRViewUitily::noNetWorkAlert() {
    if (noNetWorkAlert1_) return;
    noNetWorkAlert1_ =
        makeAlert("ERROR_NETWORK_SET_NETWORK", "无法连接网络，请配置您的网络重新尝试！",
                  "ALERT_BUTTON_OK", "确定", std::nullopt, kNoNetworkAlertTag);
    noNetWorkAlert1_->show();
}

void LRViewUitily::guestLoginOutTimeAlertViewPart() {
    makeAlert("LRViewUitily7", "游客登录超时", "LRViewUitily8", "退出",
              std::pair<std::string, std::string>{"LRViewUitily9", "重试"}, kGuestTimeOutAlertTag)
        ->show();
}

void LRViewUitily::guestLoginOutTimeAlertView() {
    std::weak_ptr<LRViewUitily> weak = weak_from_this();
    // Shown on a later turn of the main loop, not inside the caller. The weak pointer drops the
    // alert if the router is gone by then.
    ui::mainLoop().post([weak] {
        if (auto r = weak.lock()) r->guestLoginOutTimeAlertViewPart();
    });
}

void LRViewUitily::notExistAlert() {
    // No delegate is given, so the button only closes the alert and the click handler here is not
    // involved.
    std::make_shared<ui::AlertView>(alertTitle(), text("ERROR_USER_LEAVE", "用户已经离开了房间！"),
                                    nullptr, okTitle(), std::vector<std::string>{})
        ->show();
}

void LRViewUitily::titleAlertView(const std::string& message) {
    std::weak_ptr<LRViewUitily> weak = weak_from_this();
    // The message is captured by value, because the caller's string may be gone when the main loop
    // runs this. titleAlertViewPart shows the same alert at once.
    ui::mainLoop().post([weak, message] {
        if (auto r = weak.lock()) r->titleAlertViewPart(message);
    });
}

void LRViewUitily::titleAlertViewPart(const std::string& message) {
    std::make_shared<ui::AlertView>(alertTitle(), message, nullptr, okTitle(),
                                    std::vector<std::string>{})
        ->show();
}

void LRViewUitily::loginFailedAlert(const std::string& message) {
    // An empty message shows nothing, so callers may pass on whatever the login returned.
    if (message.empty()) return;
    titleAlertViewPart(message);
}

void LRViewUitily::cancelNoWifiAlert() {
    if (!noWifiAlert_) return;
    // Moving the pointer out empties the field before the dismissal. If the dismissal calls the
    // click handler, it finds no match and leaves the field alone, and a new alert can be shown
    // straight away.
    ui::AlertViewPtr alert = std::move(noWifiAlert_);
    alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
}

void LRViewUitily::cancelNetWorkAlert() {
    if (!noNetWorkAlert1_) return;
    ui::AlertViewPtr alert = std::move(noNetWorkAlert1_);
    alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
}

void LRViewUitily::showAlerTitle(const std::string& title,
                                 const std::shared_ptr<ui::AlertViewDelegate>& delegate,
                                 const std::string& alertMessage,
                                 const std::optional<std::string>& canButtonTitle,
                                 const std::vector<std::string>& otherButtonS) {
    // Answers go to the caller's delegate, not to the tag handling of this class. Only the latest
    // alert is held; dropping the reference to the one before does not dismiss it.
    mainAlert_.reset();
    mainAlert_ = std::make_shared<ui::AlertView>(title, alertMessage, delegate, canButtonTitle,
                                                 otherButtonS);
    mainAlert_->show();
}

void LRViewUitily::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    const int tag = alert.tag();
    // Cancel answers are handled first and always return, so the follow-up screens below open only
    // from another button. For the register and balance alerts cancel therefore does nothing more.
    if (buttonIndex == alert.cancelButtonIndex()) {
        // A late answer of an alert already cancelled leaves a newer one alone.
        if (tag == kNoNetworkAlertTag && noNetWorkAlert1_.get() == &alert) noNetWorkAlert1_.reset();
        if (tag == kNotWifiAlertTag && noWifiAlert_.get() == &alert) noWifiAlert_.reset();
        // Cancelling the guest time-out ends the process with status 0. It goes through the
        // environment, so a test can replace it.
        if (tag == kGuestTimeOutAlertTag) env_->exitProcess(0);
        return;
    }
    if (tag == kRegisterAlertTag) {
        enterRegisterView(frontScreen(), kShowModal);
    } else if (tag == kBalanceAlertTag) {
        enterRechargeView(nullptr);
    }
}

// ---- notification handlers -------------------------------------------------------------

void LRViewUitily::OnRoomReConnection() {
    // Only the room screen shows this tip; when it is not on top the notification passes without
    // effect.
    if (auto room = mainRoomViewController())
        room->addTipView(text("EXCEPTION_RECONNECTIONROOM_INFO", "与房间失去连接，稍后重连！"));
}

void LRViewUitily::OnUserSequeezeLogOut() {
    // The pop comes first and without animation, so that the login screen is presented from the
    // hall and not from a room that is leaving the stack.
    popToHallViewController(false);
    ui::Application::shared().setStatusBarHidden(false);
    enterLoginView(frontScreen(), kShowModal, false);
    // Posted to the main loop, so the alert appears after the login screen has been presented.
    titleAlertView(text("ERROR_SEQUEEZE_LOGOUT", "您的帐号在另一个地点登录，您被迫下线!"));
}

void LRViewUitily::backgroundNoAudioLogoutTime() {
    // The notification counts only while the app is in the background; in the foreground the user
    // stays logged in and on the current screen.
    if (!env_->isEnterBackground()) return;
    env_->logOutLumora();
    popToHallViewController(false);
    enterLoginView(mainHallViewController(), kShowModal, false);
}

// ---- pictures and badges -----------------------------------------------------------------

std::string LRViewUitily::photoImageString(int photoNum, int64_t userId) {
    // Numbers below the first uploaded one are shared pictures and need no user in the name.
    // Uploaded ones carry the user id so that two users' files differ: number n of user 42 gives
    // "42_n.png".
    if (photoNum < kFirstUploadedPhoto) return std::to_string(photoNum) + ".png";
    return std::to_string(userId) + "_" + std::to_string(photoNum) + ".png";
}

std::string LRViewUitily::photoImageURL(int photoNum, int64_t userId) const {
    const model::ItemHosts& hosts = env_->pictureHosts();
    const std::string name = photoImageString(photoNum, userId);
    // Uses the same boundary as photoImageString, and the two must stay together: the file name's
    // form decides which host and folder it is found under.
    if (photoNum < kFirstUploadedPhoto) return hosts.pictureHost + "/rx/client/3.0/face/80/" + name;
    return hosts.uploadPictureHost + "/upload/uploadimg/" + name;
}

std::optional<std::string> LRViewUitily::PathAtTemporary(const std::string& name) const {
    return env_->utility().PathAtTemporary(name);
}

gfx::ImagePtr LRViewUitily::photoImage(int photoNum) const {
    LRUitily& u = env_->utility();
    // The picture comes from the documents folder under the utility's file name, not the one made
    // by photoImageString above. No path means no image, so the result can be null.
    auto path = u.PathAtDocumentUserPhoto(u.photoImageString(photoNum));
    return path ? gfx::Image::fromFile(*path) : nullptr;
}

// Powers below 1 have no badge, so zero and negative values give no name.
std::optional<std::string> LRViewUitily::userPowerImageName(int power) {
    if (power < 1) return std::nullopt;
    return "Icon_user_power" + std::to_string(power);
}

std::optional<std::string> LRViewUitily::userLevelImageName(int peerLevel, int vipLevel) {
    constexpr int kLastVip = 127;
    constexpr int kLastPurpleStar = 136;
    // A peer level of 1 or more hides the vip level completely. Otherwise vip 1 to 127 has its own
    // icon and 128 to 136 counts as stars 1 to 9: 130 gives "Purple_show_star3". Anything outside
    // these ranges has no badge.
    if (peerLevel >= 1) return "Icon_peer" + std::to_string(peerLevel);
    if (vipLevel >= 1 && vipLevel <= kLastVip) return "Icon_vip" + std::to_string(vipLevel);
    if (vipLevel > kLastVip && vipLevel <= kLastPurpleStar)
        return "Purple_show_star" + std::to_string(vipLevel - kLastVip);
    return std::nullopt;
}

std::optional<std::string> LRViewUitily::userSellerImageName(bool seller) {
    if (!seller) return std::nullopt;
    return std::string("Icon_user_seller");
}

namespace {
// Adds the file ending only when there is a name, so a missing badge stays missing and does not
// become ".png". Power 3 gives "Icon_user_power3.png".
std::optional<std::string> withPng(std::optional<std::string> name) {
    if (name) *name += ".png";
    return name;
}
}  // namespace

std::optional<std::string> LRViewUitily::userPowerFullImageName(int power) {
    return withPng(userPowerImageName(power));
}

std::optional<std::string> LRViewUitily::userLevelFullImageName(int peerLevel, int vipLevel) {
    return withPng(userLevelImageName(peerLevel, vipLevel));
}

std::optional<std::string> LRViewUitily::userSellerFullImageName(bool seller) {
    return withPng(userSellerImageName(seller));
}

// ---- chat faces ------------------------------------------------------------------------------

std::vector<std::string> LRViewUitily::chatFaceList() const {
    std::vector<std::string> names;
    // Keeps the names in the order of the utility's list and drops the codes.
    for (const auto& [name, code] : env_->utility().chatFaceList()) names.push_back(name);
    return names;
}

std::shared_ptr<MYShowBoxScrollView> LRViewUitily::createChatFaceView(
    const std::shared_ptr<MYShowBoxScrollViewDelegate>& delegate) const {
    // The number of boxes is the number of faces at this moment; a list that changes later does
    // not alter a grid already made.
    auto grid = std::make_shared<MYShowBoxScrollView>(kChatFaceFrame,
                                                      int32_t(chatFaceList().size()), kChatFaceRows,
                                                      kChatFaceColumns, kChatFaceBox, delegate);
    grid->setShouldAddTapButton(false);
    grid->setBackgroundColor(ui::Color::rgba(244 / 255.0, 233 / 255.0, 203 / 255.0));
    grid->setOpaque(true);
    return grid;
}

// ---- transitions and animation blocks ------------------------------------------------------

void LRViewUitily::fadeAnimationWithView(
    const std::shared_ptr<ui::View>& view, double duration,
    const std::shared_ptr<ui::LayerAnimationDelegate>& delegate) {
    if (!view) return;
    auto fade = ui::Transition::animation();
    fade->type = ui::TransitionType::Fade;
    fade->duration = duration;
    fade->delegate = delegate;
    view->addAnimation(fade, kFadeKey);
}

void LRViewUitily::removeFadeAnimationWithView(const std::shared_ptr<ui::View>& view) {
    // Clears every animation of the view, not only the fade, so a push running on it ends as well.
    // removePushAnimationsWithView takes away just its own key.
    if (view) view->removeAllAnimations();
}

void LRViewUitily::pushAnimationWithView(const std::shared_ptr<ui::View>& view, int direction,
                                         double duration) {
    if (!view) return;
    // The position in this array is the direction number, so the order is part of the interface: 0
    // top, 1 left, 2 bottom, 3 right.
    static const ui::TransitionSubtype kSides[] = {
        ui::TransitionSubtype::FromTop, ui::TransitionSubtype::FromLeft,
        ui::TransitionSubtype::FromBottom, ui::TransitionSubtype::FromRight};
    auto push = ui::Transition::animation();
    push->type = ui::TransitionType::Push;
    // Another direction leaves the transition's own default side.
    if (direction >= 0 && direction < 4) push->subtype = kSides[direction];
    push->duration = duration;
    push->fillMode = ui::FillMode::Forwards;
    view->addAnimation(push, kPushKey);
}

void LRViewUitily::removePushAnimationsWithView(const std::shared_ptr<ui::View>& view) {
    if (view) view->removeAnimation(kPushKey);
}

// Opens an animation block and leaves it open. The caller may add a stop handler with
// addSelectorWhenAnimationsStop, then changes the views and ends with commitAnimations; the
// settings apply to the changes made between the two.
void LRViewUitily::moveViewAnimations(double duration, bool repeatAuto) {
    ui::Animator::beginAnimations(kMoveAnimationID);
    ui::Animator::setAnimationDuration(duration);
    ui::Animator::setAnimationCurve(ui::AnimationCurve::EaseInOut);
    ui::Animator::setAnimationRepeatAutoreverses(repeatAuto);
}

void LRViewUitily::addSelectorWhenAnimationsStop(DidStop didStop) {
    ui::Animator::setAnimationDidStop(std::move(didStop));
}

void LRViewUitily::commitAnimations() {
    ui::Animator::commitAnimations();
}

void LRViewUitily::removeAnimationsWithView(const std::shared_ptr<ui::View>& view) {
    if (view) view->removeAnimation(kMoveAnimationID);
}
