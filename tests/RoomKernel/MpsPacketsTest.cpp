// Push packets against bytes written by hand from the field tables
// (big-endian bodies).
#include <gtest/gtest.h>

#include "RoomKernel/push/MpsPackets.h"
#include "localservice/common/Bytes.h"

namespace {

// Packs and unpacks push packets purely in memory and compares them with byte strings written out
// by hand, where the bars only separate fields. The two small helpers pass such a string to Unpack
// as pointer and length. Unpack answers 1, or -1 when the text length reaches past the body; Pack
// answers the number of bytes written, or -1 when the buffer is too small.
const char* s(const ls::Bytes& b) {
    return reinterpret_cast<const char*>(b.data());
}
int n(const ls::Bytes& b) {
    return static_cast<int>(b.size());
}

TEST(MpsPackets, LoginRequestForUser12345Type33) {
    STRU_CL_TCP_MPS_PKG_LOGIN_RQ rq(0x6933c340);
    rq.miUserId = 12345;
    rq.miClientType = 33;
    char out[MPS_PACK_BUFFER_LEN] = {};
    // The fields add up to 2 + 4 + 4 + 8 + 2 + 4 + 16 = 40 bytes.
    ASSERT_EQ(40, rq.Pack(out, sizeof out));
    const ls::Bytes golden = ls::unhex(
        "00 01 | 00 00 00 00 | 69 33 c3 40 |"                // type, reserved, time
        "00 00 00 00 00 00 30 39 |"                          // user id
        "00 21 | 00 00 20 02 |"                              // client type, 8194
        "01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00");  // block
    EXPECT_EQ(ls::hex(golden), ls::hex(reinterpret_cast<uint8_t*>(out), 40));
}

TEST(MpsPackets, LoginRequestDoesNotFitASmallBuffer) {
    STRU_CL_TCP_MPS_PKG_LOGIN_RQ rq(1);
    // Ten bytes short of the 40 that the packet needs.
    char out[30];
    EXPECT_EQ(-1, rq.Pack(out, sizeof out));
}

TEST(MpsPackets, PushMessageReadsCharsetAndText) {
    const ls::Bytes body = ls::unhex("00 02 | 00 00 00 00 | 00 00 00 05 | 01 | 00 03 | 61 62 63");
    STRU_CL_TCP_MPS_PKG_PUSH_MSG msg;
    ASSERT_EQ(1, msg.Unpack(s(body), n(body)));
    EXPECT_EQ(MPS_PKG_PUSH_MSG, msg.miType);
    EXPECT_EQ(5u, msg.miTime);
    EXPECT_EQ(1, msg.mbyCharset);
    EXPECT_EQ(3, msg.miTextLen);
    // The body carries no terminating zero, so this also shows that Unpack adds one.
    EXPECT_STREQ("abc", msg.mpText);
}

TEST(MpsPackets, PushMessageWithCharset2AndNoText) {
    const ls::Bytes body = ls::unhex("00 02 | 00 00 00 00 | 00 00 00 00 | 02 | 00 00");
    STRU_CL_TCP_MPS_PKG_PUSH_MSG msg;
    ASSERT_EQ(1, msg.Unpack(s(body), n(body)));
    EXPECT_EQ(2, msg.mbyCharset);
    // An empty text is still a valid pointer, so readers need no null check after a successful
    // Unpack.
    ASSERT_NE(nullptr, msg.mpText);
    EXPECT_STREQ("", msg.mpText);
}

TEST(MpsPackets, TextLengthPastTheEndLeavesTheTextEmptyAndFails) {
    // The length field claims 0xfff0 = 65520 bytes while only two follow.
    const ls::Bytes body = ls::unhex("00 02 | 00 00 00 00 | 00 00 00 00 | 00 | ff f0 | 61 62");
    STRU_CL_TCP_MPS_PKG_PUSH_MSG msg;
    EXPECT_EQ(-1, msg.Unpack(s(body), n(body)));
    EXPECT_EQ(0, msg.miTextLen);
    ASSERT_NE(nullptr, msg.mpText);
    EXPECT_STREQ("", msg.mpText);
}

TEST(MpsPackets, ShortBodyLeavesTheMissingFieldsZero) {
    // The body stops after two of the four time bytes. Unlike a text length that is too large,
    // this still counts as success.
    const ls::Bytes body = ls::unhex("00 02 | 00 00 00 00 | 00 00");
    STRU_CL_TCP_MPS_PKG_PUSH_MSG msg;
    EXPECT_EQ(1, msg.Unpack(s(body), n(body)));
    EXPECT_EQ(0u, msg.miTime);
    EXPECT_EQ(0, msg.mbyCharset);
    EXPECT_EQ(0, msg.miTextLen);
}

TEST(MpsPackets, LoginAnswerKeepsItsDataWithATerminatingZero) {
    const ls::Bytes body =
        ls::unhex("80 01 | 00 00 00 00 | 00 00 00 09 | 00 01 | 00 | 00 06 | 7f 00 00 02 88 13");
    STRU_CL_TCP_MPS_PKG_LOGIN_ACK ack;
    ASSERT_EQ(1, ack.Unpack(s(body), n(body)));
    EXPECT_EQ(1, ack.miResult);
    ASSERT_EQ(6, ack.miDataLen);
    // Seven bytes are compared although miDataLen is 6; the last one is the added zero.
    EXPECT_EQ("7f 00 00 02 88 13 00", ls::hex(reinterpret_cast<uint8_t*>(ack.mpData), 7));
}

TEST(MpsPackets, TextsConvertToUtf8ByCharset) {
    EXPECT_EQ("abc \xe4\xbd\xa0", MpsTextToUtf8(0, "abc \xe4\xbd\xa0"));
    EXPECT_EQ("\xe4\xbd\xa0\xe5\xa5\xbd",
              MpsTextToUtf8(1, ls::gb("\xe4\xbd\xa0\xe5\xa5\xbd").c_str()));
    EXPECT_EQ("", MpsTextToUtf8(2, ""));
    // A null text gives an empty string, so callers may pass one.
    EXPECT_EQ("", MpsTextToUtf8(1, nullptr));
}

}  // namespace
