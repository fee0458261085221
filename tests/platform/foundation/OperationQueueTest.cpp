/*
 * Runs operations on queues in the threaded, Manual and Inline modes and checks order, the limit
 * on how many run at once, cancelling, and what happens after a throw. Gates hold operations at a
 * known point, so the tests can look at a queue in mid-flight without relying on timing. What
 * worker threads write is atomic or guarded by a mutex, while the Manual and Inline tests use
 * plain variables because the work runs on the calling thread.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/OperationQueue.h"
#include "tests/support/Wait.h"

using namespace platform;
using Execution = OperationQueue::Execution;

namespace {

// A gate the test opens, so operations block without sleeping.
class Gate {
  public:
    // Once open, a gate stays open, so an operation that arrives late passes straight through.
    void open() {
        MutexLock l(m_);
        open_ = true;
        cv_.notifyAll();
    }
    void wait() {
        MutexLock l(m_);
        // The condition is tested again after each wake and before the first sleep, so an open()
        // that came earlier is not missed. REQUIRES tells the thread analysis that the lock is
        // held inside the lambda.
        cv_.wait(m_, [&]() REQUIRES(m_) { return open_; });
    }

  private:
    Mutex m_;
    CondVar cv_;
    bool open_ GUARDED_BY(m_) = false;
};

}  // namespace

TEST(OperationQueue, SerialRunsInOrder) {
    OperationQueue q("serial", 1);
    Mutex m;
    std::vector<int> order;
    for (int i = 0; i < 50; ++i)
        q.addOperation([&, i] {
            MutexLock l(m);
            order.push_back(i);
        });
    q.waitUntilAllOperationsAreFinished();
    MutexLock l(m);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(OperationQueue, ConcurrentRunsAtMostNAtOnce) {
    OperationQueue q("pair", 2);
    std::atomic<int> now{0}, peak{0}, done{0};
    Gate gate;
    for (int i = 0; i < 6; ++i)
        q.addOperation([&] {
            // fetch_add returns the old value, so adding one gives the number running, this
            // operation included.
            int n = now.fetch_add(1) + 1;
            int p = peak.load();
            // Raises peak to n unless it is already as high. A failed exchange reloads p, so the
            // loop ends when either this thread or another has stored a large enough value.
            while (n > p && !peak.compare_exchange_weak(p, n)) {
            }
            gate.wait();
            now.fetch_sub(1);
            done.fetch_add(1);
        });
    // The gate is still shut, so the two that started cannot finish and the snapshot below holds
    // still.
    ASSERT_TRUE(rctest::waitUntil([&] { return now.load() == 2; }));
    // Snapshot: two running, four queued, oldest first.
    auto ops = q.operations();
    EXPECT_EQ(ops.size(), 6u);
    EXPECT_TRUE(ops[0]->isExecuting());
    EXPECT_TRUE(ops[1]->isExecuting());
    EXPECT_FALSE(ops[2]->isExecuting());
    gate.open();
    q.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(done.load(), 6);
    EXPECT_EQ(peak.load(), 2);
    EXPECT_EQ(q.operationCount(), 0u);
}

TEST(OperationQueue, CancelWhileRunning) {
    OperationQueue q("cancel", 1);
    Gate started, release;
    std::atomic<bool> sawCancel{false};
    std::atomic<int> laterRan{0};
    // The kept handle lets the test see the operation finish after the queue has let go of it.
    auto running = q.addOperation(
        [&](Operation& op) {
            started.open();
            release.wait();
            sawCancel = op.isCancelled();
        },
        "long");
    for (int i = 0; i < 3; ++i) q.addOperation([&] { laterRan.fetch_add(1); });
    // Cancelling before the operation has begun would remove it from the queue like the others,
    // and sawCancel would never be set.
    started.wait();
    // Queued operations are dropped, but a running one is only flagged; it has to ask
    // isCancelled() for itself.
    q.cancelAllOperations();
    EXPECT_EQ(q.operationCount(), 1u);  // the running one only
    release.open();
    q.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(sawCancel.load());
    EXPECT_TRUE(running->isFinished());
    EXPECT_EQ(laterRan.load(), 0);
}

TEST(OperationQueue, ManualRunsOnlyWhenAsked) {
    OperationQueue q("manual", 1, Execution::Manual);
    std::vector<int> ran;
    // Nothing runs until the test asks, and then on this thread, so the vector needs no lock.
    q.addOperation([&] { ran.push_back(1); });
    auto second = q.addOperation([&] { ran.push_back(2); });
    q.addOperation([&] { ran.push_back(3); });
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(q.operationCount(), 3u);
    EXPECT_TRUE(q.runNext());
    second->cancel();
    // The cancelled second operation is neither run nor counted, which leaves only the third.
    EXPECT_EQ(q.runAll(), 1u);
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_FALSE(q.runNext());
}

TEST(OperationQueue, InlineRunsAtOnce) {
    OperationQueue q("inline", 1, Execution::Inline);
    int ran = 0;
    auto op = q.addOperation([&] { ++ran; });
    // The operation has already run by the time addOperation returns, with no wait needed.
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(op->isFinished());
}

TEST(OperationQueue, ThrowingOperationDoesNotStopTheQueue) {
    OperationQueue q("throws", 1);
    std::atomic<int> ran{0};
    // The exception must stay inside the queue: one that escaped a worker thread would end the
    // process.
    q.addOperation([] { throw std::runtime_error("bad"); });
    q.addOperation([&] { ran = 1; });
    q.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 1);
}

TEST(OperationQueue, AddFromThreeThreadsAndDestroyWithWorkQueued) {
    // Declared outside the block so that it outlives the queue, whose operations write to it until
    // the destructor has finished.
    std::atomic<int> ran{0};
    {
        OperationQueue q("many", 3);
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 100; ++i) q.addOperation([&] { ran.fetch_add(1); });
            });
        for (auto& th : threads) th.join();
        q.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(ran.load(), 300);
        for (int i = 0; i < 100; ++i) q.addOperation([&] { ran.fetch_add(1); });
    }  // destroyed: queued work cancelled, running work joined
    // Between none and all of the last hundred may have run before the queue was destroyed, so
    // only the upper bound, 300 plus 100, is certain.
    EXPECT_LE(ran.load(), 400);
}
