/*
 * Turns a gift or loudspeaker request into a record, fills in the user's own id as sender and
 * hands it to the shared sending path. Each operation checks the calling thread first and passes
 * the send result back unchanged; anything but 1 is also logged as not sent.
 */
#include "RoomKernel/CValueAddedKernel.h"

#include <memory>

#include "RoomKernel/base/pack/DpMessages.h"
#include "RoomKernel/base/pack/GiftRecords.h"
#include "platform/foundation/Log.h"

int CValueAddedKernel::UseGiftProp(int64_t receiver, uint32_t giftId, const char* giftName,
                                   uint32_t count) {
    RC_CHECK_THREAD(thread_);
    STRU_RX_CL_CRS_GIFT_PROP_USE_RQ r;
    r.sender = SelfId();
    r.receiver = receiver;
    r.giftId = giftId;
    pack::CopyText(r.giftName, giftName);
    r.count = count;
    const int rc = AutoSendPack(r);
    if (rc != 1) RC_LOGW("CValueAddedKernel::UseGiftProp not sent");
    return rc;
}

int CValueAddedKernel::UseGiftPropEx(int64_t receiver, uint32_t giftId, const char* giftName,
                                     uint32_t count, uint8_t value, const char* text) {
    RC_CHECK_THREAD(thread_);
    STRU_RX_CL_CRS_GIFT_PROP_USE_RQ_EX r;
    r.sender = SelfId();
    r.receiver = receiver;
    r.giftId = giftId;
    r.giftName.Assign(giftName);
    r.count = count;
    r.value = value;
    r.text.Assign(text);
    const int rc = AutoSendPackEx(r);
    if (rc != 1) RC_LOGW("CValueAddedKernel::UseGiftPropEx not sent");
    return rc;
}

int CValueAddedKernel::SendLoudSpeaker(uint8_t type, const char* content, const char* control) {
    RC_CHECK_THREAD(thread_);
    // On the heap, since AutoSendPack puts its 6144-byte pack buffer on the stack while the record
    // is alive.
    auto r = std::make_unique<STRU_RX_CRS_CL_LOUDSPEAKER_NOTIFY>();
    // Read once, so the sender in the record and the one in its body cannot differ.
    const int64_t self = SelfId();
    r->sender = self;
    r->speakerType = type;
    r->body.sender = self;
    pack::CopyText(r->body.control, control, ChatBody::kCapacity);
    pack::CopyText(r->body.content, content, ChatBody::kCapacity);
    const int rc = AutoSendPack(*r);
    if (rc != 1) RC_LOGW("CValueAddedKernel::SendLoudSpeaker not sent");
    return rc;
}
