// Routing of the base service's messages: users, chat, flowers, broadcasts,
// room state, black lists, levels and the extended user messages.
#include <memory>
#include <string_view>
#include <vector>

#include "RoomKernel/RoomRoutes.h"
#include "RoomKernel/api/IBaseProcess.h"
#include "RoomKernel/base/pack/ChatRecords.h"
#include "RoomKernel/base/pack/DpMessages.h"
#include "RoomKernel/base/pack/UserRecords.h"
#include "platform/foundation/Log.h"

namespace {

template <class R>
std::unique_ptr<R> Decode(const char* data, int length) {
    auto r = std::make_unique<R>();
    if (r->UnpackMessage(data, length) < 0) {
        RC_LOGW("CRoomKernel::DealInner message %u of %d bytes dropped: a text passes its field",
                unsigned(R::kMessageId), length);
        if constexpr (requires { r->Clean(); }) r->Clean();
        return nullptr;
    }
    return r;
}

template <class R>
std::unique_ptr<R> DecodeDp(const char* data, int length) {
    auto r = std::make_unique<R>();
    if (!r->Decode(data, uint32_t(length))) return nullptr;
    return r;
}

struct NamedUser {
    UserEntry entry;
    char name[21];
};

template <class Src>
void FillUserEntry(NamedUser& u, const Src& src, uint8_t enterByte) {
    UserNameOrId(u.name, src.name, src.userId);
    u.entry.userId = src.userId;
    u.entry.name = u.name;
    u.entry.photoNumber = src.photoNumber;
    u.entry.afterPhoto = src.afterPhoto;
    u.entry.stateBits = src.stateBits;
    u.entry.stateWord2 = src.stateWord2;
    u.entry.enterByte = enterByte;
    u.entry.stateHigh = uint8_t(src.stateBits >> 24);
    u.entry.stateFlag = (src.stateBits & 0xC) == 8 ? 1 : 0;
}

void Broadcast(IBaseProcess* base, const STRU_CL_CRS_CHATROOM_BROADCAST_RQ& r,
               const std::string& prefix) {
    std::string_view text(r.text, strnlen(r.text, sizeof r.text));
    const size_t at = prefix.empty() ? std::string_view::npos : text.find(prefix);
    if (at == std::string_view::npos) {
        base->OnBroadCast(r.userId, r.text, r.textLength);
        return;
    }
    std::string_view address = text.substr(at);
    const size_t quote = address.find('\'');
    std::string code(address.substr(0, quote));
    base->OnChatVerifyCode(code.c_str());
}

}  // namespace

bool RouteUserMessage(uint16_t id, const char* data, int length, RoomRouteContext& ctx) {
    IBaseProcess* base = ctx.base;
    switch (id) {
        case UserEnterNotify::ID: {
            if (!base) return true;
            auto r = Decode<UserEnterNotify>(data, length);
            if (!r) return true;
            NamedUser u;
            FillUserEntry(u, *r, 1);
            base->OnUserEnter(&u.entry);
            return true;
        }
        case UserListNotify::ID: {
            if (!base) return true;
            auto r = Decode<UserListNotify>(data, length);
            if (!r) return true;
            std::vector<NamedUser> users(r->users.size());
            std::vector<UserEntry> entries(users.size());
            for (size_t i = 0; i < users.size(); ++i) {
                FillUserEntry(users[i], r->users[i], r->users[i].afterState1);
                entries[i] = users[i].entry;
            }
            base->OnUserList(entries.data(), uint16_t(entries.size()));
            return true;
        }
        case UserLeaveNotify::ID: {
            if (!base) return true;
            auto r = Decode<UserLeaveNotify>(data, length);
            if (!r) return true;
            base->OnUserLeave(r->userId, r->leaveType, r->reason);
            return true;
        }
        case STRU_RX_CL_CRS_FLOWERS_ID::ID: {
            if (!base) return true;
            auto r = Decode<STRU_RX_CL_CRS_FLOWERS_ID>(data, length);
            if (!r) return true;
            base->OnFlower(r->sender, r->receiver, r->flowerIndex);
            return true;
        }
        case STRU_RX_CL_CRS_DATA_ID_350::ID: {
            if (!base) return true;
            auto r = Decode<STRU_RX_CL_CRS_DATA_ID_350>(data, length);
            if (!r) return true;
            base->OnChatMessage(r->body.chatType, r->body.sender, r->body.receiver, r->body.mood,
                                r->body.control, r->body.content);
            return true;
        }
        case STRU_CL_CRS_CHATROOM_BROADCAST_RQ::ID: {
            if (!base) return true;
            auto r = Decode<STRU_CL_CRS_CHATROOM_BROADCAST_RQ>(data, length);
            if (!r) return true;
            Broadcast(base, *r, ctx.verifyPrefix);
            return true;
        }
        case UserOperatedNotify::ID: {
            if (!base) return true;
            auto r = Decode<UserOperatedNotify>(data, length);
            if (!r) return true;
            base->OnUserBeOperatedNotify(r->operatorId, r->target, r->operationType,
                                         r->description);
            return true;
        }
        case RoomPropertyNotify::ID: {
            if (!base) return true;
            auto r = Decode<RoomPropertyNotify>(data, length);
            if (!r) return true;
            base->OnRoomPropertyChangedNotify(r->userId, r->topic, r->salutatory, r->password,
                                              r->locked != 0, true);
            return true;
        }
        case RoomTextNotify::ID: {
            if (!base) return true;
            auto r = Decode<RoomTextNotify>(data, length);
            if (!r) return true;
            base->OnRoomPropertyChangedNotify(r->userId, r->topic, r->salutatory, nullptr, false,
                                              false);
            return true;
        }
        case BlackListAnswer::ID: {
            if (!base) return true;
            auto r = Decode<BlackListAnswer>(data, length);
            if (!r) return true;
            if (r->userId != ctx.Self()) return true;
            base->OnBlackList(uint16_t(r->entries.size()), r->entries.data());
            return true;
        }
        case BlackIPListAnswer::ID: {
            if (!base) return true;
            auto r = Decode<BlackIPListAnswer>(data, length);
            if (!r) return true;
            if (r->userId != ctx.Self()) return true;
            base->OnBlackIPList(uint16_t(r->entries.size()), r->entries.data());
            return true;
        }
        case STRU_RX_CL_CRS_HALL_STAT_CHG_ID::ID: {
            if (!base) return true;
            auto r = Decode<STRU_RX_CL_CRS_HALL_STAT_CHG_ID>(data, length);
            if (!r) return true;
            base->OnRoomStateChangedNotify(r->userId, r->propertyType, r->value != 0);
            return true;
        }
        case STRU_CL_CRS_CHATROOM_USER_STATE_CHG_ID::ID: {
            if (!base) return true;
            auto r = Decode<STRU_CL_CRS_CHATROOM_USER_STATE_CHG_ID>(data, length);
            if (!r) return true;
            if (r->stateKind != 1) return true;  // only hermit mode is reported
            base->OnUserHermitStateChanged(r->userId, r->value != 0);
            return true;
        }
        case STRU_RX_CL_CRS_CHG_USER_INFO_ID::ID: {
            if (!base) return true;
            auto r = Decode<STRU_RX_CL_CRS_CHG_USER_INFO_ID>(data, length);
            if (!r) return true;
            std::vector<UserInfoChangeItem> items(r->items.size());
            for (size_t i = 0; i < items.size(); ++i) {
                items[i].kind = r->items[i].kind;
                items[i].value = r->items[i].value;
            }
            UserInfoChange change;
            change.userId = r->userId;
            change.itemCount = uint8_t(items.size());
            change.items = items.data();
            base->OnUserInfoChanged(&change);
            return true;
        }
        case STRU_RX_CL_CRS_GENERAL_PACK_350::ID: {
            if (!base) return true;
            auto r = Decode<STRU_RX_CL_CRS_GENERAL_PACK_350>(data, length);
            if (!r) return true;
            if (r->target != ctx.Self()) return true;
            base->OnUserGeneralInfo(r->bodySender, r->kind);
            return true;
        }
        case UserLevelNotify::ID: {
            if (!base) return true;
            auto r = Decode<UserLevelNotify>(data, length);
            if (!r) return true;
            const bool isNew = r->known == 0;
            switch (r->kind) {
                case 0:
                    if (r->level >= 1 && r->level <= 5)
                        base->OnPeerNotify(r->userId, r->level, isNew);
                    break;
                case 1:
                    base->OnMessage5540Kind1(r->userId, r->level, r->field6, isNew, r->field5 == 0);
                    break;
                case 2:
                    base->OnSellerNotify(r->userId, isNew);
                    break;
                default:
                    break;  // other kinds are dropped
            }
            return true;
        }
        case RoomMessage5362::ID: {
            if (!base) return true;
            auto r = Decode<RoomMessage5362>(data, length);
            if (!r) return true;
            if (r->userId != ctx.Self()) return true;
            base->OnMessage5362(r->secondUser, r->third, r->first, r->text);
            return true;
        }
        case UserExtraDataEx::ID: {
            if (!base) return true;
            auto r = DecodeDp<UserExtraDataEx>(data, length);
            if (!r) return true;
            std::vector<UserExtraEntry> entries(r->users.size());
            for (size_t i = 0; i < entries.size(); ++i) {
                const auto& u = r->users[i];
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
                e.professionCount = u.professions.count;
                e.professions = u.professions.items;
            }
            base->OnUserDataEx(entries.data(), int(entries.size()), r->flag);
            return true;
        }
        case UserListEx::ID: {
            if (!base) return true;
            auto r = DecodeDp<UserListEx>(data, length);
            if (!r) return true;
            std::vector<UserEnterExEntry> entries(r->users.size());
            for (size_t i = 0; i < entries.size(); ++i) {
                const auto& u = r->users[i];
                auto& e = entries[i];
                e.userId = u.userId;
                std::memcpy(e.name, u.name.text, sizeof e.name);  // 20 bytes and the terminator
                e.photoNumber = u.photoNumber;
                e.userState = u.userState;
                e.voiceState = u.voiceState;
                e.power = u.power;
            }
            base->OnUserEnterEx(entries.data(), int(entries.size()), r->flag);
            return true;
        }
        default:
            return false;
    }
}
