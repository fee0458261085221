// Filing chat lines: routing by chat type, flowers, fireworks, private
// conversations with their partners, trims and notifications.
#include <gtest/gtest.h>

#include "tests/model/current/CurrentRoomTestEnvironment.h"

namespace {

constexpr int64_t kMe = RoomFixture::kMe;
constexpr int64_t kAlice = 601;
constexpr int64_t kBob = 602;
constexpr int64_t kStranger = 777;

// Alice and Bob are in the room before each test, so a user count of 3 means exactly one user was
// added. Filing changes the lists at once, while the delegate calls and posts wait for the main
// loop; runMain() has to run before the recorder is checked.
class CurrentRoomMessages : public ::testing::Test, public RoomFixture {
  protected:
    void SetUp() override {
        alice = enter(kAlice, "Alice");
        bob = enter(kBob, "Bob");
    }
    // A user without a conversation list counts as 0, the same as one whose list is empty.
    size_t conversation(const std::shared_ptr<LRUserItem>& u) {
        auto c = u->privateMessageList();
        return c ? c->size() : 0;
    }
    std::shared_ptr<LRUserItem> alice, bob;
};

// ---- Routing by chat type ----

struct RouteCase {
    int chatType;
    // The last number is used three times: for the partners listed, for the lines in Alice's
    // conversation and for the notifications posted.
    size_t publicLines, speakerLines, partners;
};

class CurrentRoomRouting : public CurrentRoomMessages,
                           public ::testing::WithParamInterface<RouteCase> {};

TEST_P(CurrentRoomRouting, FilesByChatType) {
    const auto& c = GetParam();
    // A line from Alice to me.
    room->addMessageItem(makeLine(c.chatType, kAlice, kMe, false, 10));
    runMain();
    EXPECT_EQ(room->publicMessageList().size(), c.publicLines);
    EXPECT_EQ(room->speakerMessageList().size(), c.speakerLines);
    EXPECT_EQ(room->privateMessageList().size(), c.partners);
    EXPECT_EQ(conversation(alice), c.partners);
    // Every private filing from another user says so once, with +1.
    EXPECT_EQ(recorder->newPrivate(), std::vector<int>(c.partners, 1));
}

// Types 0, 5, 7, 8 and 10 go to the public list only, 3 to the loudspeaker list only, and 1, 2 and
// 11 to the private conversation only. Types 6 and 9 are filed both publicly and privately. Types
// 4, 12 and -1 are filed nowhere, so an unexpected number must not fall through to a list.
INSTANTIATE_TEST_SUITE_P(Types, CurrentRoomRouting,
                         ::testing::Values(RouteCase{0, 1, 0, 0}, RouteCase{1, 0, 0, 1},
                                           RouteCase{2, 0, 0, 1}, RouteCase{3, 0, 1, 0},
                                           RouteCase{4, 0, 0, 0}, RouteCase{5, 1, 0, 0},
                                           RouteCase{6, 1, 0, 1}, RouteCase{7, 1, 0, 0},
                                           RouteCase{8, 1, 0, 0}, RouteCase{9, 1, 0, 1},
                                           RouteCase{10, 1, 0, 0}, RouteCase{11, 0, 0, 1},
                                           RouteCase{12, 0, 0, 0}, RouteCase{-1, 0, 0, 0}),
                         [](const auto& info) {
                             // Test names in GoogleTest may not contain a minus sign, so -1 is
                             // spelled out.
                             return info.param.chatType < 0
                                        ? std::string("minus1")
                                        : "type" + std::to_string(info.param.chatType);
                         });

TEST_F(CurrentRoomMessages, TheFiftyFirstLinesDropTheOldest) {
    std::vector<std::shared_ptr<LRBaseMessageItem>> pub, loud;
    for (int i = 0; i < 51; ++i) {
        pub.push_back(makeLine(0, kAlice, 0));
        room->addMessageItem(pub.back());
    }
    auto list = room->publicMessageList();
    ASSERT_EQ(list.size(), 50u);
    EXPECT_EQ(list.front(), pub[1]);
    EXPECT_EQ(list.back(), pub[50]);
    for (int i = 0; i < 51; ++i) {
        loud.push_back(makeLine(3, kAlice, 0));
        room->addMessageItem(loud.back());
    }
    auto speakers = room->speakerMessageList();
    ASSERT_EQ(speakers.size(), 50u);
    EXPECT_EQ(speakers.front(), loud[1]);
    // Both lists are full by now; trimming one must not take lines from the other.
    EXPECT_EQ(room->publicMessageList(), list);  // the loudspeaker trim leaves it as it was
}

// ---- Flowers ----

struct FlowerCase {
    const char* name;
    int64_t from, to;
    bool mine;
    int64_t partner;  // 0: no conversation touched
    bool notified;    // OnPrivateChatNotify
    int newPrivate;   // "newPrivateMessage" posts
};

class CurrentRoomFlowers : public CurrentRoomMessages,
                           public ::testing::WithParamInterface<FlowerCase> {};

// The partner is the other side of the line: the sender when it is for me, the receiver when it is
// mine. A flower between two others stays public only.
TEST_P(CurrentRoomFlowers, ConversationOnlyWhenTheyConcernMe) {
    const auto& c = GetParam();
    auto flower = makeLine(6, c.from, c.to, c.mine);
    room->addMessageItem(flower);
    runMain();
    ASSERT_EQ(room->publicMessageList().size(), 1u);  // public in every case
    auto partners = room->privateMessageList();
    if (c.partner) {
        ASSERT_EQ(partners.size(), 1u);
        EXPECT_EQ(partners[0]->ID.get(), c.partner);
        EXPECT_EQ(conversation(partners[0]), 1u);
        EXPECT_TRUE(room->isExistAtRecentUserList(c.partner));
    } else {
        EXPECT_TRUE(partners.empty());
        EXPECT_EQ(conversation(alice) + conversation(bob), 0u);
    }
    EXPECT_EQ(recorder->chatNotified().size(), c.notified ? 1u : 0u);
    if (c.notified) {
        EXPECT_EQ(recorder->chatNotified()[0], flower);
    }
    EXPECT_EQ(static_cast<int>(recorder->newPrivate().size()), c.newPrivate);
    // A flower to somebody who is not here creates no placeholder user, unlike a private line from
    // an unknown sender.
    EXPECT_TRUE(recorder->entered().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Flowers, CurrentRoomFlowers,
    ::testing::Values(FlowerCase{"ToMe", kAlice, kMe, false, kAlice, true, 1},
                      FlowerCase{"FromMeToAListedUser", kMe, kAlice, true, kAlice, true, 0},
                      FlowerCase{"FromMeToSomebodyNotHere", kMe, kStranger, true, 0, false, 0},
                      FlowerCase{"BetweenOthers", kAlice, kBob, false, 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Fireworks ----

struct FireworksCase {
    const char* name;
    int64_t from;
    // 64 bits wide, as one case uses 5000000000, which does not fit in 32 bits.
    int64_t gain;
    bool privateLine;
};

class CurrentRoomFireworks : public CurrentRoomMessages,
                             public ::testing::WithParamInterface<FireworksCase> {};

TEST_P(CurrentRoomFireworks, PrivateOnlyWithAGainFromOthers) {
    const auto& c = GetParam();
    room->addMessageItem(makeLine(9, c.from, 0, c.from == kMe, c.gain));
    runMain();
    EXPECT_EQ(room->publicMessageList().size(), 1u);
    EXPECT_EQ(room->privateMessageList().size(), c.privateLine ? 1u : 0u);
    EXPECT_EQ(recorder->newPrivate().size(), c.privateLine ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Gains, CurrentRoomFireworks,
                         ::testing::Values(FireworksCase{"GainZero", kAlice, 0, false},
                                           FireworksCase{"GainNegative", kAlice, -3, false},
                                           FireworksCase{"GainOne", kAlice, 1, true},
                                           FireworksCase{"GainLarge", kAlice, 5000000000LL, true},
                                           FireworksCase{"MineWithGain", kMe, 20, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CurrentRoomMessages, AFireworksLineThatIsNoFireworksItemHasNoGain) {
    room->addMessageItem(makeLine(9, kAlice, 0) /* a fireworks item, gain 0 */);
    // The chat type says fireworks but the object is the plain base class and has no gain to read.
    // The filing must check the object's real type before using it and treat this line as one
    // without a gain.
    auto plain = std::make_shared<LRBaseMessageItem>();
    plain->chatType.set(9);
    plain->fromID.set(kAlice);
    room->addMessageItem(plain);
    EXPECT_EQ(room->publicMessageList().size(), 2u);
    EXPECT_TRUE(room->privateMessageList().empty());
}

// ---- Private conversations ----

TEST_F(CurrentRoomMessages, AnUnknownSenderBecomesAHiddenPlaceholderUser) {
    auto line = makeLine(2, kStranger, kMe);
    room->addMessageItem(line);
    // The placeholder is in the user list as soon as the line is filed, with his id as his name.
    // Only the announcement waits for the main loop.
    auto stranger = room->userItemWithId(kStranger);
    ASSERT_TRUE(stranger);
    EXPECT_TRUE(stranger->isHermitState.get());
    EXPECT_EQ(stranger->name(), model::OptionalText("777"));
    EXPECT_EQ(conversation(stranger), 1u);
    EXPECT_EQ(room->indexOfPrivateMessageList(kStranger), 0);
    EXPECT_TRUE(room->isExistAtRecentUserList(kStranger));
    EXPECT_TRUE(recorder->entered().empty());  // not before the main loop runs
    runMain();
    EXPECT_EQ(recorder->entered(), std::vector<int64_t>{kStranger});
    EXPECT_EQ(recorder->newPrivate(), std::vector<int>{1});
    // The recorded calls must have run on the thread that ran the main loop, here the test's own.
    EXPECT_TRUE(recorder->allOn(std::this_thread::get_id()));
    // A second line goes to the same placeholder, announced once.
    room->addMessageItem(makeLine(2, kStranger, kMe));
    runMain();
    // Alice, Bob and the single placeholder: the second line must find him by id and not add
    // another.
    EXPECT_EQ(room->userList().size(), 3u);
    EXPECT_EQ(conversation(stranger), 2u);
    EXPECT_EQ(recorder->entered().size(), 1u);
    EXPECT_EQ(room->numUnreadMessage(), 2);
}

TEST_F(CurrentRoomMessages, AFormerPartnerWhoLeftIsListedAgainWithHisConversation) {
    room->addMessageItem(makeLine(2, kAlice, kMe));
    // Leaving takes Alice out of the user list but not out of the private partners. That is how
    // her next line finds the old object, with the first line still in it; a new object would
    // split the conversation in two.
    room->removeUserItem(alice);
    EXPECT_FALSE(room->isExistUser(kAlice));
    room->addMessageItem(makeLine(2, kAlice, kMe));
    runMain();
    EXPECT_EQ(room->userItemWithId(kAlice), alice);  // the same object, not a new one
    EXPECT_EQ(conversation(alice), 2u);
    EXPECT_EQ(room->privateMessageList().size(), 1u);
    // Being listed again counts as entering, so it is announced, once.
    EXPECT_EQ(recorder->entered(), std::vector<int64_t>{kAlice});
}

// For a line of mine the partner is the receiver, so it is filed under Bob. It posts nothing,
// because my own words are not new to me.
TEST_F(CurrentRoomMessages, MyOwnLineGoesToTheReceiverWithoutANotification) {
    room->addMessageItem(makeLine(2, kMe, kBob, true));
    runMain();
    EXPECT_EQ(conversation(bob), 1u);
    EXPECT_EQ(room->indexOfPrivateMessageList(kBob), 0);
    EXPECT_TRUE(recorder->newPrivate().empty());
}

// A new line moves its partner to the front instead of adding him a second time. After Alice, Bob,
// Alice the order is Alice, Bob, with two partners in all. Unknown ids give -1 or a null pointer.
TEST_F(CurrentRoomMessages, TheNewestConversationComesFirst) {
    room->addMessageItem(makeLine(2, kAlice, kMe));
    room->addMessageItem(makeLine(2, kBob, kMe));
    EXPECT_EQ(room->indexOfPrivateMessageList(kBob), 0);
    EXPECT_EQ(room->indexOfPrivateMessageList(kAlice), 1);
    room->addMessageItem(makeLine(2, kAlice, kMe));
    EXPECT_EQ(room->indexOfPrivateMessageList(kAlice), 0);
    EXPECT_EQ(room->privateMessageList().size(), 2u);
    EXPECT_EQ(room->indexOfPrivateMessageList(kStranger), -1);
    EXPECT_EQ(room->UserItemAtPrivateMessageList(kStranger), nullptr);
}

TEST_F(CurrentRoomMessages, UnreadCountsAndMarkingRead) {
    EXPECT_FALSE(room->isExistUnreadMessage());
    room->addMessageItem(makeLine(2, kAlice, kMe));
    room->addMessageItem(makeLine(2, kAlice, kMe));
    room->addMessageItem(makeLine(2, kBob, kMe));
    EXPECT_EQ(room->numUnreadMessage(), 3);
    EXPECT_TRUE(room->isExistUnreadMessage());
    room->setAllPrivateMessageRead();
    // Marking read changes the counts directly, but its posts are queued like the others, so the
    // sum is right only after the loop has run.
    runMain();
    EXPECT_EQ(room->numUnreadMessage(), 0);
    EXPECT_FALSE(room->isExistUnreadMessage());
    EXPECT_EQ(recorder->newPrivateSum(), 0);  // three +1, then three -1
}

TEST_F(CurrentRoomMessages, FindsThePartnerHoldingAGiftPack) {
    // The cast is unchecked and relies on makeLine building a gift item for type 1.
    auto gift = std::static_pointer_cast<LRGiftMessagetItem>(makeLine(1, kBob, kMe));
    gift->packMark.set(42);
    room->addMessageItem(makeLine(2, kAlice, kMe));
    room->addMessageItem(gift);
    // The mark is found on a line inside Bob's conversation and the answer is the partner, not the
    // line. A mark that no conversation holds gives a null pointer.
    EXPECT_EQ(room->userItemWithGiftPackMark(42), bob);
    EXPECT_EQ(room->userItemWithGiftPackMark(43), nullptr);
}

// Ids 1000 to 1100 are 101 partners for 100 places. The newest stands in front, so 1000 is at the
// back and drops out. His line is marked read on the way, leaving 100 unread; otherwise the total
// would count a conversation that is no longer listed.
TEST_F(CurrentRoomMessages, TheHundredAndFirstPartnerPushesOutTheOldestReadFirst) {
    for (int64_t id = 1000; id < 1101; ++id) room->addMessageItem(makeLine(2, id, kMe));
    auto partners = room->privateMessageList();
    ASSERT_EQ(partners.size(), 100u);
    EXPECT_EQ(partners.front()->ID.get(), 1100);
    EXPECT_EQ(partners.back()->ID.get(), 1001);
    EXPECT_EQ(room->indexOfPrivateMessageList(1000), -1);
    auto first = room->userItemWithId(1000);  // still in the room, his lines read
    ASSERT_TRUE(first);
    EXPECT_EQ(first->unReadMessageNum(), 0);
    EXPECT_EQ(room->numUnreadMessage(), 100);
}

TEST_F(CurrentRoomMessages, AUserWhoEntersWithAConversationIsTheListedPartner) {
    room->addMessageItem(makeLine(2, kStranger, kMe));
    auto partner = room->UserItemAtPrivateMessageList(kStranger);
    room->removeUserItem(partner);
    // Emptied so that the recent list checked at the end can only have been filled by
    // addUserItem().
    room->editRecentUserList([](auto& list) { list.clear(); });
    // He comes back with his real name and power.
    auto fresh = user(kStranger, "Carol", 2);
    fresh->setPhoneNum(12);
    // The partner object already holds the conversation, so it is listed in place of the new one
    // and takes over its name, phone number and power. Code that keeps the object it passed in may
    // therefore hold one that is not in the room.
    room->addUserItem(fresh);
    auto listed = room->userItemWithId(kStranger);
    EXPECT_EQ(listed, partner);
    EXPECT_EQ(listed->name(), model::OptionalText("Carol"));
    EXPECT_EQ(listed->storedPhoneNum(), 12);
    EXPECT_EQ(listed->power.get(), 2);
    EXPECT_EQ(conversation(listed), 1u);
    // The power of 2 he brings along puts the old object, not the new one, into the manager list.
    EXPECT_EQ(room->managerUserList(), LRCurrentRoomItem::UserList{partner});
    EXPECT_EQ(room->recentUserList(), LRCurrentRoomItem::UserList{partner});
}

TEST_F(CurrentRoomMessages, NoDelegateCallReachesADelegateThatIsGone) {
    // The room must not keep its delegate alive. Filing goes on without one, and both the stranger
    // and Alice still become partners.
    recorder.reset();
    room->addMessageItem(makeLine(2, kStranger, kMe));
    room->addMessageItem(makeLine(6, kAlice, kMe));
    EXPECT_NO_FATAL_FAILURE(runMain());
    EXPECT_EQ(room->privateMessageList().size(), 2u);
}

TEST_F(CurrentRoomMessages, ClearingForAnotherUserEmptiesTheMessageLists) {
    room->addMessageItem(makeLine(0, kAlice, 0));
    room->addMessageItem(makeLine(3, kAlice, 0));
    room->addMessageItem(makeLine(2, kAlice, kMe));
    // Two levels of clearing: the ordinary one keeps the three message lists, the one for a change
    // of user empties them, so the next user does not see the conversations of the last.
    room->clearUserData();
    EXPECT_EQ(room->publicMessageList().size(), 1u);  // messages stay
    EXPECT_EQ(room->privateMessageList().size(), 1u);
    room->clearUserDataForSwitchUser();
    EXPECT_TRUE(room->publicMessageList().empty());
    EXPECT_TRUE(room->speakerMessageList().empty());
    EXPECT_TRUE(room->privateMessageList().empty());
}

}  // namespace
