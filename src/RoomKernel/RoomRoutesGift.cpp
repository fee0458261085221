// Routing of the value-added service's messages: gifts, balance, loudspeaker,
// awards and fireworks, with their Dp-coded forms.
#include <memory>

#include "RoomKernel/RoomRouteTable.h"
#include "RoomKernel/api/IValueAddedProcess.h"
#include "RoomKernel/base/pack/DpMessages.h"
#include "RoomKernel/base/pack/GiftRecords.h"
#include "platform/foundation/Log.h"

namespace {

// The body texts reach the receivers cut to 1024 bytes.
void CutBodyTexts(ChatBody& body) {
    // Index 1024 is the byte just behind the longest text let through, so each field must hold at
    // least 1025 bytes. A 30-byte text already ends at its own zero and reads the same afterwards;
    // a longer one now ends after 1024 bytes.
    body.mood[1024] = body.control[1024] = body.content[1024] = 0;
}

}  // namespace

// An answer to another user's gift is dropped here without a call, yet Dispatch still returns true
// for it, because the id was found in the table.
static void Deliver(IValueAddedProcess* va, const GiftUseAnswer& r, RoomRouteContext& ctx) {
    if (r.sender == ctx.Self())
        va->OnSendGiftResult(r.result, r.receiver, r.giftId, r.giftName, r.count);
}

static void Deliver(IValueAddedProcess* va, const RoomMessage5525& r, RoomRouteContext&) {
    const uint32_t* w = r.values;
    // The words do not go out in record order: the second one is passed last. Values 10, 11, 12,
    // 13, 14 arrive as 10, 12, 13, 14, 11.
    va->OnMessage5525(r.first, r.second, r.value, r.text, w[0], w[2], w[3], w[4], w[1]);
}

static void Deliver(IValueAddedProcess* va, const GiftNoticeEx& r, RoomRouteContext&) {
    // These text pointers belong to the decoded record, which the route destroys as soon as
    // Deliver returns, so they hold for the length of the call.
    va->OnGiftNotify(r.sender, r.receiver, r.giftId, r.giftName.c_str(), r.useCount, r.packMark,
                     r.packBeginNumber, r.field10, r.field7, r.senderName.c_str(),
                     r.receiverName.c_str(), r.field13, r.field14.c_str());
}

static void Deliver(IValueAddedProcess* va, const RoomMessage5528& r, RoomRouteContext&) {
    GiftInfo g;
    g.sender = r.sender;
    g.senderName = r.senderName;
    std::memcpy(g.senderLevels, r.senderLevels, 5);
    g.receiver = r.receiver;
    g.receiverName = r.receiverName;
    std::memcpy(g.receiverLevels, r.receiverLevels, 5);
    g.giftId = r.field5;
    g.useCount = r.field7;
    g.giftName = r.text;
    g.value = r.field10;
    // This record brings no text of its own, so the receiver gets null here and must check for it;
    // GiftInfoNoticeEx fills the same member from field18.
    g.text = nullptr;
    va->OnMessage5528(&g);
}

static void Deliver(IValueAddedProcess* va, const GiftInfoNoticeEx& r, RoomRouteContext&) {
    GiftInfo g;
    g.sender = r.sender;
    g.senderName = r.senderName.c_str();
    std::memcpy(g.senderLevels, r.senderLevels, 5);
    g.receiver = r.receiver;
    g.receiverName = r.receiverName.c_str();
    std::memcpy(g.receiverLevels, r.receiverLevels, 5);
    g.giftId = r.giftId;
    g.useCount = r.useCount;
    g.giftName = r.giftName.c_str();
    g.value = r.field11;
    g.text = r.field18.c_str();
    // g lives on the stack and borrows its names and text from r, so a receiver that keeps any of
    // it has to copy during the call.
    va->OnGiftInfoNotify(&g);
}

static void Deliver(IValueAddedProcess* va, const BalanceNotify& r, RoomRouteContext& ctx) {
    if (r.userId == ctx.Self()) va->OnBalanceNotify(int64_t(r.balance));  // sign-extended
}

static void Deliver(IValueAddedProcess* va, const RoomMessage5531& r, RoomRouteContext&) {
    va->OnMessage5531(r.value, "");
}

// The record is taken by non-const reference because the cut writes zeros into its body; the route
// owns the decoded object, so no one else sees the change.
static void Deliver(IValueAddedProcess* va, STRU_RX_CRS_CL_LOUDSPEAKER_NOTIFY& r,
                    RoomRouteContext&) {
    CutBodyTexts(r.body);
    LoudSpeakerInfo l;
    l.sender = r.sender;
    l.senderName = r.senderName;
    std::memcpy(l.levels, r.levels, 5);
    l.speakerType = r.speakerType;
    // Control and content are handed on; the body's mood has no place in LoudSpeakerInfo.
    l.control = r.body.control;
    l.content = r.body.content;
    va->OnLoudSpeakerNotify(&l);
}

static void Deliver(IValueAddedProcess* va, RoomMessage5451& r, RoomRouteContext&) {
    CutBodyTexts(r.body);
    auto n = std::make_unique<NoticeInfo5451>();
    n->sender = r.sender;
    n->receiver = r.receiver;
    n->receiverName = r.receiverName;
    n->senderName = r.senderName;
    std::memcpy(n->bytes6, r.bytes6, 6);
    // Copies at most 256 bytes whatever length the record states: 40 copies 40, 300 copies 256. No
    // terminator is written by this step.
    std::memcpy(n->text, r.text, std::min<size_t>(r.textLength, 256));
    n->mood = r.body.mood;
    n->control = r.body.control;
    n->content = r.body.content;
    // The receiver borrows the notice; n frees it when this function ends.
    va->OnMessage5451(n.get());
}

static void Deliver(IValueAddedProcess* va, const AwardBigSurpriseNotify& r, RoomRouteContext&) {
    // The entry count comes before the pointer. An empty list is still reported, with count 0, and
    // then the pointer must not be read.
    va->OnAwardBIGsurprise(r.packMark, r.userId, r.userName, r.giftId, r.field5,
                           int(r.entries.size()), r.entries.data());
}

static void Deliver(IValueAddedProcess* va, const AwardPropListNotify& r, RoomRouteContext&) {
    va->OnAwardPropList(r.packMark, r.userId, r.userName, r.giftId, r.maximumTimes,
                        int(r.entries.size()), r.entries.data());
}

static void Deliver(IValueAddedProcess* va, const FireWorksNotify& r, RoomRouteContext&) {
    va->OnFireWorksNotify(r.userId, r.userName, r.giftId, r.useCount, r.gainPoint);
}

static void Deliver(IValueAddedProcess* va, const FireWorksNoticeEx& r, RoomRouteContext&) {
    va->OnFireWorksNotifyEx(r.userId, r.userName.c_str(), r.giftId, r.useCount, r.gainPoint,
                            r.text.c_str());
}

namespace {

// A new record needs both a row here and a Deliver overload. The overload has to stay outside the
// unnamed namespace: argument-dependent lookup from To() searches the global namespace of the
// record but does not look into an unnamed namespace within it. Dispatch stops at the first
// matching id, so a second row with the same id would never run.
const roomroutes::Route kGiftRoutes[] = {
    roomroutes::To<GiftUseAnswer, IValueAddedProcess>(),
    roomroutes::To<RoomMessage5525, IValueAddedProcess>(),
    roomroutes::To<GiftNoticeEx, IValueAddedProcess>(),
    roomroutes::To<RoomMessage5528, IValueAddedProcess>(),
    roomroutes::To<GiftInfoNoticeEx, IValueAddedProcess>(),
    roomroutes::To<BalanceNotify, IValueAddedProcess>(),
    roomroutes::To<RoomMessage5531, IValueAddedProcess>(),
    roomroutes::To<STRU_RX_CRS_CL_LOUDSPEAKER_NOTIFY, IValueAddedProcess>(),
    roomroutes::To<RoomMessage5451, IValueAddedProcess>(),
    roomroutes::To<AwardBigSurpriseNotify, IValueAddedProcess>(),
    roomroutes::To<AwardPropListNotify, IValueAddedProcess>(),
    roomroutes::To<FireWorksNotify, IValueAddedProcess>(),
    roomroutes::To<FireWorksNoticeEx, IValueAddedProcess>(),
};

}  // namespace

bool RouteGiftMessage(uint16_t id, const char* data, int length, RoomRouteContext& ctx) {
    // True means the id belongs to this family, not that a receiver was called: a missing
    // receiver, a failed decode or a Self() filter also ends in true.
    return roomroutes::Dispatch(kGiftRoutes, id, data, length, ctx);
}
