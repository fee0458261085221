// One room message drawn as one rich-text label: the badges and touchable
// names of sender and receiver, the joining words in white, the content with
// its chat faces, and the message's own picture (gift, flower, fireworks,
// broadcast or notice icon). It measures the result (contentHeight), so the
// room screen can size rows, and passes a tap on a name on as that user's id.
// The public chat's rows hold one (LRPublicMessageCell); the gift ticker
// above the chat is another.
//
// Every update rebuilds the label as a whole, so a reused view shows nothing
// of its last item. The item texts reserve one placeholder U+0002 for every
// badge and picture; positions count UTF-16 units of the displayed text.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/room/richtext/TQTextStyleLabel.h"
#include "model/messages/LRBaseMessageItem.h"
#include "platform/foundation/ThreadChecker.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class LRMessageItem;
class LRGiftMessagetItem;
class LRFlowerMessageItem;
class LRFireWorksMessageItem;
class LRPublicNoticeMessageItem;

class LRShowPublicMessageViewDelegate {
  public:
    virtual ~LRShowPublicMessageViewDelegate() = default;
    // A name was tapped: that user's id.
    virtual void selectedUserID(int64_t userId) {}
};

class LRShowPublicMessageView : public ui::View, public TQTextStyleLabelDelegate {
  public:
    // type: the message time goes behind the text of some kinds.
    enum TimeType : int { kNoTime = 0, kWithTime = 1 };
    // Badge slots (seller, level, power) in front of every name.
    static constexpr uint32_t kBadgeSlots = 3;
    // A joining word with its blanks (" 对 ", " 说：").
    static constexpr uint32_t kJointLength = 3;
    // The receiver's slots of a gift line stand after the sender name and
    // " 送给 ".
    static constexpr uint32_t kGiftReceiverOffset = 7;
    static constexpr double kBodyFontSize = 15;
    static constexpr double kTimeLabelHeight = 15;
    static constexpr double kBadgeSide = 20;
    static constexpr double kFaceSide = 20;
    static constexpr double kGiftSide = 20;
    static constexpr double kFlowerWidth = 288.5;
    static constexpr double kFlowerHeight = 20;
    static constexpr double kBroadcastWidth = 48;
    static constexpr double kBroadcastHeight = 13;
    static constexpr double kNoticeIconWidth = 25;
    static constexpr double kNoticeIconHeight = 13;
    // The warning shown in place of a line the keyword filter refused.
    static constexpr int kNoticeRefusedLine = 1004;
    static constexpr const char* kNoticeIcon = "icon_CallBoard.png";
    static constexpr const char* kDefaultGiftPicture = "Default_gift.png";

    // The yellow of text no run colours, and the red of a refused line.
    static gfx::Color lineTextColor();
    static gfx::Color refusedLineColor();

    // initWithFrame:messageItem:textColor:type: the label fills the view but
    // its bottom 15 points (the time label's); then the item is shown.
    static std::shared_ptr<LRShowPublicMessageView> initWithFrame(
        const ui::Rect& frame, std::shared_ptr<LRBaseMessageItem> item, gfx::Color textColor,
        int type);
    explicit LRShowPublicMessageView(const ui::Rect& frame);
    const char* className() const override { return "LRShowPublicMessageView"; }

    // Not retained.
    std::weak_ptr<LRShowPublicMessageViewDelegate> delegate;
    // Names and joining words take it at the next update; the label's own
    // font follows it only at a gift line's update.
    gfx::Font bodyFont = gfx::Font::systemFont(kBodyFontSize);
    void setBodyFont(const gfx::Font& font) { bodyFont = font; }
    gfx::Font timeFont;
    // The label's text colour at creation (the first update resets it).
    gfx::Color bodyTextColor;
    int type = kNoTime;

    const std::shared_ptr<LRBaseMessageItem>& messageItem() const { return messageItem_; }
    const std::shared_ptr<TQTextStyleLabel>& bodyLabel() const { return bodyLabel_; }
    // Emptied at every update and never filled.
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    // The label's content height after the last update that had an item.
    double contentHeight() const { return contentHeight_; }

    // Rebuilds the label for the item. Nil clears the text and keeps
    // contentHeight (no layout, no redraw).
    void updateWithMessageItem(const std::shared_ptr<LRBaseMessageItem>& item);

    // TQTextStyleLabelDelegate: a name box's tag is the user's id.
    void styleSelected(int64_t tag) override;

  private:
    void build(const gfx::Color& textColor);
    void clearDraw();
    void updateWithPublic(LRBaseMessageItem& item);
    void updateWithGift(LRBaseMessageItem& item);
    void updateWithPeer(LRMessageItem& item);
    void updateWithFlower(LRFlowerMessageItem& item);
    void updateWithBroadCast(LRMessageItem& item);
    void updateWithFireWorks(LRFireWorksMessageItem& item);
    void updateWithPublicNotice(LRPublicNoticeMessageItem& item);

    // Pictures, boxes and runs at character positions.
    void addSenderBadges(const LRBaseMessageItem& item, uint32_t at);
    void addReceiverBadges(const LRBaseMessageItem& item, uint32_t at);
    void addBadges(bool seller, int peerLevel, int vipLevel, int power, uint32_t at);
    void addName(uint32_t at, uint32_t length, int64_t userId);
    void addJoint(uint32_t at);
    // The text with " (createTime)" behind when type asks for it.
    std::string withTime(const std::string& text, const LRBaseMessageItem& item) const;

    platform::ThreadChecker thread_;
    std::shared_ptr<LRBaseMessageItem> messageItem_;
    std::shared_ptr<TQTextStyleLabel> bodyLabel_;
    std::shared_ptr<ui::Label> timeLabel_;
    double contentHeight_ = 0;
};
