/*
 * Frames messages in the clear between a start and an end byte, with a big-endian length that
 * counts the whole frame. Pack and Unpack keep no state between calls and set their size outputs
 * only on success.
 */
#include <algorithm>
#include <cstring>

#include "RoomKernel/base/pack/CNetPack.h"
#include "platform/foundation/ByteOrder.h"

namespace {
constexpr unsigned char kMpsStart = 0x03;
constexpr unsigned char kMpsEnd = 0x07;
// The frame length is a 16-bit field.
constexpr int kMpsLargestBody = 0xFFFF - CNetPackMPS::kFrameOverhead;
}  // namespace

// The upper limit is 65535 - 6 = 65529, so the largest frame still fits its 16-bit length.
CNetPackMPS::CNetPackMPS(int maxBody) : CNetPack(13, std::clamp(maxBody, 0, kMpsLargestBody)) {}

int CNetPackMPS::Pack(const char* message, int length, char* out, int* capacity) {
    if (!capacity || !out || length < 0 || (!message && length > 0)) return NETPACK_TOO_LONG;
    const int64_t room = *capacity;
    const int64_t frame = static_cast<int64_t>(length) + kFrameOverhead;
    if (room < length || length > m_maxBody || frame > room) return NETPACK_TOO_LONG;

    out[0] = static_cast<char>(kMpsStart);
    // A 10-byte message gives 16, stored as 00 10 in hex, with the end byte at offset 15.
    platform::StoreBe16(reinterpret_cast<uint8_t*>(out + 1), static_cast<uint16_t>(frame));
    out[3] = 0;
    out[4] = 0;
    if (length > 0) std::memcpy(out + 5, message, static_cast<size_t>(length));
    out[5 + length] = static_cast<char>(kMpsEnd);
    *capacity = static_cast<int>(frame);
    return *capacity;
}

int CNetPackMPS::Unpack(const char* data, int available, char* out, int* outRoom, int* consumed) {
    if (!data || available <= 0) return NETPACK_NEED_MORE;
    // A wrong first byte is reported as soon as one byte is there, while the length needs three.
    if (static_cast<unsigned char>(data[0]) != kMpsStart) return NETPACK_BAD_START;
    if (available < 3) return NETPACK_NEED_MORE;
    if (!out || !outRoom || !consumed) return NETPACK_BAD_LENGTH;

    const int64_t frame = platform::LoadBe16(reinterpret_cast<const uint8_t*>(data + 1));
    const int64_t body = frame - kFrameOverhead;
    // A frame below 6 would make body negative, so it is refused before any copy.
    if (frame < kFrameOverhead || body > m_maxBody || body > *outRoom) return NETPACK_BAD_LENGTH;
    if (frame > available) return NETPACK_NEED_MORE;

    if (static_cast<unsigned char>(data[frame - 1]) != kMpsEnd) return NETPACK_BAD_END;
    if (body > 0) std::memcpy(out, data + 5, static_cast<size_t>(body));
    *outRoom = static_cast<int>(body);
    *consumed = static_cast<int>(frame);
    return NETPACK_OK;
}
