/*
 * Turns account messages into bytes and back with one Serialize per record; the stream's mode
 * decides the direction, so the order of the calls is the wire layout. Text and List hold the
 * shared rules for fixed text fields and counted arrays. A record gives -1 when a text does not
 * fit on writing, or when a list needs more bytes than are left on reading. Arrays read from a
 * message are allocated in List and stay with the record until its Clean frees them.
 */
#include "omgSDK/RoomKernel/base/pack/AccountMessages.h"

#include <new>

namespace {

// Writing: a text that does not fit fails the record. Reading is lenient: a
// bad text stays empty and the record goes on.
bool Text(COPackStream& s, char* field, int cap) {
    int r = s.TextField(field, cap);
    return r >= 0 || !s.IsWriting();
}

int64_t Left(COPackStream& s) {
    return static_cast<int64_t>(s.Length()) - s.Position();
}

// Reading a list: the count must be backed by at least minElement bytes per
// element before anything is allocated.
template <class T, class N>
int List(COPackStream& s, N& count, T*& items, int minElement) {
    // The count precedes the elements in both directions. For writing, items must already point to
    // at least count elements.
    s.Scalar(count);
    if (!s.IsWriting()) {
        // Set before any return, so that Clean can run after a failed read without deleting a
        // stale pointer.
        items = nullptr;
        if (count == 0) return 1;
        // With a minimum of 6 bytes, a count of 200 needs 1200 bytes and is refused when 100 are
        // left.
        if (static_cast<int64_t>(count) * minElement > Left(s)) return -1;
        // The parentheses zero the elements, so a text that could not be read stays empty.
        items = new (std::nothrow) T[count]();
        if (items == nullptr) return -1;
    }
    // A failing element leaves the array allocated, so the caller owes a Clean even after -1.
    for (int i = 0; i < static_cast<int>(count); ++i)
        if (items[i].Serialize(s) < 0) return -1;
    return 1;
}

}  // namespace

void OCopyText(char* field, int cap, const char* text, int maxBytes) {
    if (cap <= 0) return;
    // Zeroing the whole field supplies the terminator and removes old bytes behind a shorter text.
    // With cap 21 and maxBytes 50, a text of 30 bytes is cut to 20.
    std::memset(field, 0, static_cast<size_t>(cap));
    if (text == nullptr) return;
    size_t limit = static_cast<size_t>(maxBytes < cap - 1 ? maxBytes : cap - 1);
    size_t n = strnlen(text, limit);
    std::memcpy(field, text, n);
}

int STRU_RX_CL_ACS_LGI_RQ::Serialize(COPackStream& s) {
    bool ok = Text(s, mszUserName, sizeof mszUserName);
    s.Scalar(mbyLayoutVersion);
    // The call stands left of && so that it is made even after an earlier text failed.
    ok = Text(s, mszPassword, sizeof mszPassword) && ok;
    ok = Text(s, mszDeviceId, sizeof mszDeviceId) && ok;
    ok = Text(s, mszVersion, sizeof mszVersion) && ok;
    // The version byte was handled above, so a read uses the value just received. Version 20 has
    // neither optional part, 21 has the first, and 22 and up have both.
    if (mbyLayoutVersion >= 21) {
        ok = Text(s, mszReserved, sizeof mszReserved) && ok;
        ok = Text(s, mszChannel, sizeof mszChannel) && ok;
        s.Scalar(mbyNoName);
    }
    if (mbyLayoutVersion >= 22) s.Scalar(miProductId);
    for (auto& again : mszDeviceIdAgain) ok = Text(s, again, sizeof again) && ok;
    return ok ? 1 : -1;
}

int STRU_RX_ACS_CL_LGI_RS::Serialize(COPackStream& s) {
    s.Scalar(mbyResult);
    s.Scalar(miUserId);
    s.Scalar(miToken);
    bool ok = Text(s, mszFailReason, sizeof mszFailReason);
    s.Scalar(mbyNewUser);
    return ok ? 1 : -1;
}

int STRU_RX_CL_ACS_HEARTBEAT_RQ::Serialize(COPackStream& s) {
    s.Scalar(miUserId);
    s.Scalar(miToken);
    return 1;
}

int STRU_RX_CL_ACS_GETUSERINFO_RQ::Serialize(COPackStream& s) {
    s.Scalar(miUserId);
    s.Scalar(miToken);
    return 1;
}

int STRU_RX_ACS_CL_GETUSERINFO_RS::Serialize(COPackStream& s) {
    s.Scalar(miUserId);
    bool ok = Text(s, mszName, sizeof mszName);
    s.Scalar(musPhoto);
    s.Scalar(mbySex);
    s.Scalar(miTotalOnline);
    s.Scalar(musBirthYear);
    s.Scalar(mbyBirthMonth);
    s.Scalar(mbyBirthDay);
    s.Scalar(mbyCountry);
    ok = Text(s, mszProvince, sizeof mszProvince) && ok;
    ok = Text(s, mszCity, sizeof mszCity) && ok;
    ok = Text(s, mszIntro, sizeof mszIntro) && ok;
    ok = Text(s, mszMood, sizeof mszMood) && ok;
    ok = Text(s, mszBloodType, sizeof mszBloodType) && ok;
    // Texts cannot make this fail on reading; OUnpackMessage asks TextOverCap afterwards and turns
    // a text longer than its field into -1.
    return ok ? 1 : -1;
}

int STRU_RX_CL_ACS_SELF_INFO_ITEM::Serialize(COPackStream& s) {
    s.Scalar(mbyField);
    return Text(s, mszValue, sizeof mszValue) ? 1 : -1;
}

int STRU_RX_CL_ACS_CHG_SELF_INFO_ID_390::Serialize(COPackStream& s) {
    s.Scalar(miUserId);
    s.Scalar(miToken);
    // The smallest item takes 3 bytes: one for mbyField and two for the length of an empty text.
    if (List(s, mbyCount, mpItems, 3) < 0) return -1;
    s.Scalar(mbyClosing);
    return 1;
}

// mpItems must be null or come from new[]. The count keeps its value, so the record must not be
// written again until it has new items.
void STRU_RX_CL_ACS_CHG_SELF_INFO_ID_390::Clean() {
    delete[] mpItems;
    mpItems = nullptr;
}

int STRU_RX_ACS_CL_CHG_SELF_INFO_RS::Serialize(COPackStream& s) {
    s.Scalar(miUserId);
    s.Scalar(mbyResult);
    s.Scalar(mbyOption);
    return 1;
}

int STRU_RX_CL_ACS_DOWN_HALLROOM_RQ::Serialize(COPackStream& s) {
    // The token comes before the user id here, the reverse of the heartbeat; swapping them changes
    // the layout.
    s.Scalar(miToken);
    s.Scalar(miUserId);
    return 1;
}

int STRU_RX_ACS_CL_HALLROOM_ITEM::Serialize(COPackStream& s) {
    bool ok = Text(s, mszRoomName, sizeof mszRoomName);
    // List only checked the minimum of 6 bytes an entry. Two entries pass with 12 bytes left, but
    // a 5-byte name makes the first take 11 and leaves 1 for the second.
    if (!s.IsWriting() && Left(s) < 4) return -1;  // the entry runs past the end
    s.Scalar(miRoomId);
    return ok ? 1 : -1;
}

int STRU_RX_ACS_CL_DOWN_HALLROOM_RS::Serialize(COPackStream& s) {
    s.Scalar(mbyResult);
    return List(s, mbyCount, mpItems, 6);
}

void STRU_RX_ACS_CL_DOWN_HALLROOM_RS::Clean() {
    delete[] mpItems;
    mpItems = nullptr;
}

int STRU_RX_CL_ACS_GETUSERVALUEINFO_RQ::Serialize(COPackStream& s) {
    s.Scalar(mbyService);
    s.Scalar(miUserId);
    s.Scalar(miToken);
    return 1;
}

int STRU_RX_ACS_CL_USERVALUE_ITEM::Serialize(COPackStream& s) {
    s.Scalar(mbyServiceType);
    s.Scalar(mbyUserLevel);
    s.Scalar(miGrowValue);
    return 1;
}

int STRU_RX_ACS_CL_GETUSERVALUEINFO_RS::Serialize(COPackStream& s) {
    s.Scalar(miUserId);
    s.Scalar(miValueSum);
    // An entry is always 1 + 1 + 4 = 6 bytes, so the check in List covers the whole array and the
    // item needs none of its own.
    return List(s, musCount, mpItems, 6);
}

void STRU_RX_ACS_CL_GETUSERVALUEINFO_RS::Clean() {
    delete[] mpItems;
    mpItems = nullptr;
}

int STRU_RX_CL_ACS_STORE_ROOM_ID::Serialize(COPackStream& s) {
    s.Scalar(miToken);
    s.Scalar(miUserId);
    s.Scalar(mbyOperation);
    s.Scalar(miRoomId);
    return Text(s, mszRoomName, sizeof mszRoomName) ? 1 : -1;
}

int STRU_RX_CL_ACS_CHG_STATUS_CM::Serialize(COPackStream& s) {
    s.Scalar(miUserId);
    s.Scalar(mbyKind);
    s.Scalar(mbyValue);
    s.Scalar(miToken);
    return 1;
}

int STRU_RX_ACS_CL_REDIRECT_ID::Serialize(COPackStream& s) {
    s.Scalar(miUserId);
    s.Scalar(mbyKind);
    s.Scalar(miAddress);  // the bytes as they come: network order in memory
    // Unlike the address, this is read as a little-endian number: the bytes 40 1F give 8000.
    s.Scalar(musPort);
    return 1;
}
