// The base service's sending operations beyond entering and leaving.
#include <memory>

#include "RoomKernel/CBaseKernel.h"
#include "RoomKernel/api/RoomCallbackRecords.h"
#include "RoomKernel/base/pack/ChatRecords.h"
#include "RoomKernel/base/pack/UserRecords.h"
#include "platform/foundation/Log.h"

namespace {

// Queues a record, logging one that could not go (too long for a frame, or no
// session).
template <class K, class R>
int Send(K& kernel, R& record, const char* what) {
    // Only 1 means queued. Any other result is logged with the message id and handed to the caller
    // unchanged.
    const int rc = kernel.AutoSendPack(record);
    if (rc != 1) RC_LOGW("CBaseKernel::%s message %u not sent", what, unsigned(R::kMessageId));
    return rc;
}

}  // namespace

int CBaseKernel::SendFlowers(int64_t receiver, uint32_t flowerIndex) {
    STRU_RX_CL_CRS_FLOWERS_ID r;
    r.receiver = receiver;
    r.sender = SelfId();
    r.flowerIndex = flowerIndex;
    return Send(*this, r, "SendFlowers");
}

int CBaseKernel::SendChat(uint8_t chatType, int64_t receiver, const char* mood, const char* control,
                          const char* content) {
    auto r = std::make_unique<STRU_RX_CL_CRS_DATA_ID_350>();
    // Read once, so both sender fields name the same user even if the user info changes meanwhile.
    const int64_t self = SelfId();
    r->roomId = CurrentRoom();
    // With chatType 0 this is 0, while the body below still names the receiver. With type 1 and
    // receiver 42 both are 42.
    r->privateTarget = chatType != 0 ? receiver : 0;
    pack::CopyText(r->body.mood, mood, ChatBody::kCapacity);
    pack::CopyText(r->body.control, control, ChatBody::kCapacity);
    pack::CopyText(r->body.content, content, ChatBody::kCapacity);
    r->body.sender = self;
    r->body.receiver = receiver;
    r->body.chatType = chatType;
    r->sender = self;
    return Send(*this, *r, "SendChat");
}

int CBaseKernel::ChangeHermitState(bool hidden) {
    STRU_CL_CRS_CHATROOM_USER_STATE_CHG_ID r;
    r.userId = SelfId();
    // The kind is fixed at 1 here; only the value tells hidden (1) from visible (0).
    r.stateKind = 1;
    r.value = hidden ? 1 : 0;
    return Send(*this, r, "ChangeHermitState");
}

int CBaseKernel::OperateOnUser(int64_t target, uint8_t operation, uint32_t value,
                               const char* reason) {
    STRU_CL_CRS_OPERATION_ON_USER_RQ r;
    // The operator is always the current user; operation, target and value go out as given, with
    // no check on this side.
    r.operatorId = SelfId();
    r.operation = operation;
    r.target = target;
    r.value = value;
    pack::CopyText(r.reason, reason);
    return Send(*this, r, "OperateOnUser");
}

int CBaseKernel::QueryBlackList() {
    STRU_RX_CL_CRS_BLACK_QUERY_RQ r;
    r.userId = SelfId();
    return Send(*this, r, "QueryBlackList");
}

int CBaseKernel::QueryBlackIPList() {
    STRU_RX_CL_CRS_BLACKIP_LIST_RQ r;
    r.userId = SelfId();
    return Send(*this, r, "QueryBlackIPList");
}

int CBaseKernel::ChangeHallState(uint16_t propertyType, uint32_t value) {
    STRU_RX_CL_CRS_HALL_STAT_CHG_ID r;
    r.userId = SelfId();
    // The room is the one current at the time of the call, not one the caller names.
    r.roomId = CurrentRoom();
    r.propertyType = propertyType;
    r.value = value;
    return Send(*this, r, "ChangeHallState");
}

int CBaseKernel::SendBroadcast(const char* text) {
    STRU_CL_CRS_CHATROOM_BROADCAST_RQ r;
    r.userId = SelfId();
    // Cut to 512 bytes; the count includes the terminating zero, sent too.
    pack::CopyText(r.text, text, 513);
    // Measured after the cut: "hi" gives 3, an empty text 1, and a text of 600 bytes 513.
    r.textLength = uint16_t(pack::TextLength(r.text) + 1);
    return Send(*this, r, "SendBroadcast");
}

int CBaseKernel::ChangeRoomProperty(uint8_t locked, const char* password, const char* topic,
                                    const char* salutatory) {
    // Topic, salutatory, password and lock state travel together in one record, so a caller that
    // changes one of them passes the others as well.
    auto r = std::make_unique<STRU_CL_CRS_CHATROOM_PROPERTY_CHG_RQ>();
    r->userId = SelfId();
    pack::CopyText(r->topic, topic);
    pack::CopyText(r->salutatory, salutatory);
    pack::CopyText(r->password, password);
    r->locked = locked;
    return Send(*this, *r, "ChangeRoomProperty");
}

int CBaseKernel::SendGeneralPack(int64_t target, uint16_t kind) {
    STRU_RX_CL_CRS_GENERAL_PACK_350 r;
    // Read once for both sender fields. The target is likewise written twice, and the payload
    // length of 0 means that the kind is all this pack tells.
    const int64_t self = SelfId();
    r.roomId = CurrentRoom();
    r.target = target;
    r.bodySender = self;
    r.bodyTarget = target;
    r.kind = kind;
    r.payloadLength = 0;
    r.sender = self;
    return Send(*this, r, "SendGeneralPack");
}

int CBaseKernel::ChangeUserInfo(const UserInfoChangeItem* items, int count) {
    STRU_RX_CL_CRS_CHG_USER_INFO_ID r;
    r.userId = SelfId();
    // Cut before the loop so the list can't outgrow its count: of 300 items the first 255 are sent
    // and the rest dropped without notice.
    if (count > 255) count = 255;  // the count travels as a byte
    // With null items or a count of 0 or less the loop doesn't run, and the record goes out with
    // an empty list.
    for (int i = 0; items && i < count; ++i) {
        // Made anew on each pass, so nothing of the item before can remain behind a shorter value.
        UserInfoItem item;
        item.kind = items[i].kind;
        pack::CopyText(item.value, items[i].value);
        r.items.push_back(item);
    }
    return Send(*this, r, "ChangeUserInfo");
}
