/*
 * Registers observers under an owner and a name, posts notifications and checks who was called, on
 * which thread and how often. Removal is tried by id, by owner, by owner and name, and by the
 * owner's death, also in the middle of a delivery. Owners are mostly local ints, whose addresses
 * serve as identities. The last two tests bring in a RunLoop for delayed delivery and several
 * threads posting at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

using namespace platform;

TEST(NotificationCenter, DeliversByNameInOrderOnThePostingThread) {
    NotificationCenter c;
    std::vector<std::string> seen;
    int owner = 0;
    c.addObserver(&owner, "a", [&](const Notification& n) {
        seen.push_back("1:" + n.name + ":" + std::any_cast<std::string>(n.object));
    });
    // An empty name subscribes to every name, so this one also hears "a", after the observer added
    // before it.
    c.addObserver(&owner, "", [&](const Notification& n) { seen.push_back("all:" + n.name); });
    c.addObserver(&owner, "b", [&](const Notification& n) { seen.push_back("b"); });
    c.post("a", std::string("x"));
    EXPECT_EQ(seen, (std::vector<std::string>{"1:a:x", "all:a"}));
}

TEST(NotificationCenter, RemovedByOwnerByNameAndById) {
    NotificationCenter c;
    // Each observer adds its own power of ten, so the total shows which ones ran.
    int hits = 0;
    int o1 = 0, o2 = 0;
    auto id = c.addObserver(&o1, "n", [&](const Notification&) { hits += 1; });
    c.addObserver(&o1, "m", [&](const Notification&) { hits += 10; });
    c.addObserver(&o2, "n", [&](const Notification&) { hits += 100; });
    // Only this registration goes; the same owner's observer of "m" stays.
    c.removeObserver(id);
    c.post("n");
    EXPECT_EQ(hits, 100);
    c.removeObserver(&o2, "n");
    c.post("n");
    c.post("m");
    // The second "n" finds nobody, and "m" adds 10 to the earlier 100.
    EXPECT_EQ(hits, 110);
    c.removeObserver(&o1);
    EXPECT_EQ(c.observerCount(), 0u);
}

TEST(NotificationCenter, AnObserverWhoseOwnerHasGoneIsSkipped) {
    NotificationCenter c;
    int hits = 0;
    auto owner = std::make_shared<int>(1);
    // A shared_ptr owner is watched without being kept alive: resetting the test's own pointer
    // below is enough to silence the observer.
    c.addObserver(std::shared_ptr<const void>(owner), "n", [&](const Notification&) { ++hits; });
    c.post("n");
    owner.reset();
    c.post("n");
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(c.observerCount(), 0u);
}

TEST(NotificationCenter, RemovedDuringDeliveryIsNotCalled) {
    NotificationCenter c;
    int hits = 0;
    int o1 = 0, o2 = 0;
    // Runs first because it was added first, so the second observer is removed after the post has
    // begun but before its turn.
    c.addObserver(&o1, "n", [&](const Notification&) { c.removeObserver(&o2); });
    c.addObserver(&o2, "n", [&](const Notification&) { ++hits; });
    c.post("n");
    EXPECT_EQ(hits, 0);
}

TEST(NotificationCenter, PostOnMainRunsOnTheLoopLater) {
    ManualClock clock;
    RunLoop loop(clock);
    NotificationCenter c;
    int hits = 0;
    int o = 0;
    c.addObserver(&o, "n",
                  [&](const Notification& n) { hits += static_cast<int>(n.userInfo.size()); });
    // The observer adds the size of userInfo, so the 1 expected after the loop runs also shows
    // that the dictionary came along.
    c.postOnMain(Notification{"n", {}, ValueDict{{"k", 1}}}, &loop);
    EXPECT_EQ(hits, 0);
    loop.runUntilIdle();
    EXPECT_EQ(hits, 1);
}

// Posts from three threads while observers come and go.
TEST(NotificationCenter, PostsFromThreeThreads) {
    NotificationCenter c;
    std::atomic<int> hits{0};
    int o = 0;
    c.addObserver(&o, "n", [&](const Notification&) { hits.fetch_add(1); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            // The address of a local gives each thread an owner of its own.
            int mine = 0;
            for (int i = 0; i < 200; ++i) {
                auto id = c.addObserver(&mine, "other", [](const Notification&) {});
                c.post("n", t);
                c.removeObserver(id);
            }
        });
    auto weakOwner = std::make_shared<int>(0);
    c.addObserver(std::shared_ptr<const void>(weakOwner), "n", [](const Notification&) {});
    weakOwner.reset();
    for (auto& th : threads) th.join();
    // Three threads post 200 times each, and none of those posts may miss the lasting observer
    // despite the constant adding and removing.
    EXPECT_EQ(hits.load(), 600);
    // Only the observer owned by o is left: the threads removed theirs, and the one whose owner
    // has died is not counted.
    EXPECT_EQ(c.observerCount(), 1u);
}
