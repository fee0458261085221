// The account bridge: the one object between the screens and the account
// kernel. It binds the kernel, runs the logins (name and password, guest,
// saved account) under a 20 s guard, turns the login result into the hub's
// current user item, logs out, and keeps the account data current (user
// info, user value, favourite rooms, status, profile changes).
//
// Threads: lives on the main loop (the loop of its environment); every
// operation, every kernel callback (brought there by the receiver), every
// timer and delayed call runs there. Delayed calls and posted tasks hold a
// weak reference, so they do nothing once the bridge is gone.
//
// Secrets: the passwords of the login under way live in this object and in
// the current user item; the saved password only in the credential store.
// Neither is ever logged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/current/LRCurrentUserServices.h"
#include "omgSDK/RoomKernel/IOBaseKernel.h"
#include "omgSDK/RoomKernel/IOMGKernel.h"
#include "platform/foundation/RunLoop.h"
#include "services/account/LROMGOutsideClients.h"
#include "services/account/LROMGWebClientDelegate.h"
#include "services/account/LROMGWebConfig.h"
#include "services/web/LRResultCodes.h"

class LRCurrentUserItem;
class LRCurrentRoomItem;
class LRUserItem;
class LRUitily;

namespace platform {
class CredentialStore;
class NotificationCenter;
class OperationQueue;
}  // namespace platform

namespace services::web {
class LRWebClientManager;
class LRWebClientHTTPDelegate;
struct LRWebNotification;
}  // namespace services::web

class OPOMGProcess;

// What the bridge asks of the managers around it (the room bridge, the
// statistics reporter, the purchase manager, the outside-account logins).
// Each hook may be left empty: it is then skipped.
struct LROMGCollaborators {
    // The room bridge.
    std::function<void()> createRoomObject;
    std::function<bool()> isSuc;  // a room login is live
    std::function<void(double)> reConnectionRoom1;
    std::function<void()> LogOutRoom;
    std::function<void()> roomLogOut;
    std::function<void()> ConnectMps;
    std::function<void(int type, const std::string& value)> modifyUserInfoWithType;
    std::function<void()> setUserInfo;
    // The statistics reporter's online-time report.
    std::function<void(bool sync)> sendPromotion;
    // The purchase manager.
    std::function<void()> restoreTransactionObserver;
    // The account web services.
    std::function<void()> submitPushDeviceToken;
    // Ends the micro-blog, Facebook and Twitter logins.
    std::function<void()> karvotolviLogOut;
    // Makes sure the keyword filter exists.
    std::function<void()> checkIllegalManager;
};

struct LROMGEnvironment {
    platform::RunLoop* mainLoop = nullptr;
    services::web::LRWebClientManager* hub = nullptr;
    LRUitily* utility = nullptr;  // user defaults and credential store
    platform::NotificationCenter* notifications = nullptr;
    // What new current user items stand on.
    LRCurrentUserServices userServices;
    // The account kernel (the process's one by default).
    std::function<IOMGKernel*()> createKernel;
    // The receiver handed to the kernel; it must live as long as the kernel
    // (the process's one by default).
    std::shared_ptr<OPOMGProcess> receiver;
    std::function<bool()> networkUsable;
    std::function<std::string()> deviceIdentifier;
    // True when the text holds a banned word.
    std::function<bool(const std::optional<std::string>&)> hasBannedWord;
    // Server texts for display, favourite-room names for display, and room
    // names made simplified before they are sent.
    std::function<std::string(std::string_view)> displayText;
    std::function<std::string(std::string_view)> roomNameText;
    std::function<std::string(std::string_view)> simplifiedText;
    // Localised texts (key, default).
    std::function<std::string(const std::string&, const std::string&)> localized;
    LROMGCollaborators hooks;
    // The account web services: signing values, and the queue the photo
    // upload runs on (a queue of the bridge's own when unset); the photo's
    // 80 x 80 PNG from the picked image's bytes (empty when not a picture).
    LROMGWebConfig web;
    platform::OperationQueue* photoQueue = nullptr;
    std::function<std::string(const std::string&)> scalePhoto;
    // The outside providers (each may be unset: its login then does nothing).
    std::shared_ptr<LROMGQQLoginClient> qqClient;
    std::shared_ptr<LROMGFacebookClient> facebookClient;
    LROMGMicroblogSteps microblog;
    // An alert with one button (title, message, button).
    std::function<void(const std::string&, const std::string&, const std::string&)> showAlert;
    // Time-out of the phone-code request and of the photo upload.
    int64_t phoneCodeTimeoutMs = 3000;
    int64_t photoTimeoutMs = 10000;

    // The process's: main loop, hub, utility, kernel, receiver, texts.
    static LROMGEnvironment shared();
    // The process's account kernel (CreateOMGKernel).
    static IOMGKernel* processKernel();
    // Unset members filled from the process's where that is possible without
    // touching the process objects the set already names.
    LROMGEnvironment completed() const;
};

class LROMGWebClientManager : public std::enable_shared_from_this<LROMGWebClientManager> {
  public:
    // Immediate results.
    enum : int32_t {
        kListFull = 2,
        kNotLoggedIn = 4,
        kEmptyCredentials = services::kResultEmptyCredentials,
        kStarted = services::kResultStarted,
        kNothingStarted = services::kResultNothingStarted,
        kSent = services::kResultSent,
        kTimeOut = services::kResultTimeOut,
        kNoNetwork = services::kResultNoNetwork,
        kBannedWord = services::kResultBannedWord,
        // An outside provider's login (Facebook, Twitter, micro-blog) failed.
        kOutsideLoginFailed = 105,
    };
    static constexpr const char* kClientVersion = "3.0.911.0";
    static constexpr int kProductId = 19;
    static constexpr int64_t kLoginGuardMs = 20000;
    static constexpr int64_t kGuestRetryMs = 60000;
    static constexpr int64_t kFollowUpMs = 500;
    static constexpr int64_t kUserInfoTimeOutMs = 5000;
    static constexpr size_t kStoreRoomLimit = 10;
    static constexpr size_t kStoreRoomLimitVip = 20;
    // User defaults.
    static constexpr const char* kIsLogOut = "isLogOut";
    static constexpr const char* kGuestUserName = "guestUserName";
    static constexpr const char* kUDID = "UDID";
    // The notification of a login elsewhere (no object).
    static constexpr const char* kSequeezeLogOut = "OnUserSequeezeLogOut";
    // The archive of the registered current user.
    static constexpr const char* kAccountPriousInfo = "account_prious_info";

    explicit LROMGWebClientManager(LROMGEnvironment environment);
    ~LROMGWebClientManager();
    LROMGWebClientManager(const LROMGWebClientManager&) = delete;
    LROMGWebClientManager& operator=(const LROMGWebClientManager&) = delete;

    // The process's bridge on the process environment, made on first use.
    static std::shared_ptr<LROMGWebClientManager> defaultWebClient();
    // Makes bridge the process's bridge (the application's, connected to the
    // managers around it); null forgets it, as deleteWebClient does.
    static void setDefaultWebClient(std::shared_ptr<LROMGWebClientManager> bridge);
    static void deleteWebClient();

    // ---- state -------------------------------------------------------------
    int32_t userLoginType = 0;
    std::optional<std::string> currentPassword;
    std::optional<std::string> currentUserName;
    std::optional<std::string> currentTolviUserName;
    std::optional<std::string> currentTolviPassword;
    std::optional<std::string> currentNickName;
    std::optional<std::string> currentMood;
    std::optional<std::string> sexValue;
    std::optional<std::string> birthdayValue;
    std::optional<std::string> areCityValue;
    std::optional<std::string> areProvinceValue;
    int32_t currentPhotoNum = 0;
    bool isGuest = false;
    bool isLogin = false;
    bool isOutTime = false;
    bool isSwitchAccount = false;
    bool dataIsLoad = false;
    int32_t changeUserInfoType = -1;
    std::optional<std::string> changeUserInfoValue;
    std::optional<std::string> QRLoginUrl;

    std::shared_ptr<LROMGWebClientDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<LROMGWebClientDelegate>& d) { delegate_ = d; }
    const LROMGEnvironment& environment() const { return env_; }
    IOBaseKernel* baseKernel() const { return base_; }
    bool hasGuardTimer() const { return timer_ != 0; }

    // ---- login and log-out ---------------------------------------------------
    int32_t login();
    int32_t loginWithUserName(const std::optional<std::string>& userName,
                              const std::optional<std::string>& password, int32_t userLogInType);
    int32_t loginWithUserName(const std::optional<std::string>& userName,
                              const std::optional<std::string>& password);
    int32_t loginWithGuest();
    int32_t loginWithGuestPart();
    int32_t loginWithSaveUser();
    int32_t switchAccountWithUserName(const std::optional<std::string>& userName,
                                      const std::optional<std::string>& password);
    void cancelLogin();
    void logOut();
    void logOutPart2();
    void logOutPart3();
    void logOutOfSwitchAccount();
    void createOMGObject();
    void switchTheard();
    void changeUserState(uint8_t kind, uint8_t newState);
    void changeUserStateSuc();
    void cancelTimer();
    void cancelAllPerformRequest();
    void OnLoginRetWithResult(int32_t result, int64_t userId, const std::string& failReason,
                              bool isNew, bool isOMG);
    void OnLoginOutTime();
    // The local guest's id: the stored server guest id, else the device's.
    int64_t guestUserID() const;

    // ---- account data ---------------------------------------------------------
    void GetCurrentUserInfo();
    void GetUserInfo(int64_t userId);
    void getUserInfoPart(int64_t userId);
    void getUserInfoLogOutTime(int64_t userId);
    void cancelGetUserInfoLogOut(int64_t userId);
    void cancelGetUserInfoLogOutPart(int64_t userId);
    void GetUserValue();
    void GetRoomList();
    int32_t switchSaveRoom(bool add, int64_t roomID, const std::optional<std::string>& roomName);
    int32_t changeUserInfoWithType(int32_t type, const std::optional<std::string>& value);
    int32_t changeUserInfoWithNickName(const std::optional<std::string>& nickName,
                                       const std::optional<std::string>& moodContent,
                                       int32_t photoNum, const std::optional<std::string>& sex,
                                       const std::optional<std::string>& areCity,
                                       const std::optional<std::string>& areProince,
                                       const std::optional<std::string>& birthday);

    // Answers (from the receiver, main loop).
    void OnUserInfoWithUserID(int64_t userId, const std::string& name, int32_t photoNumber,
                              bool sex, int32_t totalOnlineTime, int32_t birthdayYear,
                              int32_t birthdayMonth, int32_t birthdayDay, int32_t country,
                              const std::string& province, const std::string& city,
                              const std::string& userBloodType, const std::string& userEmotion,
                              const std::string& userIntro);
    void OnUserValueWithUserid(int64_t userId, int32_t valuesum);
    void OnUserValueWithUserid(int64_t userId, int32_t serviceType, int32_t userLevel,
                               int32_t growValue);
    void OnRoomID(int64_t roomId, const std::string& roomName);
    void OnStoreRoomList(int32_t count);
    void OnStoreRoom(int64_t userId, int32_t roomID, uint8_t type, const std::string& roomName);
    void OnStatusChg(int64_t userId, int32_t type);
    void OnChgUserInfoWithResult(int32_t result, int32_t option);

    // ---- outside-account logins (LROMGWebClientManagerOutside.cpp) -----------
    int32_t logInWithQQOpenID(const std::string& openId, const std::string& accessToken);
    int32_t logInWithFaceBookOpenID(const std::string& facebookId, const std::string& accessToken);
    int32_t logInWithTwitterAccessToken(const std::string& accessToken,
                                        const std::string& tokenSecret,
                                        const std::string& verifier);
    int32_t submitKarvotolviLogin(const std::string& userId, const std::string& accessToken);
    int32_t logInWithTolviUserName(const std::string& name, const std::string& password);
    void loginWithType(int32_t type, int64_t userId, const std::string& failReason);
    void qqLogin();
    void qqDidLogin();
    void qqDidNotLogin(bool cancelled);
    void fbLogin();
    void karvotolviLogin();
    void karvotolviLogOut();
    // The micro-blog object's callbacks.
    void karvotolviDidLogIn(const std::string& userId, const std::string& accessToken);
    void karvotolviDidLogOut();
    void karvotolviLogInDidCancel();
    void logInDidFailWithError();
    void accessTokenInvalidOrExpired();
    // "KarvoTolviAuthData" in the credential store.
    void storeAuthData(const std::string& accessToken, double expirationDate,
                       const std::string& userId, const std::string& refreshToken);
    void removeAuthData();
    // The Twitter client's token store ("SavedAccessHTTPBody", credential
    // store only; a value left in the user defaults by an earlier version is
    // moved there once).
    void storeAccessToken(const std::string& token);
    std::optional<std::string> loadAccessToken();
    static constexpr const char* kAuthData = "KarvoTolviAuthData";
    static constexpr const char* kSavedAccessHTTPBody = "SavedAccessHTTPBody";
    void getFBSSOInfoResult(const std::optional<std::string>& answer);
    void getTTLoginInfoResult(const std::optional<std::string>& answer);
    void getTolviSSOInfoResult(const std::optional<std::string>& answer);
    void getQQLoginInfoResult(const std::optional<std::string>& answer);
    void getTolviInfoResult(const std::optional<std::string>& bytes);
    // The HTTP result dispatch of the passport and account requests.
    void receiveData(const services::web::LRWebNotification& notification);
    void receiveErro(const services::web::LRWebNotification& notification);

    // ---- account web services (LROMGWebClientManagerWeb.cpp) -----------------
    int32_t userRegisterWithName(const std::string& name, const std::string& password,
                                 const std::string& nickName, const std::string& vcode,
                                 const std::string& phonenumber);
    // With the captcha's cookie as the request's only cookie.
    int32_t userRegisterWithName(const std::string& name, const std::string& password,
                                 const std::string& nickName, const std::string& vcode,
                                 const std::string& cookieName, const std::string& cookieValue);
    // The phone's verification code; its answer comes back on the main loop.
    void userRegisterPhone(const std::string& phone);
    // The device's model name is added to the text.
    bool sendFeedBackContent(const std::string& text, const std::string& modelName);
    bool sendReportContent(const std::string& text);
    bool submitPushDeviceToken();
    // Runs off the main loop; OnChgUserPhoto comes back on it.
    void uploadPhotoImageWithData(const std::string& imageBytes);
    static int32_t nextPhotoNumber(int32_t phoneNum);
    // The number an upload answer names (empty when none).
    static std::string photoNumberOfAnswer(const std::string& answer);
    void changePassword(const std::string& newPassword, const std::string& oldPassword);
    void rechargeCardNum(const std::string& cardNum, const std::string& cardPassword,
                         int64_t amount);
    bool getPurchaseRecordList(bool fromStart);
    int32_t submitQRLogin(const std::string& url);
    // Whether the URL is http(s) on one of the configured hosts, exactly.
    bool isServiceHostUrl(const std::string& url) const;
    void registerResult(const std::string& answer);
    // The phone code request's answer, on the main loop.
    void registerPhoneResult(const std::string& answer);
    void feedBackResult(const std::optional<std::string>& answer, bool isSuc);
    void OnChangePassword(const std::string& answer);
    void OnRecharge(const std::string& answer);
    void OnGetPurchaseList(const std::optional<std::string>& answer);
    void OnSubmitQRLoginResult(const std::string& answer);
    static constexpr size_t kPurchasePage = 10;
    static constexpr const char* kRechargeListArchive = "account_rechargeList";

  private:
    void passportLogin(const std::optional<std::string>& answer, bool qq);
    bool sendAccountRequest(
        const std::string& url,
        const std::optional<std::vector<std::pair<std::string, std::string>>>& form);
    std::shared_ptr<services::web::LRWebClientHTTPDelegate> httpReceiver();
    void finishPhoto(const std::string& answer);

    // A task that runs only while the bridge exists.
    std::function<void()> guarded(std::function<void(LROMGWebClientManager&)> fn);
    void post(std::function<void(LROMGWebClientManager&)> fn);
    void performAfter(const std::string& key, int64_t delayMs,
                      std::function<void(LROMGWebClientManager&)> fn);
    std::shared_ptr<LRCurrentUserItem> currentUser() const;
    bool networkUsable() const;
    platform::CredentialStore* credentials() const;
    std::optional<std::string> defaultsString(const char* key) const;
    void sendChangeSelfInfo(const std::vector<std::pair<uint8_t, std::string>>& items);
    void tellLogin(int32_t type, int64_t userId, const std::string& reason);
    void tellDelegate(const std::function<void(LROMGWebClientDelegate&)>& fn);

    LROMGEnvironment env_;
    std::weak_ptr<LROMGWebClientDelegate> delegate_;
    IOMGKernel* kernel_ = nullptr;
    IOBaseKernel* base_ = nullptr;
    platform::RunLoop::TimerId timer_ = 0;
    std::shared_ptr<services::web::LRWebClientHTTPDelegate> http_;
    std::shared_ptr<platform::OperationQueue> ownPhotoQueue_;
};
