// The room bridge's user side: who is in the room with which values, what
// managers do to users, the room's switches, and hiding oneself.
#include "model/current/LRCurrentUserItem.h"
#include "model/items/TextFormat.h"
#include "model/messages/LRMessageItem.h"
#include "model/messages/LRNoticeMessageItems.h"
#include "model/text/LocaleTexts.h"
#include "model/text/StringCategory.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "services/room/LRRoomWebClientManager.h"

namespace services::room {

namespace {

// Default for all the texts built by sentOut; the two places take the manager's name and then the
// reason, so a translation has to keep that order.
constexpr const char* kSentOut = "您已经被管理员:%@请出,原因:%@";

}  // namespace

void LRRoomWebClientManager::changeHermitState(bool hermit) {
    RC_CHECK_MAIN_THREAD();
    auto me = currentUser();
    // Hiding needs a power above 5: the 6 that operation 32 gives is enough, the 4 of a temporary
    // manager is not. In that case neither the user item nor the kernel is touched.
    if (!me || me->power.get() <= 5) return;
    me->isHermitState.set(hermit);
    // Without a bound kernel the state changes on the user item alone and the server is not told.
    if (IBaseKernel* base = base_.load()) base->ChangeHermitState(hermit);
}

void LRRoomWebClientManager::OnVisitorUserInfo(int64_t visitorId, const std::string& nickName,
                                               int photoNum) {
    auto me = currentUser();
    if (!me) return;
    // The current user takes on the ID given here, so later comparisons by ID, such as isMe and
    // the one in OnUserEnter, match the visitor. The room is told last, when the new values are in
    // place.
    me->ID.set(visitorId);
    me->setName(nickName);
    me->setPhoneNum(photoNum);
    if (auto room = currentRoom()) room->userOrderChanged(me);
}

void LRRoomWebClientManager::OnUserEnter(int64_t userId, const std::string& nickName, int photoNum,
                                         int power, int userState, int, int flag, bool isLast) {
    auto room = currentRoom();
    auto me = currentUser();
    // Both are needed below: the room holds the list, and the user's ID decides whether this entry
    // is one's own. Without either the entry is dropped and no event is raised.
    if (!room || !me) {
        RC_LOGW("LRRoomWebClientManager::OnUserEnter: no current room");
        return;
    }
    const bool mine = me->ID.get() == userId;
    std::shared_ptr<LRUserItem> item;
    if (mine) {
        // One's own entry updates the current user item itself, so the room's list and the login
        // share one object and no second item is made for the same ID.
        me->setUserID(userId, nickName, photoNum, power, userState, 0, 0);
        // Listed once: a later entry for him updates the same item.
        if (!room->isExistUserAtUserList(userId)) room->addUserItem(me);
        item = me;
    } else if (flag == 0 || flag == 1) {
        // A user listed already is updated in place rather than listed twice.
        item = room->userItemWithId(userId);
    }
    if (flag == 0 || flag == 1) {
        if (item) {
            if (!mine) item->setUserID(userId, nickName, photoNum, power, userState, 0, 0);
            room->userOrderChanged(item);
        } else {
            // Reached when the ID is not listed yet. The item is filled before it is added, so the
            // list never receives a user without ID, name or power.
            auto user = std::make_shared<LRUserItem>();
            user->setUserID(userId, model::LocaleTexts::shared().currentAppLocatiString(nickName),
                            photoNum, power, userState, 0, 0);
            room->addUserItem(user);
        }
        userEvent(RoomUserEvents::Kind::Enter, userId);
    } else if (item) {
        switch (flag) {
            case 3:
                item->setName(model::LocaleTexts::shared().currentAppLocatiString(nickName));
                break;
            case 4:
                item->setPhoneNum(photoNum);
                break;
            case 5:
                item->setState(userState);
                room->userOrderChanged(item);
                break;
            case 7:
                item->power.set(power);
                room->userOrderChanged(item);
                break;
            default:
                break;
        }
    }
    if (flag > 1 || mine) userEvent(RoomUserEvents::Kind::InfoRefresh, userId);
    userEvent(RoomUserEvents::Kind::NumChange);
    // A run of entries raises one ListRefresh, with the entry marked as the last, while NumChange
    // above is raised for each of them.
    if (isLast) userEvent(RoomUserEvents::Kind::ListRefresh);
}

void LRRoomWebClientManager::OnUserDataEx(int64_t userId, int peerLevel, int vipLevel, int seller,
                                          int applaudCount, int babyCount, int masterCount,
                                          int wealthGodCount, int flag, int professionType,
                                          int professionTypeLevel, int professionGrowValue,
                                          bool isLast) {
    // A user who is not in the room's list is skipped: this call fills in values for an item that
    // OnUserEnter has added, it does not make one.
    auto room = currentRoom();
    auto user = room ? room->userItemWithId(userId) : nullptr;
    if (!user) return;
    // flag says which of the arguments count. With 0 or 1 all are taken over; with another known
    // flag just the value or group it names is, and the rest must be left alone, as nothing marks
    // them as valid.
    switch (flag) {
        case 0:
        case 1:
            user->vipLevel.set(vipLevel);
            user->setPeerLevel(peerLevel);
            user->setSeller(seller != 0);
            user->applaudCount.set(applaudCount);
            user->babyCount.set(babyCount);
            user->masterCount.set(masterCount);
            user->wealthGodCount.set(wealthGodCount);
            user->proType.set(professionType);
            user->proLebel.set(professionTypeLevel);
            user->proGrowValue.set(professionGrowValue);
            // One's own data adds no line. For others a level of 1 or more does, and flag 1 marks
            // it as new: level 2 with flag 1 gives a line with isNew true, with flag 0 the same
            // line with isNew false, and level 0 gives none.
            if (peerLevel >= 1 && !isMe(userId)) addPeerLine(room, userId, flag == 1);
            break;
        case 3:
            user->setPeerLevel(peerLevel);
            break;
        case 4:
            user->vipLevel.set(vipLevel);
            break;
        case 5:
            user->setSeller(seller != 0);
            break;
        case 8:
            user->applaudCount.set(applaudCount);
            break;
        case 9:
            user->babyCount.set(babyCount);
            break;
        case 10:
            user->masterCount.set(masterCount);
            break;
        case 11:
            user->wealthGodCount.set(wealthGodCount);
            break;
        case 13:
            user->proType.set(professionType);
            user->proLebel.set(professionTypeLevel);
            user->proGrowValue.set(professionGrowValue);
            break;
        default:
            break;
    }
    // Done after the values are set, so the room orders by the new ones. It runs for unknown flags
    // too, where nothing has changed.
    room->userOrderChanged(user);
    if (isLast) userEvent(RoomUserEvents::Kind::ListRefresh);
    userEvent(RoomUserEvents::Kind::InfoRefresh, userId);
}

void LRRoomWebClientManager::addPeerLine(const std::shared_ptr<LRCurrentRoomItem>& room,
                                         int64_t userId, bool isNew) {
    // When gift display is limited these lines are neither filed nor announced. The levels set by
    // the callers stay set.
    if (limitGiftShow()) return;
    auto line = std::make_shared<LRMessageItem>();
    // The line carries its kind and the user's ID but no text, so what is shown has to be made up
    // from those two and isNew.
    line->setMessageWithChatType(model::kChatNoble, userId, 0, std::nullopt, std::nullopt,
                                 std::nullopt);
    line->isNew.set(isNew);
    addPublicLine(room, line);
}

void LRRoomWebClientManager::OnPeerNotify(int64_t userId, int peerLevel, bool isNewUser) {
    auto room = currentRoom();
    if (!room) return;
    // The level is stored before the line is added below, so the user already has it when the line
    // is filed. Someone who is not listed still gets the line.
    if (auto user = room->userItemWithId(userId)) {
        user->setPeerLevel(peerLevel);
        room->userOrderChanged(user);
    }
    userEvent(RoomUserEvents::Kind::ListRefresh);
    addPeerLine(room, userId, isNewUser);
}

void LRRoomWebClientManager::OnUserLeave(int64_t userId, int type, const std::string& reason) {
    auto room = currentRoom();
    if (!room) return;
    // The notice is filed while the user is still listed, so a lookup by ID made during the filing
    // can find him. Its type 14 is also one of the operations that OnUserBeOperatedNotify treats
    // as sending a user out. Other leave types remove him without a notice.
    if (type == 1) addNotice(room, 0, userId, 14, reason);
    // Removed before the events are raised, so a screen that reads the list on hearing them no
    // longer finds him.
    if (auto user = room->userItemWithId(userId)) room->removeUserItem(user);
    userEvent(RoomUserEvents::Kind::NumChange);
    userEvent(RoomUserEvents::Kind::ListRefresh);
    userEvent(RoomUserEvents::Kind::Leave, userId);
}

void LRRoomWebClientManager::OnUserInfoChanged(int64_t userId, int type, const std::string& value) {
    auto room = currentRoom();
    auto user = room ? room->userItemWithId(userId) : nullptr;
    if (!user) {
        RC_LOGI("LRRoomWebClientManager::OnUserInfoChanged: user %lld is not in the room",
                static_cast<long long>(userId));
        return;
    }
    // Type 1 carries a name and type 0 a number written as text. Another type changes nothing, yet
    // the screens are still told below.
    if (type == 1)
        user->setName(value);
    else if (type == 0)
        user->setPhoneNum(model::textIntValue(value));
    userEvent(RoomUserEvents::Kind::ListRefresh);
    // One task does both, so observers of the notification are always told before the delegate.
    // The task holds the item, which keeps it alive even if the user leaves the room first.
    onMain([user](LRRoomWebClientManager& b) {
        b.services_.center->post("UserInfoChanged", user);
        b.tellDelegate([&](LRRoomWebClientDelegate& d) { d.OnUserInfoChanged(user); });
    });
}

void LRRoomWebClientManager::OnUserHermitStateChanged(int64_t userId, bool hermitState) {
    auto room = currentRoom();
    if (auto user = room ? room->userItemWithId(userId) : nullptr)
        user->isHermitState.set(hermitState);
    // Raised even when the user was not found.
    userEvent(RoomUserEvents::Kind::ListRefresh);
}

void LRRoomWebClientManager::OnUserGeneralInfo(int64_t userId, int type) {
    auto room = currentRoom();
    auto me = currentUser();
    if (!room || !me) return;
    std::optional<std::string> content;
    // The type picks a fixed answer shown as if the other user had written it. An unknown type
    // leaves content empty, and the line is still filed and announced without text.
    switch (type) {
        case 4102:
            content = text("ROOM_WEBCLICT_TEXT19", "对不起，我不想私聊喔，跟我公聊吧");
            break;
        case 4103:
            content = text("ROOM_WEBCLICT_TEXT20", "对不起，我很忙，等会儿再聊吧");
            break;
        case 4109:
            content = text("ROOM_WEBCLICT_TEXT21", "对不起，我不想公聊喔，跟我私聊吧");
            break;
        case 4112:
            content = text("ROOM_WEBCLICT_TEXT22", "拒绝了您的对聊请求");
            break;
        default:
            break;
    }
    auto line = std::make_shared<LRMessageItem>();
    line->setMessageWithChatType(model::kChatPrivate, userId, me->ID.get(), std::string(),
                                 std::nullopt, content);
    // Both marks are set before the line is filed and announced, so nobody gets to see it without
    // them.
    line->isPublic.set(true);
    line->setIsRead(false);
    addPrivateLine(room, line);
    // The same line goes to the delegate twice, first through OnPrivateChatNotify and then here
    // with its type; a screen that handles both must not list it twice.
    notifyDelegate([line, type](LRRoomWebClientDelegate& d) { d.OnUserGeneralInfo(line, type); });
}

void LRRoomWebClientManager::OnRoomStateChangedNotify(int64_t userId, int propType, bool value) {
    auto room = currentRoom();
    if (!room) return;
    std::optional<std::string> notice;
    // Property 0 switches flowers and 1 public chat. Other properties change nothing on the room
    // and lead to a notice without text, whose type is the property number itself.
    if (propType == 0) {
        room->allowFlowers.set(value);
        notice = value ? text("ROOM_WEBCLICT_TEXT25", "开启了献花功能")
                       : text("ROOM_WEBCLICT_TEXT26", "关闭了献花功能");
    } else if (propType == 1) {
        room->allowPublicChat.set(value);
        notice = value ? text("ROOM_WEBCLICT_TEXT23", "开启了公聊功能")
                       : text("ROOM_WEBCLICT_TEXT24", "关闭了公聊功能");
    }
    addNotice(room, userId, 0, propType, notice);
}

void LRRoomWebClientManager::OnRoomPropertyChangedNotify(int64_t userId, const std::string&,
                                                         const std::string&, const std::string&,
                                                         bool, bool) {
    // The new values are not taken over here; the room just gets a notice of type 1001 without
    // text.
    if (auto room = currentRoom()) addNotice(room, userId, 0, 1001, std::nullopt);
}

void LRRoomWebClientManager::OnUserBeOperatedNotify(int64_t managerId, int64_t userID, int opType,
                                                    const std::string& apszDescribe) {
    auto room = currentRoom();
    auto me = currentUser();
    if (!room || !me) return;
    // The ID serves as the name when the manager is not listed or has none: an unlisted manager
    // 10086 appears as "10086".
    std::string managerName = std::to_string(managerId);
    if (auto manager = room->userItemWithId(managerId))
        if (auto n = manager->name()) managerName = *n;
    auto target = room->userItemWithId(userID);
    const bool onMe = me->ID.get() == userID;
    // Two messages can come out of one operation: personal, which goes to the delegate if the
    // operation is on the current user, and the public notice, which goes into the room unless a
    // case below clears it. The switch decides on both and nothing is sent until it is done.
    std::optional<std::string> personal;
    bool notice = true;
    auto withName = [&](const char* key, const char* deflt) {
        return model::formatText(text(key, deflt), {managerName});
    };
    // Besides building the text this clears the public notice when the current user is the one
    // sent out, so he gets the personal text alone. It has to be called even where the text will
    // not be used.
    auto sentOut = [&](const char* key) {
        notice = !onMe;
        return model::formatText(text(key, kSentOut), {managerName, apszDescribe});
    };
    // For changes of power, which can move a user in the list. The target must not be null, so the
    // callers test it first.
    auto refresh = [this, &room, &target] {
        room->userOrderChanged(target);
        userEvent(RoomUserEvents::Kind::ListRefresh);
    };
    switch (opType) {
        case 10:
            if (target) {
                // Operation 10 gives power 4, operation 11 takes it back to 0 and operation 32
                // gives 6. The personal text is set even when the target is not listed.
                target->power.set(4);
                refresh();
            }
            personal = withName("ROOM_WEBCLICT_TEXT9", "管理员[%@]任命您为临时管理员！");
            break;
        case 11:
            if (target) {
                target->power.set(0);
                refresh();
            }
            personal = withName("ROOM_WEBCLICT_TEXT10", "管理员[%@]取消了您的临时管理员权利！");
            break;
        case 12:
            // A speaking ban is a mark on the user and leaves the power alone, so the list needs
            // no new order.
            if (target) target->isLimitSpeak.set(true);
            personal = withName("ROOM_WEBCLICT_TEXT11", "管理员[%@]暂时禁止了您的发言权！");
            break;
        case 13:
            if (target) target->isLimitSpeak.set(false);
            personal = text("ROOM_WEBCLICT_TEXT12", "您的发言权已经恢复！");
            break;
        case 14:
            personal = sentOut("ROOM_WEBCLICT_TEXT13");
            break;
        case 15:
            personal = sentOut("ROOM_WEBCLICT_TEXT14");
            break;
        case 16:
            personal = sentOut("ROOM_WEBCLICT_TEXT15");
            break;
        case 29:
            personal = sentOut("ROOM_WEBCLICT_TEXT16");
            break;
        case 30:
            personal = sentOut("ROOM_WEBCLICT_TEXT17");
            break;
        case 31:
            personal = sentOut("ROOM_WEBCLICT_TEXT18");
            break;
        case 32:
            if (target) {
                target->power.set(6);
                refresh();
            }
            personal = withName("ROOM_WEBCLICT_TEXT8", "室主[%@]任命您为管理员！");
            break;
        case 40:
        case 41:
            // No personal text goes with these two, so nothing at all is sent when they are on the
            // current user; others get the notice.
            notice = !onMe;
            break;
        case 100:
            notice = !onMe;
            // The user's own VIP level picks the text: below 1 he is invited to become a VIP, from
            // 1 on to raise his level.
            personal = me->vipLevel.get() < 1
                           ? text("ROOM_WEBCLICT_TEXT7",
                                  "抱歉，您被一位VIP挤出了房间。不想被挤？开通VIP吧！")
                           : text("ROOM_WEBCLICT_TEXT6",
                                  "抱歉，您被一位高级别VIP挤出了房间。不想被挤？加速升级VIP吧！");
            break;
        default:
            break;
    }
    if (onMe && personal) {
        // The text is copied into the task, since personal is gone when the main loop runs it.
        notifyDelegate([managerId, userID, opType, text = *personal](LRRoomWebClientDelegate& d) {
            d.OnUserBeOperatedNotify(managerId, userID, opType, text);
        });
    }
    // The notice carries the server's description and the operation number, not the personal text.
    // Unknown operations get one too.
    if (notice) addNotice(room, managerId, userID, opType, apszDescribe);
}

}  // namespace services::room
