// Small helpers of the protocol clients: digests, byte order, the wall clock.
// Stateless; any thread.
#pragma once

#include <cstdint>

class CCommon {
  public:
    // MD5 of len bytes; writes 32 lower-case hexadecimal digits and a zero
    // (33 bytes) to out. Returns 1, or 0 (writing nothing) when out is null,
    // len is negative or data is null with len above 0.
    static int MakeMD5WithBuffer32(const void* data, int len, char out[33]);
    // Writes the 16 digest bytes as 32 lower-case hex digits, high nibble
    // first, then a zero. Returns 0.
    static int ConvertString(const unsigned char digest[16], char out[33]);

    // Wall-clock milliseconds since 1970 (seconds * 1000 + milliseconds).
    // Only for timestamps; intervals use platform::Clock::nowMs().
    static int64_t GetWallMilliseconds();

    // Reverse the eight bytes of a 64-bit value (host order to network order
    // and back on this little-endian client).
    static uint64_t HostToNet64(uint64_t value);
    static uint64_t NetToHost64(uint64_t value);
};
