// Every line a room shows (public chat, private conversations, loudspeaker
// strip, notices) is a message item. chatType says its kind:
//   0 public chat        1 gift of/to the logged-in user   2 private chat
//   3 loudspeaker        4 kept nowhere                    5 noble notice
//   6 flower             7 broadcast                       8 public gift line
//   9 fireworks         10 room notice                    11 prize award
// Kinds below 0 or above 11 are filed nowhere.
//
// Threads: made on the room manager's operation queue or the room network
// thread, read on the main thread; every field is a Property. The unread
// notification "newPrivateMessage" is always posted on the main loop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/items/ItemConventions.h"
#include "model/items/LRBaseItem.h"
#include "model/items/LRPrivateConversation.h"

namespace model {
enum ChatType : int {
    kChatPublic = 0,
    kChatGift = 1,
    kChatPrivate = 2,
    kChatLoudSpeak = 3,
    kChatNowhere = 4,
    kChatNoble = 5,
    kChatFlower = 6,
    kChatBroadcast = 7,
    kChatPublicGift = 8,
    kChatFireWorks = 9,
    kChatRoomNotice = 10,
    kChatPrizeAward = 11,
};
inline constexpr int64_t kAnonymousSender = 1;
inline constexpr const char* kNewPrivateMessage = "newPrivateMessage";
}  // namespace model

class LRBaseMessageItem : public LRBaseItem, public LRConversationLine {
  public:
    // createTime and createDate are taken now (the environment's clock).
    LRBaseMessageItem();

    model::Property<int64_t> fromID{0};  // 1: the anonymous sender
    model::Property<int64_t> toID{0};    // 0: everybody
    model::Property<int> chatType{0};
    model::Property<bool> isMine{false};
    model::Property<bool> isSend{true};
    model::Property<bool> isPublic{true};
    model::Property<bool> isNew{true};  // noble notice: the user has just entered
    model::Property<model::OptionalText> toName;
    model::Property<model::OptionalText> fromName;
    model::Property<int> toVipLevel{0};
    model::Property<int> toPeerLevel{0};
    model::Property<int> toPowerLevel{0};
    model::Property<bool> toIsWeekStar{false};
    model::Property<bool> toIsSeller{false};
    model::Property<int> fromVipLevel{0};
    model::Property<int> fromPeerLevel{0};
    model::Property<int> fromPowerLevel{0};
    model::Property<bool> fromIsWeekStar{false};
    model::Property<bool> fromIsSeller{false};
    model::Property<std::string> createTime;  // "HH:mm:ss"
    model::Property<int64_t> createDate{0};   // wall ms
    model::Property<model::OptionalText> control;
    model::Property<model::OptionalText> content;
    model::Property<float> contentHeight{0.0f};
    model::Property<int> packMark{0};

    // Names and levels from the current room; later steps override earlier:
    // the room's users, "所有人" for id 0, "神秘人" for id 1, "我" for the
    // logged-in sender (not in a noble notice), else the id's digits.
    void setValues();
    // "1分钟前" ... "5分钟前", then "HH:mm:ss"; another day: "yyyy-MM-dd".
    std::string newMessageTime() const override;

    bool isRead() const override { return isRead_.get(); }
    // NO -> YES for another user's line posts "newPrivateMessage" (-1) on
    // the main loop.
    void setIsRead(bool read) override;
    static void postNotificationNewPrivateMessage(int value);

    virtual model::OptionalText showHeadContent() { return std::string(); }
    virtual model::OptionalText showMessageContent() { return std::string(); }

  private:
    model::Property<bool> isRead_{false};
};
