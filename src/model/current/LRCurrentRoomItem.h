// The room the logged-in user is in: made from the hall's room item when a
// room login starts, held by the current user, dropped when the room is left.
// It keeps what the room server tells about the room, its users, managers
// and recent chat partners, its mics and mic queue, its media servers, the
// gift catalogue, the recommended rooms, and the public, private and
// loudspeaker message lists.
//
// Threads: filled by the room network thread (room manager) and the room
// manager's operation queue, read by engine threads (media manager) and the
// main thread (screens). Scalars are Properties. Every list has a lock of its
// own and is reached only through the methods below: readers get copies
// (snapshots); the few lists other layers change in place (recent partners,
// mic queue) are changed through edit...() under their lock.
//
// Lock order: none of the room's list locks is held while another of them is
// taken (RoomListLock checks it). In particular the user-list lock is
// released before anything that may look a user up again (names, photo
// numbers). The one nesting allowed is room first, user second: under
// privateMessageListLock the room reaches into a partner's conversation,
// which takes that conversation's own lock; nothing holding a conversation
// lock ever calls into the room. Notifications and delegate calls are posted
// to the main loop (model::itemEnvironment()->mainLoop()), never run inline.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/current/LRCurrentRoomDelegate.h"
#include "model/current/RoomUserList.h"
#include "model/items/LRAVSInfoItem.h"
#include "model/items/LRGiftItem.h"
#include "model/items/LRMicInfoItem.h"
#include "model/items/LRRoomItem.h"
#include "model/items/LRUserItem.h"
#include "model/items/XmlElement.h"
#include "platform/foundation/Mutex.h"

class LRBaseMessageItem;
class LRUitily;

class LRCurrentRoomItem : public LRRoomItem {
  public:
    using UserList = std::vector<std::shared_ptr<LRUserItem>>;
    using MicList = std::vector<std::shared_ptr<LRMicInfoItem>>;
    using MessageList = std::vector<std::shared_ptr<LRBaseMessageItem>>;
    using AVSList = std::vector<std::shared_ptr<LRAVSInfoItem>>;
    using GiftCategoryList = std::vector<std::shared_ptr<LRSourceGiftCategoryItem>>;
    using GiftList = std::vector<std::shared_ptr<LRGiftItem>>;
    using RoomList = std::vector<std::shared_ptr<LRRoomItem>>;

    static constexpr size_t kMaxPublicMessages = 50;
    static constexpr size_t kMaxSpeakerMessages = 50;
    static constexpr size_t kMaxPrivatePartners = 100;

    LRCurrentRoomItem() { initBase(); }
    // The initial values of the room's own fields; every list emptied.
    void initBase();
    void initWithId(int64_t roomID);
    // Starts from the hall's room: its fields, and every list empty.
    void initWithRoomItem(const LRRoomItem& room);

    // ---- Room values ----
    model::Property<int> token{0};  // of the room login; handed to the media engine
    model::Property<int> state{0};
    model::Property<int64_t> property{0};
    model::Property<model::OptionalText> topic;
    model::Property<model::OptionalText> salutatory;
    model::Property<unsigned> currentMicIndex{1};  // the mic shown large
    model::Property<model::OptionalText> chatVerifyURL;
    model::Property<bool> allowPublicChat{true};
    model::Property<bool> allowFlowers{true};
    model::Property<bool> openVideo{false};
    model::Property<bool> isSucGetGiftList{false};

    // token, then flowers = state bit 0 and public chat = state bit 1, then
    // state, property, topic and welcome text.
    void setValusWithToken(int token, int roomState, int64_t roomProperty,
                           model::OptionalText topic, model::OptionalText salutatory);
    // A room-information answer: address, port, lock and the room's name.
    void setValueWithDic(const nlohmann::json& dic);
    // "name(id)".
    std::string navTitle() const;
    // The stored flag, or YES (and stored) when the logged-in user has a VIP
    // level, a noble level or power above 0.
    bool isCanSpeaker();
    void setIsCanSpeaker(bool can) { isCanSpeaker_.set(can); }

    // The room-address answer, read by parse() over receivedData.
    void parserDidStartElement(const std::string& name,
                               const model::XmlAttributes& attributes) override;
    void parserFoundCharacters(const std::string& text) override;

    // ---- Users (ids are 64-bit) ----
    // A user who entered; the caller has checked he is not listed. A user
    // with an earlier private conversation is listed as that partner object,
    // refreshed from the new one.
    void addUserItem(std::shared_ptr<LRUserItem> user);
    // Removes that object from the users and the managers (not from the
    // recent partners or the conversations).
    void removeUserItem(const std::shared_ptr<LRUserItem>& user);
    void removeUserItemAtUserList(const std::shared_ptr<LRUserItem>& user);
    bool isExistUser(int64_t id) const;
    bool isExistUserAtUserList(int64_t id) const;
    // The logged-in user's own item for his id, else the first listed user.
    std::shared_ptr<LRUserItem> userItemWithId(int64_t id) const;
    // "所有人" for 0, "我" for the logged-in id, else a listed user's name.
    model::OptionalText nameWithID(int64_t id) const;
    int photoNumWithID(int64_t id) const;
    void sortUserList();
    void sortManagerUserList();
    void sortRecentUserList();
    // The shorter order of the mic queue: noble level, seller, power, VIP
    // level, lower id; false when equal in all.
    static bool SortWithUser1(const LRUserItem& user1, const LRUserItem& user2);
    // Type 0 users, 1 managers, 2 recent partners; nullopt for other types.
    std::optional<UserList> searchResult(const std::string& key, int searchType) const;
    // The users whose upper-cased name contains the upper-cased key, or whose
    // id digits contain it; an empty key matches nobody.
    static UserList searchResultPart2(const std::string& key, const UserList& list);
    void addUserItemAtRecentUserList(std::shared_ptr<LRUserItem> user);
    bool isExistAtRecentUserList(int64_t id) const;

    UserList userList() const;
    UserList managerUserList() const;
    UserList recentUserList() const;
    // The lists without a copy: counts, a row and the row of a user in the
    // order the lists have now (kUserNotListed when absent), the first
    // visitor's row of the users (their count when none); each costs the log
    // of the room's size at most.
    static constexpr size_t kUserNotListed = model::RoomUserList::kNotFound;
    size_t userCount() const;
    size_t managerCount() const;
    std::shared_ptr<LRUserItem> userAtIndex(size_t index) const;
    std::shared_ptr<LRUserItem> managerAtIndex(size_t index) const;
    size_t indexOfUser(const std::shared_ptr<LRUserItem>& user) const;
    size_t indexOfManager(const std::shared_ptr<LRUserItem>& user) const;
    size_t firstVisitorIndex() const;
    // A listed user's sort keys (levels, seller, power, visitor state, id)
    // changed: the next sort puts him in his place. The room manager calls
    // it after every such change it makes.
    void userOrderChanged(const std::shared_ptr<LRUserItem>& user);
    // The screens add and close partner tabs here. fn runs under the list's
    // lock and must not call back into the room.
    void editRecentUserList(const std::function<void(UserList&)>& fn);

    // ---- Mics ----
    // The highest mic number a room may announce (the media engine's slots).
    static constexpr int kLastMicIndex = 15;
    // Adds a mic slot with a placeholder speaker at the entry of its number,
    // so the list stays indexed by mic number whatever the order or the
    // first number the room server announces: a mic announced again
    // replaces its entry, and numbers skipped get a slot of their own (with
    // a placeholder speaker). A number below 0 or above kLastMicIndex is
    // refused.
    void addMicInfoItem(std::shared_ptr<LRMicInfoItem> mic);
    // The entries of the mic list, entry 0 included: a room announcing mics
    // 1 to 3 (or 0 to 3) has 4, of which the screens show entries 1 to 3.
    int numMic() const;
    // Puts the user on the mic at his micIndex; false (nothing changed) when
    // that index is outside the list.
    bool addSpeakerItem(std::shared_ptr<LRUserItem> user);
    std::shared_ptr<LRUserItem> speakerItemWithChannelID(uint32_t channelID) const;
    std::shared_ptr<LRUserItem> speakerItemWithMicIndex(int micIndex) const;
    // The speaker of the slot at that position of the list; nullptr outside.
    std::shared_ptr<LRUserItem> speakerItemAtIndex(size_t index) const;
    void setMicOpenState(bool open, int index);
    void setVideoOpenState(bool open, int index);
    MicList micList() const;

    // The mic queue (users waiting for a mic); the room manager refills it.
    UserList micOrderList() const;
    void editMicOrderList(const std::function<void(UserList&)>& fn);

    // ---- Media servers ----
    void addAVSInfoItem(std::shared_ptr<LRAVSInfoItem> server);
    void setAvsInfoList(AVSList servers);
    AVSList avsInfoList() const;
    // The server with that dotted address and port; nullptr for none (and
    // for a null text).
    std::shared_ptr<LRAVSInfoItem> avsInfoItem(const char* ip, int port) const;

    // ---- Gift catalogue ----
    // The category objects of the gift-list answer (a JSON array); anything
    // else is refused with a log line and changes nothing.
    void setSourceGiftListWithXMLData(const nlohmann::json& categories, LRUitily& utility);
    void setSourceGiftListWithXMLData(const nlohmann::json& categories);
    // nullopt before the first catalogue (and after clearUserData).
    std::optional<GiftCategoryList> sourceGiftList() const;
    GiftList combineGiftCategoryList() const;
    std::shared_ptr<LRGiftItem> giftItemWithId(int64_t giftID) const;
    // Drops the stored pictures whose digest changed (see the .cpp).
    void updateLocalGiftList(LRUitily& utility) const;

    // ---- Recommended rooms ----
    // The room elements of the media-server answer (nullptr: not a list,
    // nothing happens); elements with an id of 0 or below are skipped.
    void setMediaRecommentListWithList(const model::XmlElementList* elements);
    RoomList meadiaRecommnetList() const;

    // ---- Messages ----
    // Files a line by its chat type, then trims the lists.
    void addMessageItem(std::shared_ptr<LRBaseMessageItem> message);
    // Files a line into the conversation with the other party.
    void addPrivateMessageItem(std::shared_ptr<LRBaseMessageItem> message);
    // Moves the partner to the front of the partner list (at most 100).
    void addUserItemAtPrivateMessageList(std::shared_ptr<LRUserItem> user);
    std::shared_ptr<LRUserItem> UserItemAtPrivateMessageList(int64_t id) const;
    bool isExistAtPrivateMessageList(int64_t id) const;
    int indexOfPrivateMessageList(int64_t id) const;  // -1 when not listed
    int numUnreadMessage() const;
    bool isExistUnreadMessage() const;
    void setAllPrivateMessageRead();
    std::shared_ptr<LRUserItem> userItemWithGiftPackMark(int mark) const;
    // Posts "newPrivateMessage" with the value on the calling thread.
    static void postNotificationNewPrivateMessage(int value);
    // Tells the delegate (when it is still there) on the calling thread.
    void OnUserEnter(int64_t userID);

    MessageList publicMessageList() const;
    MessageList speakerMessageList() const;
    UserList privateMessageList() const;  // partners, newest conversation first

    // Delivery of OnUserEnter and OnPrivateChatNotify; not retained.
    void setDelegate(std::weak_ptr<LRCurrentRoomDelegate> delegate) { delegate_.set(delegate); }

    // ---- Clearing ----
    // Users, managers, recent partners, mics and mic queue emptied, the
    // catalogue dropped; conversations and message lists stay.
    void clearUserData();
    // The message lists and partners too, then clearUserData().
    void clearUserDataForSwitchUser();

  private:
    void addMessageItemPart(const std::shared_ptr<LRBaseMessageItem>& message);
    void addUserItemAtPrivateMessageListPart(const std::shared_ptr<LRUserItem>& user);
    void appendPublic(const std::shared_ptr<LRBaseMessageItem>& message);
    void trimMessageLists();
    void postOnMain(std::function<void()> task) const;
    void notifyPrivateChat(const std::shared_ptr<LRBaseMessageItem>& message);
    void setMicSwitch(bool open, int index, bool video);

    model::Property<bool> isCanSpeaker_{false};
    model::Property<std::weak_ptr<LRCurrentRoomDelegate>> delegate_;

    mutable platform::Mutex userListLock;
    mutable platform::Mutex managerUserListLock;
    mutable platform::Mutex recentUserListLock;
    mutable platform::Mutex micListLock;
    mutable platform::Mutex micOrderListLock;
    mutable platform::Mutex privateMessageListLock;
    mutable platform::Mutex publicMessageListLock;
    // Lists the original kept without a lock; guarded here too, as engine
    // and main-thread readers meet the room thread's changes.
    mutable platform::Mutex speakerMessageListLock;
    mutable platform::Mutex avsInfoListLock;
    mutable platform::Mutex sourceGiftListLock;
    mutable platform::Mutex meadiaRecommnetListLock;

    model::RoomUserList userList_ GUARDED_BY(userListLock);
    model::RoomUserList managerUserList_ GUARDED_BY(managerUserListLock);
    UserList recentUserList_ GUARDED_BY(recentUserListLock);
    MicList micList_ GUARDED_BY(micListLock);
    UserList micOrderList_ GUARDED_BY(micOrderListLock);
    UserList privateMessageList_ GUARDED_BY(privateMessageListLock);
    MessageList publicMessageList_ GUARDED_BY(publicMessageListLock);
    MessageList speakerMessageList_ GUARDED_BY(speakerMessageListLock);
    AVSList avsInfoList_ GUARDED_BY(avsInfoListLock);
    std::optional<GiftCategoryList> sourceGiftList_ GUARDED_BY(sourceGiftListLock);
    RoomList meadiaRecommnetList_ GUARDED_BY(meadiaRecommnetListLock);
};
