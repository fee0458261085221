/*
 * Tests the session key exchange, a Diffie-Hellman scheme with base 5 over a 128-bit prime, with
 * OpenSSL computing the expected numbers. A modulus is set or made first, then AnswerServer takes
 * the server's number B, writes the answer A and leaves the object with a key, after which Decrypt
 * works. Replacing the exponent source with a fixed one makes A and the key predictable. The other
 * tests cover the default exponent's range, modulus making and the refusals when a step was left
 * out.
 */
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/evp.h>

#include <cstring>
#include <vector>

#include "crypto/session/CSessionCrypt.h"
#include "tests/crypto/session/BnOracle.h"

namespace {

using bntest::Bn;
using bntest::fromWords;
using bntest::toWords;

// 2^127 - 1, a Mersenne prime with its top bit clear, is refused; this one
// is the prime 2^128 - 159.
const uint32_t kPrime[4] = {0xFFFFFF61u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

TEST(CSessionCrypt, FixedExponentAnswerIsFiveToTheXInLittleEndianWords) {
    CSessionCrypt crypt;
    ASSERT_EQ(crypt.SetPrimeModulus(kPrime), 1);
    const uint32_t x[4] = {0x01234567u, 0x89ABCDEFu, 0x0F1E2D3Cu, 0x4B5A6978u};
    // With x fixed, the test can compute the same powers itself. The source's second argument is
    // ignored here.
    crypt.SetExponentSource([&](uint32_t out[4], const uint32_t*) { std::memcpy(out, x, 16); });
    // The server's number B = 7^y mod p for some y.
    BN_CTX* ctx = BN_CTX_new();
    Bn p = fromWords(kPrime, 4), bx = fromWords(x, 4), five(BN_new()), seven(BN_new()), y(BN_new());
    BN_set_word(five.get(), 5);
    BN_set_word(seven.get(), 7);
    BN_set_word(y.get(), 0xDEADBEEF);
    Bn b(BN_new()), a(BN_new()), k(BN_new());
    BN_mod_exp(b.get(), seven.get(), y.get(), p.get(), ctx);
    // A = 5^x mod p is what the client sends back; K = B^x mod p on the next line is the shared
    // secret. All three numbers are then written as 16 little-endian bytes, zero-padded at the
    // top.
    BN_mod_exp(a.get(), five.get(), bx.get(), p.get(), ctx);
    BN_mod_exp(k.get(), b.get(), bx.get(), p.get(), ctx);
    uint8_t bBytes[16], aExpect[16], kBytes[16];
    BN_bn2lebinpad(b.get(), bBytes, 16);
    BN_bn2lebinpad(a.get(), aExpect, 16);
    BN_bn2lebinpad(k.get(), kBytes, 16);

    uint8_t answer[16];
    ASSERT_EQ(crypt.AnswerServer(bBytes, answer), 1);
    EXPECT_EQ(0, memcmp(answer, aExpect, 16));
    ASSERT_TRUE(crypt.HasKey());

    // The key is K's 16 bytes: a block enciphered under it by OpenSSL reads back.
    const uint8_t plain[32] = "inner message of the room....";
    uint8_t cipher[48];
    int n = 0, m = 0;
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(c, EVP_aes_128_ecb(), nullptr, kBytes, nullptr);
    // The plaintext is exactly two blocks, so without padding the ciphertext is 32 bytes too and
    // fits the Decrypt call below.
    EVP_CIPHER_CTX_set_padding(c, 0);
    EVP_EncryptUpdate(c, cipher, &n, plain, 32);
    EVP_EncryptFinal_ex(c, cipher + n, &m);
    EVP_CIPHER_CTX_free(c);
    uint8_t out[32];
    ASSERT_EQ(crypt.Decrypt(cipher, out, 32), 1);
    EXPECT_EQ(0, memcmp(out, plain, 32));
    BN_CTX_free(ctx);
}

TEST(CSessionCrypt, GoldenAnswerForASmallExponent) {
    // x = 3: A = 125, written as four little-endian words.
    CSessionCrypt crypt;
    ASSERT_EQ(crypt.SetPrimeModulus(kPrime), 1);
    crypt.SetExponentSource([](uint32_t out[4], const uint32_t*) {
        const uint32_t three[4] = {3, 0, 0, 0};
        std::memcpy(out, three, 16);
    });
    uint8_t b[16] = {2};  // B = 2: K = 8
    uint8_t answer[16];
    ASSERT_EQ(crypt.AnswerServer(b, answer), 1);
    // 125 is 0x7D and smaller than p, so no reduction takes place; little-endian order puts it in
    // the first byte.
    const uint8_t expect[16] = {0x7D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(answer, expect, 16));
}

TEST(CSessionCrypt, DefaultExponentIsFullWidthWithinTwoAndPMinusTwo) {
    uint32_t x[4];
    int wide = 0;
    for (int i = 0; i < 200; ++i) {
        CSessionCrypt::DefaultExponent(x, kPrime);
        uint32_t top[4];
        // top is p - 2, the largest exponent allowed. A bit length of at least 2 means x is at
        // least 2, the lower bound.
        MyCryptLib::BNSubtractdw(top, kPrime, 2, 4);
        ASSERT_LE(MyCryptLib::BNCompare(x, top, 4), 0);
        ASSERT_GE(MyCryptLib::BNBitLength(x, 4), 2u);
        // For a uniform 128-bit number, 120 bits or fewer happens about once in 256 draws, so
        // under one is expected in 200. The limit below tolerates nine.
        if (MyCryptLib::BNBitLength(x, 4) > 120) ++wide;
    }
    EXPECT_GT(wide, 190);
}

TEST(CSessionCrypt, MadeModulusIsAProbablePrimeWithItsTopBitSet) {
    CSessionCrypt crypt;
    uint32_t p[4];
    ASSERT_EQ(crypt.MakePrimeModulus(p), 128);
    EXPECT_TRUE(crypt.HasPrime());
    Bn b = fromWords(p, 4);
    // OpenSSL's own primality test gives a second opinion that does not depend on the code that
    // made p.
    EXPECT_EQ(BN_check_prime(b.get(), nullptr, nullptr), 1);
    EXPECT_TRUE(p[3] & 0x80000000u);
    // Two processes (two objects) make different moduli.
    CSessionCrypt other;
    uint32_t q[4];
    ASSERT_EQ(other.MakePrimeModulus(q), 128);
    EXPECT_NE(0, memcmp(p, q, 16));
}

TEST(CSessionCrypt, NothingWithoutModulusOrKey) {
    CSessionCrypt crypt;
    uint8_t b[16] = {2}, answer[16] = {};
    EXPECT_EQ(crypt.AnswerServer(b, answer), 0);
    uint8_t in[16] = {1}, out[16] = {};
    EXPECT_EQ(crypt.Decrypt(in, out, 16), 0);
    EXPECT_FALSE(crypt.HasKey());
    // This is 2^127 + 2: the top bit is set, so the number is wide enough and its evenness is the
    // reason left to refuse it.
    const uint32_t even[4] = {2, 0, 0, 0x80000000u};
    EXPECT_EQ(crypt.SetPrimeModulus(even), 0);
}

}  // namespace
