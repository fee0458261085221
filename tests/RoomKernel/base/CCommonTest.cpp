/*
 * Checks four helpers against fixed values or a reference clock: the hex text of a 16-byte digest,
 * MD5 as hex text, 64-bit byte order and wall time in milliseconds. The tests share no state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "RoomKernel/base/CCommon.h"

namespace {

TEST(CCommon, ConvertStringWritesLowerCaseHexHighNibbleFirst) {
    const unsigned char digest[16] = {0xA5, 0x01, 0xFF, 0x00, 0x10, 0x9B, 0, 0,
                                      0,    0,    0,    0,    0,    0,    0, 0x0C};
    char out[33];
    // The fill leaves no zero byte behind, so the std::string built below ends after 32 characters
    // only if the call wrote the terminator itself.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(CCommon::ConvertString(digest, out), 0);
    EXPECT_EQ(std::string(out), "a501ff00109b0000000000000000000c");
}

TEST(CCommon, MakeMD5WithBuffer32MatchesRfc1321) {
    struct Case {
        const char* text;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        char out[33];
        EXPECT_EQ(CCommon::MakeMD5WithBuffer32(c.text, static_cast<int>(std::strlen(c.text)), out),
                  1);
        EXPECT_STREQ(out, c.hex) << c.text;
    }
    char out[33] = "untouched";
    // Null text with a positive length and a negative length are both refused with 0 and leave the
    // buffer alone. Null with length 0 counts as the empty text and gives its digest.
    EXPECT_EQ(CCommon::MakeMD5WithBuffer32(nullptr, 5, out), 0);
    EXPECT_EQ(CCommon::MakeMD5WithBuffer32("a", -1, out), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(CCommon::MakeMD5WithBuffer32(nullptr, 0, out), 1);
    EXPECT_STREQ(out, "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(CCommon, SixtyFourBitByteOrderReversesTheBytes) {
    EXPECT_EQ(CCommon::HostToNet64(0x0102030405060708ull), 0x0807060504030201ull);
    EXPECT_EQ(CCommon::NetToHost64(CCommon::HostToNet64(0xDEADBEEF00C0FFEEull)),
              0xDEADBEEF00C0FFEEull);
}

TEST(CCommon, WallMillisecondsFollowTheSystemClock) {
    using namespace std::chrono;
    // Two reads of the same clock bracket the call, so no tolerance is needed.
    const int64_t before =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const int64_t ms = CCommon::GetWallMilliseconds();
    const int64_t after =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    EXPECT_GE(ms, before);
    EXPECT_LE(ms, after);
}

}  // namespace
