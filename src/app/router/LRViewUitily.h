// The screen router: the one object every screen asks to move between
// screens. It performs the single road into a room, pushes the room screen
// once the room login succeeded, opens the web, registration, login and
// recharge screens (made through LRScreenRegistry), raises the application's
// alerts (tags 1000 to 1004) and handles their buttons, and follows three
// application notifications: the room connection lost, the account logged in
// elsewhere, the application too long in the background. It also answers
// small shared questions: where the hall, the main navigation stack and the
// room screen are, the system version, the names of a user's photo file and
// badges, the chat-face list and picker, and the transitions of a view.
//
// The router holds no screens: it finds the hall and the window through its
// environment (the application delegate) every time.
//
// Thread: the main thread, except titleAlertView and
// guestLoginOutTimeAlertView, which may be called from any thread and move
// their work to the main loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/router/LRRouterEnvironment.h"
#include "app/router/LRScreenRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/PopoverController.h"

class LRBaseViewController;
class MYShowBoxScrollView;
class MYShowBoxScrollViewDelegate;

namespace platform {
class RunLoop;
}

namespace ui {
class LayerAnimationDelegate;
class NavigationController;
class View;
}  // namespace ui

class LRViewUitily : public ui::AlertViewDelegate,
                     public ui::PopoverControllerDelegate,
                     public std::enable_shared_from_this<LRViewUitily> {
  public:
    // Alert tags.
    static constexpr int kRegisterAlertTag = 1000;
    static constexpr int kBalanceAlertTag = 1001;
    static constexpr int kNotWifiAlertTag = 1002;
    static constexpr int kNoNetworkAlertTag = 1003;
    static constexpr int kGuestTimeOutAlertTag = 1004;
    // Show types of the enter* screens.
    static constexpr int kShowPushed = 0;
    static constexpr int kShowModal = 1;
    static constexpr double kLoadViewAlpha = 0.7;
    static constexpr ui::Size kRechargeSize{320, 460};
    static inline const ui::Rect kRechargeAnchor{487, 349, 50, 50};
    static inline const ui::Rect kModalWebFrame{0, 0, 1024, 704};
    static inline const ui::Rect kChatFaceFrame{0, 200, 1024, 352};
    static constexpr int kChatFaceRows = 3;
    static constexpr int kChatFaceColumns = 12;
    static constexpr ui::Size kChatFaceBox{85, 114};
    // Photo numbers from here on name uploaded photos.
    static constexpr int kFirstUploadedPhoto = 32000;
    // Notifications observed.
    static constexpr const char* kRoomLostReConnection = "RoomLostReConnection";
    static constexpr const char* kUserSequeezeLogOut = "OnUserSequeezeLogOut";
    static constexpr const char* kBackgroundNoAudioLogOutTime = "backgroundNoAudioLogOutTime";
    // Layer animation keys.
    static constexpr const char* kFadeKey = "Transition";
    static constexpr const char* kPushKey = "pushAnimation";
    static constexpr const char* kMoveAnimationID = "animationID";

    // The process's router, made on the first call and never freed; it uses
    // the shared screen registry and observes the default notification centre.
    static LRViewUitily& defaultUitily();
    // A router of its own (tests).
    static std::shared_ptr<LRViewUitily> create(
        std::shared_ptr<LRRouterEnvironment> environment,
        LRScreenRegistry& registry = LRScreenRegistry::shared(),
        platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter());
    ~LRViewUitily() override;
    LRViewUitily(const LRViewUitily&) = delete;
    LRViewUitily& operator=(const LRViewUitily&) = delete;

    void setEnvironment(std::shared_ptr<LRRouterEnvironment> environment);
    LRRouterEnvironment& environment() const { return *env_; }
    LRScreenRegistry& registry() const { return registry_; }

    // ---- fields
    const ui::AlertViewPtr& noNetWorkAlert1() const { return noNetWorkAlert1_; }
    const ui::AlertViewPtr& noWifiAlert() const { return noWifiAlert_; }
    const ui::AlertViewPtr& mainAlert() const { return mainAlert_; }
    bool isShowVideoTapFunctionTip() const { return isShowVideoTapFunctionTip_; }
    void setIsShowVideoTapFunctionTip(bool on) { isShowVideoTapFunctionTip_ = on; }
    const ui::PopoverControllerPtr& recharegPopoverController() const { return rechargePopover_; }
    // The popover delegate: the recharge popover tapped away.
    void popoverControllerDidDismissPopover(ui::PopoverController& popover) override;

    // ---- where the screens are
    std::shared_ptr<LRBaseViewController> mainHallViewController() const;
    std::shared_ptr<ui::NavigationController> mainNavigationController() const;
    // The top screen of the main stack when it is the room screen, else null.
    std::shared_ptr<LRBaseViewController> mainRoomViewController() const;
    std::shared_ptr<ui::Window> currentWindow() const;

    // ---- room entry and screens
    bool loginRoomWithRoomItem(int64_t roomId, const std::string& roomName,
                               const std::shared_ptr<LRBaseViewController>& viewController,
                               int currentMicIndex);
    void enterRoomHomeView();
    void popToHallViewController(bool animated);
    void enterWebView(const std::shared_ptr<LRBaseViewController>& viewController, int showType,
                      const std::string& urlString, const std::string& title);
    void enterRegisterView(const std::shared_ptr<LRBaseViewController>& viewController,
                           int showType);
    void enterLoginView(const std::shared_ptr<LRBaseViewController>& viewController, int showType,
                        bool showBack);
    // null: from the room screen's fixed spot (nothing without a room screen).
    void enterRechargeView(const std::shared_ptr<ui::View>& view);
    bool loginWithSaveUser();
    bool sendFlower(int64_t userId, int index) { return false; }

    // ---- system version
    float deviceVersion() const;
    float getSystemVersion() const { return deviceVersion(); }
    bool isAdvanceSixVersion() const;

    // ---- alerts
    void tipUserResgisterAlert();
    void tipUserResgisterAlert2();
    void balanceNoEnoughAlert();
    void isNotWifiAlert();
    void noNetWorkAlert();
    void guestLoginOutTimeAlertViewPart();
    void guestLoginOutTimeAlertView();
    void notExistAlert();
    void titleAlertView(const std::string& text);
    void titleAlertViewPart(const std::string& text);
    void loginFailedAlert(const std::string& text);
    void cancelNoWifiAlert();
    void cancelNetWorkAlert();
    void showAlerTitle(const std::string& title,
                       const std::shared_ptr<ui::AlertViewDelegate>& delegate,
                       const std::string& alertMessage,
                       const std::optional<std::string>& canButtonTitle,
                       const std::vector<std::string>& otherButtonS);
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // ---- notification handlers
    void OnRoomReConnection();
    void OnUserSequeezeLogOut();
    void backgroundNoAudioLogoutTime();

    // ---- pictures and badges
    static std::string photoImageString(int photoNum, int64_t userId);
    std::string photoImageURL(int photoNum, int64_t userId) const;
    // The file in the temporary folder's "RoomPic" when it exists.
    std::optional<std::string> PathAtTemporary(const std::string& name) const;
    // The logged-in user's own photo kept in Documents (null when absent).
    gfx::ImagePtr photoImage(int photoNum) const;
    static std::optional<std::string> userPowerImageName(int power);
    static std::optional<std::string> userLevelImageName(int peerLevel, int vipLevel);
    static std::optional<std::string> userSellerImageName(bool seller);
    static std::optional<std::string> userPowerFullImageName(int power);
    static std::optional<std::string> userLevelFullImageName(int peerLevel, int vipLevel);
    static std::optional<std::string> userSellerFullImageName(bool seller);

    // ---- chat faces
    std::vector<std::string> chatFaceList() const;
    std::shared_ptr<MYShowBoxScrollView> createChatFaceView(
        const std::shared_ptr<MYShowBoxScrollViewDelegate>& delegate) const;

    // ---- transitions and animation blocks
    // The fade (key kFadeKey, removed at its end) and the push (kPushKey,
    // held forwards) are the view's layer transitions: the window draws the
    // old content going and the new coming, in the duration given.
    void fadeAnimationWithView(const std::shared_ptr<ui::View>& view, double duration,
                               const std::shared_ptr<ui::LayerAnimationDelegate>& delegate);
    void removeFadeAnimationWithView(const std::shared_ptr<ui::View>& view);
    void pushAnimationWithView(const std::shared_ptr<ui::View>& view, int direction,
                               double duration);
    void removePushAnimationsWithView(const std::shared_ptr<ui::View>& view);
    void moveViewAnimations(double duration, bool repeatAuto);
    using DidStop = std::function<void(const std::string& animationID, bool finished)>;
    void addSelectorWhenAnimationsStop(DidStop didStop);
    void commitAnimations();
    void removeAnimationsWithView(const std::shared_ptr<ui::View>& view);

  private:
    LRViewUitily(std::shared_ptr<LRRouterEnvironment> environment, LRScreenRegistry& registry,
                 platform::NotificationCenter& center);
    void observe();
    // The room screen when it is on top, else the hall.
    std::shared_ptr<LRBaseViewController> frontScreen() const;
    void openScreen(const std::shared_ptr<LRBaseViewController>& presenter,
                    const std::shared_ptr<LRBaseViewController>& screen, int showType);
    ui::AlertViewPtr makeAlert(const std::string& messageKey, const std::string& messageDefault,
                               const std::string& cancelKey, const std::string& cancelDefault,
                               const std::optional<std::pair<std::string, std::string>>& other,
                               int tag);
    void afterLogOut(bool animated);

    std::shared_ptr<LRRouterEnvironment> env_;
    LRScreenRegistry& registry_;
    platform::NotificationCenter& center_;
    ui::AlertViewPtr noNetWorkAlert1_;
    ui::AlertViewPtr noWifiAlert_;
    ui::AlertViewPtr mainAlert_;
    bool isShowVideoTapFunctionTip_ = false;
    ui::PopoverControllerPtr rechargePopover_;
    // The screen the recharge popover was opened over: it takes the
    // managers' delegate roles back when the popover goes.
    std::weak_ptr<LRBaseViewController> rechargeUnder_;
};
