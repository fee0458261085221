/*
 * Carries out one side of a Diffie-Hellman exchange over a 128-bit modulus and keeps the resulting
 * AES key for later decryption. A modulus has to be made or supplied first, then AnswerServer
 * derives the key, and until then Decrypt returns 0. Numbers travel as 16 bytes but are calculated
 * as four 32-bit words, so the two conversion helpers stand at both ends of the exchange.
 */
#include "crypto/session/CSessionCrypt.h"

#include <cstring>

#include "crypto/session/SecureRandom.h"

namespace {

// Writing through a volatile pointer keeps the compiler from dropping the stores to a buffer that
// is not read again, such as a local about to go out of scope.
void wipe(void* p, size_t n) {
    volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) b[i] = 0;
}

}  // namespace

CSessionCrypt::CSessionCrypt() : exponent_(&CSessionCrypt::DefaultExponent) {
    MyCryptLib::SHA1_Init(&sha_);
}

CSessionCrypt::~CSessionCrypt() {
    wipe(p_, sizeof(p_));
}

// Built with shifts, so the result does not depend on the host's byte order: bytes 01 02 00 00
// give the word 0x00000201.
void CSessionCrypt::WordsFromBytes(uint32_t w[kWords], const uint8_t b[kBytes]) {
    for (size_t i = 0; i < kWords; ++i)
        w[i] = uint32_t(b[4 * i]) | (uint32_t(b[4 * i + 1]) << 8) | (uint32_t(b[4 * i + 2]) << 16) |
               (uint32_t(b[4 * i + 3]) << 24);
}

void CSessionCrypt::BytesFromWords(uint8_t b[kBytes], const uint32_t w[kWords]) {
    for (size_t i = 0; i < kWords; ++i)
        for (size_t k = 0; k < 4; ++k) b[4 * i + k] = static_cast<uint8_t>(w[i] >> (8 * k));
}

void CSessionCrypt::DefaultExponent(uint32_t x[kWords], const uint32_t p[kWords]) {
    // Uniform in [2, p - 2]: p has its top bit set, so a full-width draw is
    // accepted more than half of the time.
    uint32_t top[kWords];
    MyCryptLib::BNSubtractdw(top, p, 2, kWords);
    for (;;) {
        crypto_session::SecureRandomBytes(x, kBytes);
        // Needing two significant bits rejects 0 and 1, whose answers would be 1 and the bare
        // generator; the upper bound rejects p - 1, which gives 1 again for a prime p.
        if (MyCryptLib::BNCompare(x, top, kWords) <= 0 && MyCryptLib::BNBitLength(x, kWords) >= 2)
            return;
    }
}

int CSessionCrypt::MakePrimeModulus(uint32_t out[kWords]) {
    MyCryptLib::SHA1_Init(&sha_);
    int bits = lib_.BNMakePrime(p_, kWords);
    if (bits < 0) return -1;
    hasPrime_ = true;
    std::memcpy(out, p_, sizeof(p_));
    return bits;
}

int CSessionCrypt::SetPrimeModulus(const uint32_t p[kWords]) {
    if ((p[0] & 1) == 0 || (p[kWords - 1] & 0x80000000u) == 0) return 0;
    std::memcpy(p_, p, sizeof(p_));
    hasPrime_ = true;
    return 1;
}

int CSessionCrypt::AnswerServer(const uint8_t serverNumber[kBytes], uint8_t answer[kBytes]) {
    if (!hasPrime_) return 0;
    uint32_t b[kWords], x[kWords], k[kWords], a[kWords], g[kWords];
    WordsFromBytes(b, serverNumber);
    exponent_(x, p_);
    // The server reaches the same K by raising the answer to its own exponent, so K itself is not
    // sent.
    MyCryptLib::BNModExp(k, b, x, p_, kWords);
    MyCryptLib::BNSetEqualdw(g, kGenerator, kWords);
    MyCryptLib::BNModExp(a, g, x, p_, kWords);
    uint8_t key[kBytes];
    BytesFromWords(key, k);
    aes_.MakeKey(key, nullptr, 16, 16);
    BytesFromWords(answer, a);
    wipe(key, sizeof(key));
    wipe(k, sizeof(k));
    wipe(x, sizeof(x));
    return 1;
}

int CSessionCrypt::Decrypt(const uint8_t* in, uint8_t* out, size_t n) {
    if (!aes_.IsKeySet()) return 0;
    return aes_.Decrypt(in, out, n, CRijndael::ECB);
}
