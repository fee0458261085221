/*
 * Checks that a password is encrypted with an RSA public key read from a file and comes out as
 * Base64 text in lines of 76 characters. The suite generates its key files in a temporary folder,
 * keeps the private key, and decrypts the results with it to compare them with the expected
 * zero-filled block. Unusable keys and an empty password must give an empty text. Further tests
 * cover the escaped form value, the line breaking against OpenSSL's own encoder, and the choice of
 * the key file from the settings.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "model/device/PasswordCipher.h"

using namespace model;

namespace {

// The test's own key pairs, made when the suite starts; nothing of any real
// service's key is used.
class PasswordCipherTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id in the folder name keeps test runs that go on at the same time out of
        // each other's files.
        dir_ = std::filesystem::temp_directory_path() / ("rc-pass-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        // A 1024-bit modulus makes the encrypted block 128 bytes, the size the lengths below rest
        // on. The function is variadic and reads the bit count as a size_t, so a plain int literal
        // would be passed with the wrong type.
        rsa_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{1024});
        ASSERT_NE(rsa_, nullptr);
        writePublic(rsa_, publicPath());
        // This gives a well-formed public key file of the wrong kind. The file is all the tests
        // need, so the key pair is freed at once.
        EVP_PKEY* ec = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
        ASSERT_NE(ec, nullptr);
        writePublic(ec, ecPath());
        EVP_PKEY_free(ec);
        std::FILE* f = std::fopen(garbagePath().c_str(), "w");
        std::fputs("-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n", f);
        std::fclose(f);
    }
    static void TearDownTestSuite() {
        EVP_PKEY_free(rsa_);
        std::filesystem::remove_all(dir_);
    }
    // Writes just the public half in PEM form. A failed assertion here leaves this helper, not the
    // setup that called it.
    static void writePublic(EVP_PKEY* key, const std::string& path) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        PEM_write_PUBKEY(f, key);
        std::fclose(f);
    }
    static std::string publicPath() { return (dir_ / "pubkeynew.cer").string(); }
    static std::string ecPath() { return (dir_ / "ec.pem").string(); }
    static std::string garbagePath() { return (dir_ / "garbage.pem").string(); }

    // What the service does: Base64 without the breaks, then the raw block.
    static std::vector<unsigned char> decryptBase64(const std::string& text) {
        std::string b64;
        for (char c : text)
            if (c != '\r' && c != '\n') b64 += c;
        std::vector<unsigned char> cipher(b64.size());
        int n = EVP_DecodeBlock(cipher.data(), reinterpret_cast<const unsigned char*>(b64.data()),
                                static_cast<int>(b64.size()));
        if (n < 0) return {};
        // EVP_DecodeBlock counts padding as zero bytes, so one byte per "=" is taken off. For a
        // 128-byte block, 172 characters decode to 129 bytes, and the single "=" brings that back
        // to 128.
        cipher.resize(static_cast<size_t>(n) - std::count(b64.begin(), b64.end(), '='));
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(rsa_, nullptr);
        EVP_PKEY_decrypt_init(ctx);
        // Without padding the decryption returns the whole block, including the zeros after the
        // password, so it can be compared byte for byte.
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING);
        std::vector<unsigned char> plain(512);
        // On input the length is the room in the buffer; the call replaces it with the number of
        // bytes written.
        size_t len = plain.size();
        int ok = EVP_PKEY_decrypt(ctx, plain.data(), &len, cipher.data(), cipher.size());
        EVP_PKEY_CTX_free(ctx);
        if (ok <= 0) return {};
        plain.resize(len);
        return plain;
    }

    // The password bytes stand at the front, zeros fill the rest, and bytes past the 128th are
    // dropped.
    static std::vector<unsigned char> expectedBlock(const std::string& password) {
        std::vector<unsigned char> block(128, 0);
        for (size_t i = 0; i < password.size() && i < 128; ++i)
            block[i] = static_cast<unsigned char>(password[i]);
        return block;
    }

    static inline std::filesystem::path dir_;
    static inline EVP_PKEY* rsa_ = nullptr;
};

TEST_F(PasswordCipherTest, DecryptsToThePlainBlock) {
    std::string text = getRSApass("s3cret!", publicPath());
    // 128 bytes become 172 Base64 characters, and two line breaks of two characters make 176. The
    // second break is at 76 + 2 + 76 = 154. Since 128 leaves a remainder of 2 when divided by 3,
    // the text ends in one "=".
    ASSERT_EQ(text.size(), 176u);
    EXPECT_EQ(text.substr(76, 2), "\r\n");
    EXPECT_EQ(text.substr(154, 2), "\r\n");
    EXPECT_EQ(text.back(), '=');
    EXPECT_EQ(decryptBase64(text), expectedBlock("s3cret!"));
    EXPECT_EQ(getRSApass("s3cret!", publicPath()), text);  // no padding: the same every time
}

TEST_F(PasswordCipherTest, LongPasswordIsCutToTheBlock) {
    std::string longPassword(200, 'p');
    // Index 127 is the last byte that fits. The distinct letter there shows that the cut comes
    // neither earlier nor later.
    longPassword[127] = 'X';
    EXPECT_EQ(decryptBase64(getRSApass(longPassword, publicPath())), expectedBlock(longPassword));
}

TEST_F(PasswordCipherTest, UnicodePasswordIsItsUtf8Bytes) {
    // Each of the two Chinese characters takes three bytes, so the block begins with 8 password
    // bytes, not 4.
    EXPECT_EQ(decryptBase64(getRSApass("a密码1", publicPath())), expectedBlock("a密码1"));
}

TEST_F(PasswordCipherTest, BlockNotBelowTheModulusFails) {
    // Raw RSA takes the block as one number: from 0xFFFF... on it is not
    // below any 1024-bit modulus.
    EXPECT_EQ(getRSApass("\xFF\xFF\xFFpass", publicPath()), "");
}

TEST_F(PasswordCipherTest, EmptyPasswordDoesNotOpenTheKeyFile) {
    // Opening a FIFO without a writer would block: the test ends only if the
    // file is left alone.
    std::string fifo = (dir_ / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(getRSApass("", fifo), "");
    EXPECT_EQ(getCurrentPassRSApass("", fifo), "");
}

struct FailCase {
    const char* name;
    const char* file;  // in the key folder; empty: no path at all
};

// Deriving from the fixture gives these cases the same folder and key files. GoogleTest treats
// this as a separate suite, so the static setup and teardown run again for it, with new keys.
class Failures : public PasswordCipherTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(Failures, GiveTheEmptyText) {
    std::string file = GetParam().file;
    // An empty file name has to stay an empty path; joined to the folder it would name the folder
    // itself.
    std::string path = file.empty() ? std::string() : (dir_ / file).string();
    EXPECT_EQ(getRSApass("password", path), "");
    EXPECT_EQ(getCurrentPassRSApass("password", path), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, Failures,
                         ::testing::Values(FailCase{"NotRsa", "ec.pem"},
                                           FailCase{"Garbage", "garbage.pem"},
                                           FailCase{"Missing", "missing.cer"},
                                           FailCase{"NoPath", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// x-www-form-urlencoded as a web server reads a field: "+" is a blank.
std::string formDecode(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '+') {
            out += ' ';
        } else if (value[i] == '%' && i + 2 < value.size()) {
            out += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The "+" matters because a form reader turns an unescaped one into a blank, which would spoil the
// Base64. The keys are new in each run, so no fixed password is sure to produce one; the loop
// tries up to 64 and stops at the first that does.
TEST_F(PasswordCipherTest, FormValueReachesTheServerIntact) {
    // Passwords until one encrypts to a text with "+" in it.
    for (int i = 0; i < 64; ++i) {
        std::string password = "pw" + std::to_string(i);
        std::string base64 = getRSApass(password, publicPath());
        std::string form = getCurrentPassRSApass(password, publicPath());
        EXPECT_EQ(form.find_first_of("+/=\r\n"), std::string::npos) << form;
        EXPECT_NE(form.find("%0D%0A"), std::string::npos);
        ASSERT_EQ(formDecode(form), base64);
        EXPECT_EQ(decryptBase64(formDecode(form)), expectedBlock(password));
        if (base64.find('+') != std::string::npos) return;
    }
    FAIL() << "no encrypted text held a '+'";
}

// The length includes the line breaks. An empty tail means that the ending isn't compared.
struct Base64Case {
    size_t count;
    size_t length;
    std::vector<size_t> breaks;  // offsets of CR LF
    std::string tail;
};

class Base64Lines : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64Lines, BreakAfterEvery76) {
    // Seeding with the byte count makes the data differ between cases but repeat from run to run.
    std::mt19937 rng(static_cast<unsigned>(GetParam().count));
    std::vector<unsigned char> data(GetParam().count);
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    std::string text = Base64EncodeLines76(data.data(), data.size());
    EXPECT_EQ(text.size(), GetParam().length);
    std::vector<size_t> breaks;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        breaks.push_back(at);
    EXPECT_EQ(breaks, GetParam().breaks);
    if (!GetParam().tail.empty()) {
        EXPECT_EQ(text.substr(text.size() - GetParam().tail.size()), GetParam().tail);
    }
    // Without the breaks it is OpenSSL's Base64 of the same bytes.
    std::string joined;
    for (char c : text)
        if (c != '\r' && c != '\n') joined += c;
    // The reference needs 4 characters for each started group of 3 bytes, plus one for the zero
    // byte that EVP_EncodeBlock appends. For 58 bytes that is 4 * 20 + 1 = 81, and the resize then
    // drops the zero byte.
    std::string reference(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(reference.data()), data.data(),
                            static_cast<int>(data.size()));
    reference.resize(static_cast<size_t>(n));
    EXPECT_EQ(joined, reference);
}

// A break follows each full line, even the last: 57 bytes give exactly 76 characters and a length
// of 78. With 58 bytes there are 80 characters and one break, so 82; with 114 bytes, two full
// lines and two breaks, so 156.
INSTANTIATE_TEST_SUITE_P(Counts, Base64Lines,
                         ::testing::Values(Base64Case{0, 0, {}, ""}, Base64Case{1, 4, {}, "=="},
                                           Base64Case{2, 4, {}, "="}, Base64Case{3, 4, {}, ""},
                                           Base64Case{57, 78, {76}, "\r\n"},
                                           Base64Case{58, 82, {76}, "=="},
                                           Base64Case{128, 176, {76, 154}, "="},
                                           Base64Case{114, 156, {76, 154}, "\r\n"}));

TEST(PasswordCipher, StandardAlphabet) {
    const unsigned char foo[] = {'f', 'o', 'o', 'b', 'a'};
    EXPECT_EQ(Base64EncodeLines76(foo, 1), "Zg==");
    EXPECT_EQ(Base64EncodeLines76(foo, 2), "Zm8=");
    EXPECT_EQ(Base64EncodeLines76(foo, 3), "Zm9v");
    EXPECT_EQ(Base64EncodeLines76(foo, 5), "Zm9vYmE=");
    // These 24 bits split into the values 62, 63, 62, 63, which covers the two characters that
    // differ between the standard and the URL-safe alphabet.
    const unsigned char high[] = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(Base64EncodeLines76(high, 3), "+/+/");
}

TEST(PasswordCipher, KeyFileFromTheSettings) {
    platform::Settings settings(nlohmann::json::object());
    // With no setting present the default file name is returned; a stored path replaces it as a
    // whole.
    EXPECT_EQ(passwordKeyFile(settings), "pubkeynew.cer");
    settings.set("/device/passwordKeyFile", "/etc/rc/key.pem");
    EXPECT_EQ(passwordKeyFile(settings), "/etc/rc/key.pem");
}

}  // namespace
