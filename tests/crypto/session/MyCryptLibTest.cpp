/*
 * Checks the generator, big-number, prime and SHA-1 routines against independent references.
 * std::mt19937 stands in for the generator, and OpenSSL for the arithmetic, primality and hashing.
 * Numbers are arrays of 32-bit words, least significant first, with their length passed alongside;
 * fromWords and toWords carry them to OpenSSL and back. Arithmetic and hashing are static calls,
 * while random draws and prime work go through an object that holds generator state, so those
 * tests seed it first when they need repeatable runs.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <vector>

#include "crypto/session/MyCryptLib.h"
#include "tests/crypto/session/BnOracle.h"

namespace {

using bntest::Bn;
using bntest::fromWords;
using bntest::toWords;

// Words from significant upwards stay zero, so numbers shorter than their array are tested as
// well. significant must not exceed n.
std::vector<uint32_t> randomWords(std::mt19937& g, size_t n, size_t significant) {
    std::vector<uint32_t> w(n, 0);
    for (size_t i = 0; i < significant; ++i) w[i] = g();
    return w;
}

TEST(MTRandom, MatchesThePublishedGeneratorForTheSameSeed) {
    MyCryptLib lib;
    lib.MTInit(5489);
    std::mt19937 reference(5489);
    // The state holds 624 words, so 2000 draws make the generator renew it several times, not just
    // once.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(lib.MTRandom(), reference()) << i;
    // The 10000th output of the default seed, as the C++ standard gives it.
    MyCryptLib lib2;
    lib2.MTInit(5489);
    uint32_t v = 0;
    for (int i = 0; i < 10000; ++i) v = lib2.MTRandom();
    EXPECT_EQ(v, 4123659995u);
}

TEST(MTRandom, SetStateTwistsBeforeTheFirstDraw) {
    // The init_genrand state of seed 12345, handed in whole, continues as the
    // reference generator of that seed does.
    uint32_t state[MyCryptLib::kMtWords];
    state[0] = 12345;
    // This is the seeding recurrence the reference uses: each word is computed from the one before
    // it plus its index.
    for (size_t i = 1; i < MyCryptLib::kMtWords; ++i)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<uint32_t>(i);
    MyCryptLib lib;
    // The words handed in are raw state, not output. If the first draw did not renew the state
    // first, it would already disagree with the reference; 700 draws also reach past the next
    // renewal at 624.
    lib.MTSetState(state);
    std::mt19937 reference(12345);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(lib.MTRandom(), reference()) << i;
}

TEST(MTRandom, UnseededGeneratorsDrawFromTheSystemSource) {
    MyCryptLib a, b;
    EXPECT_FALSE(a.MTIsSeeded());
    uint32_t x[4], y[4];
    // No seed is given, so the first draw has to seed the generator, which the check after the
    // loop confirms. Two properly seeded generators would agree on all four words with odds of
    // about 1 in 2^128.
    for (int i = 0; i < 4; ++i) x[i] = a.MTRandom(), y[i] = b.MTRandom();
    EXPECT_TRUE(a.MTIsSeeded());
    EXPECT_NE(std::vector<uint32_t>(x, x + 4), std::vector<uint32_t>(y, y + 4));
}

TEST(BigNum, ArithmeticAgreesWithOpenSsl) {
    std::mt19937 g(7);
    BN_CTX* ctx = BN_CTX_new();
    for (int iter = 0; iter < 300; ++iter) {
        // The width cycles through 1 to 8 words, so the single-word case, where there is no
        // neighbouring word to lean on, comes up regularly.
        const size_t n = 1 + iter % 8;
        auto u = randomWords(g, n, 1 + g() % n);
        auto v = randomWords(g, n, 1 + g() % n);
        auto m = randomWords(g, n, 1 + g() % n);
        if (iter % 5 == 0) u[n - 1] = 0xFFFFFFFFu, v[n - 1] = 0xFFFFFFFFu;  // carries everywhere
        // A zero modulus is refused with -1, as a later test shows, so it is replaced here to keep
        // the division checks meaningful.
        if (MyCryptLib::BNIsZero(m.data(), n)) m[0] = 3;
        Bn bu = fromWords(u.data(), n), bv = fromWords(v.data(), n), bm = fromWords(m.data(), n);
        Bn r(BN_new());

        // A product of two n-word numbers can need 2n words. w is reused for the square, so
        // BNSquare must overwrite the whole array and not add to it.
        std::vector<uint32_t> w(2 * n);
        MyCryptLib::BNMultTmp(w.data(), u.data(), v.data(), n);
        BN_mul(r.get(), bu.get(), bv.get(), ctx);
        ASSERT_EQ(w, toWords(r.get(), 2 * n)) << "mult " << iter;

        MyCryptLib::BNSquare(w.data(), u.data(), n);
        BN_sqr(r.get(), bu.get(), ctx);
        ASSERT_EQ(w, toWords(r.get(), 2 * n)) << "square " << iter;

        // Divide the product by m.
        std::vector<uint32_t> prod(2 * n), q(2 * n), rem(n);
        MyCryptLib::BNMultTmp(prod.data(), u.data(), v.data(), n);
        // The quotient gets the full 2n words because m can be tiny: for m = 1 it equals the
        // product. The remainder is below m and fits in n words.
        ASSERT_EQ(MyCryptLib::BNDivide(q.data(), rem.data(), prod.data(), 2 * n, m.data(), n), 0);
        Bn bp = fromWords(prod.data(), 2 * n);
        Bn bq(BN_new()), br(BN_new());
        BN_div(bq.get(), br.get(), bp.get(), bm.get(), ctx);
        ASSERT_EQ(q, toWords(bq.get(), 2 * n)) << "quotient " << iter;
        ASSERT_EQ(rem, toWords(br.get(), n)) << "remainder " << iter;

        std::vector<uint32_t> a(n);
        ASSERT_EQ(MyCryptLib::BNModMult(a.data(), u.data(), v.data(), m.data(), n), 0);
        BN_mod_mul(r.get(), bu.get(), bv.get(), bm.get(), ctx);
        ASSERT_EQ(a, toWords(r.get(), n)) << "modmult " << iter;

        // m may be even and u may be larger than m. A method that works only for odd moduli or for
        // a reduced base would fail here.
        ASSERT_EQ(MyCryptLib::BNModExp(a.data(), u.data(), v.data(), m.data(), n), 0);
        BN_mod_exp(r.get(), bu.get(), bv.get(), bm.get(), ctx);
        ASSERT_EQ(a, toWords(r.get(), n)) << "modexp " << iter;

        // Setting the low bit keeps the divisor from being zero.
        uint32_t d = g() | 1;
        Bn bd(BN_new());
        BN_set_word(bd.get(), d);
        BN_mod(r.get(), bu.get(), bd.get(), ctx);
        ASSERT_EQ(MyCryptLib::BNModdw(u.data(), d, n), BN_get_word(r.get())) << "moddw " << iter;

        std::vector<uint32_t> s(n);
        // The carry returned is word n of the true sum. In the first round n is 1 and both numbers
        // are 0xFFFFFFFF: the sum 0x1FFFFFFFE leaves 0xFFFFFFFE in s and returns 1.
        uint32_t carry = MyCryptLib::BNAdd(s.data(), u.data(), v.data(), n);
        BN_add(r.get(), bu.get(), bv.get());
        auto sum = toWords(r.get(), n + 1);
        ASSERT_EQ(s, std::vector<uint32_t>(sum.begin(), sum.begin() + n));
        ASSERT_EQ(carry, sum[n]);

        ASSERT_EQ(MyCryptLib::BNBitLength(u.data(), n), static_cast<size_t>(BN_num_bits(bu.get())));
        // BN_cmp gives -1, 0 or 1, so BNCompare must return exactly these values, not just the
        // right sign.
        ASSERT_EQ(MyCryptLib::BNCompare(u.data(), v.data(), n), BN_cmp(bu.get(), bv.get()));
    }
    BN_CTX_free(ctx);
}

TEST(BigNum, DivisionHandlesTheCorrectionStep) {
    // Dividends that force the quotient estimate down: 2^128 - 1 by
    // 2^64 + 1 and by divisors whose top word is just above the half.
    BN_CTX* ctx = BN_CTX_new();
    // The divisors carry zero words at the top, which the division has to skip to find the real
    // leading word. The first is 2^64 + 1: it divides 2^128 - 1 exactly, giving 2^64 - 1 and
    // remainder 0. The last is 2^64 - 1 and gives 2^64 + 1.
    const std::vector<std::vector<uint32_t>> divisors = {{1, 0, 1, 0},
                                                         {0xFFFFFFFF, 0x80000000, 0, 0},
                                                         {0, 0, 0x80000001u, 0},
                                                         {0xFFFFFFFF, 0xFFFFFFFF, 0, 0}};
    const std::vector<uint32_t> u = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, 0};
    for (const auto& v : divisors) {
        std::vector<uint32_t> q(8), r(4);
        ASSERT_EQ(MyCryptLib::BNDivide(q.data(), r.data(), u.data(), 8, v.data(), 4), 0);
        Bn bu = fromWords(u.data(), 8), bv = fromWords(v.data(), 4);
        Bn bq(BN_new()), br(BN_new());
        BN_div(bq.get(), br.get(), bu.get(), bv.get(), ctx);
        EXPECT_EQ(q, toWords(bq.get(), 8));
        EXPECT_EQ(r, toWords(br.get(), 4));
    }
    BN_CTX_free(ctx);
}

TEST(BigNum, DivisionByZeroAndModulusZeroAreRefused) {
    uint32_t u[4] = {5, 0, 0, 0}, zero[4] = {}, out[4];
    // Success is 0 and refusal -1. Only the return value is examined, so out may serve as both
    // quotient and remainder.
    EXPECT_EQ(MyCryptLib::BNDivide(out, out, u, 4, zero, 4), -1);
    EXPECT_EQ(MyCryptLib::BNModExp(out, u, u, zero, 4), -1);
    EXPECT_EQ(MyCryptLib::BNModMult(out, u, u, zero, 4), -1);
}

TEST(Primes, SmallPrimeTableHoldsTheOddPrimesBelowAThousand) {
    size_t count = 0;
    const uint16_t* p = MyCryptLib::SmallPrimes(&count);
    // There are 168 primes below 1000, and leaving out 2 makes 167. The count is asserted first
    // because p[166] is read right after.
    ASSERT_EQ(count, 167u);
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[166], 997);
    Bn b(BN_new());
    for (size_t i = 0; i < count; ++i) {
        BN_set_word(b.get(), p[i]);
        EXPECT_EQ(BN_check_prime(b.get(), nullptr, nullptr), 1) << p[i];
    }
}

TEST(Primes, TestAgreesWithOpenSslOnSmallAndLargeNumbers) {
    MyCryptLib lib;
    // The fixed seed makes anything drawn from lib repeat from run to run.
    lib.MTInit(99);
    Bn b(BN_new());
    // Starting at 0 covers 0 and 1, which are not prime. The range also includes the small primes
    // themselves: trial division must not reject 3 because 3 divides it.
    for (uint32_t v = 0; v < 5000; ++v) {
        uint32_t w[1] = {v};
        BN_set_word(b.get(), v);
        // Every even number counts as composite, 2 included: moduli are odd.
        bool expect = v != 2 && BN_check_prime(b.get(), nullptr, nullptr) == 1;
        ASSERT_EQ(lib.BNIsPrime(w, 1, 10), expect) << v;
    }
    // Carmichael numbers and a product of two 64-bit primes are composite.
    const uint32_t carmichael[] = {561, 1105, 1729, 41041, 825265, 321197185};
    // A Carmichael number such as 561 = 3 * 11 * 17 satisfies a^560 = 1 mod 561 for every a
    // coprime to it, so a plain Fermat test with such a base would call it prime.
    for (uint32_t c : carmichael) {
        uint32_t w[1] = {c};
        EXPECT_FALSE(lib.BNIsPrime(w, 1, 10)) << c;
    }
    // 2^127 - 1 is prime; 2^127 + 1 is divisible by 3.
    uint32_t m127[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF};
    EXPECT_TRUE(lib.BNIsPrime(m127, 4, 10));
    uint32_t p127[4] = {1, 0, 0, 0x80000000u};
    EXPECT_FALSE(lib.BNIsPrime(p127, 4, 10));
    // The square of the prime 2^64 - 59 passes every trial division.
    std::vector<uint8_t> le = {0xC5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    Bn q(BN_lebin2bn(le.data(), 8, nullptr));
    Bn pr(BN_new());
    BN_CTX* ctx = BN_CTX_new();
    // The square of a 64-bit number fits in four words. Its only prime factor is far too large for
    // a table, so the verdict has to come from the probabilistic test.
    BN_sqr(pr.get(), q.get(), ctx);
    auto words = toWords(pr.get(), 4);
    EXPECT_FALSE(lib.BNIsPrime(words.data(), 4, 10));
    BN_CTX_free(ctx);
}

TEST(Primes, MadePrimeIsOddHasItsTopBitAndPassesAgain) {
    MyCryptLib lib;
    uint32_t p[4];
    // The return value is the bit length: 4 words of 32 bits. A set top bit in p[3], the highest
    // word, is what makes the prime full width.
    ASSERT_EQ(lib.BNMakePrime(p, 4), 128);
    EXPECT_EQ(p[0] & 1, 1u);
    EXPECT_TRUE(p[3] & 0x80000000u);
    EXPECT_TRUE(lib.BNIsPrime(p, 4, 10));
    Bn b = fromWords(p, 4);
    EXPECT_EQ(BN_check_prime(b.get(), nullptr, nullptr), 1);
}

TEST(Primes, RandomNumberKeepsWithinItsWords) {
    MyCryptLib lib;
    lib.MTInit(3);
    for (int i = 0; i < 200; ++i) {
        // The nonzero fill shows that the words above the returned count were cleared and not
        // merely left alone.
        uint32_t a[4] = {9, 9, 9, 9};
        size_t words = lib.BNMakeRandomNumber(a, 4);
        ASSERT_GE(words, 1u);
        ASSERT_LE(words, 4u);
        for (size_t k = words; k < 4; ++k) ASSERT_EQ(a[k], 0u);
    }
}

TEST(Sha1, AgreesWithOpenSsl) {
    std::mt19937 g(1);
    // 55 bytes plus the 0x80 byte and the 8-byte length fill one 64-byte block exactly; 56 no
    // longer fit and need a second. 119 and 120 are the same edge one block later.
    for (size_t n : {0, 1, 3, 55, 56, 63, 64, 65, 119, 120, 1000}) {
        std::vector<uint8_t> data(n);
        for (auto& b : data) b = static_cast<uint8_t>(g());
        SHA1_STATETYPE ctx;
        MyCryptLib::SHA1_Init(&ctx);
        // In two pieces, to cross the block boundary inside an update.
        MyCryptLib::SHA1_Update(&ctx, data.data(), n / 3);
        // For 65 bytes the pieces are 21 and 44, so the block fills inside the second update. For
        // 0 and 1 the first piece is empty.
        MyCryptLib::SHA1_Update(&ctx, data.data() + n / 3, n - n / 3);
        uint8_t ours[20];
        MyCryptLib::SHA1_Final(&ctx, ours);
        uint8_t ref[20];
        unsigned len = 0;
        EVP_Digest(data.data(), n, ref, &len, EVP_sha1(), nullptr);
        EXPECT_EQ(0, memcmp(ours, ref, 20)) << n;
    }
    // FIPS 180-1 example "abc".
    SHA1_STATETYPE ctx;
    MyCryptLib::SHA1_Init(&ctx);
    MyCryptLib::SHA1_Update(&ctx, "abc", 3);
    uint8_t d[20];
    MyCryptLib::SHA1_Final(&ctx, d);
    const uint8_t expect[20] = {0xA9, 0x99, 0x3E, 0x36, 0x47, 0x06, 0x81, 0x6A, 0xBA, 0x3E,
                                0x25, 0x71, 0x78, 0x50, 0xC2, 0x6C, 0x9C, 0xD0, 0xD8, 0x9D};
    EXPECT_EQ(0, memcmp(d, expect, 20));
}

}  // namespace
