/*
 * Checks the conversion between UTF-8 texts and the GB or Big5 bytes used on the wire, and the
 * helpers for URL-coded texts, integers, IP addresses and reserved user ids. exchangeC turns UTF-8
 * into wire bytes and exchangeString turns them back, which the round-trip table checks in both
 * directions. Input that cannot be converted comes out as an empty string, so a caller cannot tell
 * it from a text that was empty.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "model/text/TextServices.h"
#include "tests/model/text/Bytes.h"

using namespace model;
using namespace texttest;

namespace {

struct WireCase {
    // Becomes the ending of the test's name through the lambda at the table. googletest accepts
    // only letters, digits and underscores there, and the names must differ.
    const char* name;
    std::string utf8;
    std::string gb;
};

class WireRoundTrip : public ::testing::TestWithParam<WireCase> {};

TEST_P(WireRoundTrip, OutAndBackIn) {
    EXPECT_EQ(exchangeC(GetParam().utf8), GetParam().gb);
    EXPECT_EQ(exchangeString(GetParam().gb), GetParam().utf8);
    // The pointer form reads up to the terminating zero. It agrees with the form above because
    // none of the rows holds a zero byte.
    EXPECT_EQ(exchangeString(GetParam().gb.c_str()), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, WireRoundTrip,
                         ::testing::Values(WireCase{"Ascii", "hello", "hello"},
                                           WireCase{"Gb2312", "国门", kGbGuo + kGbMen},
                                           WireCase{"Traditional", "說門",
                                                    kGbTradShuo + kGbTradMen},
                                           WireCase{"FourByte", "a😀b", "a" + kGbGrin + "b"},
                                           WireCase{"FourByteBmp", "\u00B7", bytes({0xA1, 0xA4})},
                                           WireCase{"Empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextServices, NullAndBadBytesAreEmpty) {
    EXPECT_EQ(exchangeString(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(exchangeString(static_cast<const char*>(nullptr), kEncodingBig5), "");
    // 0xFF cannot start a GB character. The whole text is given up, including the "0" (0x30)
    // behind the bad byte.
    EXPECT_EQ(exchangeString(bytes({0xFF, 0x30})), "");
    // An encoding number that is not known gives an empty text as well, even for plain ASCII.
    EXPECT_EQ(exchangeString("abc", 12345u), "");
    EXPECT_EQ(exchangeC(std::optional<std::string>()), "");
    EXPECT_STREQ(exchangeC(std::optional<std::string>()).c_str(), "");
}

// The one-argument form removes tags and "&nbsp;" after decoding. The form with an explicit
// encoding leaves the markup alone, so the two are not interchangeable even for the same encoding.
TEST(TextServices, ServerTextsLoseTheirMarkup) {
    EXPECT_EQ(exchangeString("<b>hi</b>&nbsp;" + kGbZhong), "hi中");
    EXPECT_EQ(exchangeString(std::string_view("<b>hi</b>"), kEncodingGB18030), "<b>hi</b>");
    EXPECT_EQ(exchangeString(kBig5Guo, kEncodingBig5), "國");
}

TEST(TextServices, StopsAtTheTerminator) {
    // Put together from pieces because a literal "ab\0cd" would already end at the zero byte. The
    // field is five bytes long and only the first two are read.
    std::string field = "ab" + std::string(1, '\0') + "cd";
    EXPECT_EQ(exchangeString(field), "ab");
}

struct UrlCase {
    std::string in, out;
};

class UrlCoded : public ::testing::TestWithParam<UrlCase> {};

// The steps follow one another: "+" and the escapes become bytes, the bytes are read as GB, and
// then tags are removed, so the escaped "<b>x</b>" leaves "x". One bad or cut-off escape empties
// the whole result: "abc%4" loses its "abc" too.
TEST_P(UrlCoded, DecodesPlusAndEscapes) {
    EXPECT_EQ(exchangeStringHasURLCode(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlCoded,
                         ::testing::Values(UrlCase{"a+b", "a b"}, UrlCase{"%B9%FA%C3%C5", "国门"},
                                           UrlCase{"%3Cb%3Ex%3C/b%3E", "x"}, UrlCase{"%G1", ""},
                                           UrlCase{"abc%4", ""}, UrlCase{"", ""},
                                           UrlCase{"%FF%FF", ""}));

// INT_MIN is the longest text an int can give, ten digits and a sign. The hex form takes its value
// as unsigned: 0xDEADBEEF is above INT_MAX and must not come out negative.
TEST(TextServices, IntegerTexts) {
    EXPECT_EQ(exchangeCWithInt(INT_MIN), "-2147483648");
    EXPECT_EQ(exchangeCWithInt(INT_MIN).size(), 11u);
    EXPECT_EQ(exchangeCWithInt(0), "0");
    EXPECT_EQ(exchangeTenToSixteen(255), "FF");
    EXPECT_EQ(exchangeTenToSixteen(0xDEADBEEF), "DEADBEEF");
    EXPECT_TRUE(exchageboolToBOOL(true));
}

struct IpCase {
    std::string dotted, decimal;
};

class IpTexts : public ::testing::TestWithParam<IpCase> {};

TEST_P(IpTexts, ReadOnALittleEndianDevice) {
    EXPECT_EQ(exchangeIpToLongValue(GetParam().dotted), GetParam().decimal);
}

INSTANTIATE_TEST_SUITE_P(Cases, IpTexts,
                         ::testing::Values(IpCase{"1.2.3.4", "67305985"},
                                           IpCase{"127.0.0.1", "16777343"},
                                           IpCase{"10.0.0.200", "-939524086"},
                                           IpCase{"not an ip", "-1"}, IpCase{"", "-1"}));

TEST(TextServices, AddressAndPortOrder) {
    const unsigned char raw[4] = {192, 168, 1, 20};
    uint32_t networkOrder;
    // Copying the bytes keeps them in network order whatever the machine's own order is. Building
    // the number with shifts would tie the test to one byte order.
    std::memcpy(&networkOrder, raw, 4);
    EXPECT_EQ(exchangeLongValueToIP(networkOrder), "192.168.1.20");
    EXPECT_EQ(exchangeNetValueToHostValue(0x1234), 0x3412);
}

class NotUsers : public ::testing::TestWithParam<std::pair<int64_t, bool>> {};

// The rows 8004 and 9000 lie right beside reserved ids and must stay ordinary users, so neither
// group may be widened carelessly.
TEST_P(NotUsers, StandForNoRealUser) {
    EXPECT_EQ(isNotUserItem(GetParam().first), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, NotUsers,
    ::testing::Values(std::pair<int64_t, bool>{0, true}, std::pair<int64_t, bool>{8001, true},
                      std::pair<int64_t, bool>{8003, true}, std::pair<int64_t, bool>{9002, true},
                      std::pair<int64_t, bool>{8004, false}, std::pair<int64_t, bool>{9000, false},
                      std::pair<int64_t, bool>{123456, false}));

}  // namespace
