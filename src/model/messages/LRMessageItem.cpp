/*
 * Builds chat lines and turns them into the text a room shows. A line is filled by initWithContent
 * when the logged-in user writes it, or by setMessageWithChatType when it is received; both store
 * the ids and then call setValues, which derives the names and levels from them. The show methods
 * read those fields at call time, so they come after filling. controlString is a separate later
 * step that rewrites the content and, when it finds something to style, the control string.
 */
#include "model/messages/LRMessageItem.h"

#include "model/items/ItemEnvironment.h"
#include "model/items/LRUserItem.h"
#include "model/items/TextFormat.h"
#include "platform/foundation/TextCodec.h"

using model::OptionalText;
using model::textOrEmpty;

namespace model {

std::string nobleTitle(int level) {
    static const char* const keys[] = {"PEER_LEVEL_TITLE1", "PEER_LEVEL_TITLE2",
                                       "PEER_LEVEL_TITLE3", "PEER_LEVEL_TITLE4",
                                       "PEER_LEVEL_TITLE5"};
    static const char* const defaults[] = {"紫金皇冠", "黄金皇冠", "宝石皇冠", "钻石皇冠",
                                           "王者皇冠"};
    // Checked before the tables are indexed with level - 1. Level 0, the default of fromPeerLevel,
    // ends here.
    if (level < 1 || level > 5) return std::string();
    return localized(keys[level - 1], defaults[level - 1]);
}

std::string headText(const OptionalText& fromName, int64_t toID, const OptionalText& toName) {
    // Receiver 0 means everybody, so the head then leaves out the receiver and the three
    // placeholders in front of that name.
    if (toID != 0)
        return formatText("\x02\x02\x02%@ %@ \x02\x02\x02%@ %@：",
                          {textOrEmpty(fromName), localized("FLOWER_MESSAGE1", "对"),
                           textOrEmpty(toName), localized("FLOWER_MESSAGE2", "说")});
    return formatText("\x02\x02\x02%@ %@：",
                      {textOrEmpty(fromName), localized("FLOWER_MESSAGE2", "说")});
}

}  // namespace model

LRMessageItem::LRMessageItem() {
    height.set(0.0f);
    contentHeight.set(0.0f);
    isPublic.set(true);
}

void LRMessageItem::initWithContent(OptionalText text, int64_t toId, int type) {
    content.set(std::move(text));
    toID.set(toId);
    // With nobody logged in the sender becomes 0.
    fromID.set(model::itemEnvironment()->currentUserID().value_or(0));
    chatType.set(type);
    isMine.set(true);
    // fromID and isMine are already set at this point. Marking another user's line as read posts
    // "newPrivateMessage", so the line has to count as the user's own first.
    setIsRead(true);
    isSend.set(true);
    isPublic.set(false);
    setValues();
}

void LRMessageItem::setMessageWithChatType(int type, int64_t fromId, int64_t toId,
                                           const OptionalText& /*mood*/,
                                           const OptionalText& givenControl,
                                           const OptionalText& text) {
    const bool known = type == 0 || type == 1 || type == 2 || type == 4 || type == 5 || type == 7;
    if (known) {
        content.set(text);
        chatType.set(type);
    }
    // The ids and names are filled in even for a kind that is not known; only content, kind and
    // control are held back.
    fromID.set(fromId);
    toID.set(toId);
    setValues();
    switch (type) {
        case 0: {
            // The sender's and the receiver's name lengths as setValues left them.
            const size_t fromLen = platform::utf16Length(textOrEmpty(fromName.get()));
            const size_t toLen = platform::utf16Length(textOrEmpty(toName.get()));
            // The run lengths follow headText for a line with a receiver: three placeholders,
            // sender, " 对 ", three placeholders, receiver, " 说：". Lengths are written in hex:
            // names of 10 and 2 units give "3:,,,;a:,,,;3:,,,;3:,,,;2:,,,;3:,,,;", which covers 24
            // units. Changing the head's wording means changing these runs too.
            control.set(
                model::formatText("3:,,,;%x:,,,;3:,,,;3:,,,;%x:,,,;3:,,,;%@",
                                  {static_cast<long long>(fromLen), static_cast<long long>(toLen),
                                   textOrEmpty(givenControl)}));
            break;
        }
        case 2:
            // isPublic is read here and not set by this method, so a private line needs it cleared
            // beforehand; the constructor leaves it true.
            if (isPublic.get())
                control.set(givenControl);
            else
                control.set("9:,,,;" + textOrEmpty(givenControl));
            break;
        case 1:
        case 4:
        case 5:
        case 7:
            control.set(givenControl);
            break;
        default:
            break;
    }
}

void LRMessageItem::controlString(const model::ChatFaceList& faces) {
    auto text = content.get();
    if (!text || text->empty()) return;
    auto scan = model::scanChatFaces(*text, faces);
    content.set(scan.text);
    // When the scan returns no control, the one set earlier stays, while the content is replaced
    // either way.
    if (scan.control) control.set(scan.control);
}

OptionalText LRMessageItem::showHeadContent() {
    return model::headText(fromName.get(), toID.get(), toName.get());
}

// Kinds 1 and 4 can hold content and still give nil here.
OptionalText LRMessageItem::showMessageContent() {
    switch (chatType.get()) {
        case 0:
        case 2:
            return content.get();
        case 5:
            return peerShowContent();
        case 7:
            return showBroadCast();
        default:
            return std::nullopt;
    }
}

std::string LRMessageItem::showAllContent() {
    // Takes the raw content, not showMessageContent, so the composed noble and broadcast texts do
    // not appear in it.
    return textOrEmpty(showHeadContent()) + textOrEmpty(content.get());
}

std::string LRMessageItem::firstPeerContent() {
    // The three placeholders at the end stand directly before the sender's name, which
    // peerShowContent appends.
    return model::formatText("%@%@ \x02\x02\x02", {model::nobleTitle(fromPeerLevel.get()),
                                                   model::localized("FLOWER_MESSAGE8", "贵族")});
}

std::string LRMessageItem::peerShowContent() {
    auto env = model::itemEnvironment();
    OptionalText sender = fromName.get();
    const auto me = env->currentUserID();
    if (me && fromID.get() == *me) {
        // For the user's own notice the name is read from the current user item at call time;
        // fromName remains the fallback when there is no such item.
        if (auto self = env->currentUserItem()) sender = self->name();
    }
    const std::string tail = isNew.get()
                                 ? model::localized("FLOWER_MESSAGE9", "来到本房间，帅呆了！")
                                 : model::localized("FLOWER_MESSAGE10", "正在房间里面Happy呢！");
    return model::formatText("%@%@ %@", {firstPeerContent(), textOrEmpty(sender), tail});
}

std::string LRMessageItem::broadCastFromPart() {
    if (fromID.get() == 0) return std::string();
    return model::formatText("%@ 发布", {textOrEmpty(fromName.get())});
}

std::string LRMessageItem::showBroadCast() {
    // Content "hi" from "Ann" gives "\2hi[Ann 发布]"; with sender 0 it is "\2hi " and the icon is
    // the system one.
    if (fromID.get() != 0)
        return model::formatText("\x02%@[%@]", {textOrEmpty(content.get()), broadCastFromPart()});
    return model::formatText("\x02%@ ", {textOrEmpty(content.get())});
}

std::string LRMessageItem::broadCastIconFull() {
    return fromID.get() != 0 ? "Icon_room_broadcast.png" : "Icon_system_broadcast.png";
}

std::string LRMessageItem::contentOfNoSend() {
    // The first result is kept, so later changes to content do not reach it. A text given to
    // setContentOfNoSend beforehand is returned instead.
    if (auto t = contentOfNoSend_.get()) return *t;
    std::string made = model::formatText(
        "%@:%@",
        {model::localized("FLOWER_MESSAGE13", "信息未发送成功"), textOrEmpty(content.get())});
    contentOfNoSend_.set(made);
    return made;
}
