/*
 * Shows one room message, be it a gift, chat or fireworks line, in a single rich-text label that
 * is reused from row to row. initWithStyle builds the label once; each updateWithMessageItem
 * empties it, picks text, pictures and colours by the item's dynamic type between
 * startAddAttribution and endAddAttribution, and then fits the frame to the content. Colour ranges
 * and picture positions are counted in UTF-16 units, so the length of the part before the content
 * has to be exact.
 */
#include "app/room/messages/LRPrivateChatCell.h"

#include <utility>

#include "app/widgets/LRFontCategory.h"
#include "app/widgets/LRImageCategory.h"
#include "model/items/ItemConventions.h"
#include "model/items/LRGiftItem.h"
#include "model/items/TextFormat.h"
#include "model/messages/ControlString.h"
#include "model/messages/LRMessageItem.h"
#include "model/messages/LRNoticeMessageItems.h"
#include "model/text/DateCategory.h"
#include "platform/foundation/StringsTable.h"
#include "platform/foundation/TextCodec.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// Stand in for the name and the content while the prefix is measured; no
// format text holds them.
constexpr const char* kNameMarker = "\x01";
constexpr const char* kContentMarker = "\x03";

// std::string sizes are UTF-8 bytes and would misplace colours and pictures: "：" is three bytes
// but one unit.
uint32_t units(std::string_view s) {
    return static_cast<uint32_t>(platform::utf16Length(s));
}

gfx::Color lineTextColor() {
    return gfx::Color::rgba(242 / 255.0, 242 / 255.0, 121 / 255.0);
}

}  // namespace

// Formats the line twice, once for display and once with one-character markers in place of name
// and content. The place of the content marker gives the prefix length for whatever wording the
// localised format has, and a name or content that repeats part of the format cannot mislead the
// search.
LRPrivateChatCell::PrivateLine LRPrivateChatCell::privateLine(const std::string& senderName,
                                                              const std::string& content) {
    const std::string format = platform::localizedString(kPrivateFormatKey, kPrivateFormat);
    PrivateLine line;
    line.text = model::formatText(format, {senderName, content});
    // The default prefix ":[ 悄悄的说 ] " is ten units, not nine: measure
    // where the content lands instead of counting on one length.
    const std::string marked =
        model::formatText(format, {std::string(kNameMarker), std::string(kContentMarker)});
    const size_t at = marked.find(kContentMarker);
    if (at == std::string::npos) {
        // A text without the content: all of it is prefix.
        line.prefixLength = units(line.text);
        return line;
    }
    uint32_t prefix = units(std::string_view(marked).substr(0, at));
    // The marker counted as one unit, so it is swapped for the real name: a three-unit name
    // followed by ten units of format measures 11 with the marker and becomes 11 - 1 + 3 = 13. A
    // format without the name, or with the name behind the content, needs no correction, since
    // find then returns npos or a place after the content.
    if (marked.find(kNameMarker) < at) prefix = prefix - 1 + units(senderName);
    line.prefixLength = prefix;
    return line;
}

LRPrivateChatCell::LRPrivateChatCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {}

std::shared_ptr<LRPrivateChatCell> LRPrivateChatCell::initWithStyle(ui::TableViewCellStyle style,
                                                                    std::string reuseIdentifier) {
    auto cell = std::make_shared<LRPrivateChatCell>(style, std::move(reuseIdentifier));
    // The constructor does not make the label, and the update methods use it unchecked, so cells
    // have to be created through initWithStyle.
    cell->build();
    return cell;
}

void LRPrivateChatCell::build() {
    setBackgroundColor(gfx::Color::clear());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    styleLabel_ = TQTextStyleLabel::init();
    styleLabel_->setFrame({kLabelX, kLabelY, kLabelWidth, kLabelHeight});
    styleLabel_->setBackgroundColor(gfx::Color::clear());
    styleLabel_->isAutoAdjustHeight = true;
    styleLabel_->imageSize = {kPictureSide, kPictureSide};
    styleLabel_->font = gfx::Font::systemFont(kFontSize);
    styleLabel_->textColor = lineTextColor();
    contentView()->addSubview(styleLabel_);
}

void LRPrivateChatCell::clearContent() {
    RC_CHECK_THREAD(thread_);
    styleLabel_->startAddAttribution();
    styleLabel_->text = std::string();
    // Only the chat branch of updateWithMessageItem sets the control text, so without this a gift
    // row would keep the face positions of an earlier chat line.
    styleLabel_->control = std::string();
    styleLabel_->endAddAttribution();
    styleLabel_->redraw();
}

void LRPrivateChatCell::addTimeBadge(const LRBaseMessageItem& item) {
    auto badge = std::make_shared<ui::ImageView>(ui::Rect{kBadgeX, 0, kBadgeWidth, kBadgeHeight});
    badge->setImage(LRImageCategory::imageWithName(kTimeBadgePicture));
    badge->setBackgroundColor(gfx::Color::clear());
    // The tag is how the next update finds and removes this badge; the time label is its child and
    // goes with it.
    badge->setTag(kTimeBadgeTag);
    auto time = std::make_shared<ui::Label>(
        ui::Rect{kBadgeTextX, kBadgeTextY, kBadgeTextWidth, kBadgeTextHeight});
    time->setBackgroundColor(gfx::Color::clear());
    time->setFont(LRFontCategory::minFont());
    time->setTextColor(gfx::Color::whiteColor());
    time->setTextAlignment(ui::TextAlignment::Center);
    time->setText(model::timeString(item.createDate.get()));
    badge->addSubview(time);
    contentView()->addSubview(badge);
}

void LRPrivateChatCell::updateWithMessageItem(const std::shared_ptr<LRBaseMessageItem>& item,
                                              bool showTime) {
    RC_CHECK_THREAD(thread_);
    // Clearing comes before the item is looked at, so a null item or a kind not handled below
    // shows an empty row. A dynamic_cast of null gives null, so a null item passes all the
    // branches.
    clearContent();
    if (auto old = viewWithTag(kTimeBadgeTag)) old->removeFromSuperview();
    if (showTime && item) addTimeBadge(*item);

    TQTextStyleLabel& label = *styleLabel_;
    // The previous update shrank the frame to its own content, so the full width is put back
    // before the new line is set.
    label.setFrame({kLabelX, kLabelY, kLabelWidth, kLabelHeight});
    label.startAddAttribution();
    const gfx::Font font = label.effectiveFont();

    if (auto* gift = dynamic_cast<LRGiftMessagetItem*>(item.get())) {
        label.text = model::textOrEmpty(gift->showMessageContent());
        // Without a gift item the text still shows, only the picture is left out.
        if (auto g = gift->giftItem.get())
            label.setAttributionImage(g->giftImageDocPath(), std::nullopt, g->giftImageURLPath(),
                                      std::string(kDefaultGiftPicture),
                                      static_cast<uint32_t>(gift->giftPicLocation()),
                                      {kPictureSide, kPictureSide});
        // A chat line may have left the label on kParseControl, so the type is set back for this
        // row.
        label.textParseType = TQTextStyleLabel::kParseDefault;
    } else if (auto* chat = dynamic_cast<LRMessageItem*>(item.get())) {
        const std::string content = model::textOrEmpty(chat->content.get());
        if (chat->chatType.get() == model::kChatPrizeAward) {
            // The award's text as it stands; the parse type stays as it was.
            label.text = content;
        } else {
            label.textParseType = TQTextStyleLabel::kParseControl;
            const std::string name = model::textOrEmpty(chat->fromName.get());
            std::string text;
            uint32_t prefix = 0;
            if (chat->isPublic.get()) {
                text = model::formatText("%@：%@", {name, content});
                // One more for the full-width colon: a name of four units gives a prefix of 5.
                prefix = units(name) + 1;
            } else {
                PrivateLine line = privateLine(name, content);
                text = std::move(line.text);
                prefix = line.prefixLength;
            }
            // White covers just the name and the wording before the content; the rest keeps the
            // label's own colour.
            label.setAttributionText(font, gfx::Color::whiteColor(), {0, prefix});
            // Face positions count from the content's start.
            label.control = model::backwardControlImageLocation(
                model::textOrEmpty(chat->control.get()), static_cast<int>(prefix), true);
            label.text = std::move(text);
        }
    } else if (auto* fire = dynamic_cast<LRFireWorksMessageItem*>(item.get())) {
        label.text = model::textOrEmpty(fire->showMessageContent());
        const uint32_t head = units(fire->showMessageContentFirst());
        // The picture sits at the last unit of the first part: a head of 6 gives position 5. For
        // an empty head the unsigned subtraction would wrap to a huge position, so no picture is
        // set.
        if (head > 0)
            label.setAttributionImage(fire->giftPicLocalPath.get(), std::nullopt,
                                      fire->giftPicUrl.get(), std::nullopt, head - 1,
                                      {kPictureSide, kPictureSide});
        label.textParseType = TQTextStyleLabel::kParseDefault;
    }
    // Any other line leaves the row empty.

    label.endAddAttribution();
    // The content size is read only after the attributions are closed, when text and pictures are
    // all in place.
    label.setFrame({kLabelX, label.frame().y(), label.contentWdith(), label.contentHeight()});
    label.redraw();
}
