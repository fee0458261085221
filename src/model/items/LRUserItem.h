// One user as the room server and the account server describe him: identity,
// role and levels, the rights decoded from his state bits, profile texts,
// avatar photo number, honour counts, his mic channels with the packet loss
// measured on them, and the private conversation the logged-in user holds
// with him. The logged-in user is the subclass LRCurrentUserItem.
//
// Threads: the room network thread (room manager), engine threads (loss
// reports) and the main thread (screens) use one user at once. Each field is
// a Property (single accesses indivisible); the loss measurement and the
// conversation have their own locks. phoneNum() may ask the current room,
// which takes its user-list lock: never call it while holding that lock.
//
// Fields with side effects are private, reached through the methods of their
// names: setState() decodes the bits; setName() and setPhoneNum() are virtual
// (the current user saves its account record); setSeller() and
// setPeerLevel() send the sortUserList() hook, isSeller.set() does not.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/items/ItemConventions.h"
#include "model/items/LRAvsChannelInfoItems.h"
#include "model/items/LRBaseItem.h"
#include "model/items/LRPrivateConversation.h"
#include "platform/foundation/KeyedArchive.h"

// Archive ("LRUserItem"): photo number, id, sex (0 or 1), name, birthday,
// province, city and mood; every other field reads back at its initial value.
class LRUserItem : public LRBaseItem, public platform::Archivable {
  public:
    // User-state bits of the room server.
    static constexpr int kStateLimitSpeak = 1 << 0;
    static constexpr int kStateHermit = 1 << 1;
    static constexpr int kStateVisitorMask = 0x0C;  // visitor: bit 3 set, bit 2 clear
    static constexpr int kStateVisitor = 0x08;
    static constexpr int kStateCamera = 1 << 4;
    static constexpr int kStatePublicChat = 1 << 11;
    static constexpr int kStatePrivateChat = 1 << 12;
    static constexpr int kStateSendFlower = 1 << 13;
    // Photo numbers from this on name pictures the user uploaded.
    static constexpr int kFirstUploadedPhoto = 32000;
    // The placeholder photo number that sends the first read to the room.
    static constexpr int kUnknownPhoto = -1;

    LRUserItem() { initBase(); }
    // The initial values of every field (the locks stay).
    void initBase();
    // Copies another user through the setters (see the .cpp for the list);
    // the conversation object is shared with the source.
    void initWithUserItem(const LRUserItem& other);

    std::string archiveClassName() const override { return "LRUserItem"; }
    void encodeWithCoder(platform::KeyedEncoder& coder) const override;
    // Fills this item from an archive's fields (initBase first).
    void initWithCoder(const platform::KeyedDecoder& coder);

    model::Property<std::shared_ptr<LRAvsAudioInfoItem>> audioInfoItem;
    model::Property<std::shared_ptr<LRAvsVideoInfoItem>> videoInfoItem;
    model::Property<float> videoLostRate{-1.0f};
    model::Property<float> audioLostRate{-1.0f};
    model::Property<float> avgLostRate{-1.0f};  // -1: no measurement yet
    model::Property<int> numLostRate{0};        // runs 1, 2, 1, 2 ...
    model::Property<int64_t> ID{0};
    model::Property<int> power{0};  // above 0: a room manager
    model::Property<int> vipLevel{0};
    model::Property<int> loginSource{13};  // the state's top byte
    model::Property<bool> isHermitState{false};
    model::Property<bool> isSeller{false};  // set() stores without the sort hook
    model::Property<bool> isWeekStar{false};
    model::Property<bool> isVisitor{false};
    model::Property<int> babyCount{0};
    model::Property<int> applaudCount{0};
    model::Property<int> masterCount{0};
    model::Property<int> wealthGodCount{0};
    model::Property<bool> isGuest{false};
    model::Property<bool> isPrivateChat{false};
    model::Property<int> proType{0};
    model::Property<int> proLebel{0};
    model::Property<int> proGrowValue{0};
    model::Property<bool> hasCamera{false};
    model::Property<bool> allowPrivateChat{true};
    model::Property<bool> allowPublicChat{true};
    model::Property<bool> allowSendFlower{true};
    model::Property<bool> isLimitSpeak{false};
    model::Property<int> totalOnlineTime{0};
    model::Property<int> birthYear{0};
    model::Property<int> birthMonth{0};
    model::Property<int> birthDay{0};
    model::Property<int> country{0};
    model::Property<model::OptionalText> province;  // "0" and "1" mean unset
    model::Property<model::OptionalText> city;
    model::Property<model::OptionalText> bloodType;
    model::Property<model::OptionalText> moodContent;
    model::Property<model::OptionalText> userIntro;
    model::Property<int> sexType{0};  // 0 male, any other value female
    model::Property<bool> isContact{false};
    model::Property<bool> isMessageRead{false};
    model::Property<int> micIndex{0};
    model::Property<model::OptionalText> usePoint;
    model::Property<model::OptionalText> picUrl;

    // Nickname; nil until known.
    model::OptionalText name() const { return name_.get(); }
    virtual void setName(model::OptionalText name) { name_.set(std::move(name)); }

    int state() const { return state_.get(); }
    // Stores the whole value and decodes the bits (not the login source).
    void setState(int state);

    int peerLevel() const { return peerLevel_.get(); }
    void setPeerLevel(int level);  // then sortUserList()
    void setSeller(bool seller);   // then sortUserList()
    // The hook of the room's user order; empty here.
    virtual void sortUserList() {}

    // The photo number; -1 is looked up once in the current room and stored.
    int phoneNum();
    int storedPhoneNum() const { return phoneNum_.get(); }
    virtual void setPhoneNum(int n) { phoneNum_.set(n); }

    // The birthday text; when unset, built from year, month and day and stored.
    model::OptionalText brithdayString();
    // Stores the text; birthYear becomes its leading integer.
    void setBrithdayString(model::OptionalText text);

    // The avatar URL of phoneNum() (the stored text below is not consulted).
    std::string photoUrl();
    void setPhotoUrl(model::OptionalText url) { photoUrl_.set(std::move(url)); }
    model::OptionalText storedPhotoUrl() const { return photoUrl_.get(); }

    // id, nickname (nil: the room's name for the id, else the id's digits),
    // photo number, power, state, VIP level; the login source is the state's
    // top byte, whatever the last argument says.
    void setUserID(int64_t userId, model::OptionalText userName, int userPhoto, int userPower,
                   int userState, int vipLevel, int loginSource);

    // Reading.
    std::string photoImageString(int n) const;  // "n.png" or "<id>_n.png"
    std::string photoImageURL(int n) const;
    std::string idString() const;
    std::string rxAndIdString() const;
    std::string description();
    std::string sexString() const;
    std::string ageString() const;
    std::string areaString();
    model::OptionalText loginSourceString() const;
    model::OptionalText showPower() const;
    std::string peerLevelTitle() const;
    std::string userLevelTitle() const;
    std::string chatTitle() const { return std::string(); }
    uint32_t getAudioChannelID() const;
    uint32_t getVideoChannelID() const;
    // Link-quality grade 0 (no measurement) or 1 (worst) to 5 (best).
    float avgNetworkLostRate() const;

    // Private conversation (nil until the first line).
    std::shared_ptr<LRPrivateConversation> privateMessageList() const {
        return privateMessageList_.get();
    }
    void setPrivateMessageList(std::shared_ptr<LRPrivateConversation> c) {
        privateMessageList_.set(std::move(c));
    }
    void addPrivateMessageItem(std::shared_ptr<LRConversationLine> line);
    int setAllPrivateMessageRead();
    int unReadMessageNum() const;
    bool isExitUnReadMessage() const { return unReadMessageNum() > 0; }
    std::string newMessageTime() const;
    bool containGiftPackMark(int mark) const;

    // Loss report of the media engine for one channel.
    void setNetworkState(float lostRate, int channelID);
    void updateAvgLostRate();

    // The room's user order against other (rules in the .cpp): the logged-in
    // user first, then non-visitors, noble level, sellers, power, VIP level,
    // lower id.
    // A user with the logged-in id against another with it compares by the
    // other rules, so the order stays a strict weak order.
    model::Ordering sortUserListSelector(const LRUserItem& other) const;
    model::Ordering sortUserListSelector(const LRUserItem& other,
                                         std::optional<int64_t> currentUserID) const;
    // Sorts a user list by that order (keys read once; null entries dropped).
    static void sortUsers(std::vector<std::shared_ptr<LRUserItem>>& users);

  private:
    model::Property<model::OptionalText> name_;
    model::Property<int> state_{0};
    model::Property<int> peerLevel_{0};
    model::Property<int> phoneNum_{0};
    model::Property<model::OptionalText> brithdayString_;
    model::Property<model::OptionalText> photoUrl_;
    model::Property<std::shared_ptr<LRPrivateConversation>> privateMessageList_;
    mutable platform::Mutex lossLock_;          // one loss report at a time
    mutable platform::Mutex conversationLock_;  // making the conversation
};
