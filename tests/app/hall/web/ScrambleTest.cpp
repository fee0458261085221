// The scrambled password of the script bridge: golden texts worked out by
// hand from the running-state rule, its shape, and a decoder written here
// (the service's pages do the same) that gets the prefix and the password back.
#include <gtest/gtest.h>

#include <string>

#include "app/hall/web/ScrambleWebParameter.h"

namespace {

constexpr LRScrambleConstants kConstants{0x5A3C, 0x6F1D, 0x3B97};

// Undoes the scramble: state -> plain byte = scrambled ^ (state >> 8).
std::string unscramble(const std::string& hex, size_t from, size_t count, uint16_t state) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        const auto c = uint8_t(std::stoi(hex.substr(2 * (from + i), 2), nullptr, 16));
        out.push_back(char(c ^ (state >> 8)));
        state = uint16_t((state + c) * kConstants.multiplier + kConstants.addend);
    }
    return out;
}

TEST(ScrambleWebParameter, GoldenTextOfAnEightBytePassword) {
    // 123456 us: 123 ms, prefix 223; "223" from the seed, then the password
    // from state 223: 22 lowercase hex characters.
    const std::string text = ScrambleWebParameter("pw-8byte", 123456, kConstants);
    EXPECT_EQ(text, "68ae2470d5c3dca7f685b6");
    EXPECT_EQ(text.size(), 22u);
}

struct PrefixCase {
    int64_t micros;
    int prefix;
    const char* prefixHex;  // the three scrambled digits
};
class ScramblePrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(ScramblePrefix, MillisecondsFoldIntoThreeDigits) {
    const auto& c = GetParam();
    EXPECT_EQ(ScramblePrefixNumber(c.micros), c.prefix);
    const std::string text = ScrambleWebParameter("", c.micros, kConstants);
    EXPECT_EQ(text, c.prefixHex);
    EXPECT_EQ(unscramble(text, 0, 3, kConstants.seed), std::to_string(c.prefix));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScramblePrefix,
                         ::testing::Values(PrefixCase{0, 100, "6bd90c"},
                                           PrefixCase{899999, 999, "63494b"},
                                           PrefixCase{900000, 100, "6bd90c"},
                                           PrefixCase{999999, 199, "6bd06d"}));

TEST(ScrambleWebParameter, DecodesBackAndDiffersByTime) {
    const std::string password = "密码\"\\x";
    const std::string a = ScrambleWebParameter(password, 5000, kConstants);
    const std::string b = ScrambleWebParameter(password, 6000, kConstants);
    EXPECT_NE(a, b);
    for (const std::string& text : {a, b}) {
        ASSERT_EQ(text.size(), 2 * (password.size() + 3));
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
        const int prefix = std::stoi(unscramble(text, 0, 3, kConstants.seed));
        EXPECT_GE(prefix, 100);
        EXPECT_LE(prefix, 999);
        EXPECT_EQ(unscramble(text, 3, password.size(), uint16_t(prefix)), password);
    }
}

}  // namespace
