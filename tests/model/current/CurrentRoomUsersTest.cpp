// The room's users, managers, recent partners, look-ups and searches.
#include <gtest/gtest.h>

#include "tests/model/current/CurrentRoomTestEnvironment.h"

namespace {

// A short file-local name for the logged-in user's id, so that the parameter tables below, which
// are built outside any fixture class, can use it.
constexpr int64_t kUsersMe = RoomFixture::kMe;

// The first base gives the life of a test, the second the room, its environment and the helpers
// enter() and user(). GoogleTest makes a new fixture object for every test, so no room state
// passes from one to the next. The parameterised classes below add WithParamInterface and not
// TestWithParam, because TestWithParam would bring in a second ::testing::Test base and make it
// ambiguous.
class CurrentRoomUsers : public ::testing::Test, public RoomFixture {};

TEST_F(CurrentRoomUsers, ANewRoomHasItsInitialValues) {
    // The index starts at 1 while numMic() is 0, so a nonzero index does not prove that the room
    // has a mic.
    EXPECT_EQ(room->currentMicIndex.get(), 1u);
    EXPECT_TRUE(room->allowFlowers.get());
    EXPECT_TRUE(room->allowPublicChat.get());
    EXPECT_TRUE(room->userList().empty());
    EXPECT_EQ(room->numMic(), 0);
    // Absent, which is not the same as empty: an empty JSON array makes the list present, as the
    // last test of this class shows.
    EXPECT_FALSE(room->sourceGiftList());
    EXPECT_FALSE(room->isSucGetGiftList.get());
}

struct RoomStateCase {
    // Read as two separate bits: value 1 gives the flowers, value 2 the public chat, and 3 gives
    // both.
    int state;
    bool publicChat, flowers;
};

class CurrentRoomState : public CurrentRoomUsers,
                         public ::testing::WithParamInterface<RoomStateCase> {};

TEST_P(CurrentRoomState, StateBitsGiveTheRights) {
    const auto& c = GetParam();
    // The property is 2^40, which does not fit in 32 bits, so a setter that narrowed it would fail
    // the comparison below.
    room->setValusWithToken(77, c.state, int64_t(1) << 40, "topic", "hello");
    EXPECT_EQ(room->allowPublicChat.get(), c.publicChat);
    EXPECT_EQ(room->allowFlowers.get(), c.flowers);
    EXPECT_EQ(room->token.get(), 77);
    EXPECT_EQ(room->state.get(), c.state);
    EXPECT_EQ(room->property.get(), int64_t(1) << 40);
    EXPECT_EQ(room->topic.get(), model::OptionalText("topic"));
    EXPECT_EQ(room->salutatory.get(), model::OptionalText("hello"));
}

// The four values cover both bits in all their combinations. The rows for 1 and 2 are the ones
// that would catch the two bits being swapped.
INSTANTIATE_TEST_SUITE_P(States, CurrentRoomState,
                         ::testing::Values(RoomStateCase{0, false, false},
                                           RoomStateCase{1, false, true},
                                           RoomStateCase{2, true, false},
                                           RoomStateCase{3, true, true}));

struct SpeakerRightCase {
    // One level above zero is enough. The rows raise one of the three at a time, so each is shown
    // to grant the right without help from the others.
    int vip, peer, power;
    bool can;
};

class CurrentRoomSpeakerRight : public CurrentRoomUsers,
                                public ::testing::WithParamInterface<SpeakerRightCase> {};

TEST_P(CurrentRoomSpeakerRight, FromTheLoggedInUsersLevels) {
    const auto& c = GetParam();
    env->meItem->vipLevel.set(c.vip);
    env->meItem->setPeerLevel(c.peer);
    env->meItem->power.set(c.power);
    EXPECT_EQ(room->isCanSpeaker(), c.can);
    // Once granted, the right is kept.
    env->meItem->vipLevel.set(0);
    env->meItem->setPeerLevel(0);
    env->meItem->power.set(0);
    // All three levels are 0 again, so working the answer out afresh would give false. In the {1,
    // 0, 0} row it must stay true because the call before granted it; in the {0, 0, 0} row nothing
    // was granted and it stays false.
    EXPECT_EQ(room->isCanSpeaker(), c.can);
}

INSTANTIATE_TEST_SUITE_P(Levels, CurrentRoomSpeakerRight,
                         ::testing::Values(SpeakerRightCase{0, 0, 0, false},
                                           SpeakerRightCase{1, 0, 0, true},
                                           SpeakerRightCase{0, 1, 0, true},
                                           SpeakerRightCase{0, 0, 1, true}));

TEST_F(CurrentRoomUsers, MadeFromTheHallRoomWithEmptyLists) {
    // Somebody has to be in the room first. Without this user the empty list checked below would
    // be that of a new room and would say nothing about initWithRoomItem dropping earlier users.
    enter(1, "a");
    LRRoomItem hall;
    hall.initWithRoomID(9001, std::string("Hall"));
    hall.port.set(7000);
    room->initWithRoomItem(hall);
    EXPECT_EQ(room->ID.get(), 9001);
    EXPECT_EQ(room->port.get(), 7000);
    EXPECT_TRUE(room->userList().empty());
    // The title joins name and id, here "Hall" and 9001.
    EXPECT_EQ(room->navTitle(), "Hall(9001)");
}

TEST_F(CurrentRoomUsers, ManagersAreUsersWithPower) {
    // The two users differ in the last argument, 0 against 1, and just the second is expected
    // among the managers. The full list holds both in the order in which they entered.
    auto plain = enter(1, "plain", 0);
    auto manager = enter(2, "manager", 1);
    EXPECT_EQ(room->userList(), (LRCurrentRoomItem::UserList{plain, manager}));
    EXPECT_EQ(room->managerUserList(), LRCurrentRoomItem::UserList{manager});
    // One removal has to reach both lists, or a manager who has left would still be answered by
    // managerUserList().
    room->removeUserItem(manager);
    EXPECT_EQ(room->userList(), LRCurrentRoomItem::UserList{plain});
    EXPECT_TRUE(room->managerUserList().empty());
}

struct NameCase {
    // Becomes the end of the test's name through the lambda in the instantiation, so it must be
    // unique in its table and hold nothing but letters, digits and underscores.
    const char* what;
    int64_t id;
    model::OptionalText name;
};

class CurrentRoomNames : public CurrentRoomUsers, public ::testing::WithParamInterface<NameCase> {};

TEST_P(CurrentRoomNames, NameWithID) {
    enter(7, "Seven");
    EXPECT_EQ(room->nameWithID(GetParam().id), GetParam().name);
}

// Id 0 and the user's own id give fixed words. The own id was not entered into the room here, so
// that word does not depend on the user list. Id 7 takes the name from the list, and id 8, which
// nobody has, gives nil.
INSTANTIATE_TEST_SUITE_P(Ids, CurrentRoomNames,
                         ::testing::Values(NameCase{"Everybody", 0, "所有人"},
                                           NameCase{"Me", kUsersMe, "我"},
                                           NameCase{"Listed", 7, "Seven"},
                                           NameCase{"Unknown", 8, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(CurrentRoomUsers, EverybodyHasANameEvenInAnEmptyRoom) {
    // Nobody has entered, so the word for id 0 cannot come from scanning the list.
    EXPECT_EQ(room->nameWithID(0), model::OptionalText("所有人"));
}

TEST_F(CurrentRoomUsers, LookUpsAnswerTheLoggedInUserForHisId) {
    // The logged-in user is not entered into the room in this test. Both his item and his number
    // 33 must therefore come from the environment's own item.
    env->meItem->setPhoneNum(33);
    auto u = enter(7, "Seven");
    u->setPhoneNum(-1);  // would ask the room again
    EXPECT_EQ(room->userItemWithId(kUsersMe), env->meItem);
    EXPECT_EQ(room->userItemWithId(7), u);
    EXPECT_EQ(room->userItemWithId(8), nullptr);
    EXPECT_EQ(room->photoNumWithID(kUsersMe), 33);
    EXPECT_EQ(room->photoNumWithID(7), -1);  // no endless look-up
    // An unknown id gives 0, while user 7 gives the -1 stored in his item, so the two cases stay
    // distinct.
    EXPECT_EQ(room->photoNumWithID(8), 0);
    // A user named by the room: nil name, unknown to the room.
    LRUserItem placeholder;
    // With a nil name the item falls back to the digits of its id. Together with the look-up of 8
    // above this shows that a user the room does not know can still be displayed.
    placeholder.setUserID(4242, std::nullopt, 0, 0, 0, 0, 0);
    EXPECT_EQ(placeholder.name(), model::OptionalText("4242"));
}

// ---- Searches ----

struct SearchCase {
    const char* what;
    std::string key;
    // Picks the list to search: 0 the room's users, 1 the managers, 2 the recent partners. Other
    // values give nil.
    int type;
    std::vector<int64_t> found;  // ids in list order
};

class CurrentRoomSearch : public CurrentRoomUsers,
                          public ::testing::WithParamInterface<SearchCase> {
  protected:
    // The ids share digits on purpose, so one key can hit several users. The third argument makes
    // 23456 and 34512 managers, and 777 alone becomes a recent partner, which lets the same kind
    // of key give different answers for each list.
    void SetUp() override {
        enter(12345, "ALICE");
        enter(23456, "bob", 1);
        enter(34512, "Éric", 2);
        enter(777, "小明Ab");
        room->addUserItemAtRecentUserList(room->userItemWithId(777));
    }
};

TEST_P(CurrentRoomSearch, ByNameOrId) {
    const auto& c = GetParam();
    auto result = room->searchResult(c.key, c.type);
    // Must hold before the loop dereferences the result. A search without a match, such as "zz",
    // still answers a list, which is then empty; nil is kept for unknown types.
    ASSERT_TRUE(result);
    std::vector<int64_t> ids;
    for (auto& u : *result) ids.push_back(u->ID.get());
    EXPECT_EQ(ids, c.found);
}

// A key matches anywhere in the id: "345" begins at the third digit of 12345, the second of 23456
// and the first of 34512. With type 1 the same key loses 12345, who is no manager. "7" occurs
// three times in 777 but gives the user once. "éR" finds "Éric", so case folding has to go beyond
// ASCII letters.
INSTANTIATE_TEST_SUITE_P(Keys, CurrentRoomSearch,
                         ::testing::Values(SearchCase{"LowerKeyUpperName", "alice", 0, {12345}},
                                           SearchCase{"UpperKeyLowerName", "BO", 0, {23456}},
                                           SearchCase{"MixedCase", "aB", 0, {777}},
                                           SearchCase{"AccentedLetters", "éR", 0, {34512}},
                                           SearchCase{"Chinese", "小明", 0, {777}},
                                           SearchCase{"IdDigits", "345", 0, {12345, 23456, 34512}},
                                           SearchCase{"NameAndIdEachOnce", "7", 0, {777}},
                                           SearchCase{"EmptyKeyNobody", "", 0, {}},
                                           SearchCase{"NoMatch", "zz", 0, {}},
                                           SearchCase{"Managers", "345", 1, {23456, 34512}},
                                           SearchCase{"RecentPartners", "AB", 2, {777}}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(CurrentRoomUsers, OtherSearchTypesAnswerNil) {
    // This user would match the key "a" in a search of type 0, so the nil answers come from the
    // type and not from a lack of matches.
    enter(1, "a");
    EXPECT_FALSE(room->searchResult("a", 3));
    EXPECT_FALSE(room->searchResult("a", -1));
}

// ---- Orders ----

TEST_F(CurrentRoomUsers, SortsTheLoggedInUserFirstAndVisitorsLast) {
    // The users enter in the exact reverse of the expected order, so a sort that did nothing could
    // not pass.
    auto visitor = enter(1, "visitor");
    visitor->setState(LRUserItem::kStateVisitor);
    auto rich = enter(3, "rich");
    rich->vipLevel.set(5);
    auto noble = enter(4, "noble");
    noble->setPeerLevel(2);
    // A separate object that shares the id with the logged-in user. It is also given the visitor
    // state, to show that being oneself outweighs the rule that puts visitors last.
    auto me = std::make_shared<LRUserItem>();
    me->ID.set(kUsersMe);
    me->setState(LRUserItem::kStateVisitor);
    room->addUserItem(me);
    room->sortUserList();
    // The peer level 2 of "noble" comes before the vip level 5 of "rich": the kind of level
    // decides before its size.
    EXPECT_EQ(room->userList(), (LRCurrentRoomItem::UserList{me, noble, rich, visitor}));
}

struct ShortOrderCase {
    const char* what;
    int peer1, peer2;
    bool seller1, seller2;
    int power1, power2, vip1, vip2;
    int64_t id1, id2;
    // True when user 1 goes before user 2.
    bool first;
};

class CurrentRoomShortOrder : public CurrentRoomUsers,
                              public ::testing::WithParamInterface<ShortOrderCase> {};

TEST_P(CurrentRoomShortOrder, SortWithUser1) {
    const auto& c = GetParam();
    LRUserItem a, b;
    a.setPeerLevel(c.peer1);
    b.setPeerLevel(c.peer2);
    a.isSeller.set(c.seller1);
    b.isSeller.set(c.seller2);
    a.power.set(c.power1);
    b.power.set(c.power2);
    a.vipLevel.set(c.vip1);
    b.vipLevel.set(c.vip2);
    a.ID.set(c.id1);
    b.ID.set(c.id2);
    EXPECT_EQ(LRCurrentRoomItem::SortWithUser1(a, b), c.first);
}

// The rows show the precedence: peer level, seller, power, vip level, then the lower id. In
// "HigherPeer" user 2 is a seller with power 9, vip 9 and the lower id, and still comes second. In
// "LowerPower" vip 9 and the lower id do not help against power 2. "Equal" must be false, because
// a sort comparator has to be a strict order and std::sort has undefined behaviour if equal items
// each claim to come first.
INSTANTIATE_TEST_SUITE_P(
    Rules, CurrentRoomShortOrder,
    ::testing::Values(ShortOrderCase{"HigherPeer", 2, 1, false, true, 0, 9, 0, 9, 9, 1, true},
                      ShortOrderCase{"Seller", 0, 0, true, false, 0, 9, 0, 9, 9, 1, true},
                      ShortOrderCase{"LowerPower", 0, 0, false, false, 1, 2, 9, 0, 1, 2, false},
                      ShortOrderCase{"HigherVip", 0, 0, false, false, 0, 0, 3, 2, 9, 1, true},
                      ShortOrderCase{"LowerId", 0, 0, false, false, 0, 0, 0, 0, 1, 2, true},
                      // Ids 2^32 apart: the low words alone would call them equal.
                      ShortOrderCase{"IdsFarApart", 0, 0, false, false, 0, 0, 0, 0, 5,
                                     5 + (int64_t(1) << 32), true},
                      ShortOrderCase{"Equal", 0, 0, false, false, 0, 0, 0, 0, 4, 4, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(CurrentRoomUsers, RecentPartnersAreListedOncePerId) {
    auto a = user(1, "a");
    room->addUserItemAtRecentUserList(a);
    // Another object with the same id and a different name. The list keeps the first object, so
    // the name is not refreshed either.
    room->addUserItemAtRecentUserList(user(1, "a again"));
    EXPECT_EQ(room->recentUserList(), LRCurrentRoomItem::UserList{a});
    EXPECT_TRUE(room->isExistAtRecentUserList(1));
    // The callback changes the room's list in place, and isExistAtRecentUserList() sees the change
    // at once.
    room->editRecentUserList([&](auto& list) { list.erase(list.begin()); });
    EXPECT_FALSE(room->isExistAtRecentUserList(1));
}

TEST_F(CurrentRoomUsers, ClearingUserDataEmptiesTheUserSide) {
    // Entered with power 1, so the manager list also has something to lose.
    enter(1, "a", 1);
    room->addUserItemAtRecentUserList(user(2, "b"));
    auto mic = std::make_shared<LRMicInfoItem>();
    mic->micIndex.set(0);
    room->addMicInfoItem(mic);
    room->editMicOrderList([&](auto& list) { list.push_back(user(3, "c")); });
    ScratchUtility utility;
    // Even an empty array makes the gift list present. The assertion after it makes sure that
    // clearUserData() has a list to remove.
    room->setSourceGiftListWithXMLData(nlohmann::json::array(), *utility);
    ASSERT_TRUE(room->sourceGiftList());
    room->clearUserData();
    EXPECT_TRUE(room->userList().empty());
    EXPECT_TRUE(room->managerUserList().empty());
    EXPECT_TRUE(room->recentUserList().empty());
    EXPECT_EQ(room->numMic(), 0);
    EXPECT_TRUE(room->micOrderList().empty());
    EXPECT_FALSE(room->sourceGiftList());
}

}  // namespace
