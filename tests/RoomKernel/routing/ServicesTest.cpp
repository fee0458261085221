// The sending operations of the base, mic and value-added services: the bytes
// each one queues, written out by hand field by field.
#include <gtest/gtest.h>

#include "RoomKernel/CRoomKernel.h"
#include "RoomKernel/api/RoomCallbackRecords.h"
#include "localservice/common/Bytes.h"
#include "tests/RoomKernel/session/FakeKernelService.h"

namespace {

using ls::Bytes;
using ls::hex;
using ls::unhex;

// 90001 = 0x15f91, 5 and the room 7, little-endian.
#define SELF "91 5f 01 00 00 00 00 00 "
// Each macro is a string literal with a trailing space, so the compiler joins it to the literals
// around it. Each stands for one eight-byte id field, low byte first.
#define FIVE "05 00 00 00 00 00 00 00 "
#define ZERO8 "00 00 00 00 00 00 00 00 "

// Every test starts with a fresh kernel already in room 7 as user 90001, and with an empty send
// queue.
class ServicesTest : public ::testing::Test {
  protected:
    ServicesTest() {
        // The service has to be attached before LoginRoom, which connects through it. Without a
        // service the operations return 0.
        kernel.SetKernelService(&service);
        service.user.miUserId = 90001;
        // EXPECT is used because gtest's ASSERT macros return from the function and do not compile
        // in a constructor.
        EXPECT_EQ(kernel.BaseKernel().LoginRoom(7, "127.0.0.1", 4100, "", "AA:BB"), 1);
    }
    // Gives an empty text when nothing was queued, since back() on an empty vector is undefined. A
    // missing message then shows up as a plain mismatch.
    std::string Last() { return service.sent.empty() ? "" : hex(service.sent.back()); }

    // Declared before the kernel so that it is destroyed after it: the kernel is given a pointer
    // to this object.
    FakeKernelService service;
    CRoomKernel kernel;
};

// One table row. The lambdas capture nothing, which is what lets them convert to a plain function
// pointer. The bars and spaces in the hex text only separate fields for the reader.
struct SendCase {
    const char* name;
    int (*send)(CRoomKernel& k);
    const char* hex;
};

// Each row opens with the message id, low byte first: "20 15" is 0x1520. Where a body length is
// written it leaves out the sender id that ends the message. In the public chat 1a 00 is 26: two
// empty texts (2 + 2), "hello" (5), two ids (8 + 8) and the private flag (1).
const SendCase kSends[] = {
    {"flowers", [](CRoomKernel& k) { return k.BaseKernel().SendFlowers(5, 3); },
     "20 15 | 00 00 00 00 | " FIVE "| " SELF "| 00 | 03 00 00 00"},
    {"public chat keeps the receiver in the body",
     [](CRoomKernel& k) { return k.BaseKernel().SendChat(0, 5, "", "", "hello"); },
     "07 15 | 07 00 00 00 | " ZERO8 "| 1a 00 | 00 00 | 00 00 | 68 65 6c 6c 6f | " SELF "| " FIVE
     "| 00 | " SELF},
    {"private chat", [](CRoomKernel& k) { return k.BaseKernel().SendChat(1, 5, "m", "c", "hi"); },
     "07 15 | 07 00 00 00 | " FIVE "| 19 00 | 01 00 6d | 01 00 63 | 68 69 | " SELF "| " FIVE
     "| 01 | " SELF},
    {"hermit", [](CRoomKernel& k) { return k.BaseKernel().ChangeHermitState(true); },
     "f3 14 | " SELF "| 01 | 01"},
    {"operate with a null reason",
     [](CRoomKernel& k) { return k.BaseKernel().OperateOnUser(5, 3, 60, nullptr); },
     "af 15 | " SELF "| 03 | " FIVE "| 3c 00 00 00 | 00 00"},
    {"black list query", [](CRoomKernel& k) { return k.BaseKernel().QueryBlackList(); },
     "09 15 | " SELF},
    {"black ip list query", [](CRoomKernel& k) { return k.BaseKernel().QueryBlackIPList(); },
     "0b 15 | " SELF},
    {"hall state", [](CRoomKernel& k) { return k.BaseKernel().ChangeHallState(3, 1); },
     "22 15 | " SELF "| 07 00 00 00 | 03 00 | 01 00 00 00 | 00 00"},
    {"broadcast abc", [](CRoomKernel& k) { return k.BaseKernel().SendBroadcast("abc"); },
     "f0 14 | " SELF "| 04 00 | 61 62 63 00"},
    {"empty broadcast", [](CRoomKernel& k) { return k.BaseKernel().SendBroadcast(""); },
     "f0 14 | " SELF "| 01 00 | 00"},
    {"room property",
     [](CRoomKernel& k) { return k.BaseKernel().ChangeRoomProperty(1, "pw", "t", "s"); },
     "01 15 | " SELF "| 01 00 74 | 01 00 73 | 02 00 70 77 | 01"},
    {"general pack", [](CRoomKernel& k) { return k.BaseKernel().SendGeneralPack(5, 9); },
     "08 15 | 07 00 00 00 | " FIVE "| 12 00 | " SELF "| " FIVE "| 09 00 | " SELF},
    {"three info items",
     [](CRoomKernel& k) {
         // After a one-byte count, each item is its number, a two-byte length and the text. The
         // empty text of item 2 still writes its length, giving 02 00 00.
         UserInfoChangeItem items[3] = {{1, "a"}, {2, ""}, {3, "bc"}};
         return k.BaseKernel().ChangeUserInfo(items, 3);
     },
     "b2 15 | " SELF "| 03 | 01 01 00 61 | 02 00 00 | 03 02 00 62 63"},
    {"no info items", [](CRoomKernel& k) { return k.BaseKernel().ChangeUserInfo(nullptr, 0); },
     "b2 15 | " SELF "| 00"},
    {"apply for a mic", [](CRoomKernel& k) { return k.MediaKernel().ApplyMicrophone(); },
     "dc 14 | " SELF},
    {"manage mic", [](CRoomKernel& k) { return k.MediaKernel().ManageMicrophone(5, 3, 1); },
     "2a 15 | " SELF "| 03 00 | " FIVE "| 01"},
    {"insert into mic", [](CRoomKernel& k) { return k.MediaKernel().InsertIntoMicrophone(5, 2); },
     "eb 14 | " SELF "| " FIVE "| 02"},
    {"stop speaking", [](CRoomKernel& k) { return k.MediaKernel().StopSpeak(); }, "e3 14 | " SELF},
    {"mic time limit", [](CRoomKernel& k) { return k.MediaKernel().ChangeMicTimeLimit(1, 10); },
     "e9 14 | " SELF "| 0a | 01"},
    {"mic state", [](CRoomKernel& k) { return k.MediaKernel().ControlMicState(2, 1, 1); },
     "2c 15 | " SELF "| 01 | 02 00 | 01 00"},
    {"receive state order second first third",
     [](CRoomKernel& k) { return k.MediaKernel().ChangeUserRecvState(1, 2, 3); },
     "2d 15 | " SELF "| 02 | 01 | 03"},
    {"query user state", [](CRoomKernel& k) { return k.MediaKernel().QueryUserState(5); },
     "23 15 | " FIVE},
    {"user state", [](CRoomKernel& k) { return k.MediaKernel().ChangeUserState(4, 1); },
     "1b 15 | " SELF "| 04 00 | 01"},
    {"speaker list of an empty mic",
     [](CRoomKernel& k) {
         // The speaker is left unset and goes out as eight zero bytes, which marks the mic as
         // empty and ends the message there.
         SpeakerInfo s;
         s.destination = 5;
         s.micIndex = 1;
         s.hasAudio = 1;  // ignored: nothing follows an empty mic
         return k.MediaKernel().SendSpeakerInfoList(s);
     },
     "27 15 | 01 | " FIVE "| 01 | " ZERO8},
    {"speaker list with audio only",
     [](CRoomKernel& k) {
         SpeakerInfo s;
         s.micIndex = 2;
         // A speaker other than zero makes the audio and video flags follow, each with its block
         // only when the flag is set. Here that gives 01 with the audio block, then a bare 00.
         s.speaker = 5;
         s.hasAudio = 1;
         // The fields take 1, 4, 2, 1, 1 and 4 bytes, 13 in all. 44100 is 0xAC44 and so appears as
         // 44 ac 00 00.
         s.audio = {4, 44100, 64, 2, 16, 100};
         s.video.width = 320;  // not sent: no video flag
         return k.MediaKernel().SendSpeakerInfoList(s);
     },
     "27 15 | 01 | " ZERO8 "| 02 | " FIVE "| 01 | 04 44 ac 00 00 40 00 02 10 64 00 00 00 | 00"},
    {"voice chat request", [](CRoomKernel& k) { return k.MediaKernel().RequestVoiceChat(5); },
     "d2 14 | " SELF "| " FIVE},
    {"voice chat answer", [](CRoomKernel& k) { return k.MediaKernel().RespondVoiceChat(5); },
     "d3 14 | " SELF "| " FIVE},
    {"voice chat stop", [](CRoomKernel& k) { return k.MediaKernel().StopVoiceChat(5); },
     "d5 14 | " SELF "| " FIVE},
    {"avs change", [](CRoomKernel& k) { return k.MediaKernel().ChangeUserAVS(5, 6); },
     "a6 15 | " SELF "| 05 00 00 00 | 06 00"},
    {"gift", [](CRoomKernel& k) { return k.ValueAddedKernel().UseGiftProp(5, 12, "rose", 2); },
     "93 15 | " SELF "| " FIVE "| 0c 00 00 00 | 04 00 72 6f 73 65 | 02 00 00 00"},
    {"extended gift",
     [](CRoomKernel& k) {
         // The null last text is accepted and the record simply ends in zeros. Unlike the plain
         // gift, this one writes the length of the name in four bytes, not two.
         return k.ValueAddedKernel().UseGiftPropEx(5, 12, "rose", 2, 0, nullptr);
     },
     "d2 15 | " SELF "| " FIVE
     "| 0c 00 00 00 | 04 00 00 00 72 6f 73 65 | 02 00 00 00 | 00 | 00 00 00 00 |"
     " 00 00 00 00"},
    {"loudspeaker abc",
     [](CRoomKernel& k) { return k.ValueAddedKernel().SendLoudSpeaker(1, "abc", ""); },
     "9a 15 | " SELF "| 00 00 | " ZERO8
     "| 00 00 | 01 | 00 00 00 00 00 | 18 00 | 00 00 | 00 00 | 61 62 63 | " SELF "| " ZERO8 "| 00"},
};

// Combines the logged-in fixture with the table, so no row can see what another one sent.
class Sends : public ServicesTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(Sends, QueueTheRecordsBytes) {
    EXPECT_EQ(GetParam().send(kernel), 1);
    // Exactly one message also proves that logging in queued nothing by itself. ASSERT stops here
    // because the comparison below means little without that message.
    ASSERT_EQ(service.sent.size(), 1u);
    // The expected text goes through unhex and hex again, which drops the separators and gives
    // both sides the same form.
    EXPECT_EQ(Last(), hex(unhex(GetParam().hex)));
}

// Test names may hold only letters, digits and underscores, so "hall state" becomes hall_state.
// Names must also be unique, so two rows must not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Services, Sends, ::testing::ValuesIn(kSends), [](const auto& info) {
    std::string n = info.param.name;
    // The cast below is needed because isalnum is undefined for negative char values.
    for (auto& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

TEST_F(ServicesTest, TextsAreCutToTheirFields) {
    // Longer than each of the limits checked below: 1024, 512 and 255 characters.
    std::string big(2000, 'x');
    // The 21 is the two text lengths (2 + 2), two ids (8 + 8) and the private flag (1). The
    // message text itself is empty.
    kernel.BaseKernel().SendChat(0, 0, big.c_str(), "", "");
    // mood cut to 1024: B = 1024 + 21; message = 2 + 4 + 8 + 2 + B + 8.
    EXPECT_EQ(service.sent.back().size(), 2u + 4 + 8 + 2 + 1024 + 21 + 8);
    kernel.BaseKernel().SendBroadcast(big.c_str());
    ls::Reader r(service.sent.back());
    // Skips the message id and the sender, up to the text length.
    r.skip(2 + 8);
    // The length counts the closing zero, as "abc" goes out with length 4: 512 characters are kept
    // and one zero follows.
    EXPECT_EQ(r.u16(), 513);
    EXPECT_EQ(r.left(), 513u);
    kernel.ValueAddedKernel().UseGiftPropEx(5, 1, big.c_str(), 1, 0, big.c_str());
    ls::Reader g(service.sent.back());
    // Skips the message id, sender, receiver and gift number, up to the four-byte length of the
    // name.
    g.skip(2 + 8 + 8 + 4);
    EXPECT_EQ(g.u32(), 255u);
}

TEST_F(ServicesTest, NothingIsSentWithoutASession) {
    CRoomKernel unbound;  // no kernel service: the services have nowhere to send
    EXPECT_EQ(unbound.BaseKernel().SendFlowers(5, 1), 0);
    EXPECT_EQ(unbound.MediaKernel().ApplyMicrophone(), 0);
    EXPECT_EQ(unbound.ValueAddedKernel().UseGiftPropEx(5, 1, "a", 1, 0, ""), 0);
}

TEST_F(ServicesTest, ServicesAreFoundByTheirIds) {
    void* p = nullptr;
    EXPECT_TRUE(kernel.QueryKernel(200, &p));
    // The lookup hands out a void pointer, so it must be the address of the interface part, which
    // can differ from that of the whole object. Callers have to cast back to exactly this
    // interface.
    EXPECT_EQ(p, static_cast<IMediaKernel*>(&kernel.MediaKernel()));
    EXPECT_TRUE(kernel.QueryKernel(300, &p));
    EXPECT_EQ(p, static_cast<IValueAddedKernel*>(&kernel.ValueAddedKernel()));
    // p still holds the pointer from the lookup of 300, so the null below shows that a failed
    // lookup overwrites it.
    EXPECT_FALSE(kernel.QueryKernel(400, &p));
    EXPECT_EQ(p, nullptr);
}

}  // namespace
