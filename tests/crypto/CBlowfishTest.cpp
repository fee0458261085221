/*
 * Checks the CBlowfish cipher from its tables and key schedule up to whole messages, mostly by
 * comparing it with OpenSSL-based references. A message travels as an envelope: a two-byte length,
 * low byte first, then the data, then zeros up to a multiple of 8, enciphered block by block. Keys
 * below 0x80 are compared with ls::ReferenceBlowfish, while keys with higher bytes, which that
 * reference refuses, go to Standard72, which rebuilds the sign-extended key words itself. The
 * remaining tests cover length limits, refused input, work in place, the key setting and the
 * masking of keys in the log.
 */
#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/BlowfishTables.h"
#include "crypto/CBlowfish.h"
#include "localservice/common/ReferenceBlowfish.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes randomBytes(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (auto& x : b) x = uint8_t(rng());
    return b;
}

std::string randomAsciiKey(std::mt19937& rng) {
    std::string k(8, ' ');
    // 0x21 plus 0 to 93 gives '!' to '~', so no byte reaches 0x80, where ls::ReferenceBlowfish
    // would throw.
    for (auto& c : k) c = char(0x21 + rng() % 94);  // printable, no space
    return k;
}

// Only for lengths the cipher accepts, up to 65526 bytes, as it expects success and a reported
// length equal to EncryptedLength.
Bytes encrypt(const CBlowfish& bf, const Bytes& data) {
    Bytes out(CBlowfish::EncryptedLength(uint16_t(data.size())));
    unsigned short n = 0;
    EXPECT_EQ(bf.Encrypt(data.data(), uint16_t(data.size()), out.data(), &n), 1);
    EXPECT_EQ(n, out.size());
    return out;
}

// Looks at the ends of the tables, where a shifted or cut table would show; the comparisons with
// OpenSSL further down exercise the rest.
TEST(BlowfishTables, AreTheDigitsOfPi) {
    EXPECT_EQ(crypto::kBlowfishInitP[0], 0x243F6A88u);
    EXPECT_EQ(crypto::kBlowfishInitP[1], 0x85A308D3u);
    EXPECT_EQ(crypto::kBlowfishInitP[17], 0x8979FB1Bu);
    EXPECT_EQ(crypto::kBlowfishInitS[0][0], 0xD1310BA6u);
    EXPECT_EQ(crypto::kBlowfishInitS[0][1], 0x98DFB5ACu);
    EXPECT_EQ(crypto::kBlowfishInitS[3][255], 0x3AC372E6u);
}

// The word each group of four key bytes XORs into the P-array.
struct KeyWordCase {
    const char* name;
    std::string key;
    uint32_t even;  // P words 0, 2, ... 16
    uint32_t odd;   // P words 1, 3, ... 17
};

class KeyWords : public ::testing::TestWithParam<KeyWordCase> {};

// 18 words use 72 key bytes, 4 each, so an 8-byte key gives just two words in turn: its first half
// at even places and its second half at odd ones.
TEST_P(KeyWords, Table) {
    const auto w = CBlowfish::KeyWords(GetParam().key);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(w[i], i % 2 ? GetParam().odd : GetParam().even) << "word " << i;
}

// Some literals are split because a hex escape takes in all hex digits that follow it: "\x80efg"
// in one piece would read e and f as part of the number.
INSTANTIATE_TEST_SUITE_P(
    Schedule, KeyWords,
    ::testing::Values(
        // ASCII: k1·2^24 + k2·2^16 + k3·2^8; the first byte of four drops out.
        KeyWordCase{"Ascii", "Tk7pQ2zM", 0x6B377000u, 0x327A4D00u},
        KeyWordCase{"FirstByteIgnored",
                    "\x01k7p\x7F"
                    "2zM",
                    0x6B377000u, 0x327A4D00u},
        // Only the last byte of four at 0x80 or above: 0xFF 0xFF then that byte.
        KeyWordCase{"LastByteHigh",
                    std::string("abc\x80"
                                "efg\xFE"),
                    0xFFFF8000u, 0xFFFFFE00u},
        // The third byte high: its sign fills the top byte.
        KeyWordCase{"ThirdByteHigh",
                    std::string("ab\x90"
                                "defgh"),
                    0xFF906400u, 0x66676800u},
        // The second byte high: its sign is shifted out entirely.
        KeyWordCase{"SecondByteHigh",
                    std::string("a\xC0"
                                "cdefgh"),
                    0xC0636400u, 0x66676800u}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyWords, ShorterKeyWrapsAround) {
    // Key "abc": groups abca bcab cabc ...
    const auto w = CBlowfish::KeyWords("abc");
    // The group is a, b, c, a. The first a is shifted out, which leaves 62 63 61 and a zero byte.
    // Three words use 12 key bytes, four full turns of the key, so word 3 equals word 0.
    EXPECT_EQ(w[0], 0x62636100u);
    EXPECT_EQ(w[1], 0x63616200u);
    EXPECT_EQ(w[2], 0x61626300u);
    EXPECT_EQ(w[3], w[0]);
}

// Standard Blowfish (OpenSSL) keyed with the 72 bytes that make its P words
// what our schedule XORs in, halves byte-swapped: equal for any key, also
// with bytes of 0x80 and above. The words are computed here on their own.
class Standard72 {
  public:
    explicit Standard72(const std::string& key) {
        unsigned char raw[72];
        size_t pos = 0;
        for (int i = 0; i < 18; ++i) {
            int32_t w = 0;
            for (int k = 0; k < 4; ++k) {
                // int8_t makes a byte such as 0x80 into 0xFFFFFF80, and the OR then sets all the
                // bits above it, wiping out the earlier key bytes. The shift comes after each
                // byte, the fourth included, so the low byte ends as zero. It is done unsigned to
                // avoid shifting a negative value.
                w = int32_t(uint32_t(w | int32_t(int8_t(key[pos]))) << 8);
                pos = (pos + 1) % key.size();
            }
            for (int k = 0; k < 4; ++k) raw[4 * i + k] = uint8_t(uint32_t(w) >> (24 - 8 * k));
        }
        // OpenSSL reads key bytes high byte first, hence the order in raw. At 72 bytes the key
        // covers the 18 P words exactly once, so each word computed above meets its own P word.
        BF_set_key(&key_, 72, raw);
    }
    // The input must be a multiple of 8 bytes long, as envelope() makes it, because whole blocks
    // are read.
    Bytes encryptEcb(const Bytes& in) const {
        Bytes out(in.size());
        for (size_t i = 0; i < in.size(); i += 8) {
            unsigned char b[8], c[8];
            // Each half is turned round, so 1 2 3 4 goes in as 4 3 2 1: OpenSSL takes halves high
            // byte first and CBlowfish low byte first. The output is turned back in the same way.
            for (int k = 0; k < 4; ++k) b[k] = in[i + 3 - k], b[4 + k] = in[i + 7 - k];
            BF_ecb_encrypt(b, c, &key_, BF_ENCRYPT);
            for (int k = 0; k < 4; ++k) out[i + k] = c[3 - k], out[i + 4 + k] = c[7 - k];
        }
        return out;
    }

  private:
    BF_KEY key_;
};

Bytes envelope(const Bytes& data) {
    // Room for the length field, rounded up to whole blocks: 6 data bytes give 15 / 8 * 8 = 8, and
    // 7 give 16.
    Bytes e((data.size() + 2 + 7) / 8 * 8, 0);
    e[0] = uint8_t(data.size());
    e[1] = uint8_t(data.size() >> 8);
    std::copy(data.begin(), data.end(), e.begin() + 2);
    return e;
}

TEST(CBlowfish, EqualsOpenSslReferenceOverRandomMessages) {
    // A fixed seed, so a failure comes back with the same keys and messages.
    std::mt19937 rng(105);
    std::vector<std::string> keys = {"Tk7pQ2zM", "!!!!!!!!", "~~~~~~~~", "abcdefgh"};
    for (int i = 0; i < 4; ++i) keys.push_back(randomAsciiKey(rng));
    for (const auto& key : keys) {
        CBlowfish own(key);
        ls::ReferenceBlowfish ref(key);
        for (int m = 0; m < 300; ++m) {
            // The first 250 messages have 0 to 63 bytes, which covers the padding cases many times
            // over; the last 50 go up to 2999.
            const Bytes msg = randomBytes(rng, rng() % (m < 250 ? 64 : 3000));
            const Bytes c = encrypt(own, msg);
            ASSERT_EQ(c, ref.encrypt(msg)) << "key " << key << " length " << msg.size();
            auto back = ref.decrypt(c);
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(*back, msg);
        }
    }
}

TEST(CBlowfish, HighKeyBytesEqualStandardBlowfishWithTheSignExtendedWords) {
    std::mt19937 rng(80);
    const std::vector<std::string> keys = {std::string("abc\x80"
                                                       "efg\xFF"),
                                           std::string("\xFF\xFE\xFD\xFC\xFB\xFA\xF9\xF8"),
                                           std::string("Tk7pQ2z\x80")};
    for (const auto& key : keys) {
        // Shows why this test needs Standard72: the usual reference does not accept such keys.
        EXPECT_THROW(ls::ReferenceBlowfish{key}, std::invalid_argument);
        CBlowfish own(key);
        Standard72 ref(key);
        for (int m = 0; m < 100; ++m) {
            const Bytes msg = randomBytes(rng, rng() % 200);
            ASSERT_EQ(encrypt(own, msg), ref.encryptEcb(envelope(msg)));
        }
    }
    // And for an ASCII key the same construction agrees with the 8-byte derived key.
    Standard72 ascii("Tk7pQ2zM");
    const Bytes msg = randomBytes(rng, 100);
    // Ties the two references to each other, so the results for high key bytes rest on a
    // construction that also holds for plain ASCII.
    EXPECT_EQ(ascii.encryptEcb(envelope(msg)), ls::ReferenceBlowfish("Tk7pQ2zM").encrypt(msg));
}

TEST(CBlowfish, BlocksUseLittleEndianHalvesAndRoundTrip) {
    CBlowfish bf("Tk7pQ2zM");
    ls::ReferenceBlowfish ref("Tk7pQ2zM");
    const uint8_t plain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t expect[8];
    ref.encryptBlock(plain, expect);
    // The bytes 1 2 3 4 read low byte first make 0x04030201. EncipherBlock changes both halves in
    // place, and DecipherBlock below must bring these values back.
    uint32_t l = 0x04030201, r = 0x08070605;
    bf.EncipherBlock(l, r);
    EXPECT_EQ(l,
              uint32_t(expect[0]) | expect[1] << 8 | expect[2] << 16 | uint32_t(expect[3]) << 24);
    EXPECT_EQ(r,
              uint32_t(expect[4]) | expect[5] << 8 | expect[6] << 16 | uint32_t(expect[7]) << 24);
    bf.DecipherBlock(l, r);
    EXPECT_EQ(l, 0x04030201u);
    EXPECT_EQ(r, 0x08070605u);
}

// Pins the cipher under the default test key. Made once with the OpenSSL
// reference: ls::ReferenceBlowfish("Tk7pQ2zM").encrypt("hello, room").
TEST(CBlowfish, GoldenCiphertextUnderTheTestKey) {
    const std::string m = "hello, room";
    // 11 characters and the 2 length bytes make 13, padded to 16. A change in key schedule, byte
    // order or envelope changes these bytes.
    const Bytes golden = {0x46, 0x42, 0x98, 0xd5, 0x01, 0xf1, 0xff, 0x98,
                          0x72, 0x00, 0xfe, 0x37, 0x1a, 0xac, 0x59, 0x87};
    EXPECT_EQ(encrypt(CBlowfish("Tk7pQ2zM"), Bytes(m.begin(), m.end())), golden);
}

TEST(CBlowfish, DefaultKeyComesFromTheSetting) {
    EXPECT_EQ(platform::Settings::instance().getString("/crypto/sharedKey"), "Tk7pQ2zM");
    const Bytes msg = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(encrypt(CBlowfish(), msg), encrypt(CBlowfish("Tk7pQ2zM"), msg));
    // A Settings object of its own, so the shared instance keeps its key; the last check shows
    // that the default cipher is not affected.
    platform::Settings other;
    other.set("/crypto/sharedKey", "Other123");
    EXPECT_EQ(encrypt(CBlowfish(other), msg), encrypt(CBlowfish("Other123"), msg));
    EXPECT_NE(encrypt(CBlowfish(other), msg), encrypt(CBlowfish(), msg));
}

struct ShapeCase {
    unsigned length;
    unsigned encrypted;  // 0: refused
};

class Envelope : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Envelope, ShapeAndRoundTrip) {
    const auto [length, encrypted] = GetParam();
    CBlowfish bf("Tk7pQ2zM");
    EXPECT_EQ(CBlowfish::EncryptedLength(uint16_t(length)), encrypted);
    std::mt19937 rng(length);
    const Bytes msg = randomBytes(rng, length);
    // At least 8 bytes even for refused lengths, so that the refusal is due to the length and not
    // to a null output pointer from an empty vector.
    Bytes out(std::max(encrypted, 8u), 0xEE);
    // A value no case expects, so the later check proves that Encrypt wrote the length.
    unsigned short n = 12345;
    if (encrypted == 0) {
        EXPECT_EQ(bf.Encrypt(msg.data(), uint16_t(length), out.data(), &n), -1);
        return;
    }
    ASSERT_EQ(bf.Encrypt(msg.data(), uint16_t(length), out.data(), &n), 1);
    EXPECT_EQ(n, encrypted);
    // Deciphered in the reference: length field, data, zero padding.
    Bytes plain(encrypted);
    ls::ReferenceBlowfish ref("Tk7pQ2zM");
    for (unsigned i = 0; i < encrypted; i += 8) ref.decryptBlock(&out[i], &plain[i]);
    EXPECT_EQ(plain[0] | plain[1] << 8, int(length));
    EXPECT_TRUE(std::equal(msg.begin(), msg.end(), plain.begin() + 2));
    for (unsigned i = 2 + length; i < encrypted; ++i) EXPECT_EQ(plain[i], 0) << i;
    // Back, into a buffer of exactly length - 2 bytes (ASan sees any overrun).
    std::vector<uint8_t> back(encrypted - 2);
    unsigned short got = 0;
    ASSERT_EQ(bf.Decrypt(out.data(), n, back.data(), &got), 1);
    EXPECT_EQ(got, length);
    EXPECT_TRUE(std::equal(msg.begin(), msg.end(), back.begin()));
}

// The lengths sit on the edges: 6 + 2 fills one block and 7 + 2 needs a second. 65526 + 2 = 65528
// is the largest multiple of 8 that 16 bits can hold, while 65527 would need 65536 and is refused.
INSTANTIATE_TEST_SUITE_P(Lengths, Envelope,
                         ::testing::Values(ShapeCase{0, 8}, ShapeCase{1, 8}, ShapeCase{6, 8},
                                           ShapeCase{7, 16}, ShapeCase{14, 16}, ShapeCase{15, 24},
                                           ShapeCase{2542, 2544}, ShapeCase{65526, 65528},
                                           ShapeCase{65527, 0}, ShapeCase{65535, 0}));

TEST(CBlowfish, EncryptAndDecryptInPlace) {
    CBlowfish bf("Tk7pQ2zM");
    std::mt19937 rng(7);
    const Bytes msg = randomBytes(rng, 37);
    // Sized for the result, not the message: 37 + 2 rounds up to 40. In place, the data must move
    // up two bytes for the length field without being overwritten first.
    Bytes buf(CBlowfish::EncryptedLength(37));
    std::copy(msg.begin(), msg.end(), buf.begin());
    unsigned short n = 0;
    ASSERT_EQ(bf.Encrypt(buf.data(), 37, buf.data(), &n), 1);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + n), encrypt(bf, msg));
    unsigned short got = 0;
    ASSERT_EQ(bf.Decrypt(buf.data(), n, buf.data(), &got), 1);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + got), msg);
}

// A block whose plain length field says `field`, followed by `extra` blocks.
Bytes withLengthField(uint16_t field, size_t blocks) {
    // Only the length field is set and the rest stays zero, so the field can claim more bytes than
    // the blocks hold.
    Bytes plain(8 * blocks, 0);
    plain[0] = uint8_t(field);
    plain[1] = uint8_t(field >> 8);
    Bytes c(plain.size());
    ls::ReferenceBlowfish ref("Tk7pQ2zM");
    for (size_t i = 0; i < plain.size(); i += 8) ref.encryptBlock(&plain[i], &c[i]);
    return c;
}

TEST(CBlowfish, DecryptRefusesBadShapes) {
    CBlowfish bf("Tk7pQ2zM");
    // Larger than any 16-bit length, so the output buffer has room in each case.
    Bytes out(70000);
    unsigned short n = 99;
    // 12 is not a whole number of 8-byte blocks.
    const Bytes twelve(12, 0x41);
    EXPECT_EQ(bf.Decrypt(twelve.data(), 12, out.data(), &n), -1);
    EXPECT_EQ(bf.Decrypt(twelve.data(), 0, out.data(), &n), -1);
    EXPECT_EQ(bf.Decrypt(nullptr, 8, out.data(), &n), -1);
    // Only 6 payload bytes fit in 8.
    EXPECT_EQ(bf.Decrypt(withLengthField(7, 1).data(), 8, out.data(), &n), -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(bf.Decrypt(withLengthField(6, 1).data(), 8, out.data(), &n), 1);
    EXPECT_EQ(n, 6);
    // Two blocks hold 16 - 2 = 14 data bytes, so 15 is refused and 14 below is the most that
    // passes.
    EXPECT_EQ(bf.Decrypt(withLengthField(15, 2).data(), 16, out.data(), &n), -1);
    // 0xFFFF + 2 would wrap round to 1 in 16 bits, so this case fails if the limit is worked out
    // in that width.
    EXPECT_EQ(bf.Decrypt(withLengthField(0xFFFF, 2).data(), 16, out.data(), &n), -1);
    EXPECT_EQ(bf.Decrypt(withLengthField(14, 2).data(), 16, out.data(), &n), 1);
    EXPECT_EQ(n, 14);
}

TEST(CBlowfish, EncryptRefusesMissingArguments) {
    CBlowfish bf("Tk7pQ2zM");
    uint8_t out[16];
    unsigned short n = 0;
    EXPECT_EQ(bf.Encrypt(nullptr, 3, out, &n), -1);
    // A null source is accepted when the length is 0. The result is one block, holding just the
    // length field and padding.
    EXPECT_EQ(bf.Encrypt(nullptr, 0, out, &n), 1);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(bf.Encrypt(out, 3, nullptr, &n), -1);
    EXPECT_EQ(bf.Encrypt(out, 3, out, nullptr), -1);
}

}  // namespace

namespace {

TEST(CBlowfish, KeyIsMaskedInLogsAndAnEmptyKeyIsReported) {
    // The capture must exist before the ciphers are made, because the empty-key report comes from
    // the constructor.
    platform::LogCapture log;
    CBlowfish keyed("Zq8wX3vB");
    // Constructing the cipher was enough to have its key masked, even in a line that the cipher
    // did not log.
    RC_LOGW("a line naming Zq8wX3vB");
    EXPECT_FALSE(log.contains("Zq8wX3vB"));
    EXPECT_TRUE(log.contains("a line naming"));
    // Braces, because with parentheses this would declare a function.
    CBlowfish unkeyed{std::string()};
    EXPECT_TRUE(log.contains("CBlowfish::CBlowfish empty key"));
    // Still a working (if unkeyed) cipher: nothing crashes, data round-trips.
    const uint8_t msg[3] = {1, 2, 3};
    // 3 data bytes and the length field fit one block of 8, which can give back at most 6 bytes.
    uint8_t c[8], back[6];
    unsigned short n = 0, m = 0;
    ASSERT_EQ(unkeyed.Encrypt(msg, 3, c, &n), 1);
    ASSERT_EQ(unkeyed.Decrypt(c, n, back, &m), 1);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(back[2], 3);
}

}  // namespace
