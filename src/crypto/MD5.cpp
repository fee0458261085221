/*
 * Computes MD5 digests, either piecewise through the context or in one call through the free
 * functions at the end. Input to update() is cut into 64-byte blocks; a short tail waits in
 * buffer_ until later input completes it, and block() folds each full block into the four words of
 * state_. final() feeds the padding and the length through the same update() path, reads the
 * digest out of state_ and then resets the context. The hexadecimal helpers only format a finished
 * digest.
 */
#include "crypto/MD5.h"

#include <algorithm>
#include <cstring>

#include "platform/foundation/ByteOrder.h"

namespace crypto {
namespace {

// floor(abs(sin(i + 1)) * 2^32)
constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// s must lie in 1..31, since a shift by 32 would be undefined; the step amounts below run from 4
// to 23.
inline uint32_t rotl(uint32_t x, int s) {
    return (x << s) | (x >> (32 - s));
}

}  // namespace

Md5::Md5() {
    reset();
}

// The bytes in buffer_ stay as they are: with buffered_ at 0 they are not read before being
// overwritten.
void Md5::reset() {
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
    bytes_ = 0;
    buffered_ = 0;
}

// Reads exactly 64 bytes at p and changes state_ alone; keeping bytes_ and buffered_ right is the
// caller's job.
void Md5::block(const uint8_t* p) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = platform::LoadLe32(p + 4 * i);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
// Picks c where a bit of b is 1 and d where it is 0. The expansions of F and G have no outer
// parentheses, so they rely on the ones STEP puts around f(b, c, d).
#define F(b, c, d) (((c) ^ (d)) & (b)) ^ (d)
#define G(b, c, d) (((b) ^ (c)) & (d)) ^ (c)
#define H(b, c, d) ((b) ^ (c) ^ (d))
#define I(b, c, d) ((c) ^ ((b) | ~(d)))
// Overwrites only its first argument. The calls rotate the names (a, d, c, b) instead of moving
// values, so the order of the steps must not change.
#define STEP(f, a, b, c, d, xk, t, s) a = b + rotl(a + (f(b, c, d)) + (xk) + (t), s)
    STEP(F, a, b, c, d, x[0], kT[0], 7);
    STEP(F, d, a, b, c, x[1], kT[1], 12);
    STEP(F, c, d, a, b, x[2], kT[2], 17);
    STEP(F, b, c, d, a, x[3], kT[3], 22);
    STEP(F, a, b, c, d, x[4], kT[4], 7);
    STEP(F, d, a, b, c, x[5], kT[5], 12);
    STEP(F, c, d, a, b, x[6], kT[6], 17);
    STEP(F, b, c, d, a, x[7], kT[7], 22);
    STEP(F, a, b, c, d, x[8], kT[8], 7);
    STEP(F, d, a, b, c, x[9], kT[9], 12);
    STEP(F, c, d, a, b, x[10], kT[10], 17);
    STEP(F, b, c, d, a, x[11], kT[11], 22);
    STEP(F, a, b, c, d, x[12], kT[12], 7);
    STEP(F, d, a, b, c, x[13], kT[13], 12);
    STEP(F, c, d, a, b, x[14], kT[14], 17);
    STEP(F, b, c, d, a, x[15], kT[15], 22);
    // The second round takes the words in the order (5i + 1) mod 16: 1, 6, 11, 0 and so on.
    STEP(G, a, b, c, d, x[1], kT[16], 5);
    STEP(G, d, a, b, c, x[6], kT[17], 9);
    STEP(G, c, d, a, b, x[11], kT[18], 14);
    STEP(G, b, c, d, a, x[0], kT[19], 20);
    STEP(G, a, b, c, d, x[5], kT[20], 5);
    STEP(G, d, a, b, c, x[10], kT[21], 9);
    STEP(G, c, d, a, b, x[15], kT[22], 14);
    STEP(G, b, c, d, a, x[4], kT[23], 20);
    STEP(G, a, b, c, d, x[9], kT[24], 5);
    STEP(G, d, a, b, c, x[14], kT[25], 9);
    STEP(G, c, d, a, b, x[3], kT[26], 14);
    STEP(G, b, c, d, a, x[8], kT[27], 20);
    STEP(G, a, b, c, d, x[13], kT[28], 5);
    STEP(G, d, a, b, c, x[2], kT[29], 9);
    STEP(G, c, d, a, b, x[7], kT[30], 14);
    STEP(G, b, c, d, a, x[12], kT[31], 20);
    // Here the word order is (3i + 5) mod 16: 5, 8, 11, 14, 1.
    STEP(H, a, b, c, d, x[5], kT[32], 4);
    STEP(H, d, a, b, c, x[8], kT[33], 11);
    STEP(H, c, d, a, b, x[11], kT[34], 16);
    STEP(H, b, c, d, a, x[14], kT[35], 23);
    STEP(H, a, b, c, d, x[1], kT[36], 4);
    STEP(H, d, a, b, c, x[4], kT[37], 11);
    STEP(H, c, d, a, b, x[7], kT[38], 16);
    STEP(H, b, c, d, a, x[10], kT[39], 23);
    STEP(H, a, b, c, d, x[13], kT[40], 4);
    STEP(H, d, a, b, c, x[0], kT[41], 11);
    STEP(H, c, d, a, b, x[3], kT[42], 16);
    STEP(H, b, c, d, a, x[6], kT[43], 23);
    STEP(H, a, b, c, d, x[9], kT[44], 4);
    STEP(H, d, a, b, c, x[12], kT[45], 11);
    STEP(H, c, d, a, b, x[15], kT[46], 16);
    STEP(H, b, c, d, a, x[2], kT[47], 23);
    // Here the word order is 7i mod 16: 0, 7, 14, 5.
    STEP(I, a, b, c, d, x[0], kT[48], 6);
    STEP(I, d, a, b, c, x[7], kT[49], 10);
    STEP(I, c, d, a, b, x[14], kT[50], 15);
    STEP(I, b, c, d, a, x[5], kT[51], 21);
    STEP(I, a, b, c, d, x[12], kT[52], 6);
    STEP(I, d, a, b, c, x[3], kT[53], 10);
    STEP(I, c, d, a, b, x[10], kT[54], 15);
    STEP(I, b, c, d, a, x[1], kT[55], 21);
    STEP(I, a, b, c, d, x[8], kT[56], 6);
    STEP(I, d, a, b, c, x[15], kT[57], 10);
    STEP(I, c, d, a, b, x[6], kT[58], 15);
    STEP(I, b, c, d, a, x[13], kT[59], 21);
    STEP(I, a, b, c, d, x[4], kT[60], 6);
    STEP(I, d, a, b, c, x[11], kT[61], 10);
    STEP(I, c, d, a, b, x[2], kT[62], 15);
    STEP(I, b, c, d, a, x[9], kT[63], 21);
#undef STEP
#undef F
#undef G
#undef H
#undef I
    // Adding the old state makes the block function one-way; the steps alone could be run
    // backwards.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5::update(const void* data, size_t n) {
    // Leaving early also keeps a null pointer with zero length away from memcpy.
    if (n == 0) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_ += n;
    // Complete a waiting tail first. With 60 bytes buffered and 10 new ones, 4 fill the block, it
    // is hashed, and the other 6 are buffered below.
    if (buffered_ > 0) {
        size_t take = std::min(n, sizeof buffer_ - buffered_);
        std::memcpy(buffer_ + buffered_, p, take);
        buffered_ += take;
        p += take;
        n -= take;
        if (buffered_ < sizeof buffer_) return;
        block(buffer_);
        buffered_ = 0;
    }
    // Whole blocks are hashed straight from the input, without a copy through buffer_.
    for (; n >= 64; n -= 64, p += 64) block(p);
    if (n > 0) {
        std::memcpy(buffer_, p, n);
        buffered_ = n;
    }
}

std::array<uint8_t, 16> Md5::final() {
    // Must be taken before the padding goes in, because update() adds the padding to bytes_ as
    // well.
    const uint64_t bits = bytes_ * 8;
    // The padding is one 0x80 byte and then zeros. Its length runs from 1 (55 bytes buffered) to
    // 64 (56 buffered), so the array is long enough.
    uint8_t pad[72] = {0x80};
    // Pad to 56 bytes mod 64, then the 64-bit bit count, little-endian.
    size_t padLen = (buffered_ < 56) ? 56 - buffered_ : 120 - buffered_;
    uint8_t count[8];
    for (int i = 0; i < 8; ++i) count[i] = uint8_t(bits >> (8 * i));
    update(pad, padLen);
    // These 8 bytes complete the last block, so update() hashes it at once. For a 3-byte message:
    // 3 + 53 + 8 = 64.
    update(count, 8);
    std::array<uint8_t, 16> out;
    // Each state word goes out with its low byte first.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[4 * i + j] = uint8_t(state_[i] >> (8 * j));
    reset();
    return out;
}

std::array<uint8_t, 16> md5(const void* data, size_t n) {
    Md5 m;
    m.update(data, n);
    return m.final();
}

// Two digits per byte, the high half first, so 0x0A gives "0a"; n = 0 gives an empty string.
std::string toHex(const uint8_t* bytes, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s(2 * n, '0');
    for (size_t i = 0; i < n; ++i) {
        s[2 * i] = kDigits[bytes[i] >> 4];
        s[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return s;
}

std::string md5Hex(const void* data, size_t n) {
    auto d = md5(data, n);
    return toHex(d.data(), d.size());
}

}  // namespace crypto
