// The cellular traffic counters: counting only on a cellular network, day
// and month roll-over, kilobyte texts, the archive.
#include <gtest/gtest.h>

#include <thread>

#include "model/current/LRFlowNumItem.h"
#include "model/current/LRPhotoMessagesItem.h"
#include "platform/foundation/KeyedArchive.h"
#include "tests/model/current/CurrentUserFixture.h"

namespace {

// The product is 86,400,000, which still fits in an int, so nothing overflows before it is widened
// to 64 bits.
constexpr int64_t kDayMs = 24 * 3600 * 1000;

class FlowNum : public ::testing::Test {
  protected:
    // The item works through the services of home, so a test can move the clock, switch the
    // network or run the loop after the item exists and the item follows.
    std::shared_ptr<LRFlowNumItem> make() {
        return std::make_shared<LRFlowNumItem>(home.services());
    }
    rctest::CurrentUserHome home;
};

TEST_F(FlowNum, NewItemHasTodayAndNoBytes) {
    auto f = make();
    EXPECT_EQ(f->todayDate, home.utility->currentDate2());
    EXPECT_EQ(f->monthDate, home.utility->currentDateMonth());
    // Ten characters as in 2026-01-02, seven as in 2026-01.
    EXPECT_EQ(f->todayDate.size(), 10u);
    EXPECT_EQ(f->monthDate.size(), 7u);
    EXPECT_TRUE(f->isCurrentToday());
    EXPECT_EQ(f->todayFlowNum + f->monthFlowNum + f->todayFlowNumVideo, 0);
}

struct KbRow {
    int64_t bytes;
    const char* kilobytes;
};
class FlowNumKilobytes : public ::testing::TestWithParam<KbRow> {};

// One picture count has to move four texts at once: pictures and total, each for today and for the
// month. The Part call counts straight away, so the loop is not run here.
TEST_P(FlowNumKilobytes, WholeKilobytesRoundedDown) {
    rctest::CurrentUserHome home;
    auto f = std::make_shared<LRFlowNumItem>(home.services());
    f->addFlowNumPicPart(GetParam().bytes);
    EXPECT_EQ(f->todayFlowNumPicString(), GetParam().kilobytes);
    EXPECT_EQ(f->todayFlowNumString(), GetParam().kilobytes);
    EXPECT_EQ(f->monthFlowNumPicString(), GetParam().kilobytes);
    EXPECT_EQ(f->monthFlowNumString(), GetParam().kilobytes);
}

// The rows sit on both sides of a kilobyte edge: 2047 / 1024 gives 1, not 2. The last row is 2^40
// bytes, or 2^30 kilobytes, a byte count that 32 bits could not hold.
INSTANTIATE_TEST_SUITE_P(Counts, FlowNumKilobytes,
                         ::testing::Values(KbRow{0, "0"}, KbRow{1023, "0"}, KbRow{1024, "1"},
                                           KbRow{2047, "1"}, KbRow{5 * 1024 * 1024, "5120"},
                                           KbRow{int64_t{1} << 40, "1073741824"}));

// The expected total covers all four calls of the test: 100 + 200 + 300 + 400 = 1000 on cellular,
// 0 otherwise.
struct NetworkRow {
    const char* what;
    bool cellular;
    int64_t counted;
};
class FlowNumNetwork : public ::testing::TestWithParam<NetworkRow> {};

TEST_P(FlowNumNetwork, OnlyCellularBytesAreCounted) {
    rctest::CurrentUserHome home;
    home.cellular = GetParam().cellular;
    auto f = std::make_shared<LRFlowNumItem>(home.services());
    f->addFlowNumText(100);
    f->addFlowNumPic(200);
    f->addFlowNumAudio(300);
    f->addFlowNumVideo(400);
    // The calls without Part in their name only queue the count, so the total stays 0 until the
    // loop has run.
    EXPECT_EQ(f->todayFlowNum, 0) << "counted on the main loop, later";
    home.loop.runUntilIdle();
    EXPECT_EQ(f->todayFlowNum, GetParam().counted);
    EXPECT_EQ(f->monthFlowNum, GetParam().counted);
    EXPECT_EQ(f->todayFlowNumAudio, GetParam().cellular ? 300 : 0);
    // Counting also saves the item. With nothing counted on wifi, nothing may be saved either.
    EXPECT_EQ(home.utility->localFlowNumItem().has_value(), GetParam().cellular);
}

INSTANTIATE_TEST_SUITE_P(Networks, FlowNumNetwork,
                         ::testing::Values(NetworkRow{"cellular", true, 1000},
                                           NetworkRow{"wifi", false, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(FlowNum, CountsFromOtherThreadsArriveOnTheLoop) {
    auto f = make();
    home.loop.runUntilIdle();
    // The thread is joined before the loop runs, so all ten counts are queued by then and the
    // item's fields are read on this thread only: 10 * 100 = 1000.
    std::thread t([&] {
        for (int i = 0; i < 10; ++i) f->addFlowNumPic(100);
    });
    t.join();
    home.loop.runUntilIdle();
    EXPECT_EQ(f->todayFlowNumPic, 1000);
}

// The last reference goes while a count is still queued. The queued work must neither keep the
// item alive nor touch it, and the absence of a saved item shows that the 5 bytes went nowhere.
TEST_F(FlowNum, CountsForAGoneItemAreDropped) {
    auto f = make();
    f->addFlowNumText(5);
    f.reset();
    EXPECT_NO_FATAL_FAILURE(home.loop.runUntilIdle());
    EXPECT_FALSE(home.utility->localFlowNumItem());
}

TEST_F(FlowNum, NegativeThirtyTwoBitCountsAreSignExtended) {
    auto f = make();
    // Widening must keep the sign: -5 stays -5 and does not become 4294967291. This call counts at
    // once, while the -7 below goes through the loop.
    f->addFlowNumAudioPart(static_cast<int64_t>(int32_t{-5}));
    f->addFlowNumVideo(-7);
    home.loop.runUntilIdle();
    EXPECT_EQ(f->todayFlowNumAudio, -5);
    EXPECT_EQ(f->todayFlowNumVideo, -7);
}

TEST_F(FlowNum, FirstBytesOfANewDayRestartToday) {
    auto f = make();
    f->addFlowNumTextPart(100);
    f->addFlowNumPicPart(2000);
    // A copy, because the next count overwrites the date in the item.
    const std::string firstDay = f->todayDate;
    // The same month when the test starts before its last day; else skip the
    // month expectations below.
    home.clock.advance(kDayMs);
    // Read before the next count, while the item still holds the month of the first day. After
    // that count monthDate may have moved on and the comparison would say nothing.
    const bool sameMonth = home.utility->currentDateMonth() == f->monthDate;
    // Adding bytes is enough to roll the day over, without a refresh. Today restarts at 50, while
    // the month goes on to 100 + 2000 + 50 = 2150.
    f->addFlowNumTextPart(50);
    EXPECT_NE(f->todayDate, firstDay);
    EXPECT_EQ(f->todayDate, home.utility->currentDate2());
    EXPECT_EQ(f->todayFlowNum, 50);
    EXPECT_EQ(f->todayFlowNumText, 50);
    EXPECT_EQ(f->todayFlowNumPic, 0) << "yesterday's pictures are not today's";
    if (sameMonth) {
        EXPECT_EQ(f->monthFlowNum, 2150);
        EXPECT_EQ(f->monthFlowNumText, 150);
        EXPECT_EQ(f->monthFlowNumPic, 2000);
    }
}

TEST_F(FlowNum, RefreshOnANewDayClearsTodayOnly) {
    auto f = make();
    f->addFlowNumVideoPart(4096);
    f->addFlowNumTextPart(10);
    const std::string month = f->monthDate;
    home.clock.advance(kDayMs);
    f->refreshAllNum();
    EXPECT_EQ(f->todayFlowNum + f->todayFlowNumText + f->todayFlowNumPic + f->todayFlowNumAudio +
                  f->todayFlowNumVideo,
              0);
    // The month keeps what today lost: 4096 + 10 = 4106.
    if (home.utility->currentDateMonth() == month) {
        EXPECT_EQ(f->monthFlowNum, 4106);
        EXPECT_EQ(f->monthFlowNumVideo, 4096);
    }
    // A new month clears the month counters too.
    home.clock.advance(40 * kDayMs);
    // Forty days are longer than any month, so the month has changed here whatever day the test
    // starts on.
    f->refreshAllNum();
    EXPECT_EQ(f->monthFlowNum, 0);
    EXPECT_EQ(f->monthFlowNumVideo, 0);
    EXPECT_EQ(f->monthDate, home.utility->currentDateMonth());
}

TEST_F(FlowNum, PendingMediaBytesShowOnlyOnCellular) {
    auto s = home.services();
    // Bytes reported by these two callbacks are not yet in the counters but are added to the
    // texts: 2048 + 1024 = 3072 bytes, shown as 3. They must be set before the item is built from
    // s.
    s.getFlowAudio = [] { return int32_t{2048}; };
    s.getFlowVideo = [] { return int32_t{1024}; };
    auto f = std::make_shared<LRFlowNumItem>(s);
    EXPECT_EQ(f->todayFlowNumString(), "3");
    EXPECT_EQ(f->todayFlowNumAudioString(), "2");
    EXPECT_EQ(f->monthFlowNumVideoString(), "1");
    EXPECT_EQ(f->todayFlowNumPicString(), "0");
    // The same item now leaves the pending bytes out, so the network is asked again for each text.
    home.cellular = false;
    EXPECT_EQ(f->todayFlowNumString(), "0");
}

TEST_F(FlowNum, KeyedArchiveRestoresAllTwelveFields) {
    auto f = make();
    // The values start above 32 bits and go up by one per field, so a cut-off number or two
    // swapped fields would show. The tenth field, monthFlowNumVideo, gets 2^33 + 9.
    int64_t v = (int64_t{1} << 33);
    for (int64_t* field :
         {&f->todayFlowNum, &f->monthFlowNum, &f->todayFlowNumText, &f->monthFlowNumText,
          &f->todayFlowNumPic, &f->monthFlowNumPic, &f->todayFlowNumAudio, &f->monthFlowNumAudio,
          &f->todayFlowNumVideo, &f->monthFlowNumVideo})
        *field = v++;
    f->todayDate = "2026-01-02";
    f->monthDate = "2026-01";
    auto text = platform::archiveToString(platform::Value(f));
    auto back = platform::unarchiveFromString(text);
    ASSERT_TRUE(back);
    auto g = back->object<LRFlowNumItem>();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->description(), f->description());
    EXPECT_EQ(g->monthFlowNumVideo, (int64_t{1} << 33) + 9);
    EXPECT_NE(f->description().find("todayDate-2026-01-02"), std::string::npos);
}

TEST_F(FlowNum, LocalOrNewLoadsTheSavedItemAndRollsItOver) {
    auto f = make();
    f->addFlowNumTextPart(3000);
    // A different object with the same 3000 bytes: the count was saved as it was added, with no
    // separate save call.
    auto again = LRFlowNumItem::localOrNew(home.services());
    EXPECT_NE(again, f);
    EXPECT_EQ(again->todayFlowNumText, 3000);
    home.clock.advance(kDayMs);
    // The saved item still carries yesterday's date, so loading it has to clear today's counters
    // before handing it out.
    auto nextDay = LRFlowNumItem::localOrNew(home.services());
    EXPECT_EQ(nextDay->todayFlowNumText, 0);
    EXPECT_EQ(nextDay->todayDate, home.utility->currentDate2());
}

TEST(PhotoMessages, EveryFieldStartsEmpty) {
    LRPhotoMessagesItem m;
    for (const std::string* f :
         {&m.message_id, &m.space_user_id, &m.space_user_nick, &m.space_user_avatar, &m.user_id,
          &m.user_nick, &m.user_avatar, &m.reply_uid, &m.reply_uid_nick, &m.reply_user_avatar,
          &m.message, &m.message_type, &m.publish_dt})
        EXPECT_TRUE(f->empty());
}

}  // namespace
