#include "RoomKernel/push/MpsPackets.h"

#include <cstring>

#include "RoomKernel/base/CCommon.h"
#include "RoomKernel/base/pack/CPackStream.h"
#include "platform/foundation/TextCodec.h"

namespace {

uint16_t Swap(uint16_t v) {
    return __builtin_bswap16(v);
}
uint32_t Swap(uint32_t v) {
    return __builtin_bswap32(v);
}
int64_t Swap(int64_t v) {
    return static_cast<int64_t>(CCommon::HostToNet64(static_cast<uint64_t>(v)));
}

// One big-endian scalar through the little-endian cursor. A field that no
// longer fits while reading keeps its value, as every scalar does.
template <class T>
void BigEndian(CPackStream& s, T& value) {
    T wire = s.IsWriting() ? Swap(value) : T{};
    const int before = s.Position();
    s.Scalar(wire);
    if (!s.IsWriting() && s.Position() != before) value = Swap(wire);
}

// A block of n bytes behind its count: written from data; read into a new
// buffer of n bytes and a zero, only once the n bytes are known to be there.
int OwnedBlock(CPackStream& s, uint16_t n, char*& data) {
    if (s.IsWriting()) return n == 0 ? 1 : s.RawField(data, n);
    delete[] data;
    data = nullptr;
    if (static_cast<int64_t>(n) > s.Remaining()) {
        data = new char[1]();
        return -1;
    }
    data = new char[static_cast<size_t>(n) + 1]();
    return n == 0 ? 1 : s.RawField(data, n);
}

}  // namespace

int STRU_CL_TCP_MPS_PKG_BASE::Serialize(CPackStream& s) {
    BigEndian(s, miType);
    BigEndian(s, miReserved);
    BigEndian(s, miTime);
    return 1;
}

int STRU_CL_TCP_MPS_PKG_BASE::Pack(char* out, int capacity) {
    CPackStream s(out, capacity, 1);
    if (Serialize(s) < 0) return -1;
    return s.Position();
}

int STRU_CL_TCP_MPS_PKG_BASE::Unpack(const char* data, int length) {
    CPackStream s(data, length);
    return Serialize(s) < 0 ? -1 : 1;
}

int STRU_CL_TCP_MPS_PKG_LOGIN_RQ::Serialize(CPackStream& s) {
    STRU_CL_TCP_MPS_PKG_BASE::Serialize(s);
    BigEndian(s, miUserId);
    BigEndian(s, miClientType);
    BigEndian(s, miVersion);
    return s.Bytes(mszBlock, sizeof mszBlock) == 1 ? 1 : -1;
}

int STRU_CL_TCP_MPS_PKG_LOGIN_ACK::Serialize(CPackStream& s) {
    STRU_CL_TCP_MPS_PKG_BASE::Serialize(s);
    BigEndian(s, miResult);
    s.Scalar(mbyReserved);
    BigEndian(s, miDataLen);
    if (OwnedBlock(s, miDataLen, mpData) < 0) {
        if (!s.IsWriting()) miDataLen = 0;
        return -1;
    }
    return 1;
}

int STRU_CL_TCP_MPS_PKG_PUSH_MSG::Serialize(CPackStream& s) {
    STRU_CL_TCP_MPS_PKG_BASE::Serialize(s);
    s.Scalar(mbyCharset);
    BigEndian(s, miTextLen);
    if (OwnedBlock(s, miTextLen, mpText) < 0) {
        if (!s.IsWriting()) miTextLen = 0;
        return -1;
    }
    return 1;
}

std::string MpsTextToUtf8(unsigned char charset, const char* text) {
    if (!text) return {};
    if (charset == 1 || charset == 2) return platform::toUtf8(text, "GB18030");
    return platform::toUtf8(text, "UTF-8");  // drops bytes that are not UTF-8
}
