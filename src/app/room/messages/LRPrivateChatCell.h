// The row of the room's private chat table: one line of a private
// conversation (a chat line, a gift or fireworks) drawn by one rich-text
// label, with an optional time badge above it. The room screen makes it under
// kReuseIdentifier, fills it with updateWithMessageItem and sizes the row from
// the label's frame height + 16.
//
// Every update clears the label and removes the last time badge first, so a
// reused row shows nothing of its last line. The label has no delegate: a tap
// on the row is an ordinary row tap of the table.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/room/richtext/TQTextStyleLabel.h"
#include "model/messages/LRBaseMessageItem.h"
#include "platform/foundation/ThreadChecker.h"
#include "platform/ui/TableViewCell.h"

class LRPrivateChatCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "CellPrivateChat";
    static constexpr int kTimeBadgeTag = 2002;
    static constexpr double kLabelX = 5, kLabelY = 8, kLabelWidth = 715, kLabelHeight = 20;
    static constexpr double kFontSize = 15;
    static constexpr double kPictureSide = 20;
    static constexpr double kRowExtraHeight = 16;
    // The time badge and its text inside it.
    static constexpr double kBadgeX = 113.5, kBadgeWidth = 93, kBadgeHeight = 26;
    static constexpr double kBadgeTextX = 5, kBadgeTextY = 5, kBadgeTextWidth = 83;
    static constexpr double kBadgeTextHeight = 16;
    static constexpr const char* kTimeBadgePicture = "BG_chat_time";
    static constexpr const char* kDefaultGiftPicture = "Default_gift.png";
    // The whispered line's text: sender name, then the content.
    static constexpr const char* kPrivateFormatKey = "PRITE_MESSAGE_UNTITY";
    static constexpr const char* kPrivateFormat = "%@:[ 悄悄的说 ] %@";

    // A private line as shown: its text and the length (UTF-16) of what
    // stands in front of the content, the sender name included.
    struct PrivateLine {
        std::string text;
        uint32_t prefixLength = 0;
    };
    // The localised whisper text around the name and the content. The prefix
    // is measured on the text itself, whatever the translation's length.
    static PrivateLine privateLine(const std::string& senderName, const std::string& content);

    // initWithStyle:reuseIdentifier:
    static std::shared_ptr<LRPrivateChatCell> initWithStyle(ui::TableViewCellStyle style,
                                                            std::string reuseIdentifier);
    LRPrivateChatCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    const char* className() const override { return "LRPrivateChatCell"; }

    const std::shared_ptr<TQTextStyleLabel>& styleLabel() const { return styleLabel_; }
    // The row height the room screen gives this row's line.
    double rowHeight() const { return styleLabel_->frame().height() + kRowExtraHeight; }

    // Empties the label (a row outside the conversation).
    void clearContent();
    // Rebuilds the row for the item; with showTime the badge with the item's
    // "HH:mm:ss" stands above the line.
    void updateWithMessageItem(const std::shared_ptr<LRBaseMessageItem>& item, bool showTime);

  private:
    void build();
    void addTimeBadge(const LRBaseMessageItem& item);

    platform::ThreadChecker thread_;
    std::shared_ptr<TQTextStyleLabel> styleLabel_;
};
