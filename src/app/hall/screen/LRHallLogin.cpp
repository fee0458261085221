// The hall's answers to the account's login results and to the results of a
// room entry it started.
#include "app/hall/screen/LRHallLayout.h"
#include "app/hall/screen/LRHallViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRShowVideoView.h"
#include "model/items/LRRoomItem.h"
#include "platform/ui/AlertView.h"
#include "services/web/LRResultCodes.h"

namespace L = hall::layout;

namespace {

// The account manager's login results the hall tells apart.
constexpr int32_t kLoggedIn = 1;
constexpr int32_t kWrongNameOrPassword = 2;
constexpr int32_t kRefusedWithReason = 5;
// The time-out alert's buttons.
constexpr int kQuitButton = 0;

}  // namespace

// The page waits in presentWhenShown, and through the weak handle a hall destroyed in the meantime
// presents nothing.
void LRHallViewController::enterLogInView() {
    presentWhenShown([self = weakHall()] {
        if (auto hall = self.lock())
            hall->router().enterLoginView(hall, L::kShowModal, /*showBack=*/false);
    });
}

// A case that breaks ends in the delayed login page. Success and the time-out return before it,
// the time-out because it brings its own retry.
void LRHallViewController::OnLoginWithType(int32_t type, int64_t userId,
                                           const std::string& failReason) {
    switch (type) {
        case kLoggedIn:
            // A result that comes before the view has loaded asks for no anchors here.
            if (currentViewDidLoad_) hallEnv_->getPopularityAnchorList();
            return;
        case kWrongNameOrPassword:
            addTipView(
                text("ERROR_LogInUser_Password_error", "您的用户名或密码输入错误，请重试！"));
            break;
        case kRefusedWithReason:
            addTipView(failReason);
            break;
        case services::kResultTimeOut:
            if (hallEnv_->isGuest()) {
                // A guest login is simply tried again.
                router().loginWithSaveUser();
            } else {
                auto alert = std::make_shared<ui::AlertView>(
                    "", text("ERROR_LogInUser_LogOut_Time", "登录超时，请您重新尝试！"),
                    sharedHall(), text("LRViewUitily8", "退出"),
                    std::vector<std::string>{text("LRViewUitily9", "重试")});
                // By this tag alertViewClickedButtonAtIndex tells the alert from those it leaves
                // to the base class.
                alert->setTag(L::kLoginTimeOutAlertTag);
                alert->show();
            }
            return;
        default:
            addTipView(text("ERROR_LogInUser_fail", "用户登录失败，请您重新尝试！"));
            break;
    }
    // The tip is up first; the login page follows 2000 ms later.
    performAfter(L::kLoginPageKey, L::kLoginPageDelayMs, &LRHallViewController::enterLogInView);
}

void LRHallViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    if (alert.tag() != L::kLoginTimeOutAlertTag) {
        LRHallBaseViewController::alertViewClickedButtonAtIndex(alert, buttonIndex);
        return;
    }
    if (buttonIndex == kQuitButton) {
        hallEnv_->exitProcess(0);
        return;
    }
    logInAction();
}

// ---- room entry --------------------------------------------------------------------------------

void LRHallViewController::loginRoomViewWithRoomItem(const LRRoomItem& room) {
    // The flag goes up only when the router takes the request. While it is up,
    // enterCurrentIndexRoomPart opens no new session and hot-anchor answers are dropped; both
    // result callbacks lower it.
    if (router().loginRoomWithRoomItem(room.ID.get(), room.name.get().value_or(""), sharedHall(),
                                       L::kFirstMic))
        isEnterRoomViewing_ = true;
}

void LRHallViewController::OnLoginRoomSucc() {
    // The popover leaves its member and loses its delegate before it is dismissed, so
    // popoverControllerDidDismissPopover does not run viewWillAppear on the hall while the room is
    // being entered.
    if (auto popover = std::move(roomListPopoverController_)) {
        popover->setDelegate(nullptr);
        popover->dismissPopoverAnimated(true);
    }
    removeFullLoadView();
    router().enterRoomHomeView();
    isEnterRoomViewing_ = false;
}

void LRHallViewController::OnLoginRoomFailed(int code, const std::optional<std::string>& error) {
    // Lowered before the preview is queued again, because enterCurrentIndexRoomPart opens no other
    // room while it is up.
    isEnterRoomViewing_ = false;
    startPreviewTileActivity();
    removeFullLoadView();
    setShouldShowVideo(false);
    enterCurrenIndexRoom();
    addTipView(error ? *error : text("ERROR_QVM_LOGIN_ROOM_ERROR", "进入房间失败，请您重新尝试！"));
}
