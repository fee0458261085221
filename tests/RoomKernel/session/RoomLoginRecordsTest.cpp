// Wire forms of the room-entry records, against bytes written by hand from
// the field tables.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "RoomKernel/CBaseKernel.h"
#include "RoomKernel/api/IRoomKernelService.h"
#include "RoomKernel/base/pack/RoomLoginRecords.h"
#include "localservice/common/Bytes.h"

namespace {

using ls::Bytes;
using ls::unhex;

// Records the messages the base service sends.
class CapturingSession : public IRoomKernelService {
  public:
    void SetLastError(unsigned int) override {}
    KernelUserInfo GetUserInfo() override { return user; }
    int SendData(const char* data, unsigned short length) override {
        // Copies the bytes, so a test can still compare them after the sender has reused its
        // buffer.
        sent.emplace_back(reinterpret_cast<const uint8_t*>(data),
                          reinterpret_cast<const uint8_t*>(data) + length);
        return 1;
    }
    int EnterRoom(uint32_t roomId, const char*, unsigned short) override {
        room = roomId;
        // Counts calls rather than rooms, which lets a test tell a second entry from one that was
        // skipped.
        ++enters;
        return 1;
    }
    void LeaveRoom(uint32_t roomId) override {
        // Leaving a room other than the current one changes nothing; 0 stands for no current room.
        if (roomId == room) room = 0;
    }
    uint32_t GetCurrRoomID() override { return room; }
    void StoreValue(uint32_t, uint32_t*) override {}
    void StoreValue2(uint32_t, uint32_t*) override {}

    KernelUserInfo user;
    uint32_t room = 0;
    int enters = 0;
    std::vector<Bytes> sent;
};

// Packs any record, id included, into a buffer of 6144 bytes. A result of zero or less becomes an
// empty vector, so a test can check for a refused pack by comparing with Bytes{}.
template <class R>
Bytes pack(R& record) {
    char buf[6144];
    int n = record.PackMessage(buf, sizeof(buf));
    return n > 0 ? Bytes(buf, buf + n) : Bytes{};
}

TEST(RoomLoginRecords, GuestSendsTheVisitorRequestAndNoLogin) {
    CapturingSession session;
    CBaseKernel base;
    base.SetRoomKernelService(&session);
    base.SetClientInfo("2.41.390", 0, 19);
    ASSERT_EQ(base.LoginRoom(7, "127.0.0.1", 4100, "", "AA:BB"), 1);
    // The capturing session opens no connection, so the test reports the connect itself; the base
    // service sends its first message in answer to this call.
    base.OnRoomConnected();
    ASSERT_EQ(session.sent.size(), 1u);
    // id 5335 | text "1.01"
    EXPECT_EQ(ls::hex(session.sent[0]), ls::hex(unhex("D7 14 | 04 00 31 2E 30 31")));
}

TEST(RoomLoginRecords, LoginRequestHasTwoHundredFiftyThreeBytesPlusTheDeviceId) {
    // The user info stays at its defaults here, and that is what makes the entry a guest's. Tests
    // that set a user id get the login request instead.
    CapturingSession session;
    session.user.miUserId = 1234567;
    session.user.mstrUserName = "abcdefghijklmnopqrst";  // 20 bytes
    session.user.miPhotoNum = 7;
    session.user.mstrPassDigest =
        "cd98f00b204e9800998ecf84";  // MD5 of the empty text, digits 6 to 29
    CBaseKernel base;
    base.SetRoomKernelService(&session);
    base.SetClientInfo("2.41.390", 0, 19);
    ASSERT_EQ(base.LoginRoom(4660, "127.0.0.1", 4100, "", "AA:BB"), 1);
    base.OnRoomConnected();
    ASSERT_EQ(session.sent.size(), 1u);

    std::string expect =
        "FC 14"                                                                // id 5372
        "| 08 00 32 2E 34 31 2E 33 39 30"                                      // version "2.41.390"
        "| 34 12 00 00"                                                        // room 4660
        "| 87 D6 12 00 00 00 00 00"                                            // user 1234567
        "| 14 00 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74"  // name
        "| 07 00"                                                              // photo
        "| 00 00"        // room password, empty
        "| 13"           // product 19
        "| 00 00 00 00"  // client flag
        "| 18 00 63 64 39 38 66 30 30 62 32 30 34 65 39 38 30 30 39 39 38 65 63 66 38 34"  // digest
        "| 00"   // reserved
        "| 11";  // 17 items
    // Sixteen items of 10 bytes each: a 4-byte kind, a 4-byte n and a 2-byte text length of 0.
    // Only the low byte of the kind varies, as kinds stay below 256. An empty text still declares
    // n = 1, because an item with n = 0 is refused on reading.
    for (int kind = 0; kind < 16; ++kind) {
        char item[64];
        std::snprintf(item, sizeof(item), "| %02X 00 00 00 01 00 00 00 00 00",
                      kind);  // kind, n = 1, empty text
        expect += item;
    }
    expect += "| 10 00 00 00 05 00 00 00 05 00 41 41 3A 42 42";  // kind 16, n = 5, "AA:BB"
    EXPECT_EQ(ls::hex(session.sent[0]), ls::hex(unhex(expect)));
    // The part before the items takes 83 bytes and 17 items with empty texts take 170, which gives
    // 253. The five characters of "AA:BB" come on top, so the message has 258 bytes.
    EXPECT_EQ(session.sent[0].size(), 253u + 5u);
}

TEST(RoomLoginRecords, LoginCutsLongTextsAndSetsTheFlagToOne) {
    CapturingSession session;
    session.user.miUserId = 5;
    session.user.mstrUserName = std::string(40, 'n');
    CBaseKernel base;
    base.SetRoomKernelService(&session);
    base.SetClientInfo("0123456789ABCDEF", 9, 19);
    // Each input is longer than its field allows: 16 bytes of version for 10, 40 of name for 20
    // and 300 of room password for 128. The client flag goes in as 9 and is expected to come out
    // as 1.
    base.LoginRoom(1, "h", 1, std::string(300, 'p').c_str(), "");
    base.OnRoomConnected();
    ASSERT_EQ(session.sent.size(), 1u);
    ls::Reader r(session.sent[0]);
    // Steps over the message id. The reader moves strictly forward, so each skip must match the
    // width of the fields it passes.
    r.skip(2);
    EXPECT_EQ(r.text16(), "0123456789");  // cut to 10 bytes
    // Room id, 4 bytes, and user id, 8 bytes.
    r.skip(12);
    EXPECT_EQ(r.text16(), std::string(20, 'n'));
    // The photo number, 2 bytes.
    r.skip(2);
    EXPECT_EQ(r.text16(), std::string(128, 'p'));
    EXPECT_EQ(r.u8(), 19);
    EXPECT_EQ(r.u32(), 1u);
}

TEST(RoomLoginRecords, LoginRoomForTheCurrentRoomDoesNotReenter) {
    CapturingSession session;
    CBaseKernel base;
    EXPECT_EQ(base.LoginRoom(3, "h", 1, "", ""), 0);  // no session bound
    base.SetRoomKernelService(&session);
    EXPECT_EQ(base.LoginRoom(3, "h", 1, "", ""), 1);
    // The session already reports room 3 as current, so the call succeeds without another
    // EnterRoom; the counter below stays at 1.
    EXPECT_EQ(base.LoginRoom(3, "h", 1, "", ""), 1);
    EXPECT_EQ(session.enters, 1);
    // Logging out of a room that is not current must leave room 3 in place.
    base.LogoutRoom(4);
    EXPECT_EQ(session.room, 3u);
    base.LogoutRoom(3);
    EXPECT_EQ(session.room, 0u);
}

TEST(RoomLoginRecords, ReadingALoginItemWithLengthZeroFailsTheRequest) {
    // 5372 with zero scalars and empty texts, one item of declared length 0.
    Bytes msg = unhex(
        "FC 14 | 00 00 | 00 00 00 00 | 00 00 00 00 00 00 00 00 | 00 00 | 00 00 | 00 00 | 00 |"
        "00 00 00 00 | 00 00 | 00 | 01 | 03 00 00 00 00 00 00 00 00 00");
    STRU_RX_CL_CRS_LOGIN_HALL_RQ_2007 rq{};
    CPackStream s(reinterpret_cast<const char*>(msg.data()), static_cast<int>(msg.size()));
    uint16_t id = 0;
    // Serialize starts behind the message id, so the id has to be taken off the stream first.
    // UnpackMessage, used in other tests, gets the whole message instead.
    s.Scalar(id);
    EXPECT_EQ(rq.Serialize(s), -1);
    // The item array exists although the read failed, with the kind read before the bad length was
    // met. Clean is therefore needed after a failure too.
    ASSERT_NE(rq.mpItems, nullptr);
    EXPECT_EQ(rq.mpItems[0].miKind, 3u);
    rq.Clean();
    // A request that names items it does not hold packs to nothing.
    STRU_RX_CL_CRS_LOGIN_HALL_RQ_2007 bad{};
    // The count says one item while the item pointer is still null, so packing has to stop before
    // it follows the pointer.
    bad.mbyItemCount = 1;
    EXPECT_EQ(pack(bad), Bytes{});
}

TEST(RoomLoginRecords, KeepAliveAndClientKeyMessages) {
    RoomKeepAlive alive{};
    alive.miUserId = 90001;  // 0x15F91
    alive.miRoomId = 7;
    EXPECT_EQ(ls::hex(pack(alive)),
              ls::hex(unhex("E3 15 | 91 5F 01 00 00 00 00 00 | 07 00 00 00")));

    RoomKeyMessage key{};
    key.miKind = 1;
    key.miUserId = 90001;
    key.miWordCount = 4;
    key.miByteCount = 16;
    // The words lie in memory with their low byte first, so the first one is sent as 61 FF FF FF.
    const uint32_t p[4] = {0xFFFFFF61u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::memcpy(key.mbyNumber, p, 16);
    EXPECT_EQ(ls::hex(pack(key)),
              ls::hex(unhex("83 15 | 01 00 00 00 | 91 5F 01 00 00 00 00 00 | 04 00 00 00 |"
                            "10 00 00 00 | 61 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF")));
    // A byte count above the number's array writes no number.
    key.miByteCount = 17;
    // The id takes 2 bytes, and kind, user id, word count and byte count take 4 + 8 + 4 + 4 = 20.
    // The message is still sent, just without the number.
    EXPECT_EQ(pack(key).size(), 2u + 20u);
}

TEST(RoomLoginRecords, CarrierReadsItsInnerMessageOnlyWhenItArrivedWhole) {
    struct Case {
        const char* bytes;
        int result;
        uint16_t length;
    };
    const Case cases[] = {
        {"CE 14 | 07 00 00 00 | 03 00 | AA BB CC", 1, 3},   // whole
        {"CE 14 | 07 00 00 00 | 04 00 | AA BB CC", -1, 4},  // one byte short
        {"CE 14 | 07 00 00 00 | 00 00", 1, 0},              // empty inner message
        {"CE 14 | 07 00 00 00 | FF FF | AA", -1, 0xFFFF},   // above the array
    };
    for (const Case& c : cases) {
        Bytes msg = unhex(c.bytes);
        auto pack = std::make_unique<GeneralPack>();
        CPackStream s(reinterpret_cast<const char*>(msg.data()), static_cast<int>(msg.size()));
        uint16_t id = 0;
        s.Scalar(id);
        EXPECT_EQ(pack->Serialize(s), c.result) << c.bytes;
        // Room id and declared length are read before the inner bytes are checked, so both hold
        // their wire values even when the result is -1. In the second case the length stays 4
        // although three bytes came.
        EXPECT_EQ(pack->miInnerLength, c.length);
        EXPECT_EQ(pack->miRoomId, 7u);
    }
}

TEST(RoomLoginRecords, ShortLoginAnswerIsASuccessWithEmptyTexts) {
    Bytes msg = unhex("8C 15 | 2A 00 00 00 | 00");  // token 42, result 0, nothing else
    LoginRoomAnswer a{};
    // The message ends right after the result byte. The missing fields do not fail the read; they
    // stay empty or zero, and the login counts as a success.
    EXPECT_EQ(
        a.UnpackMessage(reinterpret_cast<const char*>(msg.data()), static_cast<int>(msg.size())),
        1);
    EXPECT_EQ(a.miToken, 42u);
    EXPECT_EQ(a.mbyResult, 0);
    EXPECT_STREQ(a.mszTopic, "");
    EXPECT_EQ(a.miRoomProperty, 0);
}

TEST(RoomLoginRecords, ServerKeyMessageAllocatesOnlyWhatArrived) {
    // kind 1, user 5, byte, 4 words, n, number
    Bytes whole = unhex(
        "84 15 | 01 00 00 00 | 05 00 00 00 00 00 00 00 | 00 | 04 00 00 00 | 03 00 00 00 | 11 22 "
        "33");
    RoomKeyMessageS2C m{};
    CPackStream s(reinterpret_cast<const char*>(whole.data()), static_cast<int>(whole.size()));
    uint16_t id;
    s.Scalar(id);
    ASSERT_EQ(m.Serialize(s), 1);
    ASSERT_NE(m.mpNumber, nullptr);
    // The third and last of the declared bytes, which shows that the number was copied to its end.
    EXPECT_EQ(m.mpNumber[2], 0x33);
    // Clean also resets the pointer to null, so the record does not keep a dangling address.
    m.Clean();
    EXPECT_EQ(m.mpNumber, nullptr);

    Bytes huge = unhex(
        "84 15 | 01 00 00 00 | 05 00 00 00 00 00 00 00 | 00 | 04 00 00 00 | FF FF FF FF | 11 22 "
        "33");
    RoomKeyMessageS2C h{};
    CPackStream t(reinterpret_cast<const char*>(huge.data()), static_cast<int>(huge.size()));
    t.Scalar(id);
    // The declared count is 4294967295 but three bytes follow. The read fails with the pointer
    // still null, so a hostile or damaged count cannot cause a huge allocation.
    EXPECT_EQ(h.Serialize(t), -1);
    EXPECT_EQ(h.mpNumber, nullptr);
}

TEST(RoomLoginRecords, CipherMessageBounds) {
    Bytes ok = unhex("85 15 | 03 00 00 00 | 01 02 03");
    auto m = std::make_unique<RoomCipherMessage>();
    EXPECT_EQ(
        m->UnpackMessage(reinterpret_cast<const char*>(ok.data()), static_cast<int>(ok.size())), 1);
    EXPECT_EQ(m->miLength, 3u);
    EXPECT_EQ(m->mbyData[2], 3);
    // The first length, 4, is one more than the three bytes that follow. The second, 01 18 00 00,
    // is 0x1801 or 6145, one above 6144.
    for (const char* bad :
         {"85 15 | 04 00 00 00 | 01 02 03", "85 15 | 01 18 00 00 | 01 02 03"}) {  // short; 6145
        Bytes b = unhex(bad);
        auto c = std::make_unique<RoomCipherMessage>();
        CPackStream s(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
        uint16_t id;
        s.Scalar(id);
        EXPECT_EQ(c->Serialize(s), -1) << bad;
    }
}

TEST(RoomLoginRecords, Message5424ListsAreCutToWhatTheBytesCanHold) {
    // title "T", A = 1, B = 0xFFFF; one pair for A, then nothing.
    Bytes msg = unhex("30 15 | 01 00 54 | 01 00 | FF FF | 01 00 61 02 00 62 63");
    RoomMessage5424 m{};
    m.UnpackMessage(reinterpret_cast<const char*>(msg.data()), static_cast<int>(msg.size()));
    EXPECT_STREQ(m.mszTitle, "T");
    // The A pair uses up the last 7 bytes: "a" with its length takes 3, "bc" takes 4. Nothing is
    // left for B, so its declared 65535 pairs become 0 and no list is allocated.
    ASSERT_EQ(m.miCountA, 1);
    EXPECT_STREQ(m.mpListA[0].mszName, "a");
    EXPECT_STREQ(m.mpListA[0].mszText, "bc");
    EXPECT_EQ(m.miCountB, 0);
    EXPECT_EQ(m.mpListB, nullptr);
    m.Clean();
}

TEST(RoomLoginRecords, VisitorAnswerAndMessage5533) {
    Bytes v = unhex("D8 14 | 91 5F 01 00 00 00 00 00 | 03 00 67 75 65 | 03 00");
    VisitorIdAnswer a{};
    a.UnpackMessage(reinterpret_cast<const char*>(v.data()), static_cast<int>(v.size()));
    // 91 5F 01 is 0x15F91 with the low byte first, which is 90001.
    EXPECT_EQ(a.miVisitorId, 90001);
    EXPECT_STREQ(a.mszNickName, "gue");
    EXPECT_EQ(a.miPhotoNum, 3);
    Bytes m = unhex("9D 15 | 09 00 00 00 00 00 00 00 | 0A 00 00 00");
    RoomMessage5533 r{};
    r.UnpackMessage(reinterpret_cast<const char*>(m.data()), static_cast<int>(m.size()));
    EXPECT_EQ(r.miUserId, 9);
    EXPECT_EQ(r.miValue, 10u);
}

}  // namespace
