/*
 * Turns MD5 digests into text, reads the system clock and swaps 64-bit byte order, keeping no
 * state between calls.
 */
#include "RoomKernel/base/CCommon.h"

#include <bit>
#include <chrono>

#include "crypto/MD5.h"

int CCommon::MakeMD5WithBuffer32(const void* data, int len, char out[33]) {
    if (!out || len < 0 || (!data && len > 0)) return 0;
    const std::array<uint8_t, 16> digest = crypto::md5(data, static_cast<size_t>(len));
    ConvertString(digest.data(), out);
    return 1;
}

int CCommon::ConvertString(const unsigned char digest[16], char out[33]) {
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // A byte 0x3f at i = 1 puts '3' in out[2] and 'f' in out[3].
        out[2 * i] = kDigits[digest[i] >> 4];
        out[2 * i + 1] = kDigits[digest[i] & 0x0F];
    }
    out[32] = '\0';
    return 0;
}

int64_t CCommon::GetWallMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

uint64_t CCommon::HostToNet64(uint64_t value) {
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(value);
    return value;
}

uint64_t CCommon::NetToHost64(uint64_t value) {
    // Reversing eight bytes twice restores them, so one swap serves both directions.
    return HostToNet64(value);
}
