// The room's notices besides chat lines: flowers (kind 6), gifts (1 and 8),
// fireworks (9), loudspeaker messages (3) and room-management notices (10).
// Their texts carry placeholders U+0002 where the room screen draws pictures:
// three before a user name (seller, level and power icons), one at the end
// for the flower, gift or loudspeaker picture, one at the start of a notice
// for its icon. Every index and length counts UTF-16 units.
//
// Threads: as LRBaseMessageItem.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/items/LRGiftItem.h"
#include "model/messages/LRBaseMessageItem.h"

class LRFlowerMessageItem : public LRBaseMessageItem {
  public:
    LRFlowerMessageItem() { chatType.set(model::kChatFlower); }
    model::Property<int> flowerIndex{0};

    void initWithFromID(int64_t fromId, int64_t toId, int index);
    std::string flowerPicLocationString();
    size_t flowerPicLocation();  // index of the flower's placeholder
    model::OptionalText showMessageContent() override { return flowerPicLocationString(); }
    std::string flowerPath() const;    // "flower0.png" .. "flower4.png"
    std::string flowerPicUrl() const;  // emotions host + "/rx/EmotionsImage/<n>.gif"
};

class LRGiftMessagetItem : public LRBaseMessageItem {
  public:
    LRGiftMessagetItem() { chatType.set(model::kChatGift); }
    model::Property<int> useCount{0};
    model::Property<int> recvCount{0};
    model::Property<std::shared_ptr<LRGiftItem>> giftItem;

    void setFromId(int64_t fromId, model::OptionalText fromName, int64_t toId,
                   model::OptionalText toName, std::shared_ptr<LRGiftItem> gift, int useCount,
                   int recvCount);
    std::string giftUnit();  // the gift's unit, converted, else "个"
    model::OptionalText giftPicLocationString();
    size_t giftPicLocation();
    int64_t getJPoint();  // userDiv x price x useCount, in 32-bit floats, rounded
    model::OptionalText showMessageContent() override;
    std::optional<int> giftPackMark() const override { return packMark.get(); }
};

class LRFireWorksMessageItem : public LRBaseMessageItem {
  public:
    static constexpr int kBigFireworks = 100000172;
    static constexpr int kSmallFireworks = 100000173;

    LRFireWorksMessageItem() { chatType.set(model::kChatFireWorks); }
    model::Property<int> giftID{0};
    model::Property<int> useCount{0};
    model::Property<int64_t> gainPoint{0};
    model::Property<std::string> giftName;
    model::Property<std::string> giftPicUrl;
    model::Property<std::string> giftPicLocalPath;

    void initWithUserID(int64_t userId, model::OptionalText userName, int gift, int count,
                        int64_t gain);
    std::string showMessageContentFirst();
    model::OptionalText showMessageContent() override;
    std::string showPublicMessageContent();
};

class LRLoudSpeakMessageItem : public LRBaseMessageItem {
  public:
    LRLoudSpeakMessageItem() { initBase(); }
    void initBase();

    model::Property<int> vipLevel{0};
    model::Property<int> peerLevel{0};
    model::Property<int> powerLevel{0};
    model::Property<bool> isWeekStar{false};
    model::Property<bool> isSeller{false};
    model::Property<int> loudSpeakType{4};

    void setFromId(int64_t fromId, model::OptionalText fromName, int vip, int peer, int power,
                   bool weekStar, bool seller, int type, const model::OptionalText& control,
                   model::OptionalText content);
    model::OptionalText showMessageContent() override;
    size_t backwardControlLocation();  // where the content starts in that text
    std::string typIconImageString() const;
    struct Size {
        int width, height;
    };
    Size imageSizeVale() const;
    model::OptionalText powerLevelImageFullName() const;
    model::OptionalText photoLevelImageFullName() const;

  private:
    // The kind the texts and the icon follow: loudSpeakType, or none (0)
    // after setFromId was given a kind it does not know. Such a line keeps
    // type 4 from initBase but is no small loudspeaker: it shows nothing.
    int shownType() const { return knownKind_.get() ? loudSpeakType.get() : 0; }
    model::Property<bool> knownKind_{true};
};

class LRPublicNoticeMessageItem : public LRBaseMessageItem {
  public:
    LRPublicNoticeMessageItem() { chatType.set(model::kChatRoomNotice); }
    model::Property<int> noticeType{0};
    model::Property<model::OptionalText> reasonDescription;

    void initWithManagerID(int64_t managerId, int64_t userId, int type, model::OptionalText reason);
    // nil for a type the notice table does not list.
    model::OptionalText showMessageContent() override;
    bool hasFromUserShow() const;
    bool hasToUserShow() const;
    size_t localFromUserIcon() const;
    size_t localToUserIcon() const;
    struct Range {
        size_t location, length;
    };
    Range localRangeFromName() const;
    Range localRangeToName() const;
};
