/*
 * Tests the Rijndael class in three ways, according to what reference is at hand. Single blocks
 * are held against known answers, and longer runs are enciphered by OpenSSL and deciphered by the
 * class in ECB, CBC and CFB. Block sizes of 24 and 32 bytes, which AES does not have, are only
 * checked by a round trip. In each case MakeKey has to succeed before the block and run calls do
 * any work, and the last test pins down what happens when it has not.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/session/CRijndael.h"

namespace {

// Two digits make one byte, so "2b7e" becomes 0x2B, 0x7E. An odd digit at the end would be
// dropped.
std::vector<uint8_t> unhex(const std::string& s) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return out;
}

// Runs one whole message through OpenSSL. Padding is switched off so that the output is as long as
// the input, which therefore has to be whole blocks in ECB and CBC. The buffer starts larger than
// needed and is cut to the bytes the two calls report.
std::vector<uint8_t> opensslCipher(const EVP_CIPHER* cipher, bool encrypt,
                                   const std::vector<uint8_t>& key, const uint8_t* iv,
                                   const std::vector<uint8_t>& in) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::vector<uint8_t> out(in.size() + 32);
    int n = 0, m = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n + m));
    return out;
}

struct KnownAnswer {
    const char* key;
    const char* plain;
    const char* cipher;
};

class Fips197 : public ::testing::TestWithParam<KnownAnswer> {};

TEST_P(Fips197, EnciphersAndDeciphersTheKnownAnswer) {
    auto key = unhex(GetParam().key), plain = unhex(GetParam().plain),
         cipher = unhex(GetParam().cipher);
    CRijndael aes;
    // The key length follows from the hex text: 32, 48 or 64 digits give 16, 24 or 32 bytes. No
    // chain block is passed, as single blocks do not chain.
    ASSERT_EQ(aes.MakeKey(key.data(), nullptr, static_cast<int>(key.size()), 16), 1);
    uint8_t out[16];
    ASSERT_EQ(aes.EncryptBlock(plain.data(), out), 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), cipher);
    // Deciphers the table's ciphertext rather than the output above, so the inverse is checked
    // against the known answer on its own.
    ASSERT_EQ(aes.DecryptBlock(cipher.data(), out), 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), plain);
}

INSTANTIATE_TEST_SUITE_P(
    Appendices, Fips197,
    ::testing::Values(
        KnownAnswer{"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
                    "3925841d02dc09fbdc118597196a0b32"},
        KnownAnswer{"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
                    "69c4e0d86a7b0430d8cdb78070b4c55a"},
        KnownAnswer{"000102030405060708090a0b0c0d0e0f1011121314151617",
                    "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        KnownAnswer{"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                    "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"}));

TEST(CRijndael, DecipherRunsAgreeWithOpenSslInEveryMode) {
    std::mt19937 g(11);
    struct Case {
        int keyLength;
        int mode;
        const EVP_CIPHER* cipher;
    };
    const Case cases[] = {
        {16, CRijndael::ECB, EVP_aes_128_ecb()},   {24, CRijndael::ECB, EVP_aes_192_ecb()},
        {32, CRijndael::ECB, EVP_aes_256_ecb()},   {16, CRijndael::CBC, EVP_aes_128_cbc()},
        {32, CRijndael::CBC, EVP_aes_256_cbc()},   {16, CRijndael::CFB, EVP_aes_128_cfb128()},
        {24, CRijndael::CFB, EVP_aes_192_cfb128()}};
    for (const Case& c : cases) {
        // 37 blocks are 592 bytes, deciphered below as 20 blocks and then 17. The uneven split
        // puts the call boundary in the middle of a chain.
        std::vector<uint8_t> key(static_cast<size_t>(c.keyLength)), iv(16), plain(16 * 37);
        for (auto& b : key) b = static_cast<uint8_t>(g());
        for (auto& b : iv) b = static_cast<uint8_t>(g());
        for (auto& b : plain) b = static_cast<uint8_t>(g());
        auto cipher = opensslCipher(c.cipher, true, key, iv.data(), plain);
        CRijndael aes;
        ASSERT_EQ(aes.MakeKey(key.data(), iv.data(), c.keyLength, 16), 1);
        // In two calls: the chained modes carry their chain block across.
        std::vector<uint8_t> out(cipher.size());
        // Had the second call started again from the IV, its first block would come out wrong in
        // CBC and CFB. ECB has no chain and must be unaffected by the split.
        ASSERT_EQ(aes.Decrypt(cipher.data(), out.data(), 16 * 20, c.mode), 1);
        ASSERT_EQ(aes.Decrypt(cipher.data() + 16 * 20, out.data() + 16 * 20, 16 * 17, c.mode), 1);
        EXPECT_EQ(out, plain) << c.keyLength << " mode " << c.mode;
        // In place, after the chain is put back.
        aes.ResetChain();
        // Input and output are the same buffer here. In CBC and CFB each ciphertext block is still
        // needed for the block after it, so it must be kept before the plaintext overwrites it.
        // Working on a copy leaves the reference ciphertext intact.
        std::vector<uint8_t> inplace = cipher;
        ASSERT_EQ(aes.Decrypt(inplace.data(), inplace.data(), inplace.size(), c.mode), 1);
        EXPECT_EQ(inplace, plain);
    }
}

TEST(CRijndael, WiderBlocksRoundTrip) {
    std::mt19937 g(5);
    for (int keyLength : {16, 24, 32})
        for (int blockLength : {24, 32}) {
            std::vector<uint8_t> key(static_cast<size_t>(keyLength)),
                block(static_cast<size_t>(blockLength));
            for (auto& b : key) b = static_cast<uint8_t>(g());
            for (auto& b : block) b = static_cast<uint8_t>(g());
            CRijndael r;
            ASSERT_EQ(r.MakeKey(key.data(), nullptr, keyLength, blockLength), 1);
            EXPECT_EQ(r.BlockSize(), blockLength);
            std::vector<uint8_t> enc(block.size()), dec(block.size());
            r.EncryptBlock(block.data(), enc.data());
            // A cipher that merely copied its input would pass the round trip, so the enciphered
            // block must differ.
            EXPECT_NE(enc, block);
            r.DecryptBlock(enc.data(), dec.data());
            EXPECT_EQ(dec, block) << keyLength << "/" << blockLength;
        }
}

TEST(CRijndael, RefusesBadLengthsAndDoesNothingWithoutAKey) {
    uint8_t key[32] = {}, in[32] = {1, 2, 3}, out[32];
    CRijndael r;
    // Each value is tried once as key length and once as block length, with the other argument
    // valid, so either one alone must cause the refusal.
    for (int bad : {0, 8, 15, 20, 33}) {
        EXPECT_EQ(r.MakeKey(key, nullptr, bad, 16), 0);
        EXPECT_EQ(r.MakeKey(key, nullptr, 16, bad), 0);
    }
    EXPECT_FALSE(r.IsKeySet());
    // The 0xAA fill is a marker: if out[0] still holds it afterwards, the refused calls did not
    // write there.
    std::fill(out, out + 32, 0xAA);
    EXPECT_EQ(r.DecryptBlock(in, out), 0);
    EXPECT_EQ(r.Decrypt(in, out, 32, CRijndael::ECB), 0);
    EXPECT_EQ(out[0], 0xAA);
    // With a key set, the next two refusals can only come from the length and the mode. 20 bytes
    // would be one block and 4 bytes over.
    ASSERT_EQ(r.MakeKey(key, nullptr, 16, 16), 1);
    EXPECT_EQ(r.Decrypt(in, out, 20, CRijndael::ECB), 0);  // not whole blocks
    EXPECT_EQ(r.Decrypt(in, out, 16, 7), 0);               // no such mode
    EXPECT_EQ(out[0], 0xAA);
}

}  // namespace
