// The room message catalogue from the carrier to the receivers: the "to me"
// filter, the per-id filters and the records built for the receivers. Server
// messages are written with the stand-ins' own byte writer.
#include <gtest/gtest.h>

#include "RoomKernel/CRoomKernel.h"
#include "RoomKernel/RoomKernelSettingKeys.h"
#include "localservice/common/Bytes.h"
#include "localservice/room/RoomWire.h"
#include "platform/foundation/Settings.h"
#include "tests/RoomKernel/routing/RoomRecorders.h"
#include "tests/RoomKernel/session/FakeKernelService.h"

namespace {

using ls::Bytes;
using ls::Writer;
using rectest::BaseRecorder;
using rectest::MediaRecorder;
using rectest::RecorderRoot;
using rectest::ValueAddedRecorder;

// The id of the logged-in client. It is far from kOther, so a sender and a receiver swapped by
// mistake show up in the expected line.
constexpr int64_t kSelf = 90001;
constexpr int64_t kOther = 5;

// Drives the room kernel without a network: a fake service stands in for the connection and holds
// the queued tasks. GoogleTest builds a new fixture for each test, so log and login start fresh.
class RoutingTest : public ::testing::Test {
  protected:
    // The service and the receivers are set before LoginRoom, and the user id is put into the
    // service before it too. Room 7 is the room Receive packs its messages for.
    RoutingTest() : base(log), media(log), va(log), root(&base, &media, &va) {
        kernel.SetKernelService(&service);
        kernel.SetProcess(&root);
        service.user.miUserId = kSelf;
        EXPECT_EQ(kernel.BaseKernel().LoginRoom(7, "127.0.0.1", 4100, "", "AA:BB"), 1);
    }

    // Packs the inner message for room 7, hands it to the kernel as received data and then runs
    // the queued tasks. When it returns, the lines are already in the log, so the tests need no
    // waiting.
    void Receive(const Bytes& inner) {
        // A writable buffer of its own, because OnRecvData takes a non-const char*. The size is
        // passed as an unsigned short, so a packed message must stay below 65536 bytes.
        Bytes copy = ls::room::generalPack(inner, 7);
        kernel.OnRecvData(reinterpret_cast<char*>(copy.data()),
                          static_cast<unsigned short>(copy.size()));
        // Receiving alone does not reach the recorders; the callbacks come when the tasks run.
        // MessagesOfALeftRoomAreDropped makes use of that gap.
        service.RunTasks();
    }
    std::vector<std::string> Events() { return log.events(); }

    rctest::EventLog log;
    BaseRecorder base;
    MediaRecorder media;
    ValueAddedRecorder va;
    RecorderRoot root;
    FakeKernelService service;
    // Must stay declared before the kernel, which is constructed with it. The kernel comes last
    // and is therefore destroyed first, while service, receivers and settings still exist.
    platform::Settings settings;  // the shipped defaults, then the test's own
    CRoomKernel kernel{settings};
};

// ---- messages addressed to one user -----------------------------------------

struct ToMeCase {
    // Becomes part of the test name without any cleaning, so it may hold letters, digits and
    // underscores.
    const char* name;
    // Takes the addressee, so that the same message can be built once for another user and once
    // for the client.
    Bytes (*build)(int64_t to);
    const char* expected;  // the line the receiver gets when the message is for the client
};

// The expected text is the start of the line, so trailing fields can be left out. Some cases also
// pin how a number is read: 5341 carries 0x0107 and delivers 7, the low byte, and 5529 carries
// 0xffffffff and delivers -1, a signed value.
const ToMeCase kToMe[] = {
    {"5330", [](int64_t to) { return Writer().u16(5330).i64(kOther).i64(to).take(); },
     "OnVoiceChatRequest 5"},
    {"5341", [](int64_t to) { return Writer().u16(5341).i64(to).u16(0x0107).take(); },
     "OnMessage5341 7"},
    {"5349", [](int64_t to) { return Writer().u16(5349).i64(kOther).i64(to).take(); },
     "OnGiveMic 5 "},
    {"5362",
     [](int64_t to) {
         // The two single bytes, 1 and 2, swap places on the way: the receiver is called with the
         // sender, then 2, then 1.
         return Writer().u16(5362).u8(1).i64(to).u8(2).i64(kOther).text16("t").take();
     },
     "OnMessage5362 5 2 1 [t]"},
    {"5384",
     [](int64_t to) {
         // The 18 is the byte count of what follows: two 8-byte ids and a 2-byte kind.
         return Writer()
             .u16(5384)
             .u32(7)
             .i64(to)
             .u16(18)
             .i64(kOther)
             .i64(to)
             .u16(9)
             .i64(kOther)
             .take();
     },
     "OnUserGeneralInfo 5 9"},
    {"5386",
     [](int64_t to) { return Writer().u16(5386).i64(to).u16(1).i64(kOther).u32(1).u32(2).take(); },
     "OnBlackList 1 5"},
    {"5388",
     [](int64_t to) {
         // The first number after the user id is the address, delivered unchanged: 0x0100007f is
         // 16777343.
         return Writer().u16(5388).i64(to).u16(1).i64(kOther).u32(0x0100007f).u32(2).u32(3).take();
     },
     "OnBlackIPList 1 16777343"},
    {"5414", [](int64_t to) { return Writer().u16(5414).u8(3).i64(to).take(); }, "OnMessage5414 3"},
    {"5419", [](int64_t to) { return Writer().u16(5419).i64(to).u16(3).u8(0).i64(kOther).take(); },
     "OnGiveMic 90001 5"},
    {"5524",
     [](int64_t to) {
         return Writer()
             .u16(5524)
             .u8(0)
             .i64(to)
             .i64(kOther)
             .u32(12)
             .text16("rose")
             .u32(2)
             .u32(0)
             .take();
     },
     "OnSendGiftResult 0 5 12 [rose] 2"},
    {"5529",
     [](int64_t to) { return Writer().u16(5529).i64(to).u32(0xffffffff).u8(0).u32(0).take(); },
     "OnBalanceNotify -1"},
};

class ToMe : public RoutingTest, public ::testing::WithParamInterface<ToMeCase> {};

// The message for another user goes first and into the same log. The later count of exactly one
// line thus also shows that the first message left nothing behind.
TEST_P(ToMe, DeliveredOnlyWhenAddressedToTheClient) {
    Receive(GetParam().build(kSelf + 1));
    // The text after << is evaluated when the check fails, and then there is at least one event,
    // so Events()[0] exists.
    EXPECT_TRUE(Events().empty()) << GetParam().name << " for another user reached " << Events()[0];
    Receive(GetParam().build(kSelf));
    ASSERT_EQ(Events().size(), 1u) << GetParam().name;
    // rfind with position 0 can match at the start alone, which makes this a prefix test.
    EXPECT_EQ(Events()[0].rfind(GetParam().expected, 0), 0u) << Events()[0];
}

INSTANTIATE_TEST_SUITE_P(Routing, ToMe, ::testing::ValuesIn(kToMe),
                         [](const auto& info) { return std::string("id") + info.param.name; });

// ---- per-id routing ----------------------------------------------------------

struct RouteCase {
    const char* name;
    // Takes no arguments, since the sender and receiver are fixed in each message.
    Bytes (*build)();
    // Compared as a whole line. It also shows conversions: the hall state value 2 becomes the bool
    // 1, and the mic state word 0x0102 becomes type 2.
    const char* expected;  // the one line the receivers get; empty: nothing delivered
};

// Delivered messages sit next to variants that must be dropped. In 5540 the first byte picks the
// operation, and the second is inverted into isNew: 0 gives 1. For kind 0, level 3 is delivered
// while 0 and 6 are not.
const RouteCase kRoutes[] = {
    {"hermit mode", [] { return Writer().u16(5363).i64(kOther).u8(1).u8(1).take(); },
     "OnUserHermitStateChanged 5 1"},
    {"state kind 2 dropped", [] { return Writer().u16(5363).i64(kOther).u8(2).u8(1).take(); }, ""},
    {"5419 value 1 dropped",
     [] { return Writer().u16(5419).i64(kSelf).u16(3).u8(1).i64(kOther).take(); }, ""},
    {"5419 operation 2 dropped",
     [] { return Writer().u16(5419).i64(kSelf).u16(2).u8(0).i64(kOther).take(); }, ""},
    {"peer level 3",
     [] { return Writer().u16(5540).u8(0).u8(0).i64(kOther).u32(3).u32(0).u32(0).take(); },
     "OnPeerNotify 5 3 1"},
    {"peer level 6 dropped",
     [] { return Writer().u16(5540).u8(0).u8(0).i64(kOther).u32(6).u32(0).u32(0).take(); }, ""},
    {"peer level 0 dropped",
     [] { return Writer().u16(5540).u8(0).u8(1).i64(kOther).u32(0).u32(0).u32(0).take(); }, ""},
    {"level kind 1",
     [] { return Writer().u16(5540).u8(1).u8(1).i64(kOther).u32(2).u32(0).u32(9).take(); },
     "OnMessage5540Kind1 5 2 9 0 1"},
    {"seller",
     [] { return Writer().u16(5540).u8(2).u8(0).i64(kOther).u32(0).u32(0).u32(0).take(); },
     "OnSellerNotify 5 1"},
    {"level kind 3 dropped",
     [] { return Writer().u16(5540).u8(3).u8(0).i64(kOther).u32(1).u32(0).u32(0).take(); }, ""},
    {"room property",
     [] {
         // One flag byte on the wire, two flags in the callback: with a password and the byte 1
         // both are 1. The shorter 5379 has neither field, so its line shows a null password and 0
         // 0.
         return Writer().u16(5378).i64(kOther).text16("t").text16("s").text16("pw").u8(1).take();
     },
     "OnRoomPropertyChangedNotify 5 [t][s][pw] 1 1"},
    {"room texts", [] { return Writer().u16(5379).i64(kOther).text16("t").text16("s").take(); },
     "OnRoomPropertyChangedNotify 5 [t][s]null 0 0"},
    {"enter with empty name",
     [] {
         // An empty name is replaced by the user id, hence "[5]". The state 0x02000008 prints as
         // 33554440, and its top byte 2 comes out again as the high state, next to the flag 1.
         return Writer()
             .u16(5519)
             .u32(7)
             .i64(kOther)
             .text16("")
             .u16(4)
             .u8(9)
             .u32(0x02000008)
             .u8(0)
             .u32(6)
             .text16("")
             .text16("")
             .text16("")
             .u8(0)
             .zeros(20)
             .u8(0)
             .text16("")
             .take();
     },
     "OnUserEnter 5 [5] 4 9 33554440 6 1 2 1"},
    {"enter state flag off",
     [] {
         // 0x0c has the 0x08 bit of the case above and also 0x04, and the state flag is now 0. The
         // top byte is 0, so the high state is 0 as well.
         return Writer()
             .u16(5519)
             .u32(7)
             .i64(kOther)
             .text16("ann")
             .u16(4)
             .u8(9)
             .u32(0x0c)
             .u8(0)
             .u32(6)
             .text16("")
             .text16("")
             .text16("")
             .u8(0)
             .zeros(20)
             .u8(0)
             .text16("")
             .take();
     },
     "OnUserEnter 5 [ann] 4 9 12 6 1 0 0"},
    {"user list",
     [] {
         Writer w;
         // The 2 is the user count and must match the number of ids in the loop.
         w.u16(5520).u32(7).u16(2);
         // The second user has an empty name and so is listed as "[12]". The bytes 3 and 4 are the
         // enter bytes; a list record carries one for each user, while the single enter message
         // above has none and gives 1.
         for (int64_t id : {int64_t(11), int64_t(12)})
             w.i64(id)
                 .text16(id == 11 ? "a" : "")
                 .u16(0)
                 .u8(0)
                 .u32(0)
                 .u8(id == 11 ? 3 : 4)
                 .u8(0)
                 .u32(0)
                 .text16("")
                 .text16("")
                 .text16("")
                 .u8(0)
                 .zeros(20)
                 .u8(0)
                 .text16("");
         return w.take();
     },
     "OnUserList 2 11[a]3 12[12]4"},
    {"user leaves", [] { return Writer().u16(5382).u32(7).i64(kOther).u8(2).text16("bye").take(); },
     "OnUserLeave 5 2 [bye]"},
    {"flower", [] { return Writer().u16(5408).u32(0).i64(kSelf).i64(kOther).u8(0).u32(3).take(); },
     "OnFlower 5 90001 3"},
    {"chat line",
     [] {
         // The length is 1 + 1 + 5 + 21 = 28. The 21 are the fixed parts: two 2-byte lengths, two
         // 8-byte ids and one byte. The content has no length of its own and is what remains: 28 -
         // 21 - 1 - 1 = 5. The last id lies outside the counted part.
         return Writer()
             .u16(5383)
             .u32(7)
             .i64(0)
             .u16(1 + 1 + 5 + 21)
             .u16(1)
             .raw("m")
             .u16(1)
             .raw("c")
             .raw("hello")
             .i64(kOther)
             .i64(0)
             .u8(0)
             .i64(kOther)
             .take();
     },
     "OnChatMessage 0 5 0 [m][c][hello]"},
    {"broadcast", [] { return Writer().u16(5360).i64(kOther).u16(4).raw("abc", 4).take(); },
     "OnBroadCast 5 [abc] 4"},
    {"chat verify code",
     [] {
         // Same id as a broadcast, but a text containing the configured prefix goes to
         // OnChatVerifyCode. The receiver gets the part from the prefix up to the quote, without
         // the words around it. The length counts the terminating zero, which c_str() provides.
         std::string t = "check http://127.0.0.1/identify/?k=1' target=x";
         return Writer()
             .u16(5360)
             .i64(kOther)
             .u16(uint16_t(t.size() + 1))
             .raw(t.c_str(), t.size() + 1)
             .take();
     },
     "OnChatVerifyCode [http://127.0.0.1/identify/?k=1]"},
    {"operated", [] { return Writer().u16(5370).i64(kOther).i64(kSelf).u8(4).text16("ok").take(); },
     "OnUserBeOperatedNotify 5 90001 4 [ok]"},
    {"hall state", [] { return Writer().u16(5410).i64(kOther).u32(7).u16(3).u32(2).u16(0).take(); },
     "OnRoomStateChangedNotify 5 3 1"},
    {"user info",
     [] { return Writer().u16(5554).i64(kOther).u8(2).u8(1).text16("a").u8(2).text16("").take(); },
     "OnUserInfoChanged 5 2 1[a] 2[]"},
    {"mic queue", [] { return Writer().u16(5348).u8(2).i64(11).i64(12).take(); },
     "OnMicOrderList 2 11 12"},
    {"empty mic list", [] { return Writer().u16(5413).u16(0).take(); }, "OnMicInfoList 0"},
    {"mic list",
     [] {
         // The indexes are taken from the message: the second entry is mic 2, not 1.
         return Writer()
             .u16(5413)
             .u16(2)
             .u8(1)
             .u8(0)
             .u8(1)
             .u8(4)
             .u32(44100)
             .u16(64)
             .u8(2)
             .u8(16)
             .u8(5)
             .u8(2)
             .u32(256000)
             .u8(15)
             .u16(1)
             .u16(30)
             .i64(kOther)
             .u32(60)
             .u8(2)
             .u8(2)
             .take();
     },
     "OnMicInfoList 2 0:1 2:0"},
    {"speakers",
     [] {
         // The free mic comes out with zeros for speaker, sample rate and width. The taken one
         // shows 44100 and the width 320 of its 320 by 240 picture.
         return Writer()
             .u16(5415)
             .u8(2)
             .i64(0)
             .u8(0)
             .i64(0)
             .i64(0)
             .u8(1)
             .i64(kOther)
             .u8(1)
             .u8(4)
             .u32(44100)
             .u16(64)
             .u8(2)
             .u8(16)
             .u32(100)
             .u8(1)
             .u8(5)
             .u8(15)
             .u16(320)
             .u16(240)
             .u16(24)
             .u32(101)
             .take();
     },
     "OnSpeakerList 2 0:0:0:0 1:5:44100:320"},
    {"media servers",
     [] {
         return Writer().u16(5541).u32(1).u16(1).text16("avs1").u32(0x0100007f).u16(9000).take();
     },
     "OnAVSChanged 1 1 [avs1]16777343:9000"},
    {"mic state", [] { return Writer().u16(5420).i64(kOther).u8(1).u16(0x0102).u16(1).take(); },
     "OnManageMicStateNotify 5 1 2 1"},
    {"mic time", [] { return Writer().u16(5354).i64(kOther).u8(10).u8(1).take(); },
     "OnMicTimeChanged 5 1 10"},
    {"voice chat stop", [] { return Writer().u16(5333).i64(kOther).i64(kSelf).take(); },
     "OnVoiceChatStop 5"},
    {"loudspeaker",
     [] {
         // The length follows the chat rule: 0 + 1 + 3 + 21 = 25, here with an empty mood, so the
         // content is the remaining three bytes.
         return Writer()
             .u16(5530)
             .i64(kOther)
             .text16("ann")
             .i64(0)
             .text16("")
             .u8(1)
             .zeros(5)
             .u16(0 + 1 + 3 + 21)
             .u16(0)
             .u16(1)
             .raw("c")
             .raw("abc")
             .i64(kOther)
             .i64(0)
             .u8(0)
             .take();
     },
     "OnLoudSpeakerNotify 5 [ann] 1 [c][abc]"},
    {"award surprise cut to the entries present",
     [] {
         // The message claims 1000 entries, but five words follow. An entry takes four words, so 1
         // to 4 make one entry, written "1/4", and the lone 9 is not enough for a second. The
         // receiver is told a count of 1.
         return Writer()
             .u16(5535)
             .u32(1)
             .i64(kOther)
             .text16("ann")
             .u32(12)
             .u32(0)
             .u32(1000)
             .u32(1)
             .u32(2)
             .u32(3)
             .u32(4)
             .u32(9)
             .take();
     },
     "OnAwardBIGsurprise 1 5 [ann] 12 0 1 1/4"},
    {"award list empty",
     [] {
         // A count of zero still reaches the receiver, as a call with no entries.
         return Writer().u16(5537).u32(1).i64(kOther).text16("ann").u32(12).u32(5).u32(0).take();
     },
     "OnAwardPropList 1 5 [ann] 12 5 0"},
    {"fireworks",
     [] { return Writer().u16(5536).i64(kOther).text16("ann").u32(12).u32(3).i64(100).take(); },
     "OnFireWorksNotify 5 [ann] 12 3 100"},
    {"5528 gift info",
     [] {
         Writer w;
         w.u16(5528)
             .i64(kOther)
             .text16("a")
             .i64(kSelf)
             .text16("b")
             .u32(12)
             .text16("rose")
             .u32(2)
             .u32(0)
             .text16("")
             .u32(7)
             .u32(0)
             .u16(0)
             .u32(0)
             .u32(0);
         // Ten different level bytes, five for the sender and then five for the receiver. The
         // recorder prints the first and the last as "110", so a shifted split would show.
         for (int i = 1; i <= 10; ++i) w.u8(uint8_t(i));
         return w.u32(0).u32(0).take();
     },
     "OnMessage5528 5[a] 90001[b] 12 2 [rose] 7 null 110"},
    {"5531", [] { return Writer().u16(5531).u8(4).take(); }, "OnMessage5531 4 []"},
    {"gift notice",
     [] {
         // Texts have a 4-byte length here, unlike the text16 fields of the older ids above. The
         // word 7 stands before 1, 10 and 3 on the wire but is delivered after them.
         return Writer()
             .u16(5587)
             .i64(kOther)
             .i64(kSelf)
             .u32(12)
             .u32(4)
             .raw("rose")
             .u32(2)
             .u32(7)
             .u32(1)
             .u32(10)
             .u32(3)
             .u32(3)
             .raw("ann")
             .u32(3)
             .raw("bob")
             .u8(1)
             .u32(0)
             .u32(0)
             .take();
     },
     "OnGiftNotify 5 90001 12 [rose] 2 1 10 3 7 [ann][bob] 1 []"},
    {"gift notice with a bad extension dropped",
     [] {
         // Same notice as above, except that the extension announces four bytes and just one
         // follows. The whole notice is dropped, not merely the extension.
         return Writer()
             .u16(5587)
             .i64(kOther)
             .i64(kSelf)
             .u32(12)
             .u32(4)
             .raw("rose")
             .u32(2)
             .u32(7)
             .u32(1)
             .u32(10)
             .u32(3)
             .u32(3)
             .raw("ann")
             .u32(3)
             .raw("bob")
             .u8(1)
             .u32(0)
             .u32(4)
             .u8(0x08)
             .take();
     },
     ""},
    {"extended fireworks",
     [] {
         // The fields of 5536 with 4-byte text lengths, then the extra text and an extension of
         // length zero.
         return Writer()
             .u16(5588)
             .i64(kOther)
             .u32(3)
             .raw("ann")
             .u32(12)
             .u32(3)
             .i64(100)
             .u32(2)
             .raw("hi")
             .u32(0)
             .take();
     },
     "OnFireWorksNotifyEx 5 [ann] 12 3 100 [hi]"},
    {"extra data",
     [] { return Writer().u16(5590).u8(1).u32(1).u32(10).i64(kOther).u8(0x08).u8(3).take(); },
     "OnUserDataEx 1 1 5 0"},
    {"extended user list",
     [] {
         // Each record is preceded by its length: 8 for the id, 4 + 3 for the name, then 2 + 4 + 1
         // + 1, together 23. The leading 2 is the flag, and the 1 after it the count. The 5590
         // case works alike: its 10 covers an id and two bytes.
         return Writer()
             .u16(5591)
             .u8(2)
             .u32(1)
             .u32(0)
             .u32(8 + 7 + 2 + 4 + 1 + 1)
             .i64(kOther)
             .u32(3)
             .raw("ann")
             .u16(0)
             .u32(0)
             .u8(0)
             .u8(0)
             .take();
     },
     "OnUserEnterEx 1 2 5[ann]"},
    {"unknown id", [] { return Writer().u16(9999).u32(1).take(); }, ""},
};

class Routes : public RoutingTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(Routes, ReachTheirOperation) {
    // Set after the kernel was constructed and still in time, since the prefix has to be known
    // just when a message is handled. It matters to the chat verify case; an ordinary broadcast
    // does not contain it.
    settings.set(roomkernel::keys::kChatVerifyPrefix, "http://127.0.0.1/identify/");
    Receive(GetParam().build());
    auto events = Events();
    // An empty expectation means that no receiver may be called at all.
    if (std::string(GetParam().expected).empty()) {
        EXPECT_TRUE(events.empty()) << events[0];
        return;
    }
    // ASSERT ends the test here when the count is wrong, which keeps events[0] below within
    // bounds.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Routing, Routes, ::testing::ValuesIn(kRoutes), [](const auto& info) {
    std::string n = info.param.name;
    // GoogleTest allows no spaces or punctuation in these names, so they become underscores: "peer
    // level 3" turns into "peer_level_3". Case names must still differ after that. The cast is
    // needed because isalnum is undefined for negative char values.
    for (auto& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

TEST_F(RoutingTest, MessagesForAnAbsentReceiverAreDropped) {
    // Answers the base id and returns false for media and value-added. It replaces the fixture's
    // root for the rest of the test.
    RecorderRoot baseOnly(&base, nullptr, nullptr);
    kernel.SetProcess(&baseOnly);
    // The mic queue belongs to the media receiver and the balance below to the value-added one, so
    // neither has anywhere to go.
    Receive(Writer().u16(5348).u8(1).i64(11).take());
    Receive(Writer().u16(5529).i64(kSelf).u32(1).u8(0).u32(0).take());
    EXPECT_TRUE(Events().empty());
    // A flower goes to the base receiver and still arrives, so the two drops did not stop the
    // routing.
    Receive(Writer().u16(5408).u32(0).i64(kSelf).i64(kOther).u8(0).u32(3).take());
    EXPECT_EQ(Events().size(), 1u);
}

TEST_F(RoutingTest, MessagesOfALeftRoomAreDropped) {
    Bytes chat = Writer().u16(5408).u32(0).i64(kSelf).i64(kOther).u8(0).u32(3).take();
    Bytes copy = ls::room::generalPack(chat, 7);
    // Calls OnRecvData directly instead of Receive, which would run the tasks at once. The message
    // has to be still waiting when the client leaves the room.
    kernel.OnRecvData(reinterpret_cast<char*>(copy.data()),
                      static_cast<unsigned short>(copy.size()));
    kernel.BaseKernel().LogoutRoom(7);
    // The tasks run after the logout, and the flower received while still in the room must no
    // longer reach a receiver.
    service.RunTasks();
    EXPECT_TRUE(Events().empty());
}

}  // namespace
