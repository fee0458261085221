/*
 * Gives a message its creation time, the names and levels shown for its two parties, and its read
 * state. setValues looks both ids up in the item environment, then lets special cases replace the
 * names, and last fills any name still missing with the id. newMessageTime words the age of the
 * message against the environment's clock. The first change to read of someone else's message is
 * announced through the notification centre on the main loop.
 */
#include "model/messages/LRBaseMessageItem.h"

#include <any>

#include "model/items/ItemEnvironment.h"
#include "model/items/LRUserItem.h"
#include "model/messages/ShownName.h"
#include "model/text/DateCategory.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

LRBaseMessageItem::LRBaseMessageItem() {
    const int64_t now = model::itemEnvironment()->clock().wallMs();
    createDate.set(now);
    createTime.set(model::timeString(now));
}

// The order decides which name wins: looked-up name, then the fixed names, then the bare id. A
// party that is not found keeps the levels and flags it had.
void LRBaseMessageItem::setValues() {
    auto env = model::itemEnvironment();
    if (auto to = env->userItemWithId(toID)) {
        toName.set(model::shownName(to->name()));
        toVipLevel.set(to->vipLevel);
        toPeerLevel.set(to->peerLevel());
        toPowerLevel.set(to->power);
        toIsWeekStar.set(to->isWeekStar);
        toIsSeller.set(to->isSeller);
    }
    if (auto from = env->userItemWithId(fromID)) {
        fromName.set(model::shownName(from->name()));
        fromVipLevel.set(from->vipLevel);
        fromPeerLevel.set(from->peerLevel());
        fromPowerLevel.set(from->power);
        fromIsWeekStar.set(from->isWeekStar);
        fromIsSeller.set(from->isSeller);
    }
    if (toID.get() == 0) toName.set(env->localizedString("BASE_MESSAGE_TITLE1", "所有人"));
    if (fromID.get() == model::kAnonymousSender)
        fromName.set(env->localizedString("BASE_MESSAGE_TITLE2", "神秘人"));
    // The user's own line is his even while nobody is logged in (its sender
    // id is then 0, which would otherwise be shown).
    const auto me = env->currentUserID();
    const bool mine = isMine.get() || (me && fromID.get() == *me);
    // Comes after the anonymous case, so the user sees an anonymous line of his own as 我. In
    // kChatNoble the name found so far stays.
    if (mine && chatType.get() != model::kChatNoble)
        fromName.set(env->localizedString("BASE_MESSAGE_TITLE3", "我"));
    if (!toName.get()) toName.set(std::to_string(toID.get()));
    // An unknown sender 42 is thus shown as "42".
    if (!fromName.get()) fromName.set(std::to_string(fromID.get()));
}

std::string LRBaseMessageItem::newMessageTime() const {
    auto env = model::itemEnvironment();
    const int64_t now = env->clock().wallMs();
    const int64_t created = createDate;
    // The day is compared before the age: a line from 23:59 read at 00:01 shows its day, not
    // "3分钟前".
    if (model::dateDayString(created) != model::dateDayString(now))
        return model::dateDayString(created);
    const int64_t s = (now - created) / 1000;
    // The minute begun is counted, so 59 s reads as 1 minute and 125 s as 3. A clock set back
    // within the day gives a negative age, which lands here too.
    if (s < 60) return env->localizedString("TITME_TITLE1", "1分钟前");
    if (s < 120) return env->localizedString("TITME_TITLE2", "2分钟前");
    if (s < 180) return env->localizedString("TITME_TITLE3", "3分钟前");
    if (s < 240) return env->localizedString("TITME_TITLE4", "4分钟前");
    if (s < 300) return env->localizedString("TITME_TITLE5", "5分钟前");
    return model::timeString(created);
}

void LRBaseMessageItem::setIsRead(bool read) {
    const bool was = isRead_.get();
    isRead_.set(read);
    // Only the step from unread to read goes on; setting the same state twice announces nothing.
    if (was || !read) return;
    auto env = model::itemEnvironment();
    const auto me = env->currentUserID();
    if (isMine.get() || (me && fromID.get() == *me)) return;
    // Posted instead of called directly, so observers run from the main loop whichever thread
    // marks the message. The lambda captures nothing, so the item may be gone by then.
    env->mainLoop().post([] { postNotificationNewPrivateMessage(-1); });
}

void LRBaseMessageItem::postNotificationNewPrivateMessage(int value) {
    // The payload is an std::any holding an int; an observer has to cast it to exactly that type.
    platform::NotificationCenter::defaultCenter().post(model::kNewPrivateMessage, std::any(value));
}
