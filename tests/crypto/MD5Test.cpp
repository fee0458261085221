/*
 * Checks the MD5 code against published digests and against OpenSSL. The one-shot functions and
 * the update/final context are fed the same messages, so buffering mistakes show up as a digest
 * that depends on how the input was cut. Digests are mostly compared as hex text, which makes
 * toHex part of what is tested; it also has a check of its own.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/MD5.h"

namespace {

struct Vector {
    const char* message;
    const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const Vector kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890"
     "123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

class Md5Rfc : public ::testing::TestWithParam<Vector> {};

TEST_P(Md5Rfc, OneShotAndEverySplit) {
    const std::string m = GetParam().message;
    EXPECT_EQ(crypto::md5Hex(m.data(), m.size()), GetParam().digest);
    // Fed in two pieces at every split point, through one reused context.
    crypto::Md5 ctx;
    // The cut runs to m.size() inclusive, so either piece may be empty: "abc" gives four splits.
    // No reset stands between rounds, so final() has to leave ctx ready for a new message.
    for (size_t cut = 0; cut <= m.size(); ++cut) {
        ctx.update(m.data(), cut);
        ctx.update(m.data() + cut, m.size() - cut);
        auto d = ctx.final();
        EXPECT_EQ(crypto::toHex(d.data(), d.size()), GetParam().digest) << "split at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Rfc1321, Md5Rfc, ::testing::ValuesIn(kRfc1321));

TEST(Md5, MillionAs) {
    crypto::Md5 ctx;
    // 1000 is 15 * 64 + 40, so the chunks do not line up with MD5's 64-byte blocks and the
    // buffered remainder changes from call to call.
    const std::string chunk(1000, 'a');
    for (int i = 0; i < 1000; ++i) ctx.update(chunk.data(), chunk.size());
    auto d = ctx.final();
    EXPECT_EQ(crypto::toHex(d.data(), d.size()), "7707d6ae4e027c70eea2a935c2296f21");
}

// Every length around the padding boundaries (55, 56, 63, 64, ...) against OpenSSL.
TEST(Md5, MatchesOpenSslForEveryLengthTo300) {
    std::mt19937 rng(1321);
    std::vector<uint8_t> data(300);
    for (auto& b : data) b = uint8_t(rng());
    for (size_t n = 0; n <= data.size(); ++n) {
        unsigned char ref[16];
        unsigned int refLen = 0;
        ASSERT_EQ(EVP_Digest(data.data(), n, ref, &refLen, EVP_md5(), nullptr), 1);
        auto own = crypto::md5(data.data(), n);
        EXPECT_EQ(crypto::toHex(own.data(), 16), crypto::toHex(ref, refLen)) << "length " << n;
    }
}

TEST(Md5, HexIsLowerCaseHighNibbleFirst) {
    // 0x0F needs its leading zero; without it the text would be "a5f".
    const uint8_t b[] = {0xA5, 0x0F};
    EXPECT_EQ(crypto::toHex(b, 2), "a50f");
}

}  // namespace
