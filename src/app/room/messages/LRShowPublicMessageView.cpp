/*
 * Turns a room message into text plus attributions placed at character positions of one label. An
 * update empties the label, picks a builder by chat type, closes the attribution pass, then sizes
 * and redraws the label. The builders find most positions by adding fixed slot counts to UTF-16
 * name lengths, so they depend on the exact shape of the text the item returns. A builder that
 * adds badges must set the label's text first, because addBadges reads it back to look for
 * placeholders.
 */
#include "app/room/messages/LRShowPublicMessageView.h"

#include <utility>

#include "app/room/messages/LRMessageBadgeNames.h"
#include "app/widgets/LRFontCategory.h"
#include "model/items/ItemConventions.h"
#include "model/items/LRGiftItem.h"
#include "model/items/TextFormat.h"
#include "model/messages/ControlString.h"
#include "model/messages/LRMessageItem.h"
#include "model/messages/LRNoticeMessageItems.h"
#include "platform/foundation/TextCodec.h"

namespace {

uint32_t units(const std::string& s) {
    // A Chinese character takes three bytes in UTF-8 but one UTF-16 unit, so counting with size()
    // would push the positions behind it too far to the right.
    return static_cast<uint32_t>(platform::utf16Length(s));
}

uint32_t nameLength(const model::OptionalText& name) {
    // A missing name counts as 0 units, so whatever follows it starts where the name would have
    // stood.
    return units(model::textOrEmpty(name));
}

}  // namespace

gfx::Color LRShowPublicMessageView::lineTextColor() {
    return gfx::Color::rgba(242 / 255.0, 242 / 255.0, 121 / 255.0);
}

gfx::Color LRShowPublicMessageView::refusedLineColor() {
    return gfx::Color::rgba(235 / 255.0, 4 / 255.0, 0);
}

LRShowPublicMessageView::LRShowPublicMessageView(const ui::Rect& frame)
    : View(frame), timeFont(LRFontCategory::minFont()), bodyTextColor(lineTextColor()) {}

std::shared_ptr<LRShowPublicMessageView> LRShowPublicMessageView::initWithFrame(
    const ui::Rect& frame, std::shared_ptr<LRBaseMessageItem> item, gfx::Color textColor,
    int type) {
    // The view must already be owned by a shared_ptr when build runs, because build calls
    // shared_from_this to make the view the label's delegate. The constructor could not do that
    // work.
    auto view = std::make_shared<LRShowPublicMessageView>(frame);
    view->type = type;
    view->messageItem_ = std::move(item);
    view->build(textColor);
    // The item may be null, as it is when LRPublicMessageCell builds a row. The label is then just
    // cleared, and contentHeight_ stays 0 until a real item is shown.
    view->updateWithMessageItem(view->messageItem_);
    return view;
}

void LRShowPublicMessageView::build(const gfx::Color& textColor) {
    bodyFont = gfx::Font::systemFont(kBodyFontSize);
    timeFont = LRFontCategory::minFont();
    bodyTextColor = textColor;
    setBackgroundColor(gfx::Color::clear());
    contentHeight_ = 0;
    const double w = bounds().width(), h = bounds().height();

    bodyLabel_ = TQTextStyleLabel::initWithText("");
    // In a row's view, 20 points high, this leaves the label 5 points. The first update with an
    // item replaces the frame by one of the measured height.
    bodyLabel_->setFrame({0, 0, w, h - kTimeLabelHeight});
    bodyLabel_->delegate = std::static_pointer_cast<LRShowPublicMessageView>(shared_from_this());
    bodyLabel_->isAutoAdjustHeight = true;
    bodyLabel_->imageSize = {kFaceSide, kFaceSide};
    bodyLabel_->font = bodyFont;
    bodyLabel_->setBackgroundColor(gfx::Color::clear());
    bodyLabel_->textColor = bodyTextColor;
    bodyLabel_->textParseType = TQTextStyleLabel::kParseControl;
    addSubview(bodyLabel_);

    timeLabel_ =
        std::make_shared<ui::Label>(ui::Rect{0, h - kTimeLabelHeight, w, kTimeLabelHeight});
    timeLabel_->setBackgroundColor(gfx::Color::clear());
    timeLabel_->setFont(timeFont);
    timeLabel_->setTextColor(gfx::Color::grayColor());
    timeLabel_->setTextAlignment(ui::TextAlignment::Right);
    addSubview(timeLabel_);
}

// ---- Update

void LRShowPublicMessageView::clearDraw() {
    // Starts the attribution pass that updateWithMessageItem ends with endAddAttribution once a
    // builder has run. Builders add their runs, boxes and pictures between the two calls.
    bodyLabel_->startAddAttribution();
    bodyLabel_->text = std::string();
    // Only updateWithPublic fills control, so without this reset a gift or notice shown in a
    // reused view would still carry the faces of the chat line before it.
    bodyLabel_->control = std::string();
    bodyLabel_->textColor = lineTextColor();
    timeLabel_->setText(std::string());
}

void LRShowPublicMessageView::updateWithMessageItem(
    const std::shared_ptr<LRBaseMessageItem>& item) {
    RC_CHECK_THREAD(thread_);
    clearDraw();
    // After this return messageItem() still gives the previously shown item, although the label is
    // empty.
    if (!item) return;
    messageItem_ = item;
    const int chatType = item->chatType.get();
    // The chat type chooses the builder and the cast then checks the class. An item whose type and
    // class disagree leaves the label empty, yet still goes through the layout below and sets
    // contentHeight_.
    switch (chatType) {
        case model::kChatPublic:
            updateWithPublic(*item);
            break;
        case model::kChatGift:
        case model::kChatPublicGift:
            updateWithGift(*item);
            break;
        case model::kChatNoble:
            if (auto* m = dynamic_cast<LRMessageItem*>(item.get())) updateWithPeer(*m);
            break;
        case model::kChatFlower:
            if (auto* f = dynamic_cast<LRFlowerMessageItem*>(item.get())) updateWithFlower(*f);
            break;
        case model::kChatBroadcast:
            if (auto* m = dynamic_cast<LRMessageItem*>(item.get())) updateWithBroadCast(*m);
            break;
        case model::kChatFireWorks:
            if (auto* f = dynamic_cast<LRFireWorksMessageItem*>(item.get()))
                updateWithFireWorks(*f);
            break;
        case model::kChatRoomNotice:
            if (auto* n = dynamic_cast<LRPublicNoticeMessageItem*>(item.get()))
                updateWithPublicNotice(*n);
            break;
        default:
            break;  // other kinds show nothing here
    }
    bodyLabel_->endAddAttribution();

    const double w = bounds().width();
    const double cw = bodyLabel_->contentWdith(), ch = bodyLabel_->contentHeight();
    // A one-line public gift line stands in the middle (a wrapped one is as
    // wide as the view).
    if (chatType == model::kChatPublicGift && cw < w)
        bodyLabel_->setFrame({(w - cw) * 0.5, 0, w, ch});
    else
        bodyLabel_->setFrame({0, 0, w, ch});
    bodyLabel_->redraw();
    contentHeight_ = ch;
}

std::string LRShowPublicMessageView::withTime(const std::string& text,
                                              const LRBaseMessageItem& item) const {
    // The time is appended at the end, so positions counted from the start of the text stay valid.
    // A type other than kWithTime leaves the text as it is.
    if (type != kWithTime) return text;
    return text + " (" + item.createTime.get() + ")";
}

void LRShowPublicMessageView::updateWithPublic(LRBaseMessageItem& item) {
    // For sender "Tom" and receiver "Ann" the head is laid out as badges 0-2, name 3-5, joining
    // word 6-8, badges 9-11, name 12-14 and joining word 15-17. The content then starts at 18,
    // which is also how far its faces are shifted.
    const std::string head = model::textOrEmpty(item.showHeadContent());
    const std::string text = head + model::textOrEmpty(item.showMessageContent());
    bodyLabel_->text = withTime(text, item);
    // The content's faces count from the content's start: moved behind the head.
    bodyLabel_->control = model::backwardControlImageLocation(
        model::textOrEmpty(item.control.get()), static_cast<int>(units(head)), true);
    // Set again on each public line because the other builders switch a reused label to
    // kParseDefault.
    bodyLabel_->textParseType = TQTextStyleLabel::kParseControl;

    const uint32_t n = nameLength(item.fromName.get());
    addSenderBadges(item, 0);
    addName(kBadgeSlots, n, item.fromID.get());
    addJoint(kBadgeSlots + n);
    // A toID of 0 means the line is addressed to nobody: the head then ends after the sender's
    // joining word, and boxes for a receiver would land on the content.
    if (item.toID.get() != 0) {
        const uint32_t to = kBadgeSlots + n + kJointLength;
        const uint32_t m = nameLength(item.toName.get());
        addReceiverBadges(item, to);
        addName(to + kBadgeSlots, m, item.toID.get());
        addJoint(to + kBadgeSlots + m);
    }
}

void LRShowPublicMessageView::updateWithGift(LRBaseMessageItem& item) {
    bodyLabel_->text = withTime(model::textOrEmpty(item.showMessageContent()), item);
    bodyLabel_->font = bodyFont;
    bodyLabel_->textParseType = TQTextStyleLabel::kParseDefault;

    // The user's own gift text ("您送了...", "送给您...") names nobody: badges
    // and names would stand on its words.
    if (item.chatType.get() == model::kChatPublicGift) {
        const uint32_t n = nameLength(item.fromName.get());
        addSenderBadges(item, 0);
        addName(kBadgeSlots, n, item.fromID.get());
        // The offset 7 is the sender's three badge slots plus the four units of the joining words.
        // With a sender name of 3 units, the receiver's badges stand at 10-12 and the name starts
        // at 13.
        const uint32_t to = n + kGiftReceiverOffset;
        addReceiverBadges(item, to);
        addName(to + kBadgeSlots, nameLength(item.toName.get()), item.toID.get());
    }

    // A chat line of this kind (no gift item) has no picture to show.
    auto* gift = dynamic_cast<LRGiftMessagetItem*>(&item);
    if (!gift) return;
    auto g = gift->giftItem.get();
    if (!g) return;
    bodyLabel_->setAttributionImage(g->giftImageDocPath(), std::nullopt, g->giftImageURLPath(),
                                    std::string(kDefaultGiftPicture),
                                    static_cast<uint32_t>(gift->giftPicLocation()),
                                    {kGiftSide, kGiftSide});
}

void LRShowPublicMessageView::updateWithPeer(LRMessageItem& item) {
    const uint32_t f = units(item.firstPeerContent());
    // This line never gets the time, even under kWithTime, since withTime is not called. The same
    // holds for fireworks and notices.
    bodyLabel_->text = model::textOrEmpty(item.showMessageContent());
    bodyLabel_->textParseType = TQTextStyleLabel::kParseDefault;
    // The name starts at f and its badges take the three units just before it: with f = 5 they
    // stand at 2-4. Below 3 the unsigned subtraction would wrap to a huge position, so the badges
    // are left out.
    if (f >= kBadgeSlots) addSenderBadges(item, f - kBadgeSlots);
    addName(f, nameLength(item.fromName.get()), item.fromID.get());
}

void LRShowPublicMessageView::updateWithFlower(LRFlowerMessageItem& item) {
    bodyLabel_->text = withTime(model::textOrEmpty(item.showMessageContent()), item);
    bodyLabel_->textParseType = TQTextStyleLabel::kParseDefault;

    const uint32_t n = nameLength(item.fromName.get());
    addSenderBadges(item, 0);
    addName(kBadgeSlots, n, item.fromID.get());
    addJoint(kBadgeSlots + n);
    // The head follows the same layout as a public line, including the missing receiver part when
    // toID is 0.
    if (item.toID.get() != 0) {
        const uint32_t to = kBadgeSlots + n + kJointLength;
        const uint32_t m = nameLength(item.toName.get());
        addReceiverBadges(item, to);
        addName(to + kBadgeSlots, m, item.toID.get());
        addJoint(to + kBadgeSlots + m);
    }
    bodyLabel_->setAttributionImage(item.flowerPath(), std::nullopt, std::nullopt, std::nullopt,
                                    static_cast<uint32_t>(item.flowerPicLocation()),
                                    {kFlowerWidth, kFlowerHeight});
}

void LRShowPublicMessageView::updateWithBroadCast(LRMessageItem& item) {
    // The icon has the fixed position 0, so unlike a badge it can be added before the text is set.
    bodyLabel_->setAttributionImage(item.broadCastIconFull(), std::string("png"), std::nullopt,
                                    std::nullopt, 0, {kBroadcastWidth, kBroadcastHeight});
    bodyLabel_->text = withTime(model::textOrEmpty(item.showMessageContent()), item);
    bodyLabel_->textParseType = TQTextStyleLabel::kParseDefault;
}

void LRShowPublicMessageView::updateWithFireWorks(LRFireWorksMessageItem& item) {
    const std::string text = item.showPublicMessageContent();
    bodyLabel_->text = text;
    bodyLabel_->textParseType = TQTextStyleLabel::kParseDefault;
    addSenderBadges(item, 0);
    addName(kBadgeSlots, nameLength(item.fromName.get()), item.fromID.get());
    const uint32_t length = units(text);
    // An empty text has no last unit for the picture, and length - 1 would wrap to 4294967295.
    if (length == 0) return;
    // The gift picture stands on the last unit of the text: 19 for a text of 20 units. This is why
    // the time must not be appended to a fireworks line.
    bodyLabel_->setAttributionImage(item.giftPicLocalPath.get(), std::nullopt,
                                    item.giftPicUrl.get(), std::nullopt, length - 1,
                                    {kGiftSide, kGiftSide});
}

void LRShowPublicMessageView::updateWithPublicNotice(LRPublicNoticeMessageItem& item) {
    const model::OptionalText shown = item.showMessageContent();
    // A notice kind without a text shows nothing: no lone icon, no badges.
    if (!shown) return;
    const std::string& text = *shown;
    bodyLabel_->text = text;
    bodyLabel_->textParseType = TQTextStyleLabel::kParseDefault;
    bodyLabel_->setAttributionImage(std::string(kNoticeIcon), std::string("png"), std::nullopt,
                                    std::nullopt, 0, {kNoticeIconWidth, kNoticeIconHeight});
    const uint32_t length = units(text);
    // Everything between the icon and the closing mark.
    if (item.noticeType.get() == kNoticeRefusedLine && length > 2)
        bodyLabel_->setAttributionText(bodyFont, refusedLineColor(), {1, length - 2});
    // Notices word their texts differently, so the item itself supplies the positions of badges
    // and names instead of the slot arithmetic used for chat lines. Sender and receiver are
    // checked separately, as a notice may show either one alone.
    if (item.hasFromUserShow()) {
        addSenderBadges(item, static_cast<uint32_t>(item.localFromUserIcon()));
        const auto r = item.localRangeFromName();
        addName(static_cast<uint32_t>(r.location), static_cast<uint32_t>(r.length),
                item.fromID.get());
    }
    if (item.hasToUserShow()) {
        addReceiverBadges(item, static_cast<uint32_t>(item.localToUserIcon()));
        const auto r = item.localRangeToName();
        addName(static_cast<uint32_t>(r.location), static_cast<uint32_t>(r.length),
                item.toID.get());
    }
}

// ---- Pieces

void LRShowPublicMessageView::addSenderBadges(const LRBaseMessageItem& item, uint32_t at) {
    addBadges(item.fromIsSeller.get(), item.fromPeerLevel.get(), item.fromVipLevel.get(),
              item.fromPowerLevel.get(), at);
}

void LRShowPublicMessageView::addReceiverBadges(const LRBaseMessageItem& item, uint32_t at) {
    addBadges(item.toIsSeller.get(), item.toPeerLevel.get(), item.toVipLevel.get(),
              item.toPowerLevel.get(), at);
}

void LRShowPublicMessageView::addBadges(bool seller, int peerLevel, int vipLevel, int power,
                                        uint32_t at) {
    // A slot without a picture keeps its placeholder, which draws nothing.
    const std::optional<std::string> names[kBadgeSlots] = {
        LRMessageBadgeNames::userSellerFullImageName(seller),
        LRMessageBadgeNames::userLevelFullImageName(peerLevel, vipLevel),
        LRMessageBadgeNames::userPowerFullImageName(power)};
    const std::string& text = *bodyLabel_->text;
    for (uint32_t slot = 0; slot < kBadgeSlots; ++slot)
        // A badge replaces only a placeholder, never a letter of a text whose
        // words have other lengths (a translation).
        if (names[slot] && platform::utf16Substring(text, at + slot, 1) == model::kPlaceholder)
            bodyLabel_->setAttributionImage(*names[slot], std::string("png"), std::nullopt,
                                            std::nullopt, at + slot, {kBadgeSide, kBadgeSide});
}

void LRShowPublicMessageView::addName(uint32_t at, uint32_t length, int64_t userId) {
    // The user id travels as the box's tag and comes back through styleSelected when the name is
    // tapped. The range must match the name's units exactly, or neighbouring characters become
    // touchable too.
    bodyLabel_->setAttributionBoxText({at, length}, bodyFont, gfx::Color::whiteColor(),
                                      gfx::Color::clear(), gfx::Color::grayColor(), userId);
}

void LRShowPublicMessageView::addJoint(uint32_t at) {
    // A plain run rather than a box, so the joining word is coloured like the names but does not
    // react to taps.
    bodyLabel_->setAttributionText(bodyFont, gfx::Color::whiteColor(), {at, kJointLength});
}

// ---- Taps

void LRShowPublicMessageView::styleSelected(int64_t tag) {
    // The lock keeps the delegate alive during the call. If it is gone or was never set, the tap
    // is dropped.
    if (auto d = delegate.lock()) d->selectedUserID(tag);
}
