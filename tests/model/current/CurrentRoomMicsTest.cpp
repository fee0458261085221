// Mic slots, speakers, the mic queue and the media servers.
#include <gtest/gtest.h>

#include "tests/model/current/CurrentRoomTestEnvironment.h"

namespace {

// Drives one room through mic announcements, speaker seating, speaker look-ups, open states, the
// mic queue and the media server list, and checks what the room hands back. Each test gets a fresh
// room from RoomFixture, which also installs the global item environment and clears it again at
// the end. The order of calls matters: mics are announced first and speakers seated second, since
// an index the list does not cover yet is refused. The parameterised suites derive from this class
// to reuse its helpers and run one body over a table of cases.
class CurrentRoomMics : public ::testing::Test, public RoomFixture {
  protected:
    // Returns the very object that was announced, so a test can compare it by pointer with the
    // entry the room lists for that number.
    std::shared_ptr<LRMicInfoItem> mic(int index) {
        auto m = std::make_shared<LRMicInfoItem>();
        m->initWithMicIndex(index, true, 0, 0, 0, 0);
        room->addMicInfoItem(m);
        return m;
    }
    // Mics 0, 1 and 2, as the room server lists them.
    void threeMics() {
        for (int i = 0; i < 3; ++i) mic(i);
    }
    // Enters the user in the room and gives him a mic index, but does not seat him: the caller
    // still has to pass him to addSpeakerItem. A channel of 0 leaves that info item unset, so a
    // speaker can have video without audio.
    std::shared_ptr<LRUserItem> speaker(int64_t id, int micIndex, uint32_t audio = 0,
                                        uint32_t video = 0) {
        auto u = enter(id, "speaker" + std::to_string(id));
        u->micIndex.set(micIndex);
        if (audio) {
            auto a = std::make_shared<LRAvsAudioInfoItem>();
            a->mulChannelID.set(audio);
            u->audioInfoItem.set(a);
        }
        if (video) {
            auto v = std::make_shared<LRAvsVideoInfoItem>();
            v->mulChannelID.set(video);
            u->videoInfoItem.set(v);
        }
        return u;
    }
};

// An empty slot still carries a speaker object, marked by ID 0 and its own mic index. Null comes
// back just for an index past the list, here 3.
TEST_F(CurrentRoomMics, EachSlotStartsWithAPlaceholderSpeaker) {
    threeMics();
    ASSERT_EQ(room->numMic(), 3);
    for (size_t i = 0; i < 3; ++i) {
        auto s = room->speakerItemAtIndex(i);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->ID.get(), 0);
        EXPECT_EQ(s->micIndex.get(), static_cast<int>(i));
        EXPECT_EQ(s->name(), model::OptionalText("此麦当前无人"));
    }
    EXPECT_EQ(room->speakerItemAtIndex(3), nullptr);
    EXPECT_EQ(room->micList()[2]->micIndex.get(), 2);
}

// Announcing 1 and 2 yields three entries, because slot 0 is filled in with a placeholder. Without
// it mic 2 would sit at entry 1 and positions would no longer match mic numbers.
TEST_F(CurrentRoomMics, AListStartingAtMicOneGetsAPlaceholderSlotZero) {
    mic(1);
    mic(2);
    auto list = room->micList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->micIndex.get(), 0);
    EXPECT_EQ(list[0]->speakerUserItem->ID.get(), 0);
    EXPECT_EQ(list[1]->micIndex.get(), 1);
    // A speaker of mic 2 sits at entry 2.
    EXPECT_TRUE(room->addSpeakerItem(speaker(9, 2)));
    EXPECT_EQ(room->speakerItemWithMicIndex(2)->ID.get(), 9);
}

// How the room server may announce its mics, and the list that follows:
// entry n is always mic n, so a speaker lands on the mic of his number and
// the screens show entries 1 to numMic() - 1.
struct MicListCase {
    const char* what;
    std::vector<int> announced;
    // Highest announced number plus one, whatever the order, gaps or repeats: {1, 3} gives 4
    // entries, 0 to 3.
    int entries;
    int lastSpeakerIndexTaken;  // the highest mic index addSpeakerItem accepts
};

class CurrentRoomMicLists : public CurrentRoomMics,
                            public ::testing::WithParamInterface<MicListCase> {};

TEST_P(CurrentRoomMicLists, EntryNIsMicN) {
    const auto& c = GetParam();
    std::vector<std::shared_ptr<LRMicInfoItem>> made;
    for (int n : c.announced) made.push_back(mic(n));
    // Stops the test on a wrong size, because the checks below index the list by announced number.
    ASSERT_EQ(room->numMic(), c.entries);
    auto list = room->micList();
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->micIndex.get(), int(i)) << i;
        ASSERT_TRUE(list[i]->speakerUserItem) << i;
        EXPECT_EQ(list[i]->speakerUserItem->ID.get(), 0) << i;
    }
    // The last announcement of a number is the one listed.
    for (size_t k = 0; k < made.size(); ++k) {
        bool later = false;
        // Marks an announcement that a later one with the same number replaces. For {1, 2, 3, 1,
        // 2, 3} the first three are skipped and entries 1 to 3 must be the last three objects.
        for (size_t j = k + 1; j < made.size(); ++j) later |= c.announced[j] == c.announced[k];
        if (!later) {
            EXPECT_EQ(list[size_t(c.announced[k])], made[k]) << k;
        }
    }
    // Runs one index beyond the highest accepted one, so the refusal is tested as well. With
    // lastSpeakerIndexTaken 3, users 100 to 103 are seated on mics 0 to 3 and user 104 is turned
    // away.
    for (int m = 0; m <= c.lastSpeakerIndexTaken + 1; ++m) {
        auto u = speaker(100 + m, m);
        const bool taken = m <= c.lastSpeakerIndexTaken;
        EXPECT_EQ(room->addSpeakerItem(u), taken) << m;
        if (taken) {
            EXPECT_EQ(room->speakerItemWithMicIndex(m), u) << m;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Announcements, CurrentRoomMicLists,
                         ::testing::Values(
                             // Three mics 0 to 2: mic index 3 is refused.
                             MicListCase{"ZeroToTwo", {0, 1, 2}, 3, 2},
                             // Mics 1 to 3: entry 0 stands for mic 0, mic 3 takes a speaker.
                             MicListCase{"OneToThree", {1, 2, 3}, 4, 3},
                             MicListCase{"ZeroToThree", {0, 1, 2, 3}, 4, 3},
                             MicListCase{"BackwardsStillByNumber", {3, 2, 1, 0}, 4, 3},
                             MicListCase{"ZeroAfterTheOthers", {1, 2, 3, 0}, 4, 3},
                             MicListCase{"AnnouncedTwice", {1, 2, 3, 1, 2, 3}, 4, 3},
                             MicListCase{"ASkippedNumberGetsItsSlot", {1, 3}, 4, 3}),
                         [](const auto& info) { return std::string(info.param.what); });

// A refused number must leave the list empty, not grow it or create placeholder slots. The cases
// cover both sides of the range, down to the most negative int.
TEST_F(CurrentRoomMics, NumbersOutsideTheEngineSlotsAreRefused) {
    for (int n : {-1, LRCurrentRoomItem::kLastMicIndex + 1, 255, INT32_MIN}) {
        auto m = std::make_shared<LRMicInfoItem>();
        m->initWithMicIndex(n, true, 0, 0, 0, 0);
        room->addMicInfoItem(m);
        EXPECT_EQ(room->numMic(), 0) << n;
    }
    // The highest valid number alone fills in the slots below it, so one announcement makes the
    // list its full length.
    mic(LRCurrentRoomItem::kLastMicIndex);
    EXPECT_EQ(room->numMic(), LRCurrentRoomItem::kLastMicIndex + 1);
}

TEST_F(CurrentRoomMics, NullMicChangesNothing) {
    room->addMicInfoItem(nullptr);
    EXPECT_EQ(room->numMic(), 0);
}

struct SpeakerCase {
    const char* what;
    int micIndex;
    bool placed;
};

class CurrentRoomSpeakers : public CurrentRoomMics,
                            public ::testing::WithParamInterface<SpeakerCase> {};

TEST_P(CurrentRoomSpeakers, AddSpeakerItem) {
    threeMics();
    const auto& c = GetParam();
    auto before = room->micList();
    std::vector<std::shared_ptr<LRUserItem>> speakersBefore;
    // Kept as pointers so the loop below can tell that the placeholders of the other mics are the
    // same objects as before, not equal new ones.
    for (size_t i = 0; i < 3; ++i) speakersBefore.push_back(room->speakerItemAtIndex(i));
    auto u = speaker(42, c.micIndex);
    EXPECT_EQ(room->addSpeakerItem(u), c.placed);
    for (size_t i = 0; i < 3; ++i) {
        // Compared as signed ints, so a negative mic index matches no slot and all three must keep
        // their earlier speaker.
        const bool onThisMic = c.placed && static_cast<int>(i) == c.micIndex;
        EXPECT_EQ(room->speakerItemAtIndex(i), onThisMic ? u : speakersBefore[i]) << i;
    }
    // Seating a speaker changes the speaker inside a mic item; the mic items themselves stay the
    // same objects in the same order.
    EXPECT_EQ(room->micList(), before);
}

INSTANTIATE_TEST_SUITE_P(Indexes, CurrentRoomSpeakers,
                         ::testing::Values(SpeakerCase{"First", 0, true},
                                           SpeakerCase{"LastIndex", 2, true},
                                           SpeakerCase{"OnePastTheLast", 3, false},
                                           SpeakerCase{"MinusOne", -1, false},
                                           SpeakerCase{"MostNegative", INT32_MIN, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(CurrentRoomMics, SpeakersFoundByChannelAndMicIndex) {
    threeMics();
    auto a = speaker(1, 1, 101, 201);
    // No audio channel here, so this speaker can be found by his video channel 202 alone, while
    // the first one answers to both 101 and 201.
    auto b = speaker(2, 2, 0, 202);
    room->addSpeakerItem(a);
    room->addSpeakerItem(b);
    struct Row {
        uint32_t channel;
        std::shared_ptr<LRUserItem> who;
    };
    for (const Row& r : {Row{101, a}, Row{201, a}, Row{202, b}, Row{999, nullptr}})
        EXPECT_EQ(room->speakerItemWithChannelID(r.channel), r.who) << r.channel;
    EXPECT_EQ(room->speakerItemWithMicIndex(1), a);
    EXPECT_EQ(room->speakerItemWithMicIndex(2), b);
    EXPECT_EQ(room->speakerItemWithMicIndex(7), nullptr);
}

TEST_F(CurrentRoomMics, OpenStatesOnlyInsideTheList) {
    threeMics();
    room->setMicOpenState(true, 1);
    room->setVideoOpenState(true, 2);
    // Index 3 is one past the list of mics 0 to 2 and -1 lies before it; both calls must leave the
    // three states as they were.
    room->setVideoOpenState(true, 3);
    room->setMicOpenState(true, -1);
    auto mics = room->micList();
    EXPECT_EQ(mics[0]->micState.get(), 0);
    EXPECT_EQ(mics[1]->micState.get(), LRMicInfoItem::kAudioOpen);
    EXPECT_EQ(mics[2]->micState.get(), LRMicInfoItem::kVideoOpen);
    // The list fetched earlier shares its mic items with the room, so the change is visible
    // through it without asking again.
    room->setMicOpenState(false, 1);
    EXPECT_EQ(mics[1]->micState.get(), 0);
}

TEST_F(CurrentRoomMics, TheMicQueueIsRefilledInPlace) {
    auto a = user(1, "a"), b = user(2, "b");
    // The callback may leave null entries in the queue; the room drops them, so the list reads
    // back as a, b in the given order.
    room->editMicOrderList([&](auto& q) { q = {a, nullptr, b}; });
    EXPECT_EQ(room->micOrderList(), (LRCurrentRoomItem::UserList{a, b}));
    room->editMicOrderList([](auto& q) { q.clear(); });
    EXPECT_TRUE(room->micOrderList().empty());
}

struct ServerCase {
    const char* ip;
    int port;
    int found;  // index in the list, -1 none
};

class CurrentRoomServers : public CurrentRoomMics,
                           public ::testing::WithParamInterface<ServerCase> {};

TEST_P(CurrentRoomServers, ByDottedAddressAndPort) {
    room->addAVSInfoItem(std::make_shared<LRAVSInfoItem>("a", 0x0A000001u, 5000));
    room->addAVSInfoItem(std::make_shared<LRAVSInfoItem>("b", 0x0A000001u, 5001));
    room->addAVSInfoItem(std::make_shared<LRAVSInfoItem>("c", 0xC0A80102u, 5000));
    const auto& c = GetParam();
    auto list = room->avsInfoList();
    EXPECT_EQ(room->avsInfoItem(c.ip, c.port), c.found < 0 ? nullptr : list[c.found]);
}

// The misses pair a known address with a port it lacks, a known port with an unlisted address, and
// a null address, which finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Servers, CurrentRoomServers,
    ::testing::Values(ServerCase{"10.0.0.1", 5000, 0}, ServerCase{"10.0.0.1", 5001, 1},
                      ServerCase{"192.168.1.2", 5000, 2}, ServerCase{"192.168.1.2", 5001, -1},
                      ServerCase{"10.0.0.2", 5000, -1}, ServerCase{nullptr, 5000, -1}));

TEST_F(CurrentRoomMics, ServerListReplacedWhole) {
    room->addAVSInfoItem(std::make_shared<LRAVSInfoItem>("a", 1u, 1));
    // The new list replaces the earlier entry instead of adding to it, and the null is left out,
    // so one server remains.
    room->setAvsInfoList({std::make_shared<LRAVSInfoItem>("b", 2u, 2), nullptr});
    ASSERT_EQ(room->avsInfoList().size(), 1u);
    EXPECT_EQ(room->avsInfoList()[0]->avsName.get(), model::OptionalText("b"));
}

}  // namespace
