/*
 * Pins the Blowfish used by the local services: how a key is derived, which keys are refused, and
 * how a message with its 2-byte length is padded to 8-byte blocks and read back.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "localservice/common/ReferenceBlowfish.h"

namespace {

TEST(ReferenceBlowfish, DerivedKeyDropsTheFirstOfEachFourBytes) {
    // The literal is split because \0 followed by 2 would read as one octal escape; the size 8
    // keeps both zero bytes.
    EXPECT_EQ(ls::ReferenceBlowfish::derivedKey("Tk7pQ2zM"), std::string("k7p\0"
                                                                         "2zM\0",
                                                                         8));
}

TEST(ReferenceBlowfish, RefusesKeysWithoutAStandardForm) {
    EXPECT_THROW(ls::ReferenceBlowfish("short"), std::invalid_argument);
    EXPECT_THROW(ls::ReferenceBlowfish("ninechars"), std::invalid_argument);
    EXPECT_THROW(ls::ReferenceBlowfish(std::string("abcdefg\x80")), std::invalid_argument);
}

TEST(ReferenceBlowfish, EnvelopeRoundTripAndShapes) {
    ls::ReferenceBlowfish bf("Tk7pQ2zM");
    for (size_t n : {0, 6, 7, 14, 100}) {
        std::vector<uint8_t> msg(n);
        for (size_t i = 0; i < n; ++i) msg[i] = uint8_t(i * 7);
        const auto c = bf.encrypt(msg);
        EXPECT_EQ(c.size(), (n + 2 + 7) / 8 * 8);
        auto back = bf.decrypt(c);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, msg);
    }
    EXPECT_FALSE(bf.decrypt(std::vector<uint8_t>(12)).has_value());
    EXPECT_FALSE(bf.decrypt({}).has_value());
    // 65527 + 2 rounds up to 65536, one more than 16 bits can hold.
    EXPECT_THROW(bf.encrypt(std::vector<uint8_t>(65527)), std::length_error);
}

TEST(ReferenceBlowfish, DecryptRefusesALengthFieldPastTheData) {
    ls::ReferenceBlowfish bf("Tk7pQ2zM");
    // The length 7 exceeds the 6 bytes left in the block; 6 fits exactly.
    uint8_t plain[8] = {7, 0, 1, 2, 3, 4, 5, 6}, block[8];
    bf.encryptBlock(plain, block);
    EXPECT_FALSE(bf.decrypt(std::vector<uint8_t>(block, block + 8)).has_value());
    plain[0] = 6;
    bf.encryptBlock(plain, block);
    EXPECT_EQ(bf.decrypt(std::vector<uint8_t>(block, block + 8))->size(), 6u);
}

}  // namespace
