// Fixed-order integers in byte buffers: little-endian (the service's own
// records) and big-endian (network order: RTCP, SOCKS5, H.264 boxes). The
// caller has checked that the bytes are there.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace platform {

inline uint16_t LoadLe16(const uint8_t* p) {
    // The bytes widen to int before the shift, so the high byte is kept: 34 12 gives 0x1234.
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t LoadLe32(const uint8_t* p) {
    // Each byte becomes uint32_t first: as a plain int, a p[3] of 0x80 or more shifted by 24 would
    // reach the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t LoadLe64(const uint8_t* p) {
    // The low half comes first: 01 00 00 00 02 00 00 00 gives 0x0000000200000001.
    return static_cast<uint64_t>(LoadLe32(p)) | static_cast<uint64_t>(LoadLe32(p + 4)) << 32;
}
inline void StoreLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
    // Shifts by 0, 8, 16 and 24: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreLe64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint16_t LoadBe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline uint32_t LoadBe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}
inline void StoreBe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void StoreBe32(uint8_t* p, uint32_t v) {
    // Shifts by 24, 16, 8 and 0: 0x11223344 is stored as 11 22 33 44.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Any integer, enumeration or floating-point value of 1, 2, 4 or 8 bytes,
// little-endian whatever the host's order (the records' scalar fields).
template <size_t N>
struct UnsignedOfSize;
// Only sizes 1, 2, 4 and 8 have a body, so a scalar of another size, such as a 16-byte long
// double, does not compile.
template <>
struct UnsignedOfSize<1> {
    using type = uint8_t;
};
template <>
struct UnsignedOfSize<2> {
    using type = uint16_t;
};
template <>
struct UnsignedOfSize<4> {
    using type = uint32_t;
};
template <>
struct UnsignedOfSize<8> {
    using type = uint64_t;
};

template <class T>
inline T LoadLe(const uint8_t* p) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "scalars only");
    using U = typename UnsignedOfSize<sizeof(T)>::type;
    U u = 0;
    // The bits are gathered in an unsigned type of T's size, so no sign bit spreads into higher
    // bytes.
    for (size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>(u | static_cast<U>(p[i]) << (8 * i));
    return std::bit_cast<T>(u);
}
template <class T>
inline void StoreLe(uint8_t* p, T value) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "scalars only");
    using U = typename UnsignedOfSize<sizeof(T)>::type;
    // Takes the bit pattern and does not convert the value: an IEEE 1.0f becomes 0x3F800000,
    // stored as 00 00 80 3F.
    const U u = std::bit_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

}  // namespace platform
