#include "RoomKernel/base/pack/RoomLoginRecords.h"

#include <algorithm>

int GeneralPack::Serialize(CPackStream& s) {
    s.Fields(miRoomId, miInnerLength);
    return s.Bytes(mszInner, miInnerLength);
}

int LoginItem::Serialize(CPackStream& s) {
    s.Fields(miKind, miLength);
    if (!s.IsWriting() && miLength < 1) return -1;
    // text(n + 1), held in an array of its own capacity at most.
    const int64_t capacity = std::min<int64_t>(static_cast<int64_t>(miLength) + 1, kMaxText);
    s.TextField(mszText, static_cast<int>(capacity));
    return 1;
}

int STRU_RX_CL_CRS_LOGIN_HALL_RQ_2007::Serialize(CPackStream& s) {
    s.Fields(mszVersion, miRoomId, miUserId, mszUserName, miPhotoNum, mszRoomPassword, mbyProductId,
             miClientFlag, mszPassDigest, mbyReserved);
    s.Scalar(mbyItemCount);
    if (!s.IsWriting()) {
        CPackStream::FreeList(mpItems);
        if (mbyItemCount > 0) mpItems = new LoginItem[mbyItemCount]();
    }
    if (!mpItems) return mbyItemCount == 0 ? 1 : -1;
    int result = 1;
    for (int i = 0; i < mbyItemCount; ++i)
        if (mpItems[i].Serialize(s) < 0) result = -1;
    return result;
}

int RoomKeyMessageS2C::Serialize(CPackStream& s) {
    s.Fields(miKind, miUserId, mbyReserved, miWordCount, miByteCount);
    if (s.IsWriting()) return mpNumber ? s.RawField(mpNumber, miByteCount) : -1;
    CPackStream::FreeList(mpNumber);
    if (static_cast<int64_t>(miByteCount) > s.Remaining()) return -1;
    if (miByteCount == 0) return 1;
    mpNumber = new uint8_t[miByteCount]();
    return s.RawField(mpNumber, miByteCount);
}

namespace {

// Steps a list of pairs; while reading, allocates no more pairs than the
// bytes left can hold and cuts the count to what was allocated.
void pairList(CPackStream& s, uint16_t& count, RoomMessage5424Pair*& items) {
    if (!s.IsWriting()) {
        CPackStream::FreeList(items);
        const int64_t fit = std::max(0, s.Remaining()) / 4;
        if (count > fit) count = static_cast<uint16_t>(fit);
        if (count > 0) items = new RoomMessage5424Pair[count]();
    }
    if (!items) return;
    for (int i = 0; i < count; ++i) items[i].Serialize(s);
}

}  // namespace

int RoomMessage5424::Serialize(CPackStream& s) {
    s.Fields(mszTitle, miCountA, miCountB);
    pairList(s, miCountA, mpListA);
    pairList(s, miCountB, mpListB);
    return 1;
}
