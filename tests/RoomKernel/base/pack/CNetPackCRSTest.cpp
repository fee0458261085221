/*
 * Checks the framer in both directions against a separate reference cipher, so that a mistake
 * shared by Pack and Unpack cannot hide. Pack results are compared field by field, while Unpack is
 * fed frames built by hand and then cut or altered. A frame is 13 bytes around an enciphered body
 * of N bytes, where N is the message length plus a two-byte length field, rounded up to a multiple
 * of 8. Sequence numbers, the limits set by options and the default key have tests of their own.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RoomKernel/base/pack/CNetPack.h"
#include "localservice/common/Bytes.h"
#include "localservice/common/ReferenceBlowfish.h"
#include "platform/foundation/Settings.h"

namespace {

const std::string kKey = "Ab3dEf7h";

ls::Bytes Message(size_t n) {
    ls::Bytes m(n);
    // Gives 01, 08, 0f and so on. As 7 is odd, the pattern repeats only after 256 bytes, so
    // shifted or lost bytes show up in a comparison.
    for (size_t i = 0; i < n; ++i) m[i] = static_cast<uint8_t>(i * 7 + 1);
    return m;
}

// A room frame made by hand with the reference cipher:
// 01 02 03 | N | 01 | seq | body | 04 05 06 | trailing N.
ls::Bytes Frame(const ls::Bytes& body, uint16_t seq = 0, int trailing = -1) {
    // A negative trailing value repeats the real body length at the end. Zero or more is written
    // as given, which lets a test make the two length fields disagree.
    return ls::Writer()
        .raw(ls::unhex("01 02 03"))
        .u16(body.size())
        .u8(1)
        .u16(seq)
        .raw(body)
        .raw(ls::unhex("04 05 06"))
        .u16(trailing < 0 ? body.size() : static_cast<size_t>(trailing))
        .take();
}

int PackInto(CNetPackCRS& framer, const ls::Bytes& msg, std::vector<char>& out, int room) {
    out.assign(static_cast<size_t>(room), 0);
    // The capacity goes in as the room available and on success comes back as the frame length,
    // equal to the return value. On failure the output keeps its full size.
    int capacity = room;
    const int rc = framer.Pack(reinterpret_cast<const char*>(msg.data()),
                               static_cast<int>(msg.size()), out.data(), &capacity);
    if (rc > 0) {
        EXPECT_EQ(capacity, rc);
        out.resize(static_cast<size_t>(rc));
    }
    return rc;
}

ls::Bytes Bytes(const std::vector<char>& v) {
    return ls::Bytes(v.begin(), v.end());
}

TEST(CNetPackCRS, TenByteMessagePacksIntoATwentyNineByteFrame) {
    CNetPackCRS framer(kKey);
    ls::ReferenceBlowfish reference(kKey);
    const ls::Bytes msg = Message(10);
    std::vector<char> out;
    ASSERT_EQ(PackInto(framer, msg, out, 100), 29);
    const ls::Bytes frame = Bytes(out);
    // 01 02 03 | N = 16 | version 1 | sequence 0
    EXPECT_EQ(ls::hex(ls::Bytes(frame.begin(), frame.begin() + 8)),
              ls::hex(ls::unhex("01 02 03 | 10 00 | 01 | 00 00")));
    // 04 05 06 | N again
    EXPECT_EQ(ls::hex(ls::Bytes(frame.begin() + 24, frame.end())),
              ls::hex(ls::unhex("04 05 06 | 10 00")));
    const ls::Bytes body(frame.begin() + 8, frame.begin() + 24);
    // Comparing the whole ciphertext also pins the padding bytes, which a check of the deciphered
    // message alone would miss.
    EXPECT_EQ(ls::hex(body), ls::hex(reference.encrypt(msg)));
    uint8_t plain[8];
    reference.decryptBlock(body.data(), plain);
    // The first deciphered block opens with the message length, low byte first, so 10 reads as 0a
    // 00.
    EXPECT_EQ(ls::hex(plain, 2), "0a 00");
    auto payload = reference.decrypt(body);
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(ls::hex(*payload), ls::hex(msg));
}

TEST(CNetPackCRS, SequenceNumbersAreConsecutiveAndWrap) {
    CNetPackCRS::Options options;
    // Two steps below the end of the 16-bit range, so three frames cross it: 65534 is sent as fe
    // ff, 65535 as ff ff, then 0, which leaves 1 as the next number.
    options.firstSequence = 65534;
    CNetPackCRS framer(kKey, options);
    std::vector<char> out;
    std::vector<std::string> seqs;
    for (int i = 0; i < 3; ++i) {
        ASSERT_GT(PackInto(framer, Message(4), out, 64), 0);
        // The sequence field sits at offset 6, behind the three marker bytes, the two bytes of N
        // and the version byte.
        seqs.push_back(ls::hex(reinterpret_cast<uint8_t*>(out.data()) + 6, 2));
    }
    EXPECT_EQ(seqs, (std::vector<std::string>{"fe ff", "ff ff", "00 00"}));
    EXPECT_EQ(framer.NextSequence(), 1);

    CNetPackCRS fresh(kKey);
    PackInto(fresh, Message(1), out, 64);
    EXPECT_EQ(ls::hex(reinterpret_cast<uint8_t*>(out.data()) + 6, 2), "00 00");
    PackInto(fresh, Message(1), out, 64);
    EXPECT_EQ(ls::hex(reinterpret_cast<uint8_t*>(out.data()) + 6, 2), "01 00");
}

TEST(CNetPackCRS, SequenceNumbersStayUniqueAcrossSendingThreads) {
    // All threads share this one framer without a lock of their own, so its counter alone has to
    // keep the numbers distinct.
    CNetPackCRS framer(kKey);
    constexpr int kPerThread = 500;
    std::vector<std::vector<uint16_t>> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            char out[64];
            const char msg[3] = {1, 2, 3};
            for (int i = 0; i < kPerThread; ++i) {
                int capacity = sizeof out;
                // A failed Pack records no number, so it shows up below as a total that falls
                // short.
                if (framer.Pack(msg, 3, out, &capacity) != 21) continue;  // N = 8
                seen[t].push_back(static_cast<uint16_t>(static_cast<uint8_t>(out[6]) |
                                                        (static_cast<uint8_t>(out[7]) << 8)));
            }
        });
    for (auto& t : threads) t.join();
    std::set<uint16_t> all;
    for (auto& v : seen) all.insert(v.begin(), v.end());
    // 4 * 500 = 2000 numbers stay far below 65536, so a wrap cannot be the cause of a repeat.
    EXPECT_EQ(all.size(), 4u * kPerThread);
}

struct PackCase {
    const char* name;
    int length;
    int room;
    // The frame length on success; -1 when the message or its body is over the limit, the length
    // is negative or the room is below the message; -2 when the message would fit the room but the
    // whole frame does not.
    int result;
};

class CrsPack : public ::testing::TestWithParam<PackCase> {};

TEST_P(CrsPack, ResultFollowsLengthAndRoom) {
    const auto& c = GetParam();
    CNetPackCRS framer(kKey);
    // Negative lengths cannot go through the helper: cast to size_t, -1 would ask Message for an
    // enormous buffer.
    if (c.length < 0) {
        char msg[8] = {}, out[64];
        int capacity = c.room;
        EXPECT_EQ(framer.Pack(msg, c.length, out, &capacity), c.result);
        return;
    }
    std::vector<char> out;
    EXPECT_EQ(PackInto(framer, Message(static_cast<size_t>(c.length)), out, c.room), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrsPack,
    ::testing::Values(PackCase{"Empty", 0, 64, 21},               // N = 8
                      PackCase{"Six", 6, 64, 21},                 // N = 8
                      PackCase{"Seven", 7, 64, 29},               // N = 16
                      PackCase{"Largest", 2558, 2573, 2573},      // N = 2560
                      PackCase{"LargestNoRoom", 2558, 2572, -2},  // frame does not fit
                      PackCase{"BodyTooLong", 2559, 4000, -1},    // N would be 2568
                      PackCase{"AtLimit", 2560, 4000, -1},        // N would be 2568
                      PackCase{"AboveLimit", 2561, 4000, -1},     // message above 2560
                      PackCase{"RoomBelowMessage", 20, 19, -1},   // capacity below the length
                      PackCase{"RoomBelowFrame", 20, 30, -2},     // N = 24 -> 37 bytes
                      PackCase{"NegativeLength", -1, 64, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CNetPackCRS, RelayOptionsAllowALargerBodyWithoutChangingTheRoomFrame) {
    CNetPackCRS::Options options;
    // The 4000-byte message needs N = 4008, which is above the default limit of 2560 and passes
    // only because of this setting. The framing still adds 13 bytes.
    options.maxBody = 8192;
    options.firstSequence = 4321;
    CNetPackCRS relay(kKey, options);
    EXPECT_EQ(relay.MaxBody(), 8192);
    std::vector<char> out;
    ASSERT_EQ(PackInto(relay, Message(4000), out, 9000), 4008 + 13);
    // 4321 is 0x10E1, stored low byte first.
    EXPECT_EQ(ls::hex(reinterpret_cast<uint8_t*>(out.data()) + 6, 2), "e1 10");
    // The room must hold the 4008-byte body, not just the 4000-byte message, since Unpack compares
    // it with N.
    char msg[4100];
    int room = sizeof msg;
    int consumed = 0;
    EXPECT_EQ(relay.Unpack(out.data(), static_cast<int>(out.size()), msg, &room, &consumed), 1);
    EXPECT_EQ(room, 4000);

    CNetPackCRS room2560(kKey);
    EXPECT_EQ(room2560.MaxBody(), DEF_MAX_BUFFER_LEN);
    EXPECT_EQ(room2560.HeaderLength(), 13);
    EXPECT_EQ(room2560.CheckPack(), 1);
}

TEST(CNetPackCRS, DefaultKeyIsTheSharedKeySetting) {
    const std::string key = platform::Settings::instance().getString("/crypto/sharedKey", "");
    ASSERT_EQ(key.size(), 8u);
    CNetPackCRS framer;
    ls::ReferenceBlowfish reference(key);
    std::vector<char> out;
    ASSERT_EQ(PackInto(framer, Message(10), out, 64), 29);
    // Equal ciphertext under a reference cipher keyed from the setting shows that the framer built
    // without arguments uses that same key.
    EXPECT_EQ(ls::hex(ls::Bytes(out.begin() + 8, out.begin() + 24)),
              ls::hex(reference.encrypt(Message(10))));
}

// Unpack of hand-made frames.
struct UnpackCase {
    const char* name;
    ls::Bytes input;
    int room;
    // 1 means one message was taken and 0 that more bytes are needed. Negative values tell what is
    // wrong: -3 the start marker, -4 a length above the limit or the room, -5 the end marker, -6
    // the trailing length, -7 the body.
    int result;
    int messageLength;  // when result is 1
    int consumed;       // when result is 1
};

ls::Bytes Concat(ls::Bytes a, const ls::Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

ls::Bytes Cut(ls::Bytes a, size_t n) {
    a.resize(n);
    return a;
}

ls::Bytes WithByte(ls::Bytes a, size_t at, uint8_t v) {
    // Uses at() so that an offset beyond the frame throws instead of writing outside it.
    a.at(at) = v;
    return a;
}

std::vector<UnpackCase> UnpackCases() {
    ls::ReferenceBlowfish ref(kKey);
    const ls::Bytes ten = ref.encrypt(Message(10));  // 16 bytes
    const ls::Bytes good = Frame(ten, 9);            // 29 bytes
    // A body whose length field says 7 in an 8-byte envelope: only 6 fit.
    uint8_t plain[8] = {7, 0, 1, 2, 3, 4, 5, 6};
    uint8_t bad[8];
    // Enciphers the raw block directly, because the reference's encrypt writes a correct length
    // field and could not produce this body.
    ref.encryptBlock(plain, bad);
    // 2568 is the first multiple of 8 above 2560. The case cut to 13 bytes expects the same -4, so
    // the length must be refused from the header, without waiting for the body.
    ls::Bytes big(2568, 0);
    // In the good frame the body fills offsets 8 to 23, the end marker 24 to 26 and the trailing N
    // 27 and 28. So changing offset 2 spoils the start, 25 the end marker, and 5 and 7 only the
    // version and the high sequence byte. Thirteen bytes still give 0, as N = 16 calls for 29.
    // Room 15 is refused although the message has 10 bytes, because N is 16.
    return {
        {"Complete", good, 2560, 1, 10, 29},
        {"WithTheNextFrameBehind", Concat(good, Frame(ref.encrypt(Message(1)))), 2560, 1, 10, 29},
        {"TwelveBytes", Cut(good, 12), 2560, 0, 0, 0},
        {"ThirteenBytes", Cut(good, 13), 2560, 0, 0, 0},
        {"BodyShort", Cut(good, 28), 2560, 0, 0, 0},
        {"BadStart", WithByte(good, 2, 0x09), 2560, -3, 0, 0},
        {"BadEnd", WithByte(good, 25, 0x00), 2560, -5, 0, 0},
        {"TrailingLengthDiffers", Frame(ten, 0, 24), 2560, -6, 0, 0},
        {"BodyDoesNotDecipher", Frame(ls::Bytes(bad, bad + 8)), 2560, -7, 0, 0},
        {"BodyNotBlocks", Frame(ls::Bytes(12, 0)), 2560, -7, 0, 0},
        {"EmptyBody", Frame(ls::Bytes()), 2560, -7, 0, 0},
        {"LengthAboveLimit", Frame(big), 4000, -4, 0, 0},
        {"LengthAboveLimitHeaderOnly", Cut(Frame(big), 13), 4000, -4, 0, 0},
        {"LengthAboveRoom", good, 15, -4, 0, 0},
        {"VersionAndSequenceNotExamined", WithByte(WithByte(good, 5, 9), 7, 0xAA), 2560, 1, 10, 29},
    };
}

class CrsUnpack : public ::testing::TestWithParam<UnpackCase> {};

TEST_P(CrsUnpack, TakesOneFrameOrReportsWhy) {
    const auto& c = GetParam();
    CNetPackCRS framer(kKey);
    std::vector<char> out(static_cast<size_t>(std::max(c.room, 1)), 0);
    int room = c.room;
    // Unpack must leave this marker value alone unless it returns 1, so a caller cannot skip bytes
    // after an incomplete or broken frame.
    int consumed = -1;
    EXPECT_EQ(framer.Unpack(reinterpret_cast<const char*>(c.input.data()),
                            static_cast<int>(c.input.size()), out.data(), &room, &consumed),
              c.result);
    if (c.result == 1) {
        EXPECT_EQ(room, c.messageLength);
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_EQ(ls::hex(reinterpret_cast<uint8_t*>(out.data()), static_cast<size_t>(room)),
                  ls::hex(Message(static_cast<size_t>(c.messageLength))));
    } else {
        EXPECT_EQ(consumed, -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CrsUnpack, ::testing::ValuesIn(UnpackCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CNetPackCRS, PackedFramesUnpackOneAfterAnother) {
    // Two objects with the same key, so unpacking cannot depend on state left behind by packing.
    CNetPackCRS sender(kKey), receiver(kKey);
    std::vector<char> stream;
    for (int len : {0, 10, 300, 2558}) {
        std::vector<char> out;
        ASSERT_GT(PackInto(sender, Message(static_cast<size_t>(len)), out, 4000), 0);
        stream.insert(stream.end(), out.begin(), out.end());
    }
    size_t at = 0;
    std::vector<int> lengths;
    while (at < stream.size()) {
        char msg[DEF_MAX_BUFFER_LEN];
        int room = sizeof msg;
        int consumed = 0;
        ASSERT_EQ(receiver.Unpack(stream.data() + at, static_cast<int>(stream.size() - at), msg,
                                  &room, &consumed),
                  1);
        lengths.push_back(room);
        // The consumed count covers the whole frame, so the next pass begins at the following
        // start marker and the last one ends exactly at the end of the stream.
        at += static_cast<size_t>(consumed);
    }
    EXPECT_EQ(lengths, (std::vector<int>{0, 10, 300, 2558}));
}

}  // namespace
