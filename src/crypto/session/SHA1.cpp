// SHA-1 of MyCryptLib (FIPS 180-1).
#include <cstring>

#include "crypto/session/MyCryptLib.h"

namespace {

// Valid for n from 1 to 31; 0 would shift right by 32, which is undefined. The callers use 1, 5
// and 30.
inline uint32_t rol(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

}  // namespace

void MyCryptLib::SHA1_Init(SHA1_STATETYPE* ctx) {
    ctx->state[0] = 0x67452301u;
    ctx->state[1] = 0xEFCDAB89u;
    ctx->state[2] = 0x98BADCFEu;
    ctx->state[3] = 0x10325476u;
    ctx->state[4] = 0xC3D2E1F0u;
    ctx->bitCount = 0;
    ctx->bufferUsed = 0;
    std::memset(ctx->buffer, 0, sizeof(ctx->buffer));
}

void MyCryptLib::SHA1_Transform(uint32_t state[5], const uint8_t block[64]) {
    uint32_t w[80];
    // SHA-1 reads its words most significant byte first: 61 62 63 80 becomes 0x61626380.
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t(block[4 * i]) << 24) | (uint32_t(block[4 * i + 1]) << 16) |
               (uint32_t(block[4 * i + 2]) << 8) | uint32_t(block[4 * i + 3]);
    for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        // Has to be computed before the five variables move along, because it needs their old
        // values. Unsigned addition gives the wrap at 32 bits that the algorithm requires.
        uint32_t t = rol(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rol(b, 30);
        b = a;
        a = t;
    }
    // Adding to the former state, not replacing it, chains each block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

void MyCryptLib::SHA1_Update(SHA1_STATETYPE* ctx, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    ctx->bitCount += static_cast<uint64_t>(n) * 8;
    while (n > 0) {
        // Fewer than 64 bytes are buffered between calls, so take is at least 1 and the loop moves
        // on. With 60 buffered and 10 arriving, 4 complete the block and 6 start the next.
        size_t take = 64 - ctx->bufferUsed;
        if (take > n) take = n;
        std::memcpy(ctx->buffer + ctx->bufferUsed, p, take);
        ctx->bufferUsed += static_cast<uint32_t>(take);
        p += take;
        n -= take;
        if (ctx->bufferUsed == 64) {
            SHA1_Transform(ctx->state, ctx->buffer);
            ctx->bufferUsed = 0;
        }
    }
}

void MyCryptLib::SHA1_Final(SHA1_STATETYPE* ctx, uint8_t digest[20]) {
    const uint64_t bits = ctx->bitCount;
    // Padding goes straight into the buffer and not through SHA1_Update, which would add it to the
    // bit count.
    ctx->buffer[ctx->bufferUsed++] = 0x80;
    // The last 8 bytes of the final block hold the length. A 55-byte message plus the marker fills
    // 56 and still fits; a 56-byte one reaches 57 and needs another block.
    if (ctx->bufferUsed > 56) {
        std::memset(ctx->buffer + ctx->bufferUsed, 0, 64 - ctx->bufferUsed);
        SHA1_Transform(ctx->state, ctx->buffer);
        ctx->bufferUsed = 0;
    }
    std::memset(ctx->buffer + ctx->bufferUsed, 0, 56 - ctx->bufferUsed);
    for (int i = 0; i < 8; ++i) ctx->buffer[56 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    SHA1_Transform(ctx->state, ctx->buffer);
    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<uint8_t>(ctx->state[i / 4] >> (24 - 8 * (i % 4)));
    // Clears the buffered message bytes and leaves the context ready for a new message.
    SHA1_Init(ctx);
}
