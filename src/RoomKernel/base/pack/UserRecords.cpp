#include "RoomKernel/base/pack/UserRecords.h"

using pack::Scalars;
using pack::Text;

int UserEnterNotify::Serialize(CPackStream& s) {
    Scalars(s, room, userId);
    Text(s, name);
    Scalars(s, photoNumber, afterPhoto, stateBits, reserved1, stateWord2);
    Text(s, text61);
    Text(s, text41);
    Text(s, text101);
    Scalars(s, reserved2, values[0], values[1], values[2], values[3], values[4], reserved3);
    Text(s, text16);
    return 1;
}

int UserListEntry::Serialize(CPackStream& s) {
    s.Scalar(userId);
    Text(s, name);
    Scalars(s, photoNumber, afterPhoto, stateBits, afterState1, afterState2, stateWord2);
    Text(s, text61);
    Text(s, text41);
    Text(s, text101);
    Scalars(s, reserved2, values[0], values[1], values[2], values[3], values[4], reserved3);
    Text(s, text16);
    return 1;
}

int UserListNotify::Serialize(CPackStream& s) {
    s.Scalar(room);
    pack::List<uint16_t>(s, users, UserListEntry::kMinWire);
    return 1;
}

int UserLeaveNotify::Serialize(CPackStream& s) {
    Scalars(s, room, userId, leaveType);
    Text(s, reason);
    return 1;
}

int STRU_CL_CRS_OPERATION_ON_USER_RQ::Serialize(CPackStream& s) {
    Scalars(s, operatorId, operation, target, value);
    Text(s, reason);
    return 1;
}

int UserOperatedNotify::Serialize(CPackStream& s) {
    Scalars(s, operatorId, target, operationType);
    Text(s, description);
    return 1;
}

int RoomMessage5362::Serialize(CPackStream& s) {
    Scalars(s, first, userId, third, secondUser);
    Text(s, text);
    return 1;
}

int UserInfoItem::Serialize(CPackStream& s) {
    s.Scalar(kind);
    Text(s, value);
    return 1;
}

int STRU_RX_CL_CRS_CHG_USER_INFO_ID::Serialize(CPackStream& s) {
    s.Scalar(userId);
    pack::List<uint8_t>(s, items, UserInfoItem::kMinWire);
    return 1;
}

int STRU_RX_CL_CRS_GENERAL_PACK_350::Serialize(CPackStream& s) {
    if (!pack::Reading(s)) {
        if (payloadLength > 1025) payloadLength = 1025;
        bodyLength = uint16_t(kBodyFixed + payloadLength);
    }
    Scalars(s, roomId, target, bodyLength, bodySender, bodyTarget, kind);
    if (pack::Reading(s)) payloadLength = uint16_t(bodyLength - kBodyFixed);  // wraps below 18
    if (s.BytesField(payload, payloadLength, 1025) < 0 && pack::Reading(s)) payloadLength = 0;
    s.Scalar(sender);
    return 1;
}

int STRU_CL_CRS_CHATROOM_USER_STATE_CHG_ID::Serialize(CPackStream& s) {
    Scalars(s, userId, stateKind, value);
    return 1;
}

int STRU_RX_CL_CRS_HALL_STAT_CHG_ID::Serialize(CPackStream& s) {
    Scalars(s, userId, roomId, propertyType, value, textLength);
    if (s.BytesField(text, textLength, 256) < 0 && pack::Reading(s)) textLength = 0;
    return 1;
}

int RoomPropertyFields::SerializeFields(CPackStream& s) {
    s.Scalar(userId);
    Text(s, topic);
    Text(s, salutatory);
    Text(s, password);
    s.Scalar(locked);
    return 1;
}

int RoomTextNotify::Serialize(CPackStream& s) {
    s.Scalar(userId);
    Text(s, topic);
    Text(s, salutatory);
    return 1;
}

int BlackListAnswer::Serialize(CPackStream& s) {
    s.Scalar(userId);
    pack::List<int16_t>(s, entries, BlackListEntry::kMinWire);
    return 1;
}

int BlackIPListAnswer::Serialize(CPackStream& s) {
    s.Scalar(userId);
    pack::List<int16_t>(s, entries, BlackIPListEntry::kMinWire);
    return 1;
}

int UserLevelNotify::Serialize(CPackStream& s) {
    Scalars(s, kind, known, userId, level, field5, field6);
    return 1;
}
