// The screens' and the router's environments answered by the application:
// the composition root's managers and the application delegate's hall and
// window.
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <memory>

#include "app/base/LRBaseEnvironment.h"
#include "app/room/screen/LRRoomScreenEnvironment.h"
#include "app/router/LRRouterEnvironment.h"
#include "app/widgets/LRShowVideoViewEnvironment.h"
#include "model/items/ItemEnvironment.h"

class LRAppComposition;
class LRAppDelegate;
class LRViewUitily;

// The base screens: delegate roles of the hub and the account manager, the
// login state, the hub's texts, the current room's password, the room
// manager's password entry and the router's automatic login.
class LRShellBaseEnvironment : public LRBaseEnvironment {
  public:
    // The router is held weakly; the screens may outlive the composition,
    // which detach()es this object first: it then answers as with nothing
    // behind it.
    LRShellBaseEnvironment(LRAppComposition& composition, std::weak_ptr<LRViewUitily> router);
    void detach() { c_ = nullptr; }

    void takeDelegateRoles(const std::shared_ptr<LRBaseViewController>& screen) override;
    bool isLogin() const override;
    bool getUserIsLogOut() const override;
    std::optional<std::string> updateContent() const override;
    std::optional<int64_t> currentUserId() const override;
    int examineNetWorkStatus() const override;
    bool isAdvanceVersion() const override;
    void upgradeApplication() override;
    void setCurrentRoomPassword(const std::string& password) override;
    std::string currentRoomPassword() const override;
    void enterRoomWithPassword(const std::string& password) override;
    void loginWithSaveUser() override;
    platform::UserDefaults& defaults() override;
    platform::NotificationCenter& notifications() override;

  private:
    LRAppComposition* c_;
    std::weak_ptr<LRViewUitily> router_;
};

// The room screen: the room and media managers' delegate roles, leaving the
// room, the media manager's mic switches, the hub's logged-in user, the
// utility and the router.
class LRShellRoomEnvironment : public LRRoomScreenEnvironment {
  public:
    // As the base screens' environment: the router is held weakly and
    // detach() leaves an environment with nothing behind it.
    LRShellRoomEnvironment(LRAppComposition& composition, std::weak_ptr<LRViewUitily> router);
    void detach() { c_ = nullptr; }

    void setRoomDelegate(
        const std::shared_ptr<services::room::LRRoomWebClientDelegate>& screen) override;
    void setMediaDelegate(
        const std::shared_ptr<services::media::LRMediaWebclientMangerDelegate>& screen) override;
    void LogOutRoom() override;
    int SendChat(int chatType, int64_t ID, const std::string& content, bool isPublic) override;
    void openVideoMicOfIndex(int micIndex) override;
    void closeVideoMicOfIndex(int micIndex) override;
    void openAudioMicOfIndex(int micIndex) override;
    void GetUserInfo(int64_t userId) override;
    bool sendFeedBackContent(const std::string& text) override;
    int SendGift(int64_t toID, int64_t giftID, const std::string& giftName, int useCount) override;
    int SendFlowerWithToID(int64_t toID, int index) override;
    void changeHermitState(bool hermit) override;
    void closeAudioMicOfIndex(int micIndex) override;
    int32_t switchSaveRoom(bool add, int64_t roomID,
                           const std::optional<std::string>& roomName) override;
    std::string backpackPageURL() const override;
    // The sharing sheet: the platforms in an action sheet over the presenter;
    // the app's own platforms run their handlers, the others have no client
    // on this system and only say so in the log.
    void presentShareSheet(const LRRoomShareSheet& sheet) override;
    std::shared_ptr<LRCurrentUserItem> currentUserItem() const override;
    LRUitily& utility() const override;
    LRViewUitily& router() const override;

  private:
    LRAppComposition* c_;
    std::weak_ptr<LRViewUitily> router_;
    std::shared_ptr<void> shareSheet_;  // the sheet on screen and its delegate
};

// The router: the delegate's hall and window, the account, room and hub
// calls, the picture hosts of the settings.
class LRShellRouterEnvironment : public LRRouterEnvironment {
  public:
    // The composition outlives this object; the delegate is held weakly.
    LRShellRouterEnvironment(LRAppComposition& composition, std::weak_ptr<LRAppDelegate> delegate);

    std::shared_ptr<ui::ViewController> hallViewController() override;
    std::shared_ptr<ui::Window> window() override;
    bool isLogin() override;
    bool loginRoom(const std::shared_ptr<LRRoomItem>& room) override;
    void setCurrentRoomMicIndex(int micIndex) override;
    void setRoomDelegate(const std::shared_ptr<ui::ViewController>& screen) override;
    int loginWithSaveUser() override;
    bool isEnterBackground() override;
    void logOutLumora() override;
    const model::ItemHosts& pictureHosts() override { return hosts_; }
    LRUitily& utility() override;

  private:
    LRAppComposition& c_;
    std::weak_ptr<LRAppDelegate> delegate_;
    model::ItemHosts hosts_;
};

// The video tiles: the hub's background flag, the utility object's video
// switches and network kind, and a mic's speaker read under the current
// room's lock when the mic is the room's.
class LRShellVideoTileEnvironment : public LRShowVideoViewEnvironment {
  public:
    // Detached like the base screens' environment: the defaults answer then.
    explicit LRShellVideoTileEnvironment(LRAppComposition& composition) : c_(&composition) {}
    void detach() { c_ = nullptr; }

    bool isEnterBackground() override;
    bool getUserSwitchViedoIndex() override;
    bool isWWANStatu() override;
    bool getStopReceiveVideoWhenWWAN() override;
    bool isNotUserItem(int64_t userId) override;
    std::shared_ptr<LRUserItem> speakerOfMic(const LRMicInfoItem& mic) override;

  private:
    LRAppComposition* c_;
};
