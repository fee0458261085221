/*
 * Composes the texts of flowers, gifts, fireworks, loudspeaker messages and room-management
 * notices, together with the positions at which the room screen finds names and pictures in them.
 * The set and init methods only store fields; texts and positions are worked out again on each
 * request, so both follow the current names. Flowers and gifts find their picture as the last unit
 * of a composed string, loudspeaker lines measure their head, and management notices take their
 * wording and offsets from one table. Wording and offsets therefore have to be changed together.
 */
#include "model/messages/LRNoticeMessageItems.h"

#include <cmath>
#include <cstdio>

#include "model/items/ItemEnvironment.h"
#include "model/items/ItemText.h"
#include "model/items/TextFormat.h"
#include "model/messages/LRMessageItem.h"
#include "model/messages/ShownName.h"
#include "platform/foundation/TextCodec.h"

using model::formatText;
using model::localized;
using model::OptionalText;
using model::textOrEmpty;

namespace {

size_t units(const std::string& s) {
    // The strings are held in bytes while positions count UTF-16 units: "小喇叭" counts 3 here, not
    // its byte length.
    return platform::utf16Length(s);
}

size_t lastIndex(const std::string& s) {
    const size_t n = units(s);
    // An empty text gives 0, because subtracting 1 from an unsigned 0 would wrap to a huge index.
    return n == 0 ? 0 : n - 1;
}

}  // namespace

// ---- flowers

void LRFlowerMessageItem::initWithFromID(int64_t fromId, int64_t toId, int index) {
    fromID.set(fromId);
    toID.set(toId);
    flowerIndex.set(index);
    chatType.set(model::kChatFlower);
    // Runs after both ids are stored, since the names in the flower's text are derived from them.
    setValues();
}

std::string LRFlowerMessageItem::flowerPicLocationString() {
    // The placeholder has to stay last, because flowerPicLocation takes the last index. From "Ann"
    // to "Bob" the head is 18 units long, so the picture is at 18; with receiver 0 the head is 9
    // units and the picture is at 9.
    return model::headText(fromName.get(), toID.get(), toName.get()) + model::kPlaceholder;
}

size_t LRFlowerMessageItem::flowerPicLocation() {
    return lastIndex(flowerPicLocationString());
}

std::string LRFlowerMessageItem::flowerPath() const {
    // Local pictures repeat every five indexes, so index 7 uses "flower2.png", while flowerPicUrl
    // keeps the full number.
    return "flower" + std::to_string(flowerIndex.get() % 5) + ".png";
}

std::string LRFlowerMessageItem::flowerPicUrl() const {
    return model::itemEnvironment()->hosts().emotionsHost + "/rx/EmotionsImage/" +
           std::to_string(flowerIndex.get()) + ".gif";
}

// ---- gifts

void LRGiftMessagetItem::setFromId(int64_t fromId, OptionalText from, int64_t toId, OptionalText to,
                                   std::shared_ptr<LRGiftItem> gift, int use, int recv) {
    // Neither the kind nor isMine is set here, though both choose the text. The constructor's kind
    // 1 stands unless the caller sets kind 8 for a public gift line.
    fromID.set(fromId);
    fromName.set(model::shownName(from));
    toID.set(toId);
    toName.set(model::shownName(to));
    giftItem.set(std::move(gift));
    useCount.set(use);
    recvCount.set(recv);
    setIsRead(false);
    setValues();
}

std::string LRGiftMessagetItem::giftUnit() {
    auto g = giftItem.get();
    // A missing gift and a gift without a unit both fall through to the default unit.
    if (g) {
        if (auto u = g->unit.get()) return model::convertedText(*u);
    }
    return localized("FLOWER_MESSAGE3", "个");
}

OptionalText LRGiftMessagetItem::giftPicLocationString() {
    auto g = giftItem.get();
    const std::string giftName = g ? textOrEmpty(g->name.get()) : std::string();
    switch (chatType.get()) {
        case model::kChatGift:
            // A gift the user sent shows recvCount, a gift to the user shows useCount. Each of the
            // texts in this switch ends with the gift's placeholder, on which giftPicLocation
            // relies.
            if (isMine.get())
                return formatText("%@%d%@ %@\x02", {localized("FLOWER_MESSAGE5", "您送了"),
                                                    recvCount.get(), giftUnit(), giftName});
            return formatText("%@%d%@ %@\x02", {localized("FLOWER_MESSAGE6", "送给您"),
                                                useCount.get(), giftUnit(), giftName});
        case model::kChatPublicGift:
            return formatText("\x02\x02\x02%@ %@ \x02\x02\x02%@ %d%@ %@\x02",
                              {textOrEmpty(fromName.get()), localized("FLOWER_MESSAGE4", "送给"),
                               textOrEmpty(toName.get()), useCount.get(), giftUnit(), giftName});
        default:
            return std::nullopt;
    }
}

size_t LRGiftMessagetItem::giftPicLocation() {
    // An unset text has length 0; its "minus 1" is clamped to 0.
    return lastIndex(textOrEmpty(giftPicLocationString()));
}

int64_t LRGiftMessagetItem::getJPoint() {
    auto g = giftItem.get();
    if (!g) return 0;
    // The product is taken in floats, so above 16777216 not every whole number can be represented.
    const float v = g->userDiv() * g->price.get() * static_cast<float>(useCount.get());
    // An infinite or undefined product has no integer value and counts as 0 points.
    if (!std::isfinite(v)) return 0;
    char buf[64];
    // Printing without decimals does the rounding, and under the default rounding mode an exact
    // half goes to the even number: 2.5 gives 2, 7.5 gives 8. The largest float has 39 digits, so
    // the buffer is long enough.
    std::snprintf(buf, sizeof buf, "%.f", static_cast<double>(v));
    return std::strtoll(buf, nullptr, 10);
}

OptionalText LRGiftMessagetItem::showMessageContent() {
    const int type = chatType;
    // Points are shown only on a gift the user received; the line for a sent gift ends at the
    // picture.
    if (type == model::kChatGift && !isMine.get())
        return formatText(
            localized("FIRE_WORK_MESSAGE2", "%@,您获得了 %lld J点"),
            {textOrEmpty(giftPicLocationString()), static_cast<long long>(getJPoint())});
    if (type == model::kChatGift) return giftPicLocationString();
    if (type == model::kChatPublicGift) {
        auto g = giftItem.get();
        // Gifts of type 2 get no received part, and neither does a count of 0 or less; a missing
        // gift is treated as any other type. With recvCount 3 and the default unit the line ends
        // in "，已收到3个".
        const bool showCount = (!g || g->giftType.get() != 2) && recvCount.get() > 0;
        if (showCount)
            return formatText("%@，%@%d%@", {textOrEmpty(giftPicLocationString()),
                                             localized("FLOWER_MESSAGE7", "已收到"),
                                             recvCount.get(), giftUnit()});
        return giftPicLocationString();
    }
    return std::string();
}

// ---- fireworks

void LRFireWorksMessageItem::initWithUserID(int64_t userId, OptionalText userName, int gift,
                                            int count, int64_t gain) {
    fromID.set(userId);
    fromName.set(model::shownName(userName));
    giftID.set(gift);
    useCount.set(count);
    gainPoint.set(gain);
    chatType.set(model::kChatFireWorks);
    // Only the two fireworks ids have a name. Any other gift gets an empty name, but its picture
    // paths are still built from the id.
    if (gift == kBigFireworks)
        giftName.set(localized("FIRE_BIG_TITLE", "大烟花"));
    else if (gift == kSmallFireworks)
        giftName.set(localized("FIRE_SM_TITLE", "小烟花"));
    else
        giftName.set(std::string());
    giftPicUrl.set(model::itemEnvironment()->hosts().pictureHost + "/rx/2011/03/17/thumbnail/" +
                   std::to_string(gift) + "_a_t.png");
    giftPicLocalPath.set(std::to_string(gift) + "_a_t.png");
    setValues();
}

// Ends with the picture's placeholder and is the opening part of showMessageContent, which appends
// the points behind it. Three big fireworks give "发了 3 个 大烟花\2".
std::string LRFireWorksMessageItem::showMessageContentFirst() {
    return formatText(localized("FIRE_WORK_MESSAGE", "发了 %d 个 %@\x02"),
                      {useCount.get(), giftName.get()});
}

OptionalText LRFireWorksMessageItem::showMessageContent() {
    return formatText(localized("FIRE_WORK_MESSAGE2", "%@,您获得了 %lld J点"),
                      {showMessageContentFirst(), static_cast<long long>(gainPoint.get())});
}

// The line for the whole room: it puts the sender's name and its three placeholders in front and
// leaves out the points.
std::string LRFireWorksMessageItem::showPublicMessageContent() {
    return formatText(localized("FIRE_WORK_MESSAGE1", "\x02\x02\x02%@发了 %d 个 %@\x02"),
                      {textOrEmpty(fromName.get()), useCount.get(), giftName.get()});
}

// ---- loudspeaker

void LRLoudSpeakMessageItem::initBase() {
    // Resets only the levels, flags, type and kind. Ids, content, control and knownKind_ keep
    // their values.
    vipLevel.set(0);
    peerLevel.set(0);
    powerLevel.set(0);
    isWeekStar.set(false);
    isSeller.set(false);
    loudSpeakType.set(4);
    chatType.set(model::kChatLoudSpeak);
}

void LRLoudSpeakMessageItem::setFromId(int64_t fromId, OptionalText from, int vip, int peer,
                                       int power, bool weekStar, bool seller, int type,
                                       const OptionalText& givenControl, OptionalText text) {
    fromID.set(fromId);
    fromName.set(model::shownName(from));
    // The levels come from the caller and go into this class's own fields, not the base class's
    // from fields; setValues is not called for a loudspeaker line.
    vipLevel.set(vip);
    peerLevel.set(peer);
    powerLevel.set(power);
    isWeekStar.set(weekStar);
    isSeller.set(seller);
    const std::string given = textOrEmpty(givenControl);
    // Set before the switch so that an item filled earlier with an unknown kind shows again once
    // it gets a known one.
    knownKind_.set(true);
    switch (type) {
        case 4:
        case 5: {
            const std::string who = formatText(
                "%@(%lld)", {textOrEmpty(fromName.get()), static_cast<long long>(fromId)});
            loudSpeakType.set(type);
            // The runs follow loudHead piece by piece: three placeholders, the name with its id,
            // "发了个", "小喇叭" or "大喇叭", then "：". For "Ann" with id 12 the second piece is "Ann(12)",
            // 7 units, so the runs are 3, 7, 3, 3 and 1, 17 in total. That length is written in
            // hex, so 16 units appear as "10". The given control applies from the content onwards.
            control.set(formatText("3:,,,;%x:,,,0000FF;3:,,,;3:,,,0000FF;1:,,,;%@",
                                   {static_cast<long long>(units(who)), given}));
            break;
        }
        case 6:
            loudSpeakType.set(6);
            // The 5 units are the fixed head "房间喇叭：" that showMessageContent puts before the
            // content.
            control.set("5:,,,;" + given);
            break;
        case 7:
        case 10:
            loudSpeakType.set(type);
            // The single unit is the picture's placeholder at the start of the text.
            control.set("1:,,,;" + given);
            break;
        case 11:
        case 12:
            loudSpeakType.set(type);
            // These kinds show the content with no head, so the control needs no leading run and
            // an unset one stays unset.
            control.set(givenControl);
            break;
        default:
            knownKind_.set(false);  // type and control stay as they were
            break;
    }
    content.set(std::move(text));
}

namespace {

// Shared by showMessageContent and backwardControlLocation so that the text and its measured
// length agree. The runs written in setFromId repeat this layout by hand and must be changed along
// with it.
std::string loudHead(const LRLoudSpeakMessageItem& m, const char* size) {
    return formatText(
        "\x02\x02\x02%@(%lld)发了个%@喇叭：",
        {textOrEmpty(m.fromName.get()), static_cast<long long>(m.fromID.get()), size});
}

}  // namespace

OptionalText LRLoudSpeakMessageItem::showMessageContent() {
    // Stores the empty string in the item itself, so asking for the text turns an unset content
    // into an empty one, whatever the kind.
    if (!content.get()) content.set(std::string());
    const std::string text = textOrEmpty(content.get());
    switch (shownType()) {
        case 4:
            return loudHead(*this, "小") + text;
        case 5:
            return loudHead(*this, "大") + text;
        case 6:
            return "房间喇叭：" + text;
        case 7:
        case 10:
            return std::string(model::kPlaceholder) + text;
        case 11:
        case 12:
            return text;
        default:
            return std::nullopt;
    }
}

// Gives the length of whatever showMessageContent places before the content: 17 for a kind 4 line
// from "Ann" with id 12, 5 for the room head, 1 for a lone placeholder, and 0 for kinds 11 and 12,
// which have no head.
size_t LRLoudSpeakMessageItem::backwardControlLocation() {
    switch (shownType()) {
        case 4:
            return units(loudHead(*this, "小"));
        case 5:
            return units(loudHead(*this, "大"));
        case 6:
            return 5;
        case 7:
        case 10:
            return 1;
        default:
            return 0;
    }
}

std::string LRLoudSpeakMessageItem::typIconImageString() const {
    switch (shownType()) {
        case 4:
            return "Icon_small_loud.png";
        case 5:
            return "Icon_big_loud.png";
        case 7:
            return "Icon_system_loud.png";
        case 10:
            return "Icon_gold_loud.png";
        default:
            // Kinds 6, 11 and 12 do have a text but no picture, so an empty name does not mean an
            // empty line.
            return std::string();
    }
}

// The nonzero sizes belong to the same kinds for which typIconImageString names a picture; a new
// kind with an icon needs an entry in both.
LRLoudSpeakMessageItem::Size LRLoudSpeakMessageItem::imageSizeVale() const {
    switch (shownType()) {
        case 4:
        case 5:
            return {15, 15};
        case 7:
        case 10:
            return {76, 19};
        default:
            return {0, 0};
    }
}

OptionalText LRLoudSpeakMessageItem::powerLevelImageFullName() const {
    if (powerLevel.get() >= 1) return "Icon_user_power" + std::to_string(powerLevel.get()) + ".png";
    return std::nullopt;
}

OptionalText LRLoudSpeakMessageItem::photoLevelImageFullName() const {
    // The peer level wins over the VIP level: peer 2 with VIP 5 gives "Icon_peer2.png". Nil means
    // that neither level is at least 1.
    if (peerLevel.get() >= 1) return "Icon_peer" + std::to_string(peerLevel.get()) + ".png";
    if (vipLevel.get() >= 1) return "Icon_vip" + std::to_string(vipLevel.get()) + ".png";
    return std::nullopt;
}

// ---- room notices

namespace {

// Names the values put into a row's text, in order. The row's text and its translation need the
// same number of %@ in the same order.
enum class Fill { FromReason, FromTo, To, ToReason, Reason, From };

// One kind of notice: its wording, the values it takes, and where the icons before each name
// begin. The indexes count units in the default text, with its leading placeholder at 0.
struct NoticeRow {
    int type;
    const char* key;  // nullptr: no table key
    const char* text;
    Fill fill;
    bool fromShown;
    int fromIcon;
    bool toShown;
    int toIcon;
    // Needed when the manager's name comes before the user's, because its length shifts everything
    // behind it; toIcon then counts the fixed units only.
    bool toIconAfterFrom;  // the icon index is L (fromName's length) + toIcon
};

// For type 10, "\2管理员[" is 5 units, so fromIcon is 5. Three placeholders and "]任命用户[" add 9 more,
// so toIcon is 14, with the length of the manager's name added later. Rewording the part before a
// name means counting its index again.
const NoticeRow kNotices[] = {
    {0, "PUBLIC_NOTICE_MESSAGE15", "\x02管理员[\x02\x02\x02%@]%@！", Fill::FromReason, true, 5,
     false, 0, false},
    {1, "PUBLIC_NOTICE_MESSAGE16", "\x02管理员[\x02\x02\x02%@]%@！", Fill::FromReason, true, 5,
     false, 0, false},
    {10, "PUBLIC_NOTICE_MESSAGE3",
     "\x02管理员[\x02\x02\x02%@]任命用户[\x02\x02\x02%@]为临时管理员！", Fill::FromTo, true, 5,
     true, 14, true},
    {11, "PUBLIC_NOTICE_MESSAGE4",
     "\x02管理员[\x02\x02\x02%@]取消了用户[\x02\x02\x02%@]的临时管理员权力！", Fill::FromTo, true,
     5, true, 15, true},
    {12, "PUBLIC_NOTICE_MESSAGE5",
     "\x02管理员[\x02\x02\x02%@]已经暂时禁止了用户[\x02\x02\x02%@]的发言权！", Fill::FromTo, true,
     5, true, 19, true},
    {13, "PUBLIC_NOTICE_MESSAGE6", "\x02用户[\x02\x02\x02%@]的发言权已经恢复！", Fill::To, false, 0,
     true, 4, false},
    {14, "PUBLIC_NOTICE_MESSAGE7", "\x02用户[\x02\x02\x02%@]离开了聊天室，原因：%@，被踢出!",
     Fill::ToReason, false, 0, true, 4, false},
    {15, "PUBLIC_NOTICE_MESSAGE8", "\x02用户[\x02\x02\x02%@]离开了聊天室，原因：%@，限时踢出",
     Fill::ToReason, false, 0, true, 4, false},
    {16, "PUBLIC_NOTICE_MESSAGE9", "\x02用户[\x02\x02\x02%@]离开了聊天室，原因：%@，被永久踢出!",
     Fill::ToReason, false, 0, true, 4, false},
    {17, "PUBLIC_NOTICE_MESSAGE10",
     "\x02管理员[\x02\x02\x02%@]将用户[\x02\x02\x02%@]从黑名单移除了！", Fill::FromTo, true, 5,
     true, 13, true},
    {29, "PUBLIC_NOTICE_MESSAGE11", "\x02用户[\x02\x02\x02%@]离开了聊天室，原因：%@，IP被封!",
     Fill::ToReason, false, 0, false, 4, false},
    {30, "PUBLIC_NOTICE_MESSAGE12", "\x02用户[\x02\x02\x02%@]离开了聊天室，原因：%@!",
     Fill::ToReason, false, 0, true, 4, false},
    {31, "PUBLIC_NOTICE_MESSAGE13",
     "\x02管理员[\x02\x02\x02%@]将用户[\x02\x02\x02%@]从黑名单移除了！", Fill::FromTo, true, 5,
     true, 13, true},
    {32, "PUBLIC_NOTICE_MESSAGE2", "\x02室主[\x02\x02\x02%@]任命用户[\x02\x02\x02%@]为管理员！",
     Fill::FromTo, true, 4, true, 13, true},
    {40, "PUBLIC_NOTICE_MESSAGE18", "\x02管理员[\x02\x02\x02%@]收回了[\x02\x02\x02%@]的麦！",
     Fill::FromTo, true, 5, true, 13, true},
    {41, "PUBLIC_NOTICE_MESSAGE17", "\x02管理员[\x02\x02\x02%@]把用户[\x02\x02\x02%@]递上麦！",
     Fill::FromTo, true, 5, true, 13, true},
    {100, "PUBLIC_NOTICE_MESSAGE1", "\x02[\x02\x02\x02%@]被Brivel挤出房间！", Fill::To, false, 0,
     true, 1, false},
    {1000, nullptr, "\x02%@！", Fill::Reason, false, 0, false, 0, false},
    {1004, nullptr, "\x02%@！", Fill::Reason, false, 0, false, 0, false},
    {1001, "PUBLIC_NOTICE_MESSAGE14", "\x02管理员[\x02\x02\x02%@]修改了聊天室属性！", Fill::From,
     true, 5, false, 0, false},
    {1002, "PUBLIC_NOTICE_MESSAGE19", "\x02管理员[\x02\x02\x02%@]%@！", Fill::FromReason, true, 5,
     false, 0, false},
    {1003, "PUBLIC_NOTICE_MESSAGE20", "\x02管理员[\x02\x02\x02%@]%@！", Fill::FromReason, true, 5,
     false, 0, false},
};

// The types in the table are distinct, so row order does not matter. The pointer refers to the
// static table and stays valid; an unlisted type gives null, which each caller has to check.
const NoticeRow* noticeRow(int type) {
    for (auto& r : kNotices)
        if (r.type == type) return &r;
    return nullptr;
}

}  // namespace

void LRPublicNoticeMessageItem::initWithManagerID(int64_t managerId, int64_t userId, int type,
                                                  OptionalText reason) {
    // The manager is stored as sender and the affected user as receiver; setValues then derives
    // from these ids the two names the notice prints.
    fromID.set(managerId);
    toID.set(userId);
    noticeType.set(type);
    reasonDescription.set(std::move(reason));
    chatType.set(model::kChatRoomNotice);
    setValues();
}

OptionalText LRPublicNoticeMessageItem::showMessageContent() {
    const NoticeRow* row = noticeRow(noticeType);
    if (!row) return std::nullopt;
    // Rows without a key, types 1000 and 1004, use their built-in text directly and are not looked
    // up for translation.
    const std::string format = row->key ? localized(row->key, row->text) : row->text;
    const std::string from = textOrEmpty(fromName.get());
    const std::string to = textOrEmpty(toName.get());
    const std::string reason = textOrEmpty(reasonDescription.get());
    // Type 10 with "Ann" and "Bob" gives "\2管理员[\2\2\2Ann]任命用户[\2\2\2Bob]为临时管理员！". An unset name
    // or reason is printed as empty text.
    switch (row->fill) {
        case Fill::FromReason:
            return formatText(format, {from, reason});
        case Fill::FromTo:
            return formatText(format, {from, to});
        case Fill::To:
            return formatText(format, {to});
        case Fill::ToReason:
            return formatText(format, {to, reason});
        case Fill::Reason:
            return formatText(format, {reason});
        case Fill::From:
            return formatText(format, {from});
    }
    return std::nullopt;
}

bool LRPublicNoticeMessageItem::hasFromUserShow() const {
    const NoticeRow* row = noticeRow(noticeType);
    // Unlisted types report no manager, unlike hasToUserShow.
    return row && row->fromShown;
}

bool LRPublicNoticeMessageItem::hasToUserShow() const {
    const NoticeRow* row = noticeRow(noticeType);
    return row ? row->toShown : true;  // unlisted types report the user as shown
}

size_t LRPublicNoticeMessageItem::localFromUserIcon() const {
    const NoticeRow* row = noticeRow(noticeType);
    return row ? static_cast<size_t>(row->fromIcon) : 0;
}

size_t LRPublicNoticeMessageItem::localToUserIcon() const {
    const NoticeRow* row = noticeRow(noticeType);
    if (!row) return 0;
    size_t icon = static_cast<size_t>(row->toIcon);
    // The name is measured at call time, as in the text. For type 10 and "Ann" the icon is at 14 +
    // 3 = 17.
    if (row->toIconAfterFrom) icon += units(textOrEmpty(fromName.get()));
    return icon;
}

LRPublicNoticeMessageItem::Range LRPublicNoticeMessageItem::localRangeFromName() const {
    // The 3 skips the placeholders between the icon index and the name: for type 10 and "Ann" the
    // range is location 8, length 3. Where no manager is shown the index is 0 and the result is
    // still a range, so hasFromUserShow has to be asked first.
    return {localFromUserIcon() + 3, units(textOrEmpty(fromName.get()))};
}

LRPublicNoticeMessageItem::Range LRPublicNoticeMessageItem::localRangeToName() const {
    // Works like localRangeFromName: in the type 10 example "Bob" starts at 17 + 3 = 20 with
    // length 3.
    return {localToUserIcon() + 3, units(textOrEmpty(toName.get()))};
}
