// A scripted room session fed by a room thread while the main loop reads
// the room: lists, partners, unread counts and notifications come out as the
// filing rules say, and no list lock is ever taken under another.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "model/current/RoomListLock.h"
#include "platform/foundation/Log.h"
#include "tests/model/current/CurrentRoomTestEnvironment.h"

namespace {

// Builds a fixed script of messages, works out by a simple single-threaded model what the room
// should make of it, then plays it into a real room from a second thread while the main thread
// keeps reading. SetUp fills both the script and the expected result; session() replays the same
// steps in the same order, so a change to one needs the matching change in the other. After the
// threads have joined, the room's lists, counts and recorded notifications are compared with the
// model. A last test proves that the lock-order counter used here does react to a nested lock.
constexpr int64_t kReplayMe = RoomFixture::kMe;
constexpr int kUsers = 30;
constexpr int kLines = 200;
constexpr int64_t kFirstUser = 1001;
constexpr int64_t kLeaver = 1015;  // leaves half-way, then writes to me
constexpr int kLeaveAt = 100;

const char* kReplayCatalogue = R"([{"category_name":"Hot","gift_item":[
  {"gift_id":11,"gift_name":"Rose"},{"gift_id":12,"gift_name":"Car"}]}])";

int64_t userOf(int i) {
    return kFirstUser + (i * 7) % kUsers;
}

// One line of the script with what the filing rules expect of it.
struct ScriptLine {
    std::shared_ptr<LRBaseMessageItem> message;
    bool toPublic = false, toSpeaker = false;
    bool roomPrivate = false;  // filed through the room's private filing
    // Filed in the conversation only if the receiver is in the room; unlike roomPrivate it brings
    // nobody in.
    bool flowerFromMe = false;
};

// The last digit of i picks the kind of line and the round, i / 10, varies it, so 200 lines give
// 20 rounds. The flags are the expectation and are set by hand, independently of the room's code.
ScriptLine line(int i) {
    ScriptLine s;
    const int64_t u = userOf(i);
    const int round = i / 10;
    switch (i % 10) {
        case 0:
            s.message = makeLine(0, u, 0);
            s.toPublic = true;
            break;
        case 1:
            s.message = makeLine(2, u, kReplayMe);
            s.roomPrivate = true;
            break;
        case 2:
            s.message = makeLine(3, u, 0);
            s.toSpeaker = true;
            break;
        case 3:
            s.toPublic = true;
            if (round % 3 == 0) {
                s.message = makeLine(6, u, kReplayMe);
                s.roomPrivate = true;
            } else if (round % 3 == 1) {
                s.message = makeLine(6, kReplayMe, u, true);
                s.flowerFromMe = true;
            } else {
                s.message = makeLine(6, u, kFirstUser + (u - kFirstUser + 1) % kUsers);
            }
            break;
        case 4:
            s.message = makeLine(9, u, 0, false, round % 2 ? 5 : 0);
            s.toPublic = true;
            s.roomPrivate = round % 2;
            break;
        case 5: {
            // These kinds set no flag, so the room must file them nowhere even though they are
            // addressed to me.
            static const int kDropped[] = {4, 12, -1};
            s.message = makeLine(kDropped[round % 3], u, kReplayMe);
            break;
        }
        case 6:
            s.message = makeLine(2, 2001 + round % 5, kReplayMe);  // strangers
            s.roomPrivate = true;
            break;
        case 7:
            s.message = makeLine(2, kReplayMe, u, true);
            s.roomPrivate = true;
            break;
        case 8: {
            static const int kPublicKinds[] = {10, 7, 5, 8};
            s.message = makeLine(kPublicKinds[round % 4], u, 0);
            s.toPublic = true;
            break;
        }
        default:
            s.message = makeLine(i % 20 == 9 ? 11 : 1, kLeaver, kReplayMe);
            s.roomPrivate = true;
            break;
    }
    return s;
}

// What the rules make of the script, worked out line by line.
struct Expected {
    std::vector<std::shared_ptr<LRBaseMessageItem>> publicLines, speakerLines;
    std::vector<int64_t> partners;  // newest conversation first
    // Lines per partner in both directions. The leaver's count runs on across his absence: 10
    // lines before and 10 after make 20.
    std::map<int64_t, size_t> conversation;
    std::vector<int64_t> entered;
    // Counts private lines written by others; my own lines add to a conversation but raise no such
    // notification.
    int newPrivate = 0;
    size_t chatNotified = 0;
};

class CurrentRoomReplay : public ::testing::Test, public RoomFixture {
  protected:
    std::vector<ScriptLine> script;
    Expected expected;
    ScratchUtility utility;

    void SetUp() override {
        for (int i = 0; i < kLines; ++i) script.push_back(line(i));
        std::set<int64_t> present;
        for (int k = 0; k < kUsers; ++k) present.insert(kFirstUser + k);
        // Erasing before inserting keeps each partner in the list once, with the latest
        // conversation at the front.
        auto moveToFront = [&](int64_t id) {
            std::erase(expected.partners, id);
            expected.partners.insert(expected.partners.begin(), id);
        };
        for (int i = 0; i < kLines; ++i) {
            if (i == kLeaveAt) present.erase(kLeaver);
            const auto& s = script[i];
            const auto& m = s.message;
            if (s.toPublic) expected.publicLines.push_back(m);
            if (s.toSpeaker) expected.speakerLines.push_back(m);
            if (s.flowerFromMe && present.count(m->toID.get())) {
                ++expected.conversation[m->toID.get()];
                moveToFront(m->toID.get());
                ++expected.chatNotified;
            }
            if (s.roomPrivate) {
                const int64_t p = m->isMine.get() ? m->toID.get() : m->fromID.get();
                if (!present.count(p)) {
                    expected.entered.push_back(p);
                    present.insert(p);
                }
                ++expected.conversation[p];
                moveToFront(p);
                if (m->fromID.get() != kReplayMe) ++expected.newPrivate;
                if (m->chatType.get() == model::kChatFlower) ++expected.chatNotified;
            }
        }
        // Keeps the newest n lines, as the room drops the oldest once a list is full.
        auto tail = [](auto& v, size_t n) {
            if (v.size() > n) v.erase(v.begin(), v.end() - static_cast<std::ptrdiff_t>(n));
        };
        tail(expected.publicLines, LRCurrentRoomItem::kMaxPublicMessages);
        tail(expected.speakerLines, LRCurrentRoomItem::kMaxSpeakerMessages);
    }

    // The room thread's session: users, mics and speakers, media servers,
    // catalogue, mic queue, then the lines, one user leaving half-way.
    void session() {
        for (int k = 0; k < kUsers; ++k) {
            const int64_t id = kFirstUser + k;
            if (room->isExistUser(id)) continue;
            // Every seventh user has power 1: k = 0, 7, 14, 21 and 28. The one at k = 14 is the
            // leaver, so the mic queue built below includes someone who later goes.
            auto u = user(id, "user" + std::to_string(id), k % 7 == 0 ? 1 : 0);
            u->setPhoneNum(k);
            room->addUserItem(u);
        }
        for (int m = 0; m < 3; ++m) {
            auto mic = std::make_shared<LRMicInfoItem>();
            mic->initWithMicIndex(m, true, 0, 0, 0, 0);
            room->addMicInfoItem(mic);
        }
        // Seats users 1002 and 1003 on mics 1 and 2 with channels 101 and 102; mic 0 keeps its
        // placeholder. Users and mics must be in the room by now, as the user is looked up and the
        // seat must exist.
        for (int m = 1; m < 3; ++m) {
            auto speaker = room->userItemWithId(kFirstUser + m);
            speaker->micIndex.set(m);
            auto audio = std::make_shared<LRAvsAudioInfoItem>();
            audio->mulChannelID.set(100 + m);
            speaker->audioInfoItem.set(audio);
            room->addSpeakerItem(speaker);
        }
        for (uint16_t p = 0; p < 3; ++p)
            room->addAVSInfoItem(std::make_shared<LRAVSInfoItem>("avs", 0x0A000001u, 5000 + p));
        room->setSourceGiftListWithXMLData(nlohmann::json::parse(kReplayCatalogue), *utility);
        const auto users = room->userList();  // taken before: no lock under another
        room->editMicOrderList([&](auto& q) {
            q.clear();
            for (auto& u : users)
                if (u->power.get() > 0) q.push_back(u);
        });
        for (int i = 0; i < kLines; ++i) {
            if (i == kLeaveAt) room->removeUserItem(room->userItemWithId(kLeaver));
            room->addMessageItem(script[i].message);
        }
    }
};

TEST_F(CurrentRoomReplay, RoomThreadFeedsWhileTheMainLoopReads) {
    // The script reaches every path: five strangers and the leaver come in.
    ASSERT_EQ(expected.entered.size(), 6u);
    ASSERT_GT(expected.chatNotified, 0u);
    // The counter runs on across tests in the process, so the difference is checked and not the
    // absolute value.
    const uint64_t breachesBefore = model::RoomLockOrder::violations();
    std::atomic<bool> finished{false};
    // Starts at -1 so that a final 0 can only come from the room thread, which has to read its own
    // count itself.
    std::atomic<int> roomThreadHeld{-1};
    // The room thread starts feeding once the main loop reads, so at least
    // one read runs beside the feed however the two threads are scheduled.
    std::atomic<bool> reading{false};
    std::thread roomThread([&] {
        reading.wait(false);
        session();
        roomThreadHeld = model::RoomLockOrder::heldByThisThread();
        finished = true;
    });

    // The main loop: runs what the room posted and reads like the screens.
    int reads = 0, lastUnread = 0;
    while (!finished.load()) {
        // The exchange returns the old value, so the thread is woken on the first pass only. If
        // the flag is set before the thread waits, wait(false) returns at once and no wake-up is
        // lost.
        if (!reading.exchange(true)) reading.notify_one();
        env->loop.runUntilIdle();
        const auto pub = room->publicMessageList();
        const auto partners = room->privateMessageList();
        const int unread = room->numUnreadMessage();
        std::set<int64_t> ids;
        for (auto& p : partners) ids.insert(p->ID.get());
        // Checked while the feed runs: the limits must hold at each read, not just once the room
        // has settled.
        EXPECT_LE(pub.size(), LRCurrentRoomItem::kMaxPublicMessages);
        EXPECT_LE(room->speakerMessageList().size(), LRCurrentRoomItem::kMaxSpeakerMessages);
        EXPECT_EQ(ids.size(), partners.size());
        // No conversation is opened during the test, so the unread count may only grow, also when
        // the leaver is removed.
        EXPECT_GE(unread, lastUnread);
        lastUnread = unread;
        (void)room->isExistUnreadMessage();
        (void)room->searchResult("USER10", 0);
        (void)room->speakerItemWithChannelID(101);
        (void)room->speakerItemAtIndex(room->currentMicIndex.get());
        (void)room->avsInfoItem("10.0.0.1", 5001);
        (void)room->combineGiftCategoryList();
        (void)room->nameWithID(kFirstUser);
        room->sortUserList();
        ++reads;
    }
    roomThread.join();
    // The room may have posted work after the last pass of the loop; without this run the recorder
    // could miss notifications.
    env->loop.runUntilIdle();
    EXPECT_GT(reads, 0);

    // Lists.
    EXPECT_EQ(room->publicMessageList(), expected.publicLines);
    EXPECT_EQ(room->speakerMessageList(), expected.speakerLines);
    std::vector<int64_t> partners;
    for (auto& p : room->privateMessageList()) {
        partners.push_back(p->ID.get());
        // An unexpected partner gets a count of 0 from the map's operator[], so the comparison
        // fails instead of passing unseen.
        EXPECT_EQ(p->privateMessageList()->size(), expected.conversation[p->ID.get()])
            << p->ID.get();
    }
    EXPECT_EQ(partners, expected.partners);
    size_t lines = 0;
    for (auto& [id, n] : expected.conversation) lines += n;
    // Nothing was read, so unread equals all conversation lines, my own included: 97 filed
    // privately plus 7 flowers from me make 104.
    EXPECT_EQ(room->numUnreadMessage(), static_cast<int>(lines));
    // Users: the leaver went; he and the strangers came in hidden, named by
    // their ids.
    EXPECT_EQ(room->userList().size(), kUsers - 1 + expected.entered.size());
    for (int64_t id : expected.entered) {
        auto u = room->userItemWithId(id);
        ASSERT_TRUE(u) << id;
        EXPECT_TRUE(u->isHermitState.get());
        EXPECT_EQ(u->name(), model::OptionalText(std::to_string(id)));
    }
    EXPECT_EQ(room->numMic(), 3);
    EXPECT_EQ(room->speakerItemWithChannelID(102)->ID.get(), kFirstUser + 2);
    EXPECT_EQ(room->micOrderList().size(), room->managerUserList().size());
    EXPECT_TRUE(room->avsInfoItem("10.0.0.1", 5002));
    EXPECT_EQ(room->combineGiftCategoryList().size(), 2u);
    EXPECT_EQ(room->recentUserList().size(), expected.partners.size());

    // Notifications, all on the main loop.
    EXPECT_EQ(recorder->newPrivate(), std::vector<int>(expected.newPrivate, 1));
    EXPECT_EQ(recorder->entered(), expected.entered);
    EXPECT_EQ(recorder->chatNotified().size(), expected.chatNotified);
    // The calls arise from work on the room thread, so this holds only if the room hands them over
    // to the main loop.
    EXPECT_TRUE(recorder->allOn(std::this_thread::get_id()));

    // Lock order: nothing held afterwards, nothing ever taken under another.
    EXPECT_EQ(roomThreadHeld.load(), 0);
    EXPECT_EQ(model::RoomLockOrder::heldByThisThread(), 0);
    EXPECT_EQ(model::RoomLockOrder::violations(), breachesBefore);
}

TEST_F(CurrentRoomReplay, TheLockOrderCheckCatchesANestedRoomLock) {
    const uint64_t before = model::RoomLockOrder::violations();
    platform::LogCapture log;
    // The callback runs while the recent-user lock is held, and isExistUser takes another list's
    // lock inside it. That must count as exactly one breach, and both locks must be released
    // afterwards.
    room->editRecentUserList([&](auto&) { (void)room->isExistUser(1); });
    EXPECT_EQ(model::RoomLockOrder::violations(), before + 1);
    EXPECT_EQ(model::RoomLockOrder::heldByThisThread(), 0);
}

}  // namespace
