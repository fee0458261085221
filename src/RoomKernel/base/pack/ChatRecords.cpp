/*
 * Turns chat lines, flowers and the room broadcast into bytes and back, with one method per record
 * for both directions. The chat record measures its texts, sends that body length first, then the
 * body. On reading it hands the received length to ChatBody::Serialize, which needs it to work out
 * how long the content is.
 */
#include "RoomKernel/base/pack/ChatRecords.h"

#include <cstring>

namespace {
// Stops at 1025, so three full texts plus the 21 fixed bytes make 3096, which fits in 16 bits.
uint16_t BoundedLength(const char* text) {
    return uint16_t(strnlen(text, ChatBody::kCapacity));
}
}  // namespace

uint16_t ChatBody::WireLength() const {
    return uint16_t(BoundedLength(mood) + BoundedLength(control) + BoundedLength(content) + kFixed);
}

int ChatBody::Serialize(CPackStream& s, uint16_t bodyLength) {
    if (!pack::Reading(s)) {
        uint16_t a = BoundedLength(mood), b = BoundedLength(control);
        int c = BoundedLength(content);
        s.Scalar(a);
        s.BytesField(mood, a, kCapacity);
        s.Scalar(b);
        s.BytesField(control, b, kCapacity);
        s.BytesField(content, c, kCapacity);
        pack::Scalars(s, sender, receiver, chatType);
        return 1;
    }
    uint16_t a = 0, b = 0;
    s.Scalar(a);
    s.BytesField(mood, a, kCapacity);
    s.Scalar(b);
    s.BytesField(control, b, kCapacity);
    // The content's length is not sent: it is what B leaves after the rest.
    int c = int(bodyLength) - int(a) - int(b) - kFixed;
    // With a body length of 29, a mood of 3 and an empty control, 29 - 3 - 0 - 21 gives 5. A
    // result outside 0 to 1025 leaves content untouched.
    if (c >= 0 && c <= kCapacity) s.BytesField(content, c, kCapacity);
    pack::Scalars(s, sender, receiver, chatType);
    return 1;
}

int STRU_RX_CL_CRS_DATA_ID_350::Serialize(CPackStream& s) {
    // Must come before the scalars, because the length goes out ahead of the body it measures.
    if (!pack::Reading(s)) bodyLength = body.WireLength();
    pack::Scalars(s, roomId, privateTarget, bodyLength);
    body.Serialize(s, bodyLength);
    s.Scalar(sender);
    return 1;
}

int STRU_RX_CL_CRS_FLOWERS_ID::Serialize(CPackStream& s) {
    pack::Scalars(s, reserved1, receiver, sender, reserved2, flowerIndex);
    return 1;
}

int STRU_CL_CRS_CHATROOM_BROADCAST_RQ::Serialize(CPackStream& s) {
    pack::Scalars(s, userId, textLength);
    // After a failed read the length is cleared, so it does not claim bytes that text did not
    // receive.
    if (s.BytesField(text, textLength, kCapacity) < 0 && pack::Reading(s)) textLength = 0;
    return 1;
}
