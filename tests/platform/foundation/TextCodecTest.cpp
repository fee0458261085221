/*
 * Checks text conversion between UTF-8 and GB encodings, fixed-size fields and UTF-16 lengths
 * against bytes spelled out as escapes.
 */
#include <gtest/gtest.h>

#include "platform/foundation/TextCodec.h"

using namespace platform;

TEST(TextCodec, Gb18030RoundTrip) {
    std::string utf8 = "\xe4\xbd\xa0\xe5\xa5\xbd hi";  // 你好 hi
    std::string gb = utf8ToGb(utf8);
    EXPECT_EQ(gb, std::string("\xc4\xe3\xba\xc3 hi"));
    EXPECT_EQ(gbToUtf8(gb), utf8);
}

TEST(TextCodec, BadBytesAreSkippedOrRefused) {
    // The literal is split because a hex escape would take the following b as another digit.
    std::string bad = std::string("a\xff") + "b";
    EXPECT_EQ(gbToUtf8(bad), "ab");
    EXPECT_FALSE(toUtf8Strict(bad, "GB18030").has_value());
}

TEST(TextCodec, FieldTextStopsAtZeroOrCapacity) {
    char f[4] = {'a', 'b', 0, 'x'};
    EXPECT_EQ(fieldText(f, 4), "ab");
    // No zero ends this array, so the capacity of 3 must.
    char g[3] = {'a', 'b', 'c'};
    EXPECT_EQ(fieldText(g, 3), "abc");
}

TEST(TextCodec, Utf16Length) {
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("\xe4\xbd\xa0"), 1u);
    EXPECT_EQ(utf16Length("\xf0\x9f\x98\x80"), 2u);  // outside the BMP: a surrogate pair
}
