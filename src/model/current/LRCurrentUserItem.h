// The logged-in user: a user item with what only he has (account name and
// password, balance, the room he is in, the hall tree and his room lists,
// chat input limits, purchase records, saved logins). One at a time, held by
// the HTTP hub as currentUserItem.
//
// Threads: used on the main thread, except the balance (added to on the room
// network thread) and currentRoomItem (read by the room network and engine
// threads while the main thread may replace it); both are Property fields.
// The hall tree and the room lists are main-thread data too; they sit behind
// one lock and are handed out as copies, so a reader on another thread (the
// hidden rooms, through the item environment) never sees a list changing.
//
// Secrets. Passwords go to the credential store only: the user defaults keep
// the account name, a saved-account record keeps a reference to the store's
// entry ({"credential": account name}), never the password.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserServices.h"
#include "model/items/LRRoomItem.h"
#include "model/items/LRRoomThemeItem.h"
#include "model/items/LRUserItem.h"
#include "model/items/XmlElement.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

class LRCurrentUserItem : public LRUserItem {
  public:
    // The process's services (LRCurrentUserServices::shared()).
    LRCurrentUserItem();
    explicit LRCurrentUserItem(LRCurrentUserServices services);

    // Longest chat and loudspeaker inputs, in characters.
    static constexpr int kDefaultChatCharacters = 145;
    static constexpr int kDefaultLoudSpeakerCharacters = 200;
    // Recently entered rooms kept.
    static constexpr size_t kMaxRecentRooms = 20;
    // The notification of a balance change (no object; on the main loop).
    static constexpr const char* kBalanceChange = "BalanceChange";
    // Saved-account record keys.
    static constexpr const char* kRecordUDID = "UDID";
    static constexpr const char* kRecordPassword = "Password";
    static constexpr const char* kRecordName = "Name";
    static constexpr const char* kRecordTolvi = "tolvi";
    static constexpr const char* kRecordPhotoNum = "photoNum";
    static constexpr const char* kRecordUserID = "UserID";
    // The key of the credential reference inside a record's "Password".
    static constexpr const char* kCredentialReference = "credential";

    model::Property<int64_t> userBalance{0};  // the virtual currency (J点)
    model::Property<std::shared_ptr<LRCurrentRoomItem>> currentRoomItem;
    model::Property<model::OptionalText> password;
    model::Property<model::OptionalText> nnewPassword;  // while a change is pending
    model::Property<bool> roomListLoaded{false};        // from then on stored rooms must exist
    model::Property<std::string> hostIP;                // the device's local IPv4 text
    model::Property<model::OptionalText> userName;      // account name typed at login
    model::Property<bool> isNew{false};                 // the account was just created
    model::Property<model::OptionalText> tolviUserName;
    model::Property<model::OptionalText> tolviPassword;
    model::Property<bool> isRefreshAnyamicInfo{false};
    model::Property<bool> shouldRefreshAnyamicInfo{false};
    model::Property<uint64_t> roomAnyamicTimer{0};  // the hub's run-loop timer id; 0: none
    // Always answers 145; set() has no lasting effect.
    struct FixedChatCharacters {
        int get() const { return kDefaultChatCharacters; }
        void set(int) {}
        operator int() const { return get(); }
    };
    FixedChatCharacters charactersNumOfChat;
    model::Property<int> charactersNumOfLoudSpeaker{kDefaultLoudSpeakerCharacters};
    model::Property<bool> isHasHidden{false};  // the hall tree had hidden nodes
    model::Property<bool> himitGiftShow{false};
    model::Property<std::string> rechargeListMonth;  // "month" of the last purchase record
    model::Property<std::string> rechargePay_time;   // "pay_time" of the last purchase record

    const LRCurrentUserServices& services() const { return services_; }

    // ---- Account ----
    static int64_t getOneGuestUserID(const LRCurrentUserServices& services);
    int64_t getOneGuestUserID() const { return getOneGuestUserID(services_); }
    // Store, then addSaveUserItem(): the saved record follows the profile.
    void setName(model::OptionalText name) override;
    void setPhoneNum(int n) override;
    void setValuesWithBalanceValue(int value);
    // 1: vipLevel, 2: peerLevel; other types change nothing.
    void setValuesWithServiceType(int type, int level);
    // Any thread: adds a positive amount for this user in one atomic step and
    // posts "BalanceChange" to the main loop. Anything else does nothing.
    void addBalanceValue(int64_t amount, int64_t userId);
    // Posts "BalanceChange" on the calling thread.
    void postBalanceChange();
    std::string showUserBalance() const;
    void changePasswordSuc();
    void saveCurrentUserLogIn();
    void saveCurrentUserTolviLogIn();
    void addSaveUserItem();
    bool isNeedTipUnReadSetting() const;
    bool shouldShowVideo() const;
    bool shouldPlayAudio() const;

    // ---- Purchase records ----
    // A JSON array of record objects (others are logged and dropped).
    void addPurchaseValueWithList(const nlohmann::json& list);
    std::vector<nlohmann::json> purchaseList() const;
    bool hasPurchaseList() const;
    // Back to no list (paging from the start).
    void clearPurchaseList();

    // ---- Current room ----
    void setUpCurrentRoomItemWithRoomItem(const LRRoomItem& room);
    void setCurrentRoomValuesWithDic(const nlohmann::json& dic);
    void setCurrentRoomValuesWithXMLData(std::string data);
    void clearData();
    void sortUserList() override {}

    // ---- Saved passwords ----
    // The password a saved-account record refers to (nullopt when none).
    static std::optional<std::string> passwordOfSavedAccount(const LRCurrentUserServices& services,
                                                             const platform::ValueDict& record);
    // Moves passwords that earlier versions kept in clear ("Password" and
    // "tolviPassword" in the user defaults, "Password" inside the saved-account
    // records) into the credential store and removes them there. Runs by
    // itself once per launch and home, when the first item is made; answers
    // how many it moved.
    static int migrateSavedPasswords(const LRCurrentUserServices& services);

    // ---- Hall tree (main thread) ----
    using ThemeDic = std::map<std::string, std::shared_ptr<LRRoomThemeItem>>;
    using RoomList = std::vector<std::shared_ptr<LRRoomItem>>;
    // One-entry dictionaries: room id as "%lld" -> room name.
    using RoomEntryList = std::vector<platform::ValueDict>;

    void setThemeDicWithArray(const model::XmlElementList& nodes);
    void addRoomThemeItemAtThemeDic(std::shared_ptr<LRRoomThemeItem> node);
    void addRoomItemAtTheme(std::shared_ptr<LRRoomItem> room);
    // {node elements, room elements, picture elements}.
    void setThemeRoomListWithArray(const std::vector<model::XmlElementList>& lists);
    void setThemeRoomRecommendListWithArray(const model::XmlElementList& rooms,
                                            const std::string& themeID);
    // {node elements, dynamic-information elements}.
    void setThemeRoomListAnyamicInfoWithArray(const std::vector<model::XmlElementList>& lists);
    std::vector<std::string> roomThemeIDList() const;
    std::shared_ptr<LRRoomThemeItem> roomThemeItemWithIndex(int index) const;
    std::vector<model::OptionalText> roomThemeNameList() const;
    void refreshRoomThemeListView();

    ThemeDic themeDic() const;
    bool hasThemeDic() const;
    model::XmlElementList roomThemeList() const;
    void setRoomList(model::XmlElementList list);
    model::XmlElementList roomList() const;
    void setRoomAnyamicInfoList(model::XmlElementList list);
    model::XmlElementList roomAnyamicInfoList() const;
    RoomList hideRoomList() const;

    // ---- Finding rooms ----
    std::shared_ptr<LRRoomItem> roomItemWithRoomID(int64_t id) const;
    // Type 0: names and ids; any other type: names only.
    RoomList searchMatchRoomListWith(const std::string& key, int type) const;

    // ---- Recommended rooms ----
    void setRecommentRoomListWithList(const nlohmann::json& list);
    void sortRecommentRoomList();
    RoomList recommentRoomList() const;
    // Takes over the other item's recommended and recent rooms as they are
    // (a list it never had stays unloaded here too): a new login keeps them.
    void carryRoomListsFrom(const LRCurrentUserItem& previous);

    // ---- Stored rooms ----
    bool isSaveRoomWithRoomID(int64_t id) const;
    void addStoreRoom(int64_t id, model::OptionalText roomName);
    void removeStoreRoom(int64_t id);
    RoomEntryList saveRoomList() const;
    void setSaveRoomList(RoomEntryList list);

    // ---- Recent rooms (kept in "path_recentRoomList") ----
    std::optional<platform::ValueDict> recentRoomItemWithRoomID(int64_t id);
    bool isRecentRoomWithRoomID(int64_t id);
    void addRecentRoom(int64_t id, model::OptionalText roomName);
    void RemoveRecentRoom(int64_t id, model::OptionalText roomName);
    RoomEntryList recentEnterRoomList();
    // Removes the entries whose room the hall does not know; true when any.
    bool removeNoExistRoomInRoomList(RoomEntryList& list) const;

  private:
    void initCurrentUser();
    void setThemeDicPart();
    void loadRecentListLocked() REQUIRES(listsMutex_);
    void trimAndSaveRecentLocked() REQUIRES(listsMutex_);
    std::shared_ptr<LRRoomItem> roomItemWithRoomIDLocked(int64_t id) const REQUIRES(listsMutex_);
    std::shared_ptr<LRRoomThemeItem> themeOfIDText(const std::string& idText) const;

    const LRCurrentUserServices services_;

    mutable platform::Mutex purchaseMutex_;
    std::optional<std::vector<nlohmann::json>> purchaseList_ GUARDED_BY(purchaseMutex_);

    mutable platform::Mutex listsMutex_;
    std::optional<ThemeDic> themeDic_ GUARDED_BY(listsMutex_);
    std::optional<RoomList> hideRoomList_ GUARDED_BY(listsMutex_);
    std::optional<RoomEntryList> saveRoomList_ GUARDED_BY(listsMutex_);
    std::optional<RoomEntryList> recentEnterRoomList_ GUARDED_BY(listsMutex_);
    std::optional<RoomList> recommentRoomList_ GUARDED_BY(listsMutex_);
    model::XmlElementList roomThemeList_ GUARDED_BY(listsMutex_);
    model::XmlElementList roomList_ GUARDED_BY(listsMutex_);
    model::XmlElementList roomAnyamicInfoList_ GUARDED_BY(listsMutex_);
};
