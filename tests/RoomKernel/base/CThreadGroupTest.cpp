/*
 * Starts groups of threads whose callback copies its context into a shared record, then compares
 * that record with the arguments given to Start. Joinable groups are examined after Join, which
 * puts the threads' writes before the checks; the detached group is followed through WaitAllEnded
 * instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

#include "RoomKernel/base/CEvent.h"
#include "RoomKernel/base/CThreadGroup.h"
#include "platform/foundation/TextCodec.h"

namespace {

struct Seen {
    // Guards the fields while several threads record at once. The tests read them without the
    // lock, which relies on Join having returned.
    std::mutex mutex;
    std::set<int> indexes;
    std::set<std::string> names;
    int extra = 0;
    void* data = nullptr;
    CThreadGroup* group = nullptr;
};

void Record(STRU_THREAD_CONTEXT* context) {
    Seen* seen = static_cast<Seen*>(context->mpData);
    std::lock_guard<std::mutex> lock(seen->mutex);
    seen->indexes.insert(context->miIndex);
    seen->names.insert(context->mszThreadName);
    seen->extra = context->miExtra;
    seen->data = context->mpData;
    seen->group = context->mpThreadGroup;
}

TEST(CThreadGroup, StartWithCountTwoMakesIndexesZeroAndOne) {
    Seen seen;
    CThreadGroup group(CThreadGroup::Joinable);
    ASSERT_EQ(group.Start(&Record, &seen, 2, "NetWorkThread", 42), 2);
    ASSERT_EQ(group.Join(), 1);
    EXPECT_EQ(group.RunningCount(), 0);
    EXPECT_EQ(seen.indexes, (std::set<int>{0, 1}));
    EXPECT_EQ(seen.extra, 42);
    EXPECT_EQ(seen.data, &seen);
    EXPECT_EQ(seen.group, &group);
    // "<index>号<name>" in GB 18030.
    EXPECT_EQ(seen.names, (std::set<std::string>{platform::utf8ToGb("0号NetWorkThread"),
                                                 platform::utf8ToGb("1号NetWorkThread")}));
    auto records = group.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records.front().miIndex, 0);
    EXPECT_GT(records.front().miStartSecond, 1'600'000'000);
}

TEST(CThreadGroup, CountZeroStartsNothing) {
    CThreadGroup group;
    // Record would dereference the null data pointer, so a thread started here by mistake would
    // not go unnoticed.
    EXPECT_EQ(group.Start(&Record, nullptr, 0, "x", 0), 0);
    EXPECT_EQ(group.Start(&Record, nullptr, 0, "x", 0), 0);  // later starts too
    EXPECT_TRUE(group.Records().empty());
}

TEST(CThreadGroup, AFailedCreationIsSkippedAndTheCountStillReturned) {
    Seen seen;
    CThreadGroup group(CThreadGroup::Joinable);
    // Index 1 is made to fail: Start still returns 2, but one index is seen and one record kept.
    group.SetCreateFailureForTest([](int index) { return index == 1; });
    EXPECT_EQ(group.Start(&Record, &seen, 2, "T", 0), 2);
    group.Join();
    EXPECT_EQ(seen.indexes, (std::set<int>{0}));
    EXPECT_EQ(group.Records().size(), 1u);
}

TEST(CThreadGroup, WithoutANameTheNameIsEmpty) {
    Seen seen;
    CThreadGroup group(CThreadGroup::Joinable);
    EXPECT_EQ(group.Start(&Record, &seen, 1, nullptr, 0), 1);
    group.Join();
    EXPECT_EQ(seen.names, (std::set<std::string>{""}));
}

TEST(CThreadGroup, DetachedThreadsReportThatTheyEnded) {
    // The callback captures this event and the counter by reference, so both must outlive the
    // detached thread; waiting for the group's end before the test returns ensures that.
    CEvent release;
    std::atomic<int> ran{0};
    CThreadGroup group;  // detached
    ASSERT_EQ(group.Start(
                  [&](STRU_THREAD_CONTEXT*) {
                      release.Wait(10000);
                      ++ran;
                  },
                  nullptr, 1, "Parked", 0),
              1);
    EXPECT_EQ(group.WaitAllEnded(20), 0);  // still parked
    release.Set();
    EXPECT_EQ(group.WaitAllEnded(10000), 1);
    EXPECT_EQ(ran.load(), 1);
}

TEST(CThreadGroup, LongNamesAreCutToTheRecord) {
    Seen seen;
    CThreadGroup group(CThreadGroup::Joinable);
    std::string longName(200, 'n');
    group.Start(&Record, &seen, 1, longName.c_str(), 0);
    group.Join();
    ASSERT_EQ(seen.names.size(), 1u);
    // The limit covers the whole name, prefix included: "0号" takes 3 bytes in GB 18030, which
    // leaves 68 of the 200 letters.
    EXPECT_EQ(seen.names.begin()->size(), 71u);
}

}  // namespace
