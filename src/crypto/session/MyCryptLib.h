// Multi-precision arithmetic over arrays of 32-bit words (least significant
// word first, explicit word count), the MT19937 generator, probable primes and
// SHA-1: what the room key agreement is built from.
//
// One object per user; it carries the generator state and is not shared
// between threads (the room core's key thread makes the prime, then hands the
// object over to the task thread through a join).
#pragma once

#include <cstddef>
#include <cstdint>

struct SHA1_STATETYPE {
    uint32_t state[5];
    uint64_t bitCount;
    uint8_t buffer[64];
    uint32_t bufferUsed;
};

class MyCryptLib {
  public:
    // Largest number the arithmetic takes, in words (1024 bits); products and
    // dividends may have twice as many.
    static constexpr size_t kMaxWords = 32;
    static constexpr size_t kMtWords = 624;

    MyCryptLib();
    virtual ~MyCryptLib();

    // MT19937. Unless seeded explicitly, the state is filled at the first draw
    // with 2496 bytes from the system's secure random source.
    uint32_t MTRandom();
    void MTInit(uint32_t seed);                       // the published init_genrand
    void MTSetState(const uint32_t state[kMtWords]);  // next draw twists first
    bool MTIsSeeded() const { return mtSeeded_; }

    // Probable prime of n words with its top and lowest bits set. Returns
    // the bit length, or -1 when stepping ran past the top bit.
    int BNMakePrime(uint32_t* p, size_t n, int rounds = 10);
    // Even -> false; one word up to 997 -> table; divisible by a small odd
    // prime -> false; else Miller-Rabin with `rounds` random one-word bases.
    bool BNIsPrime(const uint32_t* w, size_t n, int rounds);
    // A random number of 1 to n words, the top drawn word cut to a drawn bit
    // length. Weak as a secret exponent; the key agreement does not use it.
    size_t BNMakeRandomNumber(uint32_t* a, size_t n);

    // Arithmetic. Results may not alias inputs unless said so.
    static uint32_t BNAdd(uint32_t* w, const uint32_t* u, const uint32_t* v,
                          size_t n);  // carry; w may alias
    static uint32_t BNAdddw(uint32_t* w, const uint32_t* u, uint32_t d,
                            size_t n);  // carry; w may alias
    static uint32_t BNSubtract(uint32_t* w, const uint32_t* u, const uint32_t* v,
                               size_t n);  // borrow; w may alias
    static uint32_t BNSubtractdw(uint32_t* w, const uint32_t* u, uint32_t d,
                                 size_t n);  // borrow; w may alias
    static void BNSetZero(uint32_t* w, size_t n);
    static void BNSetEqualdw(uint32_t* w, uint32_t d, size_t n);
    static void BNSetEqual(uint32_t* w, const uint32_t* u, size_t n);
    static bool BNIsZero(const uint32_t* u, size_t n);
    static bool BNIsEqualdw(const uint32_t* u, uint32_t d, size_t n);
    static int BNCompare(const uint32_t* u, const uint32_t* v, size_t n);  // -1, 0, 1
    static size_t BNSizeof(const uint32_t* u, size_t n);                   // significant words
    static size_t BNBitLength(const uint32_t* u, size_t n);
    static void BNShiftLeft(uint32_t* w, const uint32_t* u, unsigned bits,
                            size_t n);  // bits < 32; returns nothing carried
    static void BNShiftRight(uint32_t* w, const uint32_t* u, unsigned bits, size_t n);  // bits < 32
    // w (2n words) = u * v.
    static void BNMultTmp(uint32_t* w, const uint32_t* u, const uint32_t* v, size_t n);
    // w (2n words) = u * u.
    static void BNSquare(uint32_t* w, const uint32_t* u, size_t n);
    // q (udigits words) = u / v, r (vdigits words) = u mod v. 0, or -1 when v
    // is zero or a size is out of range.
    static int BNDivide(uint32_t* q, uint32_t* r, const uint32_t* u, size_t udigits,
                        const uint32_t* v, size_t vdigits);
    // One step of long division: divides the n + 1 words at u by the
    // normalised n-word v (n >= 2), leaves the remainder in u's low n words and
    // returns the quotient word.
    static uint32_t BNDivideHelper(uint32_t* u, const uint32_t* v, size_t n);
    static uint32_t BNModdw(const uint32_t* u, uint32_t d, size_t n);
    // a = x * y mod m, all n words. 0, or -1 (m zero, n too large).
    static int BNModMult(uint32_t* a, const uint32_t* x, const uint32_t* y, const uint32_t* m,
                         size_t n);
    // y = x ^ e mod m, all n words. 0, or -1.
    static int BNModExp(uint32_t* y, const uint32_t* x, const uint32_t* e, const uint32_t* m,
                        size_t n);

    // SHA-1 (FIPS 180-1).
    static void SHA1_Init(SHA1_STATETYPE* ctx);
    static void SHA1_Update(SHA1_STATETYPE* ctx, const void* data, size_t n);
    static void SHA1_Final(SHA1_STATETYPE* ctx, uint8_t digest[20]);
    static void SHA1_Transform(uint32_t state[5], const uint8_t block[64]);

    // The odd primes below 1000 (167 of them).
    static const uint16_t* SmallPrimes(size_t* count);

  private:
    void MTTwist();
    void MTSeedFromSystem();

    uint32_t mt_[kMtWords];
    size_t mtIndex_ = kMtWords + 1;  // > 624: not seeded
    bool mtSeeded_ = false;
};
