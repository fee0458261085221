/*
 * Serializes the gift, balance, loudspeaker, firework and award records, each through one method
 * that both writes and reads. The order of calls in a method is the wire order, so moving a line
 * changes the format in both directions. Records with a chat body send its length just before it,
 * and the award notices end in a counted list handled by WordEntries.
 */
#include "RoomKernel/base/pack/GiftRecords.h"

using pack::Scalars;
using pack::Text;

namespace {

// A u32 entry count followed by count fixed entries of words. Reading keeps
// only the whole entries the message holds and cuts the count to match; the
// size check is done in 64 bits so no count can wrap it.
template <class E, class StepFn>
void WordEntries(CPackStream& s, std::vector<E>& entries, StepFn step) {
    // Used as it stands only when writing; reading clears it before taking the count from the
    // message.
    uint32_t n = uint32_t(entries.size());
    if (!pack::Reading(s)) {
        s.Scalar(n);
        for (auto& e : entries) step(e);
        return;
    }
    n = 0;
    s.Scalar(n);
    entries.clear();
    // Dividing by sizeof(E) is right only while the struct is as large as its wire form, which the
    // asserts in the header hold.
    uint64_t whole = uint64_t(pack::Remaining(s)) / sizeof(E);
    // With 40 bytes left, 16-byte entries and a count of 5, two whole entries fit, so two are
    // kept.
    if (uint64_t(n) < whole) whole = n;
    entries.resize(size_t(whole));
    for (auto& e : entries) step(e);
}

}  // namespace

int STRU_RX_CL_CRS_GIFT_PROP_USE_RQ::Serialize(CPackStream& s) {
    Scalars(s, sender, receiver, giftId);
    Text(s, giftName);
    s.Scalar(count);
    return 1;
}

int GiftUseAnswer::Serialize(CPackStream& s) {
    Scalars(s, result, sender, receiver, giftId);
    Text(s, giftName);
    Scalars(s, count, reserved);
    return 1;
}

int RoomMessage5525::Serialize(CPackStream& s) {
    Scalars(s, first, second, value);
    Text(s, text);
    Scalars(s, values[0], values[1], values[2], values[3], values[4]);
    Text(s, name1);
    Text(s, name2);
    return 1;
}

int RoomMessage5528::Serialize(CPackStream& s) {
    s.Scalar(sender);
    Text(s, senderName);
    s.Scalar(receiver);
    Text(s, receiverName);
    s.Scalar(field5);
    Text(s, text);
    Scalars(s, field7, field8);
    Text(s, field9);
    Scalars(s, field10, field11, field12, field13, field14);
    for (auto& b : senderLevels) s.Scalar(b);
    for (auto& b : receiverLevels) s.Scalar(b);
    Scalars(s, field17, field18);
    return 1;
}

int BalanceNotify::Serialize(CPackStream& s) {
    Scalars(s, userId, balance, value1, value2);
    return 1;
}

int STRU_RX_CRS_CL_LOUDSPEAKER_NOTIFY::Serialize(CPackStream& s) {
    // The length has to be known before it is sent below. When reading, the received value
    // replaces it and tells the body where its content ends.
    if (!pack::Reading(s)) bodyLength = body.WireLength();
    s.Scalar(sender);
    Text(s, senderName);
    s.Scalar(receiver);
    Text(s, receiverName);
    s.Scalar(speakerType);
    for (auto& b : levels) s.Scalar(b);
    s.Scalar(bodyLength);
    body.Serialize(s, bodyLength);
    return 1;
}

int AwardBigSurpriseNotify::Serialize(CPackStream& s) {
    s.Scalar(packMark);
    s.Scalar(userId);
    Text(s, userName);
    Scalars(s, giftId, field5);
    // The step must handle all four words of an entry, or the entries after it would be read from
    // the wrong place.
    WordEntries(s, entries, [&](AwardSurpriseEntry& e) {
        Scalars(s, e.awardCount, e.awardTimes, e.points, e.extra);
    });
    return 1;
}

int FireWorksNotify::Serialize(CPackStream& s) {
    s.Scalar(userId);
    Text(s, userName);
    Scalars(s, giftId, useCount, gainPoint);
    return 1;
}

int AwardPropListNotify::Serialize(CPackStream& s) {
    s.Scalar(packMark);
    s.Scalar(userId);
    Text(s, userName);
    Scalars(s, giftId, maximumTimes);
    WordEntries(s, entries, [&](AwardPropEntry& e) { Scalars(s, e.multiple, e.times); });
    return 1;
}

int RoomMessage5451::Serialize(CPackStream& s) {
    s.Scalar(sender);
    Text(s, senderName);
    s.Scalar(receiver);
    Text(s, receiverName);
    for (auto& b : bytes6) s.Scalar(b);
    s.Scalar(textLength);
    // Clears the length when the text could not be read, so the two agree. When writing, the
    // length goes out as the caller set it.
    if (s.BytesField(text, textLength, kTextCapacity) < 0 && pack::Reading(s)) textLength = 0;
    // Only the body length is computed here; textLength is not.
    if (!pack::Reading(s)) bodyLength = body.WireLength();
    s.Scalar(bodyLength);
    body.Serialize(s, bodyLength);
    return 1;
}
