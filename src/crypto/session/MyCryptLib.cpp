// MT19937, probable primes and the random numbers of MyCryptLib.
#include "crypto/session/MyCryptLib.h"

#include <array>
#include <cstring>

#include "crypto/session/SecureRandom.h"

namespace {

// Trial division by odd numbers up to the square root, evaluated at compile time. The array has
// exactly as many slots as there are primes to store, so one more would fail the build.
constexpr std::array<uint16_t, 167> makeSmallPrimes() {
    std::array<uint16_t, 167> out{};
    size_t k = 0;
    for (uint16_t c = 3; c < 1000; c += 2) {
        bool prime = true;
        for (uint16_t d = 3; d * d <= c; d += 2)
            if (c % d == 0) {
                prime = false;
                break;
            }
        if (prime) out[k++] = c;
    }
    return out;
}

constexpr auto kSmallPrimes = makeSmallPrimes();
static_assert(kSmallPrimes[0] == 3 && kSmallPrimes[166] == 997);

}  // namespace

MyCryptLib::MyCryptLib() = default;

MyCryptLib::~MyCryptLib() {
    // The generator state decides the secret numbers drawn from it.
    volatile uint32_t* p = mt_;
    // The volatile pointer keeps these stores, which the compiler could otherwise drop because the
    // object is going away.
    for (size_t i = 0; i < kMtWords; ++i) p[i] = 0;
}

const uint16_t* MyCryptLib::SmallPrimes(size_t* count) {
    if (count) *count = kSmallPrimes.size();
    return kSmallPrimes.data();
}

void MyCryptLib::MTInit(uint32_t seed) {
    mt_[0] = seed;
    for (size_t i = 1; i < kMtWords; ++i)
        mt_[i] = 1812433253u * (mt_[i - 1] ^ (mt_[i - 1] >> 30)) + static_cast<uint32_t>(i);
    // An index just past the last word makes MTRandom twist before it hands anything out, so the
    // raw seed words are not used as output.
    mtIndex_ = kMtWords;
    mtSeeded_ = true;
}

void MyCryptLib::MTSetState(const uint32_t state[kMtWords]) {
    std::memcpy(mt_, state, sizeof(mt_));
    mtIndex_ = kMtWords;
    mtSeeded_ = true;
}

void MyCryptLib::MTSeedFromSystem() {
    crypto_session::SecureRandomBytes(mt_, sizeof(mt_));
    // An all-zero state would only ever give zeros.
    if (BNIsZero(mt_, kMtWords)) mt_[0] = 0x80000000u;
    mtIndex_ = kMtWords;
    mtSeeded_ = true;
}

// Renews all 624 words in place, in ascending order. The order matters: from i = 227 on, (i + 397)
// % 624 wraps to words already renewed in this pass, and the last step takes its low bits from the
// new mt_[0].
void MyCryptLib::MTTwist() {
    constexpr uint32_t kUpper = 0x80000000u, kLower = 0x7FFFFFFFu, kMatrix = 0x9908B0DFu;
    for (size_t i = 0; i < kMtWords; ++i) {
        uint32_t y = (mt_[i] & kUpper) | (mt_[(i + 1) % kMtWords] & kLower);
        mt_[i] = mt_[(i + 397) % kMtWords] ^ (y >> 1) ^ ((y & 1) ? kMatrix : 0);
    }
    mtIndex_ = 0;
}

uint32_t MyCryptLib::MTRandom() {
    if (!mtSeeded_) MTSeedFromSystem();
    if (mtIndex_ >= kMtWords) MTTwist();
    uint32_t y = mt_[mtIndex_++];
    // Tempering changes only the returned value; the stored word stays as it is for the next
    // twist.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

bool MyCryptLib::BNIsPrime(const uint32_t* w, size_t n, int rounds) {
    // Leading zero words are dropped, so the one-word cases below depend on the value and not on
    // the array size the caller passed.
    n = BNSizeof(w, n);
    if (n == 0 || n > kMaxWords) return false;
    if ((w[0] & 1) == 0) return false;
    // The table settles these values exactly. They must not reach the division loop, where a prime
    // such as 7 would be rejected as divisible by itself; 1 is not in the table and yields false.
    if (n == 1 && w[0] <= 997) {
        for (uint16_t p : kSmallPrimes)
            if (p == w[0]) return true;
        return false;
    }
    for (uint16_t p : kSmallPrimes)
        if (BNModdw(w, p, n) == 0) return false;

    // Miller-Rabin: w - 1 = 2^s * d with d odd.
    uint32_t wm1[kMaxWords], d[kMaxWords], y[kMaxWords], a[kMaxWords], sq[2 * kMaxWords];
    BNSubtractdw(wm1, w, 1, n);
    BNSetEqual(d, wm1, n);
    size_t s = 0;
    // Ends because w is odd and above 1, so w - 1 is even and not zero. For w = 1009, 1008 is
    // halved four times, leaving s = 4 and d = 63.
    while ((d[0] & 1) == 0) {
        BNShiftRight(d, d, 1, n);
        ++s;
    }
    for (int round = 0; round < rounds; ++round) {
        // A base from 2 to w - 1, at most one word.
        uint32_t base;
        if (n == 1) {
            // The remainder runs from 0 to w - 3, so the base lies from 2 to w - 1.
            base = 2 + MTRandom() % (w[0] - 2);
        } else {
            do base = MTRandom();
            while (base < 2);
        }
        BNSetEqualdw(a, base, n);
        BNModExp(y, a, d, w, n);
        if (BNIsEqualdw(y, 1, n) || BNCompare(y, wm1, n) == 0) continue;
        bool witness = true;
        // Squares at most s - 1 times in search of w - 1. Reaching 1 first means a square root of
        // 1 other than 1 and w - 1 exists, which a prime modulus does not allow, so the break
        // leaves witness set.
        for (size_t i = 1; i < s; ++i) {
            BNSquare(sq, y, n);
            BNDivide(nullptr, y, sq, 2 * n, w, n);
            if (BNCompare(y, wm1, n) == 0) {
                witness = false;
                break;
            }
            if (BNIsEqualdw(y, 1, n)) break;
        }
        if (witness) return false;
    }
    return true;
}

int MyCryptLib::BNMakePrime(uint32_t* p, size_t n, int rounds) {
    if (n == 0 || n > kMaxWords) return -1;
    for (size_t i = 0; i < n; ++i) p[i] = MTRandom();
    p[n - 1] |= 0x80000000u;
    p[0] |= 1;
    while (!BNIsPrime(p, n, rounds)) {
        // Steps of 2 keep the candidate odd. Running past the largest n-word value wraps round and
        // clears the top bit, as 0xFFFFFFFF + 2 = 1 does for one word, and that is how the next
        // line notices it.
        BNAdddw(p, p, 2, n);
        if ((p[n - 1] & 0x80000000u) == 0) return -1;
    }
    return static_cast<int>(BNBitLength(p, n));
}

size_t MyCryptLib::BNMakeRandomNumber(uint32_t* a, size_t n) {
    if (n == 0) return 0;
    BNSetZero(a, n);
    size_t words = 1 + MTRandom() % n;
    for (size_t i = 0; i < words; ++i) a[i] = MTRandom();
    unsigned bits = 1 + MTRandom() % 32;
    // A draw of 5 bits keeps the mask 0x1F. For 32 the whole word stays, since shifting a 32-bit
    // value by 32 is undefined.
    if (bits < 32) a[words - 1] &= (1u << bits) - 1;
    return words;
}
