// The callback receiver: every kernel reply, delivered from the fake's net
// thread, reaches the bridge on the main loop with its texts converted.
// Conversions are marked in the fixture: "d:" for display, "r:" for
// favourite-room names; a decoded-only text carries no mark.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "tests/services/account/AccountBridgeFixture.h"

namespace accounttest {
namespace {

using Lines = std::vector<std::string>;

// One kernel reply and what must be seen after it. The reply runs on the fake's net thread, the
// check afterwards on the test's thread.
struct Conversion {
    const char* name;
    // Arrays built inside a reply live only as long as the call, so the receiver has to take over
    // what it needs before returning.
    FakeOMGKernel::Reply reply;
    std::function<void(BridgeFixture&)> check;
};

class ReceiverConversion : public BridgeFixture,
                           public ::testing::WithParamInterface<Conversion> {};

// Each row runs after a login of user 10001 (follow-ups settled, delegate
// lines cleared).
TEST_P(ReceiverConversion, Holds) {
    LoggedIn();
    heard->take();
    // The lines from the login were taken just before, so a check sees what this one reply caused.
    Reply(GetParam().reply);
    GetParam().check(*this);
}

const std::string kPwd = GB("密码错误");
const std::string kName = GB("小明");
// Kept at namespace scope because the replies pass c_str() pointers, which must stay valid while
// the net thread uses them.
const std::string kRoom = GB("一号房");

const Conversion kConversions[] = {
    {"StatusOtherThan0Ignored", [](IOBaseProcess& p) { p.OnStatusChg(10001, 1); },
     [](BridgeFixture& t) {
         // Status 1 changes nothing for the same user whom status 0, in the last row, logs out.
         EXPECT_TRUE(t.heard->lines.empty());
         EXPECT_TRUE(t.bridge->isLogin);
     }},
    {"EmptyFavouriteListStillCounted", [](IOBaseProcess& p) { p.OnStoreRoomList(nullptr, 0); },
     [](BridgeFixture& t) {
         // A null list with count 0 is a valid answer: the hub is refreshed once and the list is
         // empty.
         EXPECT_EQ(t.hubHeard->refreshes, 1);
         EXPECT_TRUE(t.user()->saveRoomList().empty());
     }},
    {"FavouritesInOrderNamesForDisplayIdsWidenedWithSign",
     [](IOBaseProcess& p) {
         // The negative id must keep its sign when widened: -5 stays "-5", whereas zero-extending
         // 32 bits would give 4294967291. The null name tests that a missing text becomes an empty
         // one, seen as a bare "r:".
         const StoreRoomEntry entries[] = {{1001, kRoom.c_str()}, {-5, nullptr}};
         p.OnStoreRoomList(entries, 2);
     },
     [](BridgeFixture& t) {
         // Two entries still cause one refresh, so the refresh belongs to the list and not to its
         // entries.
         EXPECT_EQ(t.hubHeard->refreshes, 1);
         const auto list = t.user()->saveRoomList();
         ASSERT_EQ(list.size(), 2u);
         EXPECT_TRUE(t.user()->isSaveRoomWithRoomID(1001));
         EXPECT_TRUE(t.user()->isSaveRoomWithRoomID(-5));
         // The item puts each added room first: the last listed is first.
         ASSERT_TRUE(list[1].find("1001") && list[0].find("-5"));
         EXPECT_EQ(list[1].find("1001")->toString(), "r:一号房");
         EXPECT_EQ(list[0].find("-5")->toString(), "r:");
     }},
    {"UserValueWithoutEntriesSetsTheBalanceOnly",
     [](IOBaseProcess& p) { p.OnUserValue(10001, 250, nullptr, 0); },
     [](BridgeFixture& t) {
         EXPECT_EQ(t.user()->userBalance.get(), 250);
         EXPECT_EQ(t.user()->vipLevel.get(), 0);
         // Both callbacks come even with a null entry list; the balance travels outside the
         // entries.
         EXPECT_EQ(t.heard->lines, (Lines{"OnOMGUserBalance", "OnOMGUserValueOfUserLevel 10001"}));
     }},
    {"UserValueEntriesInOrder",
     [](IOBaseProcess& p) {
         // The first number selects the target: 1 puts 3 into vipLevel and 2 puts 4 into the peer
         // level. The entry with 9 must leave both alone.
         const UserValueEntry entries[] = {{1, 3, 500}, {2, 4, 600}, {9, 9, 9}};
         p.OnUserValue(10001, 1234, entries, 3);
     },
     [](BridgeFixture& t) {
         EXPECT_EQ(t.user()->userBalance.get(), 1234);
         EXPECT_EQ(t.user()->vipLevel.get(), 3);
         EXPECT_EQ(t.user()->peerLevel(), 4);
     }},
    {"UserValueOfAnotherUserOnlyTellsTheLevelCallback",
     [](IOBaseProcess& p) {
         const UserValueEntry entries[] = {{1, 3, 500}};
         p.OnUserValue(555, 99, entries, 1);
     },
     [](BridgeFixture& t) {
         // The id decides: 555 is not the logged-in 10001, so neither the 99 nor the level 3 may
         // land on the current user.
         EXPECT_EQ(t.user()->userBalance.get(), 0);
         EXPECT_EQ(t.user()->vipLevel.get(), 0);
         EXPECT_EQ(t.heard->lines, (Lines{"OnOMGUserValueOfUserLevel 555"}));
     }},
    {"UserInfoTextsConvertedAndInTheSelectorsOrder",
     [](IOBaseProcess& p) {
         // The numbers all differ, so two swapped arguments would show up in a check. The plain
         // ASCII texts read the same in GB and UTF-8.
         p.OnUserInfo(10001, kName.c_str(), 12, 2, 3600, 1990, 5, 17, 86, "prov", "city", "intro",
                      "mood", "AB");
     },
     [](BridgeFixture& t) {
         auto u = t.user();
         EXPECT_EQ(u->name(), "d:小明");
         EXPECT_EQ(u->storedPhoneNum(), 12);
         EXPECT_EQ(u->sexType.get(), 1);  // nonzero byte
         EXPECT_EQ(u->totalOnlineTime.get(), 3600);
         EXPECT_EQ(u->country.get(), 86);
         EXPECT_EQ(u->province.get(), "prov");  // decoded only
         EXPECT_EQ(u->city.get(), "city");
         EXPECT_EQ(u->userIntro.get(), "d:intro");
         EXPECT_EQ(u->moodContent.get(), "d:mood");
         EXPECT_EQ(u->bloodType.get(), "d:AB");
         // Month and day are not padded with zeros: 5 stays "5".
         EXPECT_EQ(u->brithdayString(), "1990-5-17");
         EXPECT_EQ(t.heard->lines, (Lines{"OnUserInfo 10001"}));
     }},
    {"UserInfoNullTextsArriveEmpty",
     [](IOBaseProcess& p) {
         p.OnUserInfo(10001, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr,
                      nullptr);
     },
     [](BridgeFixture& t) {
         // Province and city carry no mark, so a null text has to arrive as a truly empty string.
         EXPECT_EQ(t.user()->province.get(), "");
         EXPECT_EQ(t.user()->city.get(), "");
         EXPECT_EQ(t.user()->sexType.get(), 0);
     }},
    {"ProfileAnswerPassesUnchanged", [](IOBaseProcess& p) { p.OnChgUserInfo(7, 3, 10001); },
     [](BridgeFixture& t) {
         // The 7 and 3 of the reply do not appear in the line: the delegate hears NO, the failure
         // text and -1.
         EXPECT_EQ(t.heard->lines, (Lines{"OnChgUserInfo NO 用户信息保存失败，请您重新尝试！ -1"}));
     }},
    {"FavouriteChangeNameDecodedOnly",
     [](IOBaseProcess& p) { p.OnStoreRoom(10001, 3003, 11, kRoom.c_str()); },
     [](BridgeFixture& t) {
         const auto list = t.user()->saveRoomList();
         ASSERT_EQ(list.size(), 1u);
         ASSERT_TRUE(list[0].find("3003"));
         // No "r:" here, unlike the names from OnStoreRoomList: a single change takes another
         // conversion than the full list.
         EXPECT_EQ(list[0].find("3003")->toString(), "一号房");
     }},
    {"StatusType0LogsOut", [](IOBaseProcess& p) { p.OnStatusChg(10001, 0); },
     [](BridgeFixture& t) {
         EXPECT_EQ(t.heard->lines, (Lines{"OnUserSequeezeLogOut 10001"}));
         // Losing the session to status 0 ends the login as well as telling the delegate.
         EXPECT_FALSE(t.bridge->isLogin);
     }},
};

INSTANTIATE_TEST_SUITE_P(Replies, ReceiverConversion, ::testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

// The is-new byte: only exactly 1 is YES.
class IsNewByte : public BridgeFixture,
                  public ::testing::WithParamInterface<std::pair<uint8_t, bool>> {};

TEST_P(IsNewByte, OnlyOneIsYes) {
    // 101 is the value of M::kStarted; a login must be pending for the reply to count.
    ASSERT_EQ(bridge->loginWithUserName(std::string("alice"), std::string("pw-alice-1")), 101);
    LoginReply(1, 10001, "", GetParam().first);
    ASSERT_TRUE(user());
    EXPECT_EQ(user()->isNew.get(), GetParam().second);
}

// The values 2 and 255 matter most: a plain conversion of the byte to bool would make them true.
INSTANTIATE_TEST_SUITE_P(Bytes, IsNewByte,
                         ::testing::Values(std::pair<uint8_t, bool>{0, false},
                                           std::pair<uint8_t, bool>{1, true},
                                           std::pair<uint8_t, bool>{2, false},
                                           std::pair<uint8_t, bool>{255, false}));

TEST_F(BridgeFixture, ReasonDecodedFromGbAndNullReasonIsEmpty) {
    ASSERT_EQ(bridge->loginWithUserName(std::string("alice"), std::string("x")), 101);
    LoginReply(2, 0, "密码错误");
    ASSERT_EQ(bridge->loginWithUserName(std::string("alice"), std::string("x")), 101);
    // Calls OnLoginRet directly to pass a real null pointer. The expected line ends in a space
    // because the reason after it is empty.
    Reply([](IOBaseProcess& p) { p.OnLoginRet(3, 0, nullptr, 0); });
    EXPECT_EQ(heard->lines, (Lines{"OnLoginWithType 2 0 密码错误", "OnLoginWithType 3 0 "}));
}

// Replies run on the main loop, never on the kernel's thread.
class MainThreadHeard : public Heard {
  public:
    void OnOMGUserBalance() override { thread = std::this_thread::get_id(); }
    // Starts as the id of no thread, so the comparison also fails if the callback never comes.
    std::thread::id thread;
};

TEST_F(BridgeFixture, RepliesRunOnTheMainLoop) {
    auto onMain = std::make_shared<MainThreadHeard>();
    // Set before the login so that this delegate is in place when the balance reply arrives.
    bridge->setDelegate(onMain);
    LoggedIn();
    // The id must be the logged-in user's, since a value for somebody else does not trigger
    // OnOMGUserBalance.
    Reply([](IOBaseProcess& p) { p.OnUserValue(10001, 1, nullptr, 0); });
    EXPECT_EQ(onMain->thread, std::this_thread::get_id());
}

}  // namespace
}  // namespace accounttest
