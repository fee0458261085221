// The room bridge's chat: the send command and its operation, the
// advertising filter, received lines and their operation, broadcasts and the
// loudspeaker.
#include "model/current/LRCurrentUserItem.h"
#include "model/items/TextFormat.h"
#include "model/messages/ControlString.h"
#include "model/messages/LRMessageItem.h"
#include "model/messages/LRNoticeMessageItems.h"
#include "model/text/StringCategory.h"
#include "model/text/TextServices.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextCodec.h"
#include "services/room/LRRoomChatOperations.h"
#include "services/room/LRRoomWebClientManager.h"
#include "services/web/LRResultCodes.h"

namespace services::room {

namespace {

constexpr const char* kWarningKey = "TIP_RECEVIE_CHECK_ILLEGAL_WORD";
constexpr const char* kWarningText = "[警告]：系统过滤，你发送的信息含有非法字符,不显示！";

// One filter word: the strings-table key and the text passed along with it to text().
struct WrongWord {
    const char* key;
    const char* text;
};
constexpr WrongWord kWrongWords[] = {
    {"WRONG_TEXT1", "权限办理"},   {"WRONG_TEXT2", "上不封顶"}, {"WRONG_TEXT3", "50万=500元"},
    {"WRONG_TEXT4", "10万=100元"}, {"WRONG_TEXT5", "包年"},     {"WRONG_TEXT6", "充值"},
    {"WRONG_TEXT7", "冲值"},       {"WRONG_TEXT8", "办理"},     {"WRONG_TEXT9", "出售"},
    {"WRONG_TEXT10", "账号"},
};

// Sixteen decimal digits in a row anywhere in the text.
bool hasDigitRun(const std::string& text, int run) {
    // Any other character resets the count, so a broken-up number is no run: with run 16,
    // "12345678 12345678" peaks at 8 and passes.
    int n = 0;
    for (char c : text) {
        n = (c >= '0' && c <= '9') ? n + 1 : 0;
        if (n >= run) return true;
    }
    return false;
}

std::string gb(const std::string& text) {
    return model::exchangeC(text);
}

}  // namespace

// Holds the bridge strongly while the line is processed, so it cannot be destroyed midway. This
// may meanwhile have become the last reference, so it is handed to releaseFromQueue instead of
// simply ending on the queue's thread.
void LRRoomSendChatMessageOperation::main() {
    auto b = bridge_.lock();
    if (!b) return;
    b->runSendChat(chatType, ID, content, isPublic);
    LRRoomWebClientManager::releaseFromQueue(std::move(b));
}

// Uses the same lock and hand-off as the send operation, here around runReceiveChat.
void LRRoomChatMessageOperation::main() {
    auto b = bridge_.lock();
    if (!b) return;
    b->runReceiveChat(chatType, IDFrom, IDTo, mood, control, content);
    LRRoomWebClientManager::releaseFromQueue(std::move(b));
}

// When the passed reference is the last one, it moves into an empty task on the main loop, so that
// the bridge is let go there and not on the queue's thread. With other owners left, or no main
// loop, the reference just ends here.
void LRRoomWebClientManager::releaseFromQueue(std::shared_ptr<LRRoomWebClientManager> bridge) {
    if (!bridge || bridge.use_count() > 1 || !bridge->services_.mainLoop) return;
    // The loop pointer is taken out first, so the call below does not reach through bridge in the
    // same expression that moves from it.
    platform::RunLoop* loop = bridge->services_.mainLoop;
    loop->post([last = std::move(bridge)] {});
}

// ---- sending -----------------------------------------------------------------

int LRRoomWebClientManager::SendChat(int chatType, int64_t ID, const std::string& content,
                                     bool isPublic) {
    RC_CHECK_MAIN_THREAD();
    // These checks answer the caller at once. A return of 5 only means the line was queued; its
    // outcome comes later through OnSendChatLineResult.
    if (content.empty()) return 4;
    auto me = currentUser();
    if (!me || me->isGuest.get()) return services::kResultGuest;
    if (me->isLimitSpeak.get()) return 1;
    // Everything but a private line with isPublic false counts as public, and a sender with
    // isHermitState set gets 2 for it.
    const bool toBePublic = chatType != model::kChatPrivate || isPublic;
    if (me->isHermitState.get() && toBePublic) return 2;
    if (chatType == model::kChatPrivate) {
        auto room = currentRoom();
        auto to = room ? room->userItemWithId(ID) : nullptr;
        // An addressee with isHermitState cannot be named in a line shown in public (6), and one
        // who is not in the room cannot be addressed privately (3).
        if (to && isPublic && to->isHermitState.get()) return 6;
        if (!to) return 3;
    }
    auto op = std::make_shared<LRRoomSendChatMessageOperation>(weak_from_this());
    op->initWithChatType(chatType, ID, content, isPublic);
    dataProcessQueue()->addOperation(op);
    return 5;
}

void LRRoomWebClientManager::runSendChat(int chatType, int64_t ID, const std::string& content,
                                         bool isPublic) {
    // Copied before the lambda runs, because the lambda changes chatType by reference and the
    // delegate should get the line as it was sent.
    const LRSentChatLine line{chatType, ID, content, isPublic};
    const int result = [&]() -> int {
        auto me = currentUser();
        auto room = currentRoom();
        if (!me || !room) return 3;
        if (me->isHermitState.get()) chatType = model::kChatPrivate;
        if (illegal(content)) return 4;
        // A plain line goes out as public with its spaces kept and an empty control string, and
        // nothing is added to the local lists here.
        if (chatType == model::kChatNowhere) {
            sendChatPart(model::kChatPublic, ID, kChatMood, content, std::string());
            return -1;
        }
        // With public chat closed, a public line and a private one shown in public both end with
        // 5, while a purely private line goes on. Here 5 means closed, whereas from SendChat it
        // means queued.
        const bool publicClosed = !room->allowPublicChat.get();
        if (chatType == model::kChatPublic && publicClosed) return 5;
        if ((chatType == model::kChatPublic || chatType == model::kChatPrivate) && isPublic &&
            publicClosed)
            return 5;
        auto item = std::make_shared<LRMessageItem>();
        // Spaces are removed from both the shown and the sent text, since the body is read back
        // from this item: "a b" becomes "ab".
        item->initWithContent(model::replaceAllString(content, " ", ""), ID, model::kChatPublic);
        item->isPublic.set(isPublic);
        if (isPublic) chatType = model::kChatPublic;
        item->controlString();
        if (ID == 0) {
            addPublicLine(room, item);
        } else {
            auto to = room->userItemWithId(ID);
            if (!to) return 3;
            // An addressee with isHermitState turns the line private instead of having it refused:
            // no public echo is made, and the kernel is given the private type.
            if (to->isHermitState.get()) {
                item->isPublic.set(false);
                chatType = model::kChatPrivate;
            }
            // The public list needs an item of its own, because the original becomes a private
            // message just below and one item cannot carry both types.
            if (item->isPublic.get()) {
                auto echo = std::make_shared<LRMessageItem>();
                echo->setMessageWithChatType(model::kChatPublic, me->ID.get(), ID, std::nullopt,
                                             item->control.get(), item->content.get());
                echo->setIsRead(true);
                addPublicLine(room, echo);
            }
            item->chatType.set(model::kChatPrivate);
            item->setIsRead(true);
            to->addPrivateMessageItem(item);
            room->addUserItemAtPrivateMessageList(to);
            announcePrivate(item);
        }
        const std::string body = model::textOrEmpty(item->content.get());
        const auto control = item->control.get();
        // If the item has no control string, a default is built that starts with the body's UTF-16
        // length in hexadecimal: 10 units give "a:,B,0,0".
        sendChatPart(chatType, ID, kChatMood, body,
                     control
                         ? *control
                         : model::formatText(
                               "%x:,B,0,0", {static_cast<long long>(platform::utf16Length(body))}));
        return -1;
    }();
    // Each return of the lambda above ends up here, refusals included; -1 is the result of a line
    // that reached sendChatPart.
    notifyDelegate(
        [result, line](LRRoomWebClientDelegate& d) { d.OnSendChatLineResult(result, line); });
}

void LRRoomWebClientManager::sendChatPart(int chatType, int64_t ID, const std::string& mood,
                                          const std::string& content, const std::string& control) {
    // On the chat send queue's worker thread (runSendChat), not the main one.
    IBaseKernel* base = base_.load();
    // The pointer was loaded once, so this test and the call below use the same value even if
    // base_ changes in between.
    if (!base) {
        RC_LOGW("LRRoomWebClientManager::sendChatPart: the room kernel is not bound");
        return;
    }
    // The strings made by gb() live until the end of this statement, so the pointers are valid
    // only during the call.
    base->SendChat(static_cast<uint8_t>(chatType), ID, gb(mood).c_str(), gb(control).c_str(),
                   gb(content).c_str());
}

int LRRoomWebClientManager::SendLoudSpeaker(int kind, const std::string&,
                                            const std::string& content) {
    RC_CHECK_MAIN_THREAD();
    auto me = currentUser();
    // The same 1 is returned at the end, so it does not prove that anything was sent; only 2 marks
    // refused text.
    if (me && me->isHermitState.get()) return 1;
    if (illegal(content)) return 2;
    const std::string plain = model::textOrEmpty(model::deleteChatFaceString(
        model::replaceAllString(content, " ", ""), model::loadChatFaceList()));
    // The length is counted in bytes after conversion, unlike the chat line's UTF-16 count, so it
    // must be taken from this string: 16 bytes give "10:,,,|".
    const std::string bytes = gb(plain);
    const std::string control =
        model::formatText("%x:,,,|", {static_cast<long long>(bytes.size())});
    if (IValueAddedKernel* added = valueAdded_.load())
        added->SendLoudSpeaker(static_cast<uint8_t>(kind), bytes.c_str(), control.c_str());
    return 1;
}

// ---- receiving ---------------------------------------------------------------

bool LRRoomWebClientManager::isHasWrongInfo(const std::optional<std::string>& line) const {
    // A missing line counts as wrong, while an empty one contains no word and no digit run and
    // passes.
    if (!line) return true;
    for (const auto& w : kWrongWords) {
        // A word the strings table left empty would match every line.
        const std::string word = text(w.key, w.text);
        if (!word.empty() && line->find(word) != std::string::npos) return true;
    }
    return hasDigitRun(*line, 16);
}

void LRRoomWebClientManager::OnChatMessage(int chatType, int64_t fromId, int64_t toId,
                                           const std::string& mood, const std::string& control,
                                           const std::string& content) {
    // A line caught here vanishes without a notice and is never queued, unlike one that illegal()
    // catches in runReceiveChat.
    if (isHasWrongInfo(content)) return;
    auto op = std::make_shared<LRRoomChatMessageOperation>(weak_from_this());
    op->initWithChatType(chatType, fromId, toId, mood, control, content);
    if (auto queue = dataProcessQueue()) queue->addOperation(op);
}

void LRRoomWebClientManager::runReceiveChat(int chatType, int64_t fromId, int64_t toId,
                                            const std::string& mood, const std::string& control,
                                            const std::string& content) {
    auto room = currentRoom();
    if (!room) return;
    std::string lineControl = control;
    std::string lineContent = content;
    const bool toMe = isMe(toId);
    // An illegal line to somebody else is dropped and replaced by a room notice. One addressed to
    // the user keeps its sender but shows the warning as its text, and its control string is
    // cleared because it belonged to the replaced text.
    if (illegal(content)) {
        if (!toMe) {
            addNotice(room, 0, 0, 1004, text(kWarningKey, kWarningText));
            return;
        }
        lineControl.clear();
        lineContent = text(kWarningKey, kWarningText);
    }
    auto line = std::make_shared<LRMessageItem>();
    // A public line addressed to the user is kept twice: a copy goes to the public list, and the
    // line itself carries on as private, with isPublic recording that it was also shown in public.
    if (toMe && chatType == model::kChatPublic) {
        auto copy = std::make_shared<LRMessageItem>();
        copy->setMessageWithChatType(model::kChatPublic, fromId, toId, mood, lineControl,
                                     lineContent);
        addPublicLine(room, copy);
        chatType = model::kChatPrivate;
        line->isPublic.set(true);
    } else if (toMe && chatType == model::kChatPrivate) {
        line->isPublic.set(false);
    }
    line->setMessageWithChatType(chatType, fromId, toId, mood, lineControl, lineContent);
    room->addMessageItem(line);
    // The type may have been changed above, so a public line to the user is announced as private.
    // Other types are added to the room but not announced here.
    if (chatType == model::kChatPublic)
        announcePublic(line);
    else if (chatType == model::kChatPrivate)
        announcePrivate(line);
}

void LRRoomWebClientManager::OnBroadCast(int64_t userId, const std::string& castContent) {
    auto room = currentRoom();
    // Broadcasts pass the same word and digit filter as chat lines, but are handed to
    // addPublicLine directly instead of through a queued operation.
    if (!room || isHasWrongInfo(castContent)) return;
    auto line = std::make_shared<LRMessageItem>();
    line->setMessageWithChatType(model::kChatBroadcast, userId, 0, std::nullopt, std::nullopt,
                                 castContent);
    addPublicLine(room, line);
}

}  // namespace services::room
