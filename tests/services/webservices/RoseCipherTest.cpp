// The rose messages: cut into 32-character pieces, each encrypted with the
// test key (raw RSA, no padding) as Base64 with line breaks, joined; and the
// messages as the stand-in decrypts them.
#include <gtest/gtest.h>

#include <ostream>

#include "localservice/web/TestRsaKey.h"
#include "model/text/StringCategory.h"
#include "tests/services/webservices/OtherWebFixture.h"

namespace othertest {
namespace {

constexpr const char* kSeventy =
    "0123456789abcdefghijklmnopqrstuvABCDEFGHIJKLMNOPQRSTUVWXYZ012345abcdef";

// One block: 128 bytes of ciphertext are 172 Base64 characters, broken after
// 76 and 152 with CR LF.
std::string lines76(const std::string& b64) {
    return b64.substr(0, 76) + "\r\n" + b64.substr(76, 76) + "\r\n" + b64.substr(152);
}

// By the openssl command line over the piece padded with zeros to 128 bytes:
//   openssl pkeyutl -encrypt -pubin -inkey resources/pubkeynew.cer
//           -pkeyopt rsa_padding_mode:none -in block.bin | base64 -w0
const char* const kGoldenBlocks[] = {
    // "0123456789abcdefghijklmnopqrstuv"
    "nwdg/wTj7D6ESHXU2JfDJNpHWNfno7rudB2QcSmzNeI/"
    "gixMat5CdGTHO3oat21NS2mk+3wbMDxyUDmKKXUYFCTBUbUTI0T"
    "dzsVIzyJDe0gm7wrRstQM673w484OS2qjx+v+NOKYrxRw/K0r4x8JRNHTrqsDUib7o9YndI4JQN4=",
    // "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"
    "OiyTfe5mP8f0cCzbXt/H0WWmeUft4ZGiX8OmHxNgAKDNso1hSyNMzUOyt5B0c6p0cUCxIT0r76s7k93k9nusjE/"
    "ehoVyU7u"
    "pZcx+SjwlLx/JMwReOwCipLA5EGug40quJmlqbva3nOcqUs9A9D617vqq/VqJJFvwa2iiLnponwA=",
    // "abcdef"
    "m3AhUd8yxwzKunnMYOhNpDJiQxR6QhXuvUbZS1Qav+"
    "xpQGJmyPHWAdED08bMSkf9jbcxhbMhS95ZWqg6Stqfctd6654jcRt"
    "yNxP6f9WYHM2AVAQkVUiWNamkVGcv4itJdE7UYTkyT0irv5p2CBOr5H+LJ0lGDPfs3dXvhmDqSRc=",
};

class RoseCipher : public OtherWeb {};

TEST_F(RoseCipher, SeventyCharactersGiveThreeGoldenBlocks) {
    EXPECT_EQ(manager->getRsaPassWord(kSeventy),
              lines76(kGoldenBlocks[0]) + lines76(kGoldenBlocks[1]) + lines76(kGoldenBlocks[2]));
}

struct Chunking {
    size_t length;
    std::vector<size_t> pieces;  // characters per piece
};

void PrintTo(const Chunking& c, std::ostream* os) {
    *os << c.length;
}

class RoseChunks : public OtherWeb, public ::testing::WithParamInterface<Chunking> {};

TEST_P(RoseChunks, PiecesOf32InOrder) {
    const Chunking& c = GetParam();
    std::string text;
    for (size_t i = 0; i < c.length; ++i) text += char('A' + i % 26);
    const std::string cipher = manager->getRsaPassWord(text);
    // Every block is 176 characters with its two line breaks, none between.
    ASSERT_EQ(cipher.size(), c.pieces.size() * 176);
    size_t at = 0;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
        const auto plain =
            ls::web::decryptRsaBlocks(cipher.substr(i * 176, 176), ls::web::testRsaPrivateKeyPem());
        ASSERT_TRUE(plain) << "block " << i;
        EXPECT_EQ(*plain, text.substr(at, c.pieces[i])) << "block " << i;
        at += c.pieces[i];
    }
    EXPECT_EQ(at, c.length);
}

INSTANTIATE_TEST_SUITE_P(Lengths, RoseChunks,
                         ::testing::Values(Chunking{70, {32, 32, 6}}, Chunking{64, {32, 32}},
                                           Chunking{32, {32}}, Chunking{33, {32, 1}},
                                           Chunking{1, {1}}, Chunking{0, {}}));

TEST_F(RoseCipher, PiecesCountUtf16Units) {
    // 31 ASCII characters and one two-byte character make one piece of 32.
    const std::string text = std::string(31, 'x') + "é" + "yz";
    const std::string cipher = manager->getRsaPassWord(text);
    ASSERT_EQ(cipher.size(), 2u * 176);
    EXPECT_EQ(ls::web::decryptRsaBlocks(cipher.substr(0, 176), ls::web::testRsaPrivateKeyPem()),
              std::string(31, 'x') + "é");
}

TEST_F(RoseCipher, MissingKeyGivesEmptyPieces) {
    OtherWebEnvironment env;
    env.hub = hub.get();
    env.clock = &clock;
    env.rsaKeyPath = scratch.file("missing.cer");
    LROtherWebClientManager m(env);
    EXPECT_EQ(m.getRsaPassWord(kSeventy), "");
}

TEST_F(RoseCipher, GiveRosesMessageAsTheStandinReadsIt) {
    manager->getUserFlowerGiving(80001, "987", "5");
    ASSERT_TRUE(hear(1));
    ASSERT_EQ(methods(), std::vector<std::string>{"OnGetUserFlowerGiveRose"});
    EXPECT_EQ(recorder->calls[0].value["result"], 1);
    auto got = standin.requests("/fcgi-bin/GiveRose.fcgi");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].value("version"), "3.0.911.0");
    const auto plain = ls::web::decryptRsaBlocks(got[0].value("msg").value_or(""),
                                                 ls::web::testRsaPrivateKeyPem());
    ASSERT_TRUE(plain);
    const auto m = nlohmann::json::parse(*plain);
    EXPECT_EQ(m["t_user"], 987);  // numbers, not texts
    EXPECT_EQ(m["amount"], 5);
    EXPECT_EQ(m["f_user"], 80001);
    EXPECT_EQ(m["pid"], 19);
    EXPECT_EQ(m["f_nick"], "%E5%B0%8F%E6%98%8E%20bob");
    EXPECT_EQ(m["random"], "1765000000");  // the manual clock's wall time, in seconds
    EXPECT_EQ(m["pwd"], model::MD5(kPassword));
    EXPECT_FALSE(m.contains("type"));
}

TEST_F(RoseCipher, GrabTopMessageAndAWrongPassword) {
    manager->getUserFlowerGrabtop(80001, "30", 2);
    ASSERT_TRUE(hear(1));
    EXPECT_EQ(recorder->calls[0].method, "OnGetUserFlowerGrabTopRoseRank");
    EXPECT_EQ(recorder->calls[0].value["result"], 1);
    EXPECT_EQ(recorder->calls[0].value["amount"], 30);
    const auto m = nlohmann::json::parse(*ls::web::decryptRsaBlocks(
        standin.requests("/fcgi-bin/GrabTopRoseRank.fcgi")[0].value("msg").value_or(""),
        ls::web::testRsaPrivateKeyPem()));
    EXPECT_EQ(m["user_id"], 80001);
    EXPECT_EQ(m["type"], 2);
    // The stand-in checks the password's digest.
    user->password.set(std::string("another"));
    manager->getUserFlowerGrabtop(80001, "31", 2);
    ASSERT_TRUE(hear(2));
    EXPECT_EQ(recorder->calls[1].value["result"], -1);
}

}  // namespace
}  // namespace othertest
