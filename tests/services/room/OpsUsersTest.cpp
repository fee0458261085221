// Users, room switches, operations on users and mics through the room
// bridge: the handlers run on the fake kernel's network thread, and what they
// tell the screen arrives on the main loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/services/room/OpsFixture.h"

namespace rctest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test drives the bridge through net() and then compares screen->lines, the strings the
// recording delegate wrote in order of arrival. In those strings 900 is the boss, 901 is amy and
// 1234567 is me. These three are in the room from the start, which the user counts below rely on.
class UsersTest : public OpsFixture {};

// ---- operations on users --------------------------------------------------------

struct UserOperationCase {
    // Becomes the last part of the generated test name, so it has to be unique in the table and
    // hold only letters, digits and underscores, as googletest demands.
    const char* name;
    int op;
    // Picks the target, me or amy. Most operations treat the two differently: a text is meant for
    // the one operated on, so no row with amy as target expects one.
    bool onMe;
    std::optional<std::string> personal;  // the text sent to the screen
    // True when a public chat line of type 10 is expected on the screen and as the single entry of
    // publicList().
    bool notice;
    int power;  // the target's power afterwards (amy and I start at 0)
    bool limitSpeak;
    // True in exactly the rows that appoint or dismiss somebody (10, 11 and 32), where the
    // target's power decides his place in the list.
    bool listRefresh;
};

class UserOperations : public UsersTest, public ::testing::WithParamInterface<UserOperationCase> {};

// Pairs of rows show the rule for sending out: operation 15 on me gives a text and no notice, on
// amy a notice and no text. Operation 40 on me gives neither, while the unlisted 77 still leaves a
// notice without a text. Operation 100 has a text of its own that names neither the operator nor
// the reason.
std::vector<UserOperationCase> userOperationCases() {
    // Holds the name of kBoss and the reason "spam", both of which must match the call in the test
    // body. Changing either there breaks every row that uses this text.
    const std::string out = "您已经被管理员:boss请出,原因:spam";
    std::vector<UserOperationCase> cases = {
        {"AppointMe", 10, true, "管理员[boss]任命您为临时管理员！", true, 4, false, true},
        {"AppointOther", 10, false, std::nullopt, true, 4, false, true},
        {"DismissMe", 11, true, "管理员[boss]取消了您的临时管理员权利！", true, 0, false, true},
        {"MuteMe", 12, true, "管理员[boss]暂时禁止了您的发言权！", true, 0, true, false},
        {"MuteOther", 12, false, std::nullopt, true, 0, true, false},
        {"UnmuteMe", 13, true, "您的发言权已经恢复！", true, 0, false, false},
        {"SendMeOut14", 14, true, out, false, 0, false, false},
        {"SendMeOut15", 15, true, out, false, 0, false, false},
        {"SendMeOut16", 16, true, out, false, 0, false, false},
        {"SendOtherOut15", 15, false, std::nullopt, true, 0, false, false},
        {"SendMeOut29", 29, true, out, false, 0, false, false},
        {"SendMeOut31", 31, true, out, false, 0, false, false},
        {"SendOtherOut30", 30, false, std::nullopt, true, 0, false, false},
        {"MakeMeManager", 32, true, "室主[boss]任命您为管理员！", true, 6, false, true},
        {"Op40OnMe", 40, true, std::nullopt, false, 0, false, false},
        {"Op41OnOther", 41, false, std::nullopt, true, 0, false, false},
        {"SqueezedOutByVip", 100, true, "抱歉，您被一位VIP挤出了房间。不想被挤？开通VIP吧！", false,
         0, false, false},
        {"OtherSqueezedOut", 100, false, std::nullopt, true, 0, false, false},
        {"OtherOperation", 77, true, std::nullopt, true, 0, false, false},
    };
    return cases;
}

// Builds the full list of expected lines from the row and compares it whole, so a missing, extra
// or misplaced line fails. AppointMe, for example, expects "OnUserListRefresh", then
// "OnUserBeOperatedNotify 900 1234567 10 [...]", then "OnPublicChatNotify 10 900>1234567 notice 10
// [spam]".
TEST_P(UserOperations, ChangeTellAndNoticeAsTheTableSays) {
    const UserOperationCase& c = GetParam();
    const int64_t target = c.onMe ? kMe : kAmy;
    net([&] { bridge->OnUserBeOperatedNotify(kBoss, target, c.op, "spam"); });
    auto item = room->userItemWithId(target);
    EXPECT_EQ(item->power.get(), c.power);
    EXPECT_EQ(item->isLimitSpeak.get(), c.limitSpeak);
    // The order of the pushes below is part of the check: list refresh, then the personal text,
    // then the notice.
    std::vector<std::string> expected;
    if (c.listRefresh) expected.push_back("OnUserListRefresh");
    if (c.personal)
        expected.push_back("OnUserBeOperatedNotify 900 " + std::to_string(target) + " " +
                           std::to_string(c.op) + " [" + *c.personal + "]");
    // The notice carries the operation number and the bare reason, not the sentence shown to the
    // target.
    const std::string noticeLine = "OnPublicChatNotify 10 900>" + std::to_string(target) +
                                   " notice " + std::to_string(c.op) + " [spam]";
    if (c.notice) expected.push_back(noticeLine);
    EXPECT_EQ(screen->lines, expected);
    // The notice has to be stored in the room's public list as well as announced, and rows without
    // one must leave that list empty.
    EXPECT_EQ(publicList().size(), c.notice ? 1u : 0u);
    EXPECT_EQ(screen->offMain, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, UserOperations, ::testing::ValuesIn(userOperationCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The id 31337 belongs to nobody in the room, so the text falls back from a name to the number in
// the brackets.
TEST_F(UsersTest, AnOperatorOutsideTheRoomIsNamedByHisIdAndAVipIsSqueezedOutHarder) {
    // The level selects the wording for operation 100: with level 1 the text speaks of a higher
    // VIP and of levelling up, whereas the table's row, which sets no level, advises buying VIP.
    user->vipLevel.set(1);
    net([&] {
        bridge->OnUserBeOperatedNotify(31337, kMe, 12, "");
        bridge->OnUserBeOperatedNotify(31337, kMe, 100, "");
    });
    // Only lines starting with this name are picked, so the notice that operation 12 also produces
    // does not disturb the comparison.
    EXPECT_THAT(
        screen->with("OnUserBeOperatedNotify"),
        ElementsAre("OnUserBeOperatedNotify 31337 1234567 12 [管理员[31337]暂时禁止了您的发言权！]",
                    "OnUserBeOperatedNotify 31337 1234567 100 "
                    "[抱歉，您被一位高级别VIP挤出了房间。不想被挤？加速升级VIP吧！]"));
}

// ---- entries and data --------------------------------------------------------------

TEST_F(UsersTest, EntriesCreateUpdateAndRefresh) {
    // The fourth argument is the power and the seventh the kind of change; 0 and 1 both count as
    // an entry here. The final flag marks the end of a batch: only the last call sets it, and only
    // one OnUserListRefresh follows. My own entry adds an OnUserInfoRefresh.
    net([&] {
        bridge->OnUserEnter(555, "carl", 7, 0, 0, 0, 0, false);
        bridge->OnUserEnter(kAmy, "amy2", 8, 2, 0, 0, 1, false);
        bridge->OnUserEnter(kMe, "bobby", 9, 3, 0, 0, 0, true);
    });
    EXPECT_THAT(screen->lines,
                ElementsAre("OnUserEnter 555", "OnUserEnter 901", "OnUserEnter 1234567",
                            "OnUserInfoRefresh 1234567", "OnUserListRefresh"));
    // Every entry counts, including those of amy and me, who were already listed.
    EXPECT_EQ(userNumChanges, 3);
    ASSERT_NE(room->userItemWithId(555), nullptr);
    EXPECT_EQ(room->userItemWithId(555)->name(), "carl");
    auto amy = room->userItemWithId(kAmy);
    EXPECT_EQ(amy->name(), "amy2");
    EXPECT_EQ(amy->power.get(), 2);
    // Three users at the start plus carl; a second item for amy or me would make it five or six.
    EXPECT_EQ(room->userList().size(), 4u);  // updated in place, listed once
    EXPECT_EQ(user->name(), "bobby");
    EXPECT_EQ(user->power.get(), 3);
}

TEST_F(UsersTest, ChangeKindsTouchOnlyMyOwnItem) {
    // Kind 3 takes the name and kind 7 the power, but only for me. For amy the same calls leave
    // "amy" and 0 in place and still send the screen an OnUserInfoRefresh. None of the four counts
    // as an entry, so no OnUserEnter line appears.
    net([&] {
        bridge->OnUserEnter(kMe, "newname", 0, 0, 0, 0, 3, false);
        bridge->OnUserEnter(kMe, "newname", 0, 7, 0, 0, 7, false);
        bridge->OnUserEnter(kAmy, "hacked", 0, 9, 0, 0, 3, false);
        bridge->OnUserEnter(kAmy, "", 0, 9, 0, 0, 7, false);
    });
    EXPECT_EQ(user->name(), "newname");
    EXPECT_EQ(user->power.get(), 7);
    EXPECT_EQ(room->userItemWithId(kAmy)->name(), "amy");
    EXPECT_EQ(room->userItemWithId(kAmy)->power.get(), 0);
    EXPECT_THAT(screen->lines, ElementsAre("OnUserInfoRefresh 1234567", "OnUserInfoRefresh 1234567",
                                           "OnUserInfoRefresh 901", "OnUserInfoRefresh 901"));
}

TEST_F(UsersTest, UserDataForSomeoneNotInTheRoomChangesNothing) {
    // The id 4242 has no item in the room, so neither a refresh nor a peer line may come out, even
    // though the final flag is set.
    net([&] { bridge->OnUserDataEx(4242, 3, 2, 1, 1, 1, 1, 1, 0, 10, 1, 1, true); });
    EXPECT_THAT(screen->lines, IsEmpty());
    EXPECT_THAT(publicList(), IsEmpty());
}

TEST_F(UsersTest, UserDataTakesItsValuesAndAddsPeerLines) {
    // The ninth argument is the kind. Kind 0 for amy stores the whole set and adds a peer line of
    // type 5; kind 1 for me stores my level without such a line. Kind 4 takes the VIP level 9 but
    // not the peer level 0 passed beside it.
    net([&] {
        bridge->OnUserDataEx(kAmy, 3, 2, 1, 4, 5, 6, 7, 0, 13, 2, 99, false);
        bridge->OnUserDataEx(kMe, 2, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, false);
        bridge->OnUserDataEx(kAmy, 0, 9, 0, 0, 0, 0, 0, 4, 0, 0, 0, true);
    });
    auto amy = room->userItemWithId(kAmy);
    // Still 3 from the first call: the later kind 4 call passed 0 here, and that must not
    // overwrite it.
    EXPECT_EQ(amy->peerLevel(), 3);
    EXPECT_EQ(amy->vipLevel.get(), 9);
    EXPECT_TRUE(amy->isSeller.get());
    EXPECT_EQ(amy->wealthGodCount.get(), 7);
    EXPECT_EQ(amy->proType.get(), 13);
    EXPECT_EQ(amy->proGrowValue.get(), 99);
    EXPECT_EQ(user->peerLevel(), 2);
    EXPECT_THAT(screen->lines, ElementsAre("OnPublicChatNotify 5 901>0", "OnUserInfoRefresh 901",
                                           "OnUserInfoRefresh 1234567", "OnUserListRefresh",
                                           "OnUserInfoRefresh 901"));
    EXPECT_FALSE(screen->messages.at(0)->isNew.get());  // kind 0: not a new arrival
}

TEST_F(UsersTest, LeavingVisitorsHiddenStateAndChangedInfo) {
    net([&] {
        // A leave with type 1 and a reason first adds notice 14 with that reason. A leave with
        // type 0 and an empty reason, as in the delegate test further down, gives only the list
        // refresh and OnUserLeave.
        bridge->OnUserLeave(kAmy, 1, "kicked");
        // Visitor data changes my existing item in place, so the pointer the fixture holds shows
        // the new id and name.
        bridge->OnVisitorUserInfo(-77, "guest7", 12);
        bridge->OnUserHermitStateChanged(kBoss, true);
        // The second argument says what the string holds: 1 is a new name, 0 a phone number that
        // is parsed from text, here "42" to 42.
        bridge->OnUserInfoChanged(kBoss, 1, "bigboss");
        bridge->OnUserInfoChanged(kBoss, 0, "42");
    });
    EXPECT_EQ(room->userItemWithId(kAmy), nullptr);
    EXPECT_EQ(user->ID.get(), -77);
    EXPECT_EQ(user->name(), "guest7");
    auto boss = room->userItemWithId(kBoss);
    EXPECT_TRUE(boss->isHermitState.get());
    EXPECT_EQ(boss->name(), "bigboss");
    EXPECT_EQ(boss->storedPhoneNum(), 42);
    EXPECT_EQ(userInfoChanges, 2);
    EXPECT_THAT(screen->lines,
                ElementsAre("OnPublicChatNotify 10 0>901 notice 14 [kicked]", "OnUserListRefresh",
                            "OnUserLeave 901", "OnUserListRefresh", "OnUserListRefresh",
                            "OnUserInfoChanged 900", "OnUserListRefresh", "OnUserInfoChanged 900"));
}

TEST_F(UsersTest, AutomaticAnswersArePrivateLines) {
    net([&] {
        // The code 4103 is turned into a ready-made busy answer, while 1 yields a private line
        // without text. In both cases the private line reaches the screen before the
        // OnUserGeneralInfo relay.
        bridge->OnUserGeneralInfo(kAmy, 4103);
        bridge->OnUserGeneralInfo(kAmy, 1);
    });
    EXPECT_THAT(screen->lines,
                ElementsAre("OnPrivateChatNotify 2 901>1234567 [对不起，我很忙，等会儿再聊吧]",
                            "OnUserGeneralInfo 4103", "OnPrivateChatNotify 2 901>1234567",
                            "OnUserGeneralInfo 1"));
    EXPECT_TRUE(screen->messages.at(0)->isPublic.get());
    EXPECT_FALSE(screen->messages.at(0)->isRead());
}

struct SwitchCase {
    const char* name;
    // 0 switches flowers and 1 public chat; another kind, such as 2, changes neither flag and
    // leaves a notice without text.
    int kind;
    bool value;
    // Both flags are given in every row, so a switch that also altered the other one would fail.
    bool flowers, publicChat;
    std::string line;
};

class RoomSwitches : public UsersTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(RoomSwitches, SetTheirFlagAndAddANotice) {
    const SwitchCase& c = GetParam();
    // The kind doubles as the notice number, and the boss appears as sender with 0 as receiver,
    // hence "900>0 notice 0" for flowers.
    net([&] { bridge->OnRoomStateChangedNotify(kBoss, c.kind, c.value); });
    EXPECT_EQ(room->allowFlowers.get(), c.flowers);
    EXPECT_EQ(room->allowPublicChat.get(), c.publicChat);
    EXPECT_THAT(screen->lines, ElementsAre(c.line));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoomSwitches,
    ::testing::Values(SwitchCase{"FlowersOff", 0, false, false, true,
                                 "OnPublicChatNotify 10 900>0 notice 0 [关闭了献花功能]"},
                      SwitchCase{"FlowersOn", 0, true, true, true,
                                 "OnPublicChatNotify 10 900>0 notice 0 [开启了献花功能]"},
                      SwitchCase{"PublicChatOff", 1, false, true, false,
                                 "OnPublicChatNotify 10 900>0 notice 1 [关闭了公聊功能]"},
                      SwitchCase{"PublicChatOn", 1, true, true, true,
                                 "OnPublicChatNotify 10 900>0 notice 1 [开启了公聊功能]"},
                      SwitchCase{"OtherKind", 2, false, true, true,
                                 "OnPublicChatNotify 10 900>0 notice 2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UsersTest, RoomPropertiesOnlyAddANotice) {
    // None of the strings passed in shows up in the line: the notice is just number 1001 from the
    // boss.
    net([&] { bridge->OnRoomPropertyChangedNotify(kBoss, "t", "s", "p", true, true); });
    EXPECT_THAT(screen->lines, ElementsAre("OnPublicChatNotify 10 900>0 notice 1001"));
}

TEST_F(UsersTest, OnlyAManagerAbovePowerFiveMayHide) {
    // Tests both sides of the limit. At 5 the request is dropped before it touches the flag or the
    // kernel; at 6 the flag is set at once, without an answer from the kernel, and one call goes
    // out.
    user->power.set(5);
    bridge->changeHermitState(true);
    EXPECT_FALSE(user->isHermitState.get());
    EXPECT_THAT(kernel.calls(), IsEmpty());
    user->power.set(6);
    bridge->changeHermitState(true);
    EXPECT_TRUE(user->isHermitState.get());
    EXPECT_THAT(kernel.calls(), ElementsAre("ChangeHermitState 1"));
}

// ---- mics -------------------------------------------------------------------------

TEST_F(UsersTest, SpeakersGoOnTheirMicsAndEmptyMicsAreClosed) {
    net([&] {
        for (int i = 0; i < 4; ++i) bridge->OnMicItem(i, 1, 6, 10, kBoss, 0, 32);
        // A fifth mic with index 4 is reported, but the list checked below must hold only indexes
        // 0 to 3.
        bridge->OnMicItem(4, 1, 6, 10, kBoss, 0, 32);
        bridge->OnMicCount();
        STRU_VIDEO_INFO v;
        v.codecId = 5;
        v.width = 320;
        v.height = 240;
        v.channelId = 201;
        STRU_AUDIO_INFO a;
        a.codecId = 4;
        a.samplesPerSecond = 44100;
        a.channelId = 101;
        // Four cases in a row: a user in the room on mic 1, an id unknown to the room on mic 2,
        // nobody (0) on mic 3, and amy again on mic 4, which the list does not have. Mics 2 and 3
        // both end up closed, and the last call must not move amy away from mic 1.
        bridge->OnDstUserID(0, kAmy, 1, v, a);
        bridge->OnDstUserID(0, 4242, 2, v, a);
        bridge->OnDstUserID(0, 0, 3, v, a);
        bridge->OnDstUserID(0, kAmy, 4, v, a);
        bridge->OnSpeakerList();
    });
    EXPECT_EQ(room->micList().size(), 4u);
    EXPECT_EQ(room->micList()[1]->bitsPerSec.get(), 32);
    auto amy = room->userItemWithId(kAmy);
    EXPECT_EQ(room->speakerItemWithMicIndex(1), amy);
    EXPECT_EQ(amy->micIndex.get(), 1);
    EXPECT_EQ(amy->videoInfoItem.get()->mwFrameWidth.get(), 320);
    EXPECT_EQ(amy->videoInfoItem.get()->mulChannelID.get(), 201u);
    EXPECT_EQ(amy->audioInfoItem.get()->mlSamplesPerSec.get(), 44100);
    // An unknown speaker is shown by the same placeholder as an empty mic, so callers get an item
    // with a name and not null.
    EXPECT_EQ(room->speakerItemWithMicIndex(2)->name(), "此麦当前无人");
    EXPECT_THAT(media, ElementsAre("open 1", "close 2", "close 3"));
    EXPECT_THAT(screen->lines, ElementsAre("OnMicList nil", "OnSpeakerList"));
}

TEST_F(UsersTest, AMicEmptiedAndFilledAgainIsOpen) {
    net([&] {
        for (int i = 0; i < 3; ++i) bridge->OnMicItem(i, 1, 6, 10, kBoss, 0, 32);
        // User 0 empties mic 1 and the next round puts amy on it. The media side must see the
        // close before the open, since the reverse would leave her mic shut.
        bridge->OnDstUserID(0, 0, 1, {}, {});
        bridge->OnSpeakerList();
        bridge->OnDstUserID(0, kAmy, 1, {}, {});
        bridge->OnSpeakerList();
    });
    EXPECT_THAT(media, ElementsAre("close 1", "open 1"));
    EXPECT_EQ(room->speakerItemWithMicIndex(1)->ID.get(), kAmy);
}

TEST_F(UsersTest, TheMicQueueIsRefilledWithUsersInTheRoom) {
    const int64_t first[] = {kAmy, 4242, kBoss};
    const int64_t second[] = {kBoss};
    // Of the three ids 4242 is not in the room and is skipped, which leaves two. The second list
    // then replaces the first: one entry, not three.
    net([&] { bridge->OnMicOrderList(first, 3); });
    EXPECT_EQ(room->micOrderList().size(), 2u);
    net([&] { bridge->OnMicOrderList(second, 1); });
    ASSERT_EQ(room->micOrderList().size(), 1u);
    EXPECT_EQ(room->micOrderList()[0]->ID.get(), kBoss);
    EXPECT_THAT(screen->lines, ElementsAre("OnMicOrderList", "OnMicOrderList"));
}

TEST_F(UsersTest, MediaServerListsAreReplacedNotAppended) {
    const char* names[] = {"a", "b"};
    STRU_AVS_INFO two[2];
    for (int i = 0; i < 2; ++i) {
        two[i].name = names[i];
        two[i].address = 0x0100007f;
        two[i].port = static_cast<uint16_t>(7100 + i);
    }
    net([&] { bridge->OnAVSChangedType(0, 2, two); });
    EXPECT_EQ(room->avsInfoList().size(), 2u);
    // A count of 0 with a null array is a valid message that empties the list. The media side is
    // still told, with "servers 0" and another create call.
    net([&] { bridge->OnAVSChangedType(0, 0, nullptr); });
    EXPECT_THAT(room->avsInfoList(), IsEmpty());
    EXPECT_THAT(media, ElementsAre("servers 2", "createAvsMeaia", "servers 0", "createAvsMeaia"));
}

TEST_F(UsersTest, ManagersChangeMicsWithNotices) {
    // In OnManageMicStateNotify the second argument is the mic and the third the kind. Kind 2 on
    // mic 2 changes that mic's video without a line, whereas on mic 0 it sets the room's openVideo
    // and adds notice 1003. Kind 1 closes or opens the mic itself with notice 1000, and the
    // unknown kind 9 does nothing.
    net([&] {
        for (int i = 0; i < 3; ++i) bridge->OnMicItem(i, 1, 6, 10, kBoss, 0, 32);
        bridge->OnDstUserID(0, kAmy, 1, {}, {});
        bridge->OnMicTimeChanged(kBoss, 1, 30);
        bridge->OnManageMicStateNotify(kBoss, 2, 2, false);
        bridge->OnManageMicStateNotify(kBoss, 0, 2, true);
        bridge->OnManageMicStateNotify(kBoss, 1, 1, false);
        bridge->OnManageMicStateNotify(kBoss, 1, 1, true);
        bridge->OnManageMicStateNotify(kBoss, 1, 9, true);
    });
    EXPECT_FALSE(room->micList()[2]->getVideoStateOpenState());
    EXPECT_TRUE(room->openVideo.get());
    EXPECT_TRUE(room->micList()[1]->getMicStateOpenState());
    // Mic 1 ends up open but without amy: opening it again does not bring the earlier speaker
    // back.
    EXPECT_EQ(room->speakerItemWithMicIndex(1)->name(), "此麦当前无人");
    EXPECT_THAT(screen->lines,
                ElementsAre("OnPublicChatNotify 10 900>0 notice 1002 [将1麦的麦时修改为：30分钟。]",
                            "OnPublicChatNotify 10 900>0 notice 1003 [开启了视频功能！]",
                            "OnPublicChatNotify 10 900>0 notice 1000 [1麦已经被关闭！]",
                            "OnPublicChatNotify 10 900>0 notice 1000 [1麦已经被打开！]"));
}

TEST_F(UsersTest, MediaRelaysReachTheScreenOnTheMainLoop) {
    // These two calls come from a thread of the test's own, not from the kernel's network thread,
    // so the bridge must hand them over whichever thread calls.
    std::thread engine([&] {
        bridge->OnCalcTRR(std::make_shared<LRAVSInfoItem>());
        bridge->OnNetworkLostRateWithMicIndex(2);
    });
    engine.join();
    // The join guarantees both calls have returned, so an empty list here proves they were queued
    // and did not reach the screen directly.
    EXPECT_THAT(screen->lines, IsEmpty());
    home.loop.runUntilIdle();
    EXPECT_THAT(screen->lines, ElementsAre("OnCalcTRR", "OnNetworkLostRateWithMicIndex 2"));
    EXPECT_EQ(screen->offMain, 0);
}

// ---- the delegate ----------------------------------------------------------------

TEST_F(UsersTest, ADelegateThatImplementsNothingGetsNothingAndFailsNothing) {
    auto bare = std::make_shared<services::room::LRRoomWebClientDelegate>();
    // Replaces the recording screen by the plain base class. The handlers must run through its
    // methods without error, and the former screen must hear nothing more.
    bridge->setDelegate(bare);
    net([&] {
        bridge->OnUserEnter(555, "carl", 7, 0, 0, 0, 0, true);
        bridge->OnFlowerFrom(kAmy, kMe, 1);
        bridge->OnBalanceNotify(5);
    });
    EXPECT_THAT(screen->lines, IsEmpty());
}

TEST_F(UsersTest, CallsGoToTheDelegateOfTheMomentAndSkipOneThatIsGone) {
    net([&] { bridge->OnUserEnter(555, "carl", 7, 0, 0, 0, 0, false); });
    screen->lines.clear();
    // Uses deliver and not net, because the main loop must not run yet: the events have to be
    // still waiting when the delegate is exchanged. waitIdle makes sure the handler has finished
    // queueing them first.
    kernel.deliver([&](const FakeRoomKernel::Parts&) { bridge->OnUserLeave(555, 0, ""); });
    ASSERT_TRUE(kernel.waitIdle());
    // Queued while the screen was the delegate, delivered to its successor.
    auto next = std::make_shared<RecordingOpsDelegate>(home.loop);
    bridge->setDelegate(next);
    home.loop.runUntilIdle();
    EXPECT_THAT(screen->lines, IsEmpty());
    EXPECT_THAT(next->lines, ElementsAre("OnUserListRefresh", "OnUserLeave 555"));

    kernel.deliver([&](const FakeRoomKernel::Parts&) { bridge->OnBalanceNotify(9); });
    ASSERT_TRUE(kernel.waitIdle());
    // Gives up the test's reference while the balance event is still queued. The balance itself
    // must reach my item all the same, because the room's data does not depend on a listener.
    next.reset();
    home.loop.runUntilIdle();  // the screen went away: nothing is delivered, nothing fails
    EXPECT_EQ(user->userBalance.get(), 9);
}

// ---- crowds ------------------------------------------------------------------------------

// 3,000 users come in and a public line follows them: the screen hears every
// entry in order, and the line after one slice of the crowd's events, not
// after all of them.
TEST_F(UsersTest, AChatLineAfterACrowdWaitsForOneSliceOfItNotForAll) {
    constexpr int kCrowd = 3000;
    // The whole crowd and the chat line go out in one delivery, so all events are queued before
    // the screen hears any. Only the last entry carries the end-of-batch flag.
    kernel.deliver([&](const FakeRoomKernel::Parts&) {
        for (int i = 0; i < kCrowd; ++i)
            bridge->OnUserEnter(10000 + i, "u" + std::to_string(i), 1, 0, 0, 0, 0, i + 1 == kCrowd);
        bridge->OnChatMessage(0, kAmy, 0, "", "", "after the crowd");
    });
    ASSERT_TRUE(kernel.waitIdle());
    // The bridge's data queue is emptied by hand before the main loop runs, so that whatever it
    // passes on is there for the loop to deliver.
    bridge->dataProcessQueue()->runAll();
    home.loop.runUntilIdle();
    const auto lines = screen->lines;
    auto line =
        std::find(lines.begin(), lines.end(), "OnPublicChatNotify 0 901>0 [after the crowd]");
    ASSERT_NE(line, lines.end());
    // Counts the entries the screen heard ahead of the chat line; rfind with position 0 is a test
    // for the prefix. The bounds below demand at least one entry before the line and at most one
    // slice of them.
    const auto before = std::count_if(
        lines.begin(), line, [](const std::string& l) { return l.rfind("OnUserEnter ", 0) == 0; });
    EXPECT_GT(before, 0);
    EXPECT_LE(before, long(services::room::RoomUserEvents::kSlice));
    std::vector<std::string> entries;
    for (const auto& l : lines)
        if (l.rfind("OnUserEnter ", 0) == 0) entries.push_back(l);
    // Must be an ASSERT: the loop below indexes up to kCrowd - 1 and would read past the end if
    // entries were missing.
    ASSERT_EQ(entries.size(), size_t(kCrowd));
    for (int i = 0; i < kCrowd; ++i)
        EXPECT_EQ(entries[size_t(i)], "OnUserEnter " + std::to_string(10000 + i));
    // Delivery in slices must not merge the count: it rises once per user, not once per slice.
    EXPECT_EQ(userNumChanges, kCrowd);
    EXPECT_EQ(room->userCount(), size_t(kCrowd) + 3);
}

// In a crowded room (more users than a sort looks at one by one) the room
// manager's changes of a user's levels move him when the list is sorted.
TEST_F(UsersTest, ChangedLevelsMoveAUserInACrowdedRoom) {
    constexpr int kCrowd = 3000;
    net([&] {
        for (int i = 0; i < kCrowd; ++i)
            bridge->OnUserEnter(10000 + i, "u" + std::to_string(i), 1, 0, 0, 0, 0, false);
    });
    // Sorts once before the changes so that the later sort starts from an ordered list. With 3,003
    // users and nothing yet to set him apart, the last to enter stands at index 3002.
    room->sortUserList();
    const auto last = room->userItemWithId(10000 + kCrowd - 1);
    ASSERT_EQ(room->indexOfUser(last), size_t(kCrowd) + 2);
    net([&] {
        // Both calls are kind 4, which takes the VIP level: first 0, then 9. The later value must
        // be the one the sort uses.
        bridge->OnUserDataEx(10000 + kCrowd - 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, false);
        bridge->OnUserDataEx(10000 + kCrowd - 1, 0, 9, 0, 0, 0, 0, 0, 4, 0, 0, 0, false);
        // Kind 1 for an id already listed updates that item, so the user count stays the same and
        // only his power changes.
        bridge->OnUserEnter(10000, "u0", 1, 5, 0, 0, 1, false);  // again, with power 5
    });
    // The changes alone do not promise a new order; the positions below are read only after
    // sorting again. The user with VIP level 9 goes from index 3002 to 3, ahead of everyone else
    // without power.
    room->sortUserList();
    // Me first, then by power (the boss 6, then 5), then the VIP.
    EXPECT_EQ(room->userAtIndex(0)->ID.get(), kMe);
    EXPECT_EQ(room->userAtIndex(1)->ID.get(), kBoss);
    EXPECT_EQ(room->userAtIndex(2)->ID.get(), 10000);
    EXPECT_EQ(room->userAtIndex(3), last);
    // Looking up by id must still find the right item after positions have shifted, and must stop
    // finding it after the leave below, which brings 3,003 users down to 3,002.
    EXPECT_EQ(room->userItemWithId(10000 + 5)->ID.get(), 10000 + 5);
    net([&] { bridge->OnUserLeave(10000 + 5, 0, ""); });
    EXPECT_EQ(room->userItemWithId(10000 + 5), nullptr);
    EXPECT_EQ(room->userCount(), size_t(kCrowd) + 2);
}

}  // namespace
}  // namespace rctest
