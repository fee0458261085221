// Account data: user info and its 5 s time-out, favourite rooms and their
// limits, status, profile changes.
#include <gtest/gtest.h>

#include <any>

#include "platform/foundation/NotificationCenter.h"
#include "tests/services/account/AccountBridgeFixture.h"

namespace accounttest {
namespace {

using M = LROMGWebClientManager;
using Lines = std::vector<std::string>;

// Starts a test logged in as user 10001 with emptied records, so its expectations name just what
// the test itself causes.
class AccountData : public BridgeFixture {
  public:
    void SetUp() override {
        BridgeFixture::SetUp();
        LoggedIn();
        // The login's own user-info request is not under test here.
        bridge->cancelGetUserInfoLogOut(10001);
        // Work still queued has to run before the records are emptied, or its lines would turn up
        // in the test's first take.
        home.loop.runUntilIdle();
        heard->take();
        fake.takeCalls();
        takeHooks();
    }
    // Only the id, name and photo number vary. The rest is fixed, which is why tests expect the
    // birthday "1990-5-17" and the mood "d:mood" for whoever is answered.
    void UserInfo(int64_t id, const std::string& name = "tester", uint16_t photo = 7) {
        const std::string gb = GB(name);
        Reply([=](IOBaseProcess& p) {
            p.OnUserInfo(id, gb.c_str(), photo, 1, 60, 1990, 5, 17, 86, "prov", "city", "intro",
                         "mood", "AB");
        });
    }
};

// ---- the user-info time-out ----------------------------------------------------

TEST_F(AccountData, UserInfoTimesOutAfter5s) {
    bridge->GetUserInfo(42);
    EXPECT_TRUE(fake.calls().empty());  // hops to the loop first
    home.loop.runUntilIdle();
    EXPECT_EQ(fake.takeCalls(), (Lines{"GetUserInfo 42"}));
    // Stops one millisecond short of the limit, where nothing may be reported yet; the next
    // millisecond must bring the failure.
    home.loop.advance(M::kUserInfoTimeOutMs - 1);
    EXPECT_TRUE(heard->lines.empty());
    home.loop.advance(1);
    EXPECT_EQ(heard->take(), (Lines{"OnUserInfoFail 42"}));
    // Another minute without a line shows that the time-out fires once and does not repeat.
    home.loop.advance(60000);
    EXPECT_TRUE(heard->lines.empty());
}

TEST_F(AccountData, AnAnswerCancelsOnlyItsOwnTimeOut) {
    bridge->GetUserInfo(42);
    // Both requests are taken up at the same clock time, so both time-outs fall due at 5000 ms.
    bridge->GetUserInfo(43);
    home.loop.runUntilIdle();
    home.loop.advance(3000);
    // User 42 is neither the current user nor in a room: only its time-out ends.
    UserInfo(42);
    EXPECT_TRUE(heard->lines.empty());
    // 3000 + 2000 ms reaches the limit for both. User 42 was answered at 3000, so just 43 is
    // reported.
    home.loop.advance(2000);
    EXPECT_EQ(heard->take(), (Lines{"OnUserInfoFail 43"}));
    home.loop.advance(60000);
    EXPECT_TRUE(heard->lines.empty());
}

TEST_F(AccountData, NothingIsAskedWhileLoggedOut) {
    bridge->logOut();
    // Logging out makes kernel calls of its own, which are dropped so that the later check covers
    // the three requests alone.
    fake.takeCalls();
    bridge->GetUserInfo(42);
    bridge->GetUserValue();
    bridge->GetRoomList();
    home.loop.runUntilIdle();
    // Going through the whole limit shows that a request which was not sent did not start a
    // time-out either.
    home.loop.advance(M::kUserInfoTimeOutMs);
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_TRUE(heard->lines.empty());
}

// ---- user info answers -----------------------------------------------------------

TEST_F(AccountData, CurrentUsersNewNameGoesToTheRoomOnceAndTheArchiveHasNoPassword) {
    // The user has neither this name nor this photo number yet, so both are passed on to the room:
    // type 1 carries the name after displayText, type 0 the photo number.
    UserInfo(10001, "tester", 7);
    EXPECT_EQ(takeHooks(), (Lines{"modifyUserInfoWithType 1 d:tester", "modifyUserInfoWithType 0 7",
                                  "setUserInfo"}));
    EXPECT_EQ(heard->take(), (Lines{"OnUserInfo 10001"}));
    // The same answer again differs in nothing from what is stored, so the room hooks stay silent
    // while the user is still saved and the delegate told.
    UserInfo(10001, "tester", 7);
    EXPECT_EQ(takeHooks(), (Lines{"setUserInfo"}));
    // Reads the archive file itself, so the check covers what reached the disk and not just the
    // object in memory.
    const std::string archive = home.fileText(home.documentsFile(M::kAccountPriousInfo));
    EXPECT_NE(archive.find("d:tester"), std::string::npos);
    EXPECT_EQ(archive.find("pw-alice-1"), std::string::npos);
}

TEST_F(AccountData, AnotherUserInTheRoomIsUpdatedWithoutTheArchive) {
    auto room = std::make_shared<LRCurrentRoomItem>();
    roomUser->ID.set(555);
    room->addUserItem(roomUser);
    // An answer for somebody other than the current user is matched by ID against the users of
    // this room.
    user()->currentRoomItem.set(room);
    UserInfo(555, "bob", 9);
    EXPECT_EQ(roomUser->storedPhoneNum(), 9);
    EXPECT_EQ(roomUser->moodContent.get(), "d:mood");
    EXPECT_EQ(roomUser->brithdayString(), "1990-5-17");
    EXPECT_EQ(heard->take(), (Lines{"OnUserInfo 555"}));
    EXPECT_EQ(takeHooks(), (Lines{"setUserInfo"}));
    // An empty text here means that no archive was written for somebody else's data.
    EXPECT_EQ(home.fileText(home.documentsFile(M::kAccountPriousInfo)), "");
}

TEST_F(AccountData, AUserNotInTheRoomChangesNothing) {
    auto room = std::make_shared<LRCurrentRoomItem>();
    roomUser->ID.set(555);
    room->addUserItem(roomUser);
    user()->currentRoomItem.set(room);
    // The room holds 555 and the answer is for 556, so no user matches and the answer is dropped
    // without a callback or hook.
    UserInfo(556, "carol", 9);
    EXPECT_EQ(roomUser->storedPhoneNum(), 0);
    EXPECT_TRUE(heard->lines.empty());
    EXPECT_TRUE(takeHooks().empty());
}

// ---- favourite rooms ---------------------------------------------------------------

struct Limit {
    int vip;
    int peer;
    // Favourites already in the list before the add is tried.
    int stored;
    // Result of the add with a usable network; without one, kSent turns into kNoNetwork.
    int32_t expected;
};

class FavouriteLimit : public AccountData, public ::testing::WithParamInterface<Limit> {};

TEST_P(FavouriteLimit, AddChecksTheListFirst) {
    const Limit& c = GetParam();
    user()->vipLevel.set(c.vip);
    user()->setPeerLevel(c.peer);
    // The IDs start at 5000, so room 1 is a new entry in each case and room 5000 is there to be
    // removed at the end.
    for (int i = 0; i < c.stored; ++i) user()->addStoreRoom(5000 + i, std::string("room"));
    network = false;  // a full list answers before the network test
    // With 9 stored and no levels the list has space, so the missing network is what is reported.
    // With 10 stored the answer is kListFull with or without a network.
    EXPECT_EQ(bridge->switchSaveRoom(true, 1, std::string("x")),
              c.expected == M::kSent ? M::kNoNetwork : c.expected);
    network = true;
    EXPECT_EQ(bridge->switchSaveRoom(true, 1, std::string("x")), c.expected);
    // Removing is never limited.
    EXPECT_EQ(bridge->switchSaveRoom(false, 5000, std::string("room")), M::kSent);
}

// With both levels at 0 the list is full at 10: 9 stored may still add, 10 may not. Either level
// above 0 moves the limit to 20, so 10 and 19 pass and 20 does not. A peer level of 2 gives no
// more space than 1, and having both levels does not make 25 acceptable.
INSTANTIATE_TEST_SUITE_P(Limits, FavouriteLimit,
                         ::testing::Values(Limit{0, 0, 9, M::kSent}, Limit{0, 0, 10, M::kListFull},
                                           Limit{1, 0, 10, M::kSent}, Limit{0, 1, 10, M::kSent},
                                           Limit{0, 1, 19, M::kSent}, Limit{1, 0, 20, M::kListFull},
                                           Limit{0, 2, 20, M::kListFull},
                                           Limit{3, 3, 25, M::kListFull}));

TEST_F(AccountData, FavouriteRequestSendsTheLow32BitsAndTheSimplifiedName) {
    // 2^32 + 5 has 5 in its low 32 bits, and that is the room number the kernel call carries.
    EXPECT_EQ(bridge->switchSaveRoom(true, (int64_t{1} << 32) + 5, std::string("一号房")), 1);
    EXPECT_EQ(bridge->switchSaveRoom(false, 7, std::nullopt), 1);
    // The first number is the operation, 1 to add and 2 to remove. The missing name goes through
    // the same conversion as an empty text, which leaves the bare mark "s:".
    EXPECT_EQ(fake.takeCalls(), (Lines{"StoreRoom 1 5 s:一号房", "StoreRoom 2 7 s:"}));
    bridge->logOut();
    fake.takeCalls();
    // Being logged out is reported by its own result, and nothing reaches the kernel.
    EXPECT_EQ(bridge->switchSaveRoom(true, 5, std::string("x")), M::kNotLoggedIn);
    EXPECT_TRUE(fake.calls().empty());
}

struct Change {
    int roomInside;  // the room the user is in
    int room;
    // The kind of answer: 11 means the room was stored and 13 that it was not.
    uint8_t type;
    bool stored;
    // What the delegate hears; empty when the room answered for is not the one the user is in.
    Lines told;
};

class FavouriteAnswer : public AccountData, public ::testing::WithParamInterface<Change> {};

TEST_P(FavouriteAnswer, UpdatesTheListAndTellsOnlyForTheRoomInside) {
    const Change& c = GetParam();
    auto room = std::make_shared<LRCurrentRoomItem>();
    room->ID.set(c.roomInside);
    user()->currentRoomItem.set(room);
    const std::string gb = GB("房");
    Reply([&](IOBaseProcess& p) { p.OnStoreRoom(10001, c.room, c.type, gb.c_str()); });
    EXPECT_EQ(user()->isSaveRoomWithRoomID(c.room), c.stored);
    EXPECT_EQ(heard->take(), c.told);
    // Another user's answer is ignored.
    Reply([&](IOBaseProcess& p) { p.OnStoreRoom(999, c.room + 1, 11, gb.c_str()); });
    // Uses a different room number, so an entry made by the first answer cannot hide a wrong one
    // made here.
    EXPECT_FALSE(user()->isSaveRoomWithRoomID(c.room + 1));
}

// Room 301 is stored although the user sits in 300, but the delegate stays silent. Type 13 leaves
// the list alone and is told as NO. Room -2 shows that a negative number keeps its sign both in
// the list and in the line.
INSTANTIATE_TEST_SUITE_P(Answers, FavouriteAnswer,
                         ::testing::Values(Change{300, 300, 11, true, {"OnStoreRoom 300 11 YES"}},
                                           Change{300, 301, 11, true, {}},
                                           Change{300, 300, 13, false, {"OnStoreRoom 300 13 NO"}},
                                           Change{-2, -2, 11, true, {"OnStoreRoom -2 11 YES"}}));

TEST_F(AccountData, RemovedAnswerTakesTheRoomOut) {
    user()->addStoreRoom(300, std::string("r"));
    // Type 12 confirms a removal, so the entry added just before must be gone.
    Reply([](IOBaseProcess& p) { p.OnStoreRoom(10001, 300, 12, ""); });
    EXPECT_FALSE(user()->isSaveRoomWithRoomID(300));
}

// ---- status ------------------------------------------------------------------------

TEST_F(AccountData, SqueezedOutLogsOutAndPosts) {
    int posted = 0;
    auto owner = std::make_shared<int>(0);
    home.centre.addObserver(owner, M::kSequeezeLogOut,
                            [&](const platform::Notification&) { ++posted; });
    // Status 1 for the current user and status 0 for somebody else are both harmless. It takes
    // status 0 for the current user to be logged out.
    Reply([](IOBaseProcess& p) { p.OnStatusChg(10001, 1); });
    Reply([](IOBaseProcess& p) { p.OnStatusChg(555, 0); });
    EXPECT_EQ(posted, 0);
    EXPECT_TRUE(fake.calls().empty());
    Reply([](IOBaseProcess& p) { p.OnStatusChg(10001, 0); });
    EXPECT_EQ(heard->take(), (Lines{"OnUserSequeezeLogOut 10001"}));
    // The order matters: the status change is handed to the kernel before Logout ends the session.
    EXPECT_EQ(fake.takeCalls(), (Lines{"ChangeStatus 1 0", "Logout"}));
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(bridge->isLogin);
}

// ---- profile changes ----------------------------------------------------------------

TEST_F(AccountData, CombinedChangeSendsOnlyWhatChanged) {
    // Name, mood, birthday and photo number are set to the values passed below, and the sex is
    // read back from the user, so just the city and the province differ.
    auto u = user();
    u->setName(std::string("Nick"));
    u->moodContent.set(std::string("happy"));
    u->setBrithdayString(std::string("1990-5-17"));
    u->setPhoneNum(7);
    EXPECT_EQ(bridge->changeUserInfoWithNickName(std::string("Nick"), std::string("happy"), 7,
                                                 u->sexString(), std::string("city"),
                                                 std::string("prov"), std::string("1990-5-17")),
              M::kSent);
    // City (10) comes before province (9): the fields follow the order in which the bridge builds
    // the request, not their numbers.
    EXPECT_EQ(fake.takeCalls(), (Lines{"ChangeSelfInfo 10=city 9=prov"}));
    // A combined change is marked by type 0, which is also the number at the end of its
    // OnChgUserInfo line.
    EXPECT_EQ(bridge->changeUserInfoType, 0);

    // All seven values differ now, so all seven are sent. "New Nick" loses its blank and goes out
    // as "NewNick".
    EXPECT_EQ(bridge->changeUserInfoWithNickName(std::string("New Nick"), std::string("sad"), 8,
                                                 std::string("1"), std::string("c2"),
                                                 std::string("p2"), std::string("2000-1-2")),
              M::kSent);
    EXPECT_EQ(fake.takeCalls(),
              (Lines{"ChangeSelfInfo 2=NewNick 12=sad 3=1 5=2000-1-2 10=c2 9=p2 1=8"}));
    // The reply has a result and a user but none of the values. The bridge has to keep what it
    // sent and write it to the user on success.
    Reply([](IOBaseProcess& p) { p.OnChgUserInfo(1, 0, 10001); });
    EXPECT_EQ(u->name(), "NewNick");
    EXPECT_EQ(u->moodContent.get(), "sad");
    EXPECT_EQ(u->storedPhoneNum(), 8);
    EXPECT_EQ(u->sexType.get(), 1);
    EXPECT_EQ(u->city.get(), "c2");
    EXPECT_EQ(u->province.get(), "p2");
    EXPECT_EQ(u->brithdayString(), "2000-1-2");
    EXPECT_EQ(heard->take(), (Lines{"OnChgUserInfo YES 用户信息保存成功！ 0"}));
    // Just the last hook is compared: saving the user has to come after the values were applied.
    EXPECT_EQ(takeHooks().back(), "setUserInfo");
}

TEST_F(AccountData, CombinedChangeRefusals) {
    network = false;
    EXPECT_EQ(
        bridge->changeUserInfoWithNickName(std::string("a"), std::string("b"), 1, std::string("0"),
                                           std::string("c"), std::string("p"), std::string("d")),
        M::kNoNetwork);
    network = true;
    // The name is harmless and the mood holds the banned word, so the mood must be checked as well
    // as the name.
    EXPECT_EQ(bridge->changeUserInfoWithNickName(std::string("a"), std::string("BAD mood"), 1,
                                                 std::string("0"), std::string("c"),
                                                 std::string("p"), std::string("d")),
              M::kBannedWord);
    // Neither refusal may have reached the kernel.
    EXPECT_TRUE(fake.calls().empty());
}

struct Single {
    int32_t type;
    const char* value;
    // Looks at the one user field that this type is expected to change.
    std::function<void(LRCurrentUserItem&)> check;
    // Hooks expected before the closing setUserInfo, which the test adds itself.
    Lines hooks;
};

class SingleChange : public AccountData, public ::testing::WithParamInterface<Single> {};

TEST_P(SingleChange, SentWithoutBlanksAndAppliedWhenSaved) {
    const Single& c = GetParam();
    EXPECT_EQ(bridge->changeUserInfoWithType(c.type, std::string(c.value)), M::kSent);
    std::string plain = c.value;
    // Does to the expected text what the bridge should have done to the value: "Big Nick" becomes
    // "BigNick" and "p 1" becomes "p1".
    std::erase(plain, ' ');
    EXPECT_EQ(fake.takeCalls(), (Lines{"ChangeSelfInfo " + std::to_string(c.type) + "=" + plain}));
    Reply([](IOBaseProcess& p) { p.OnChgUserInfo(1, 0, 10001); });
    c.check(*user());
    // A saved change ends with setUserInfo whatever its type, so it is appended here and not
    // repeated in the table.
    Lines expected = c.hooks;
    expected.push_back("setUserInfo");
    EXPECT_EQ(takeHooks(), expected);
    EXPECT_EQ(heard->take(),
              (Lines{"OnChgUserInfo YES 用户信息保存成功！ " + std::to_string(c.type)}));
}

// The photo number (1) and the name (2) are also passed to the room, as hook types 0 and 1. The
// other types change the user alone and list no hooks.
INSTANTIATE_TEST_SUITE_P(
    Types, SingleChange,
    ::testing::Values(
        Single{1,
               "12",
               [](LRCurrentUserItem& u) { EXPECT_EQ(u.storedPhoneNum(), 12); },
               {"modifyUserInfoWithType 0 12"}},
        Single{2,
               "Big Nick",
               [](LRCurrentUserItem& u) { EXPECT_EQ(u.name(), "BigNick"); },
               {"modifyUserInfoWithType 1 BigNick"}},
        Single{3, "1", [](LRCurrentUserItem& u) { EXPECT_EQ(u.sexType.get(), 1); }, {}},
        Single{5,
               "2001-2-3",
               [](LRCurrentUserItem& u) { EXPECT_EQ(u.brithdayString(), "2001-2-3"); },
               {}},
        Single{8, "86", [](LRCurrentUserItem& u) { EXPECT_EQ(u.country.get(), 86); }, {}},
        Single{9, "p 1", [](LRCurrentUserItem& u) { EXPECT_EQ(u.province.get(), "p1"); }, {}},
        Single{10, "c1", [](LRCurrentUserItem& u) { EXPECT_EQ(u.city.get(), "c1"); }, {}},
        Single{11,
               "hi there",
               [](LRCurrentUserItem& u) { EXPECT_EQ(u.userIntro.get(), "hithere"); },
               {}},
        Single{
            12, "calm", [](LRCurrentUserItem& u) { EXPECT_EQ(u.moodContent.get(), "calm"); }, {}},
        Single{13, "O", [](LRCurrentUserItem& u) { EXPECT_EQ(u.bloodType.get(), "O"); }, {}}));

TEST_F(AccountData, SingleChangeOfAnUnlistedTypeAppliesThePendingCombinedValues) {
    // A combined change refused earlier left its values pending.
    bridge->changeUserInfoWithNickName(std::string("Pending"), std::string("m"), 4,
                                       std::string("0"), std::string("c"), std::string("p"),
                                       std::string("1999-9-9"));
    // Result 0 is a refusal: the user keeps no name, but the bridge still holds the seven values
    // of the request.
    Reply([](IOBaseProcess& p) { p.OnChgUserInfo(0, 0, 10001); });
    EXPECT_EQ(user()->name(), std::nullopt);
    heard->take();
    // Type 4 has no user field of its own among the single changes, so its success falls back to
    // the values still held. That is how the name becomes "Pending" and the photo number 4.
    EXPECT_EQ(bridge->changeUserInfoWithType(4, std::string("x")), M::kSent);
    Reply([](IOBaseProcess& p) { p.OnChgUserInfo(1, 0, 10001); });
    EXPECT_EQ(user()->name(), "Pending");
    EXPECT_EQ(user()->storedPhoneNum(), 4);
    EXPECT_EQ(heard->take(), (Lines{"OnChgUserInfo YES 用户信息保存成功！ 4"}));
}

TEST_F(AccountData, SingleChangeRefusalsAndLoggedOut) {
    bridge->changeUserInfoWithType(10, std::string("c1"));
    fake.takeCalls();
    // The word is checked before the pending type and value are overwritten, so a refused text
    // cannot replace a change that is still waiting for its answer.
    EXPECT_EQ(bridge->changeUserInfoWithType(2, std::string("BAD")), M::kBannedWord);
    EXPECT_EQ(bridge->changeUserInfoType, 10);  // the pending change stays
    EXPECT_EQ(bridge->changeUserInfoValue, "c1");
    network = false;
    EXPECT_EQ(bridge->changeUserInfoWithType(2, std::string("ok")), M::kNoNetwork);
    network = true;
    bridge->logOut();
    fake.takeCalls();
    // Logged out, the call still returns kSent, but the kernel is not asked and the pending type
    // stays 10. The result alone does not show that a request went out.
    EXPECT_EQ(bridge->changeUserInfoWithType(2, std::string("ok")), M::kSent);
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_EQ(bridge->changeUserInfoType, 10);
}

TEST_F(AccountData, RefusedChangeLeavesTheUserAlone) {
    bridge->changeUserInfoWithType(2, std::string("Other"));
    // Result 0 means not saved: the delegate gets the failure text with the type, and neither the
    // user nor the room is touched.
    Reply([](IOBaseProcess& p) { p.OnChgUserInfo(0, 0, 10001); });
    EXPECT_EQ(user()->name(), std::nullopt);
    EXPECT_EQ(heard->take(), (Lines{"OnChgUserInfo NO 用户信息保存失败，请您重新尝试！ 2"}));
    EXPECT_TRUE(takeHooks().empty());
}

}  // namespace
}  // namespace accounttest
