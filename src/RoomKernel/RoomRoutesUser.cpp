// Routing of the base service's messages: users, chat, flowers, broadcasts,
// room state, black lists, levels and the extended user messages.
#include <memory>
#include <string_view>
#include <vector>

#include "RoomKernel/RoomRouteTable.h"
#include "RoomKernel/api/IBaseProcess.h"
#include "RoomKernel/base/pack/ChatRecords.h"
#include "RoomKernel/base/pack/DpMessages.h"
#include "RoomKernel/base/pack/UserRecords.h"
#include "platform/foundation/Log.h"

namespace {

// FillUserEntry points entry.name at the name array of the same object. Copying or moving a
// NamedUser would leave the copy's entry pointing at the old object's array, so one must stay in
// place once it is filled.
struct NamedUser {
    UserEntry entry;
    char name[21];
};

// Serves both the single enter notice and the entries of the user list, which share these member
// names. The enter byte is a parameter because its source differs: a fixed 1 for the notice,
// afterState1 for a list entry.
template <class Src>
void FillUserEntry(NamedUser& u, const Src& src, uint8_t enterByte) {
    // 21 bytes are enough for either outcome: a name of 20 bytes, or the longest 64-bit decimal,
    // which is 20 characters with its minus sign, plus the terminator.
    UserNameOrId(u.name, src.name, src.userId);
    u.entry.userId = src.userId;
    u.entry.name = u.name;
    u.entry.photoNumber = src.photoNumber;
    u.entry.afterPhoto = src.afterPhoto;
    u.entry.stateBits = src.stateBits;
    u.entry.stateWord2 = src.stateWord2;
    u.entry.enterByte = enterByte;
    // The top byte of the state bits is repeated on its own: 0x05000008 gives stateHigh 5, and the
    // line below gives stateFlag 1.
    u.entry.stateHigh = uint8_t(src.stateBits >> 24);
    // Looks at bits 2 and 3 together and wants bit 3 alone: 0x8 gives 1, while 0x4, 0xC and 0x0
    // give 0.
    u.entry.stateFlag = (src.stateBits & 0xC) == 8 ? 1 : 0;
}

void Broadcast(IBaseProcess* base, const STRU_CL_CRS_CHATROOM_BROADCAST_RQ& r,
               const std::string& prefix) {
    // The search length is bounded by the field, so a text that fills it without a zero is not
    // searched past its end.
    std::string_view text(r.text, strnlen(r.text, sizeof r.text));
    // An empty prefix has to be ruled out first: find() with an empty string matches at position
    // 0, and every broadcast would be taken for a verification request.
    const size_t at = prefix.empty() ? std::string_view::npos : text.find(prefix);
    if (at == std::string_view::npos) {
        base->OnBroadCast(r.userId, r.text, r.textLength);
        return;
    }
    std::string_view address = text.substr(at);
    const size_t quote = address.find('\'');
    // Keeps the text from the prefix up to the next single quote. With prefix "P/", the text
    // "x='P/12' y" matches at 3, the quote is at 4 from there, and the code is "P/12". Without a
    // quote, substr takes all the rest. The copy into a string supplies the terminator that a view
    // lacks.
    std::string code(address.substr(0, quote));
    base->OnChatVerifyCode(code.c_str());
}

}  // namespace

static void Deliver(IBaseProcess* base, const UserEnterNotify& r, RoomRouteContext&) {
    NamedUser u;
    FillUserEntry(u, r, 1);
    base->OnUserEnter(&u.entry);
}

static void Deliver(IBaseProcess* base, const UserListNotify& r, RoomRouteContext&) {
    // Sized once and never grown, because each entry points at the name inside its own element; a
    // reallocation would leave those pointers dangling.
    std::vector<NamedUser> users(r.users.size());
    std::vector<UserEntry> entries(users.size());
    for (size_t i = 0; i < users.size(); ++i) {
        FillUserEntry(users[i], r.users[i], r.users[i].afterState1);
        // Copies the entry, not the name: the copy still points into users, which therefore has to
        // outlive the OnUserList call. The second vector exists because the receiver wants the
        // entries side by side, without the name arrays between them.
        entries[i] = users[i].entry;
    }
    base->OnUserList(entries.data(), uint16_t(entries.size()));
}

static void Deliver(IBaseProcess* base, const UserLeaveNotify& r, RoomRouteContext&) {
    base->OnUserLeave(r.userId, r.leaveType, r.reason);
}

static void Deliver(IBaseProcess* base, const STRU_RX_CL_CRS_FLOWERS_ID& r, RoomRouteContext&) {
    base->OnFlower(r.sender, r.receiver, r.flowerIndex);
}

static void Deliver(IBaseProcess* base, const STRU_RX_CL_CRS_DATA_ID_350& r, RoomRouteContext&) {
    base->OnChatMessage(r.body.chatType, r.body.sender, r.body.receiver, r.body.mood,
                        r.body.control, r.body.content);
}

static void Deliver(IBaseProcess* base, const STRU_CL_CRS_CHATROOM_BROADCAST_RQ& r,
                    RoomRouteContext& ctx) {
    Broadcast(base, r, ctx.verifyPrefix);
}

static void Deliver(IBaseProcess* base, const UserOperatedNotify& r, RoomRouteContext&) {
    base->OnUserBeOperatedNotify(r.operatorId, r.target, r.operationType, r.description);
}

static void Deliver(IBaseProcess* base, const RoomPropertyNotify& r, RoomRouteContext&) {
    // Shares its receiver operation with RoomTextNotify below. The closing true marks the form
    // that carries a password and a lock state.
    base->OnRoomPropertyChangedNotify(r.userId, r.topic, r.salutatory, r.password, r.locked != 0,
                                      true);
}

static void Deliver(IBaseProcess* base, const RoomTextNotify& r, RoomRouteContext&) {
    // This record supplies just the two texts. The null password and the first false are fillers,
    // and the closing false tells the receiver not to take them as the room's new values.
    base->OnRoomPropertyChangedNotify(r.userId, r.topic, r.salutatory, nullptr, false, false);
}

static void Deliver(IBaseProcess* base, const BlackListAnswer& r, RoomRouteContext& ctx) {
    // Black lists answered to another user are dropped; the IP list below follows the same rule.
    if (r.userId != ctx.Self()) return;
    base->OnBlackList(uint16_t(r.entries.size()), r.entries.data());
}

static void Deliver(IBaseProcess* base, const BlackIPListAnswer& r, RoomRouteContext& ctx) {
    if (r.userId != ctx.Self()) return;
    base->OnBlackIPList(uint16_t(r.entries.size()), r.entries.data());
}

static void Deliver(IBaseProcess* base, const STRU_RX_CL_CRS_HALL_STAT_CHG_ID& r,
                    RoomRouteContext&) {
    base->OnRoomStateChangedNotify(r.userId, r.propertyType, r.value != 0);
}

static void Deliver(IBaseProcess* base, const STRU_CL_CRS_CHATROOM_USER_STATE_CHG_ID& r,
                    RoomRouteContext&) {
    if (r.stateKind != 1) return;  // only hermit mode is reported
    base->OnUserHermitStateChanged(r.userId, r.value != 0);
}

static void Deliver(IBaseProcess* base, const STRU_RX_CL_CRS_CHG_USER_INFO_ID& r,
                    RoomRouteContext&) {
    std::vector<UserInfoChangeItem> items(r.items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].kind = r.items[i].kind;
        items[i].value = r.items[i].value;
    }
    UserInfoChange change;
    change.userId = r.userId;
    // The count is one byte, exact up to 255 items. The change borrows the local items array, so
    // both are valid only until OnUserInfoChanged returns.
    change.itemCount = uint8_t(items.size());
    change.items = items.data();
    base->OnUserInfoChanged(&change);
}

static void Deliver(IBaseProcess* base, const STRU_RX_CL_CRS_GENERAL_PACK_350& r,
                    RoomRouteContext& ctx) {
    if (r.target != ctx.Self()) return;
    base->OnUserGeneralInfo(r.bodySender, r.kind);
}

static void Deliver(IBaseProcess* base, const UserLevelNotify& r, RoomRouteContext&) {
    // The flag is the inverse of the record's: known 0 means new.
    const bool isNew = r.known == 0;
    switch (r.kind) {
        case 0:
            // Levels outside 1 to 5 are ignored for this kind, so 0 and 6 cause no call; kind 1
            // passes its level on unchecked.
            if (r.level >= 1 && r.level <= 5) base->OnPeerNotify(r.userId, r.level, isNew);
            break;
        case 1:
            base->OnMessage5540Kind1(r.userId, r.level, r.field6, isNew, r.field5 == 0);
            break;
        case 2:
            base->OnSellerNotify(r.userId, isNew);
            break;
        default:
            break;  // other kinds are dropped
    }
}

static void Deliver(IBaseProcess* base, const RoomMessage5362& r, RoomRouteContext& ctx) {
    if (r.userId != ctx.Self()) return;
    // The arguments are not in the order their names suggest: second and third come before first.
    base->OnMessage5362(r.secondUser, r.third, r.first, r.text);
}

static void Deliver(IBaseProcess* base, const UserExtraDataEx& r, RoomRouteContext&) {
    std::vector<UserExtraEntry> entries(r.users.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& u = r.users[i];
        auto& e = entries[i];
        e.userId = u.userId;
        e.peerLevel = u.peerLevel;
        e.vipLevel = u.vipLevel;
        e.seller = u.seller;
        e.field4 = u.field4;
        e.field5 = u.field5;
        e.applaudCount = u.applaudCount;
        e.babyCount = u.babyCount;
        e.masterCount = u.masterCount;
        e.wealthGodCount = u.wealthGodCount;
        // The professions go out as a count and the items; a reader has to stop at the count.
        e.professionCount = u.professions.count;
        e.professions = u.professions.items;
    }
    base->OnUserDataEx(entries.data(), int(entries.size()), r.flag);
}

static void Deliver(IBaseProcess* base, const UserListEx& r, RoomRouteContext&) {
    std::vector<UserEnterExEntry> entries(r.users.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& u = r.users[i];
        auto& e = entries[i];
        e.userId = u.userId;
        // The name is copied into the entry itself, so these entries do not depend on the record
        // afterwards. Unlike FillUserEntry, an empty name stays empty here and is not replaced by
        // the user id.
        std::memcpy(e.name, u.name.text, sizeof e.name);  // 20 bytes and the terminator
        e.photoNumber = u.photoNumber;
        e.userState = u.userState;
        e.voiceState = u.voiceState;
        e.power = u.power;
    }
    // One flag covers the whole list, not a single user, and an empty list is still reported.
    base->OnUserEnterEx(entries.data(), int(entries.size()), r.flag);
}

namespace {

// Rows may stand in any order as long as the ids differ, since Dispatch runs the first match and
// stops. The overloads named by these rows sit at file scope, where argument-dependent lookup from
// To() can find them.
const roomroutes::Route kUserRoutes[] = {
    roomroutes::To<UserEnterNotify, IBaseProcess>(),
    roomroutes::To<UserListNotify, IBaseProcess>(),
    roomroutes::To<UserLeaveNotify, IBaseProcess>(),
    roomroutes::To<STRU_RX_CL_CRS_FLOWERS_ID, IBaseProcess>(),
    roomroutes::To<STRU_RX_CL_CRS_DATA_ID_350, IBaseProcess>(),
    roomroutes::To<STRU_CL_CRS_CHATROOM_BROADCAST_RQ, IBaseProcess>(),
    roomroutes::To<UserOperatedNotify, IBaseProcess>(),
    roomroutes::To<RoomPropertyNotify, IBaseProcess>(),
    roomroutes::To<RoomTextNotify, IBaseProcess>(),
    roomroutes::To<BlackListAnswer, IBaseProcess>(),
    roomroutes::To<BlackIPListAnswer, IBaseProcess>(),
    roomroutes::To<STRU_RX_CL_CRS_HALL_STAT_CHG_ID, IBaseProcess>(),
    roomroutes::To<STRU_CL_CRS_CHATROOM_USER_STATE_CHG_ID, IBaseProcess>(),
    roomroutes::To<STRU_RX_CL_CRS_CHG_USER_INFO_ID, IBaseProcess>(),
    roomroutes::To<STRU_RX_CL_CRS_GENERAL_PACK_350, IBaseProcess>(),
    roomroutes::To<UserLevelNotify, IBaseProcess>(),
    roomroutes::To<RoomMessage5362, IBaseProcess>(),
    roomroutes::To<UserExtraDataEx, IBaseProcess>(),
    roomroutes::To<UserListEx, IBaseProcess>(),
};

}  // namespace

bool RouteUserMessage(uint16_t id, const char* data, int length, RoomRouteContext& ctx) {
    // The result tells whether the id has a row here. A hermit filter, an unknown level kind or a
    // foreign user id drops the message inside Deliver and still yields true.
    return roomroutes::Dispatch(kUserRoutes, id, data, length, ctx);
}
