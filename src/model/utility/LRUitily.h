// The application's utility object: user settings kept in the user
// defaults, the settings property list of the resources, built-in links and
// keys, the files kept in Documents (keyed archives, downloaded pictures, the
// user-photo folder), the temporary picture folder with its daily clean-up,
// the saved-account list, the chat-face list and the province and city list.
//
// Every name that reaches a file operation must be one plain path component
// ("/", "\\", "..", "." and NUL refused with a log line): a picture name can
// come from another client's chat line.
//
// Threads: defaultUitily() may be called from any thread (made on first use).
// The settings and file operations may be called from any thread; the stores
// underneath are thread-safe. The current-user hooks and the URL opener are
// set once at start-up, before other threads use the object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

namespace model {
class NetworkStatus;
class ReachabilityBackend;
}  // namespace model

namespace platform {
class AppFolders;
class RunLoop;
class Clock;
class CredentialStore;
class Settings;
class UserDefaults;
}  // namespace platform

class LRUitily {
  public:
    // User-defaults keys (shared with the current-user item and the hub).
    static constexpr const char* kIsFirstLaunch = "isFirstLAUNCH";
    static constexpr const char* kSwitchVideo = "switchVedio";
    static constexpr const char* kSwitchAudio = "switchAudio";
    static constexpr const char* kTipUnread = "tipUnread";
    static constexpr const char* kSaveUserInfo = "saveUserInfo";
    static constexpr const char* kSoundTipWhenWWAN = "soundTipWhenWWAN";
    static constexpr const char* kMessageTipWhenWWAN = "messageTipWhenWWAN";
    static constexpr const char* kStopReceiveVideoWhenWWAN = "stopReceiveVideoWhenWWAN";
    static constexpr const char* kLimitGiftShow = "limitGiftShow";
    static constexpr const char* kAutoLogin = "autoLogin";
    static constexpr const char* kTolviUserName = "tolviUserName";
    static constexpr const char* kTolviPassword = "tolviPassword";  // credential store
    static constexpr const char* kUDID = "UDID";
    static constexpr const char* kPassword = "Password";  // credential store, under the UDID
    static constexpr const char* kFatherChannelID = "fatherChannelID";
    static constexpr const char* kSonChannelID = "sonChannelID";
    static constexpr const char* kPeriousDeleteTemporary = "periousDeleteTemporary";
    static constexpr const char* kLocalizedString = "localizedString";

    // Documents archive names.
    static constexpr const char* kPathFlowNumItem = "path_flowNumItem";
    static constexpr const char* kPathProductList = "path_productList";
    static constexpr const char* kPathTransactionList = "path_tansactionList";
    static constexpr const char* kPathGiftList = "path_giftList";
    static constexpr const char* kPathRecentRoomList = "path_recentRoomList";
    static constexpr const char* kMoreAccountList = "more_accountList";
    static constexpr const char* kUserPhotoFolder = "userPhoto";
    static constexpr const char* kRoomPicFolder = "RoomPic";
    static constexpr const char* kIconNotFound = "Icon_notFound";

    // What the utility stands on; tests hand in their own.
    struct Environment {
        platform::UserDefaults* defaults = nullptr;
        platform::CredentialStore* credentials = nullptr;
        const platform::AppFolders* folders = nullptr;
        const platform::Settings* settings = nullptr;
        const platform::Clock* clock = nullptr;  // wall time for the stored dates
        // The process-wide stores, folders, settings and the steady clock.
        static Environment shared();
    };

    // The layer that owns the current user item (the HTTP hub) plugs in here.
    struct CurrentUserAccess {
        // Saves the current user's login; false when there is no current user.
        std::function<bool()> saveCurrentUserLogIn;
        // The logged-in user's id; nullopt when nobody is logged in.
        std::function<std::optional<int64_t>()> currentUserId;
    };

    explicit LRUitily(Environment env);
    LRUitily(const LRUitily&) = delete;
    LRUitily& operator=(const LRUitily&) = delete;

    static LRUitily& defaultUitily();

    void setCurrentUserAccess(CurrentUserAccess access);
    // Opens a URL on the platform; without one, opening answers false.
    void setUrlOpener(std::function<bool(const std::string&)> opener);

    const Environment& environment() const { return env_; }

    // Picture cache.
    void withPicDicCache(const std::function<void(platform::ValueDict&)>& fn);
    void removePicDicCache();

    // ---- Settings ----
    void setAppIsFirstLanuch();
    bool getAppIsFirstLanuch() const;
    void setUserSwitchViedoIndex(int v);
    bool getUserSwitchViedoIndex() const;
    void setUserSwitchAudioIndex(int v);
    bool getUserSwitchAudioIndex() const;
    void setUserTipUnReadSetting(bool v);
    bool getUserTipUnReadSetting() const;
    void setSoundTipWhenWWAN(int v);
    bool getSoundTipWhenWWAN() const;
    void setMessageTipWhenWWAN(int v);
    bool getMessageTipWhenWWAN() const;
    void setStopReceiveVideoWhenWWAN(int v);
    bool getStopReceiveVideoWhenWWAN() const;
    void setLimitGiftShow(int v);
    bool getLimitGiftShow() const;
    std::optional<std::string> getSaveTolviUserName() const;
    std::optional<std::string> getSaveTolviUserPassword() const;

    void setSaveUserLogin(bool flag);
    bool getSaveUserLogin();
    void setAutoUserLogin(bool flag);
    bool getAutoUserLogin();

    // The first-launch values when this is the first launch, then the values
    // of every launch, in the order the hub calls them.
    void runLaunchSequence();

    // Channel ids: the cached user-defaults value, else the settings list's
    // (then cached). Text form ("%@": a number in decimal).
    std::optional<std::string> getLumoraFatherChannelID();
    std::optional<std::string> getLumoraSonChannelID();
    std::optional<std::string> getLumoraProductID() const;  // from the settings list
    int lumoraProductID() const;                            // the product id 19

    std::string appLicationURL() const;
    bool upgradeApplication();
    bool openAppStoreScoreURL();
    std::string lumoraWuXianRechargeURL() const;
    std::string analyticsTrackingKey() const;  // 32 hexadecimal digits (a secret)
    std::string sharingAppKey() const;         // 24 hexadecimal digits (a secret)
    bool openApplicationURL(const std::string& url);

    // Copies the first preferred language into "localizedString".
    void loadLocalizedString();

    // ---- Files ----
    std::optional<std::string> pathWithName(std::string_view name, std::string_view type) const;
    std::optional<std::string> pathListWithName(std::string_view name) const;
    // A null value writes nothing.
    void recodeListAtDocuments(const platform::Value& object, std::string_view name);
    std::optional<platform::Value> localListWithFileName(std::string_view name) const;

    void recodeSaveFlowNumItemAtDocuments(const platform::Value& item);
    std::optional<platform::Value> localFlowNumItem() const;
    std::optional<std::string> pathFlowNumItem() const;
    void recodeProductListAtDocuments(const platform::Value& list);
    std::optional<platform::Value> localProductList() const;
    std::optional<std::string> pathProductList() const;
    void recodeTransactionListAtDocuments(const platform::Value& list);
    std::optional<platform::Value> localTransactionList() const;
    std::optional<std::string> pathTransactionList() const;
    // Only a list with at least one element is written.
    void recodeGiftListAtDocuments(const platform::Value& list);
    std::optional<platform::Value> localGiftList() const;
    std::optional<std::string> pathGiftList() const;
    std::optional<std::string> pathRecentRoomList() const;

    // The full path when that file exists, else nullopt.
    std::optional<std::string> PathAtDocument(std::string_view name) const;
    std::optional<std::string> PathAtDocumentUserPhoto(std::string_view name) const;
    std::optional<std::string> PathAtTemporary(std::string_view name) const;

    bool saveFileAtDocmuent(std::string_view data, std::string_view name);
    bool deleteFileAtDocmuent(std::string_view name);
    bool createFileAtDocmentWithName(std::string_view name);
    bool moveFileToDocmuentWithPath(const std::optional<std::string>& sourcePath,
                                    const std::optional<std::string>& name);
    bool saveFileAtTemporary(std::string_view data, std::string_view name);
    void deleteFileAtTemporary();

    // ---- Lists ----
    // The saved accounts sorted by sortAccount; nullopt when none are saved.
    std::optional<std::vector<platform::ValueDict>> getAccountUserList() const;
    platform::Value::Array getAdressConfigList() const;
    int indexOfProvinceName(const std::string& name) const;
    int indexOfCityName(const std::string& name, int provinceIndex) const;
    std::string chatFaceImageNameWithStringExpress(const std::string& code) const;
    std::optional<std::string> getChatFaceStringExpressWithImageName(const std::string& name) const;
    bool isExistChatFaceAtChatFaceList(const std::string& name) const;
    // The chat-face list: picture name -> code, in file order.
    platform::ValueDict chatFaceList() const;

  private:
    std::optional<std::string> channelId(const char* key);
    std::optional<platform::ValueDict> settingList() const;
    std::string documentsDir() const;
    std::string roomPicDir() const;
    void writeArchive(const platform::Value& object, const char* name);
    platform::Date now() const;

    Environment env_;
    CurrentUserAccess currentUser_;
    std::function<bool(const std::string&)> urlOpener_;
    platform::Mutex cacheMutex_;
    platform::ValueDict picDicCache_ GUARDED_BY(cacheMutex_);

    // ---- Network, device and text services (LRUitilyServices.cpp) ----
    // Thin forwards to model_text and model_device.
  public:
    // What the change handler tells beyond the notification centre and this
    // object's settings (the media manager, the HTTP hub's delegate, the
    // alert sound); set once at start-up. Unset hooks do nothing.
    struct NetworkHooks {
        std::function<void()> isWWANEnd;
        std::function<void()> isWWANStart;
        std::function<void(int soundId)> playSystemSound;
        std::function<void(int networkType)> OnNetWorkStatus;
    };
    void setNetworkHooks(NetworkHooks hooks);
    // The hooks set last (null before any); the watch reads them at each change.
    std::shared_ptr<const NetworkHooks> networkHooks() const;
    // Tests and tools: a network watch on this back end and loop in place of
    // the default one (the netlink watch on the main run loop).
    void useReachability(std::unique_ptr<model::ReachabilityBackend> backend,
                         platform::RunLoop& mainLoop);
    // The logged-in user's password for getCurrentPassRSApass (the hub's).
    void setCurrentPasswordSource(std::function<std::optional<std::string>()> source);

    void setNetworkStatus();
    int examineNetWorkStatus();
    bool startNotifier();
    void stopNotifier();
    bool detectionReachabilityChanged();
    void postReachabilityChangedNotification(int number);  // main loop
    int networkType();
    void setNetworkType(int type);
    bool isWWANStatu();
    void setIsWWANStatu(bool on);

    float deviceVersion() const;
    bool isAdvanceVersion() const;
    std::optional<std::string> macaddress() const;
    std::string getDeviceIDFA() const;
    std::string deviceIPAdress() const;

    std::string currentDate2() const;
    std::string currentDateMonth() const;
    std::string currentDate() const;
    std::string currentTime() const;
    std::string timeStringWithTimeStamp(std::string_view seconds) const;
    float deleteFraction(float value) const;

    uint32_t encGB() const;
    std::string exchangeString(const char* bytes, uint32_t encoding) const;
    std::string exchangeString(const char* gbBytes) const;
    std::string exchangeC(const std::optional<std::string>& text) const;
    std::string exchangeStringHasURLCode(std::string_view bytes, uint32_t encoding) const;
    std::string exchangeStringHasURLCode(std::string_view gbBytes) const;
    std::string exchangeCWithInt(int value) const;
    std::string exchangeTenToSixteen(unsigned value) const;
    int exchageValue(std::string_view text) const;
    bool exchageboolToBOOL(bool value) const { return value; }
    std::string exchangeIpToLongValue(std::string_view dotted) const;
    std::string exchangeLongValueToIP(uint32_t networkOrder) const;
    uint16_t exchangeNetValueToHostValue(uint16_t value) const;
    // The byte texts are taken as they are (a copy is converted).
    std::string gbToBig5(std::string_view gbBytes) const;
    std::string big5ToGb(std::string_view big5Bytes) const;
    std::string currentAppLocatiString(std::string_view gbBytes) const;
    std::string loadLocalizedImageWithName(std::string_view name) const;

    bool isNotUserItem(int64_t userId) const;
    std::string peerLevelTitle(int level) const;
    // "%d.png" below 32000, else "%lld_%d.png" with the logged-in user's id.
    std::string photoImageString(int photoNumber) const;

    // What the photo operations stand on, set once at start-up: the hosts of
    // the built-in faces and of the uploaded photos (the model items'
    // settings), and the room bridge's delegate that hears how a save to the
    // photo album went.
    struct PhotoServices {
        std::string pictureHost;
        std::string uploadPictureHost;
        std::function<void(bool saved)> savePhotosAlbumSuc;
        // Where savePhotosAlbumSuc runs; null: the process's main loop.
        platform::RunLoop* mainLoop = nullptr;
    };
    void setPhotoServices(PhotoServices services);
    // The logged-in user's own head-photo address: the built-in face below
    // 32000, else the uploaded photo (see photoImageString).
    std::string photoImageURL(int photoNumber) const;
    // The photo album: the image picker's library folder (/ui/photoLibrary,
    // below the home unless absolute).
    std::string photoAlbumFolder() const;
    // Writes the picture (PNG bytes) into the photo album under a new name,
    // then tells savePhotosAlbumSuc on the main loop, YES when the file was
    // written. Bytes that are no PNG are not written (NO).
    void savePhotosAlbum(std::string_view pngBytes);

    // The password encrypted with the key file of /device/passwordKeyFile
    // (relative: in the resources folder); empty on any failure.
    std::string getRSApass(std::string_view password) const;
    // The logged-in user's, as a form value (see model::getCurrentPassRSApass).
    std::string getCurrentPassRSApass() const;

  private:
    std::shared_ptr<model::NetworkStatus> network();
    std::string passwordKeyPath() const;

    mutable platform::Mutex servicesMutex_;
    std::shared_ptr<model::NetworkStatus> network_ GUARDED_BY(servicesMutex_);
    std::shared_ptr<NetworkHooks> networkHooks_ GUARDED_BY(servicesMutex_);
    std::function<std::optional<std::string>()> currentPassword_ GUARDED_BY(servicesMutex_);
    PhotoServices photoServices_ GUARDED_BY(servicesMutex_);
};

// NSComparisonResult of two saved-account dictionaries by their "UserID"
// (64-bit): the logged-in user's account first, then ascending ids.
int sortAccount(const platform::ValueDict& a, const platform::ValueDict& b,
                std::optional<int64_t> currentUserId);
// Dictionaries by the integer value of "id", higher first.
int sortActivityList(const platform::ValueDict& a, const platform::ValueDict& b);
