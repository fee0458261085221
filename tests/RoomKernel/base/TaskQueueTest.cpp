/*
 * Exercises the task queue together with two kinds of task that go into it: one that frees a
 * buffer and one that calls a method on an object. Tasks are heap objects handed over to the
 * queue, which destroys them after running them or, if they never ran, when it is destroyed
 * itself. Order matters throughout: a buffer may be freed only after the task that reads it, and a
 * method task does nothing once its factory is revoked or gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "RoomKernel/base/DeleteTask.h"
#include "RoomKernel/base/RunnableMethod.h"
#include "RoomKernel/base/TaskQueue.h"

namespace {

// Records its name when run; may push a follower into the queue while running.
class NamedTask : public Task {
  public:
    // The log, queue and counter are borrowed and must outlive the task. A null queue means no
    // follower, a null counter means destruction is not counted.
    NamedTask(std::vector<std::string>* log, std::string name, TaskQueue* pushInto = nullptr,
              int* destroyed = nullptr)
        : m_log(log), m_name(std::move(name)), m_pushInto(pushInto), m_destroyed(destroyed) {}
    ~NamedTask() override {
        if (m_destroyed) ++*m_destroyed;
    }
    void Run() override {
        m_log->push_back(m_name);
        // The follower gets no queue of its own, so the chain stops after one step: "a" pushes
        // "a+next", which pushes nothing.
        if (m_pushInto) m_pushInto->Push(new NamedTask(m_log, m_name + "+next"));
    }

  private:
    std::vector<std::string>* m_log;
    std::string m_name;
    TaskQueue* m_pushInto;
    int* m_destroyed;
};

TEST(TaskQueue, RunOnEmptyQueueReturns) {
    TaskQueue queue;
    queue.Run();
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(TaskQueue, RunsInOrderAndTasksPushedDuringARunWaitForTheNext) {
    TaskQueue queue;
    std::vector<std::string> log;
    queue.Push(new NamedTask(&log, "a", &queue));
    queue.Push(new NamedTask(&log, "b"));
    queue.Push(new NamedTask(&log, "c", &queue));
    queue.Run();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    // The first Run took only a, b and c. The followers of a and c arrived meanwhile and are the
    // two tasks left, in the order they were pushed.
    EXPECT_EQ(queue.Size(), 2u);
    queue.Run();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "a+next", "c+next"}));
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(TaskQueue, DestroysRunTasksAndQueuedTasksWithoutRunningThem) {
    std::vector<std::string> log;
    int destroyed = 0;
    {
        // The inner scope ends the queue's life while "never" is still queued, so its destructor
        // must raise the count from 1 to 2 without adding to the log.
        TaskQueue queue;
        queue.Push(new NamedTask(&log, "ran", nullptr, &destroyed));
        queue.Run();
        EXPECT_EQ(destroyed, 1);
        queue.Push(new NamedTask(&log, "never", nullptr, &destroyed));
        queue.Push(nullptr);  // ignored
    }
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"ran"}));
}

// Appends (thread, n) to a log that only the running thread touches.
class OrderTask : public Task {
  public:
    OrderTask(std::vector<std::vector<int>>* log, int thread, int n)
        : m_log(log), m_thread(thread), m_n(n) {}
    void Run() override { (*m_log)[m_thread].push_back(m_n); }

  private:
    std::vector<std::vector<int>>* m_log;
    int m_thread;
    int m_n;
};

TEST(TaskQueue, PushesFromManyThreadsKeepEachThreadsOrder) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    TaskQueue queue;
    // One list per pusher, because order is kept within a pushing thread but not between threads.
    // Each list must read 0 to 1999, however the pushes interleave.
    std::vector<std::vector<int>> log(kThreads);
    std::atomic<int> done{0};
    std::vector<std::thread> pushers;
    for (int t = 0; t < kThreads; ++t)
        pushers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) queue.Push(new OrderTask(&log, t, i));
            // Raised after the thread's last push, so once the count reaches 4 every task is
            // already queued and one final Run is enough.
            ++done;
        });
    // Run while the pushers push; then once more for what came last.
    while (done.load() < kThreads) queue.Run();
    for (auto& p : pushers) p.join();
    queue.Run();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(log[t].size(), static_cast<size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(log[t][i], i);
    }
}

// A buffer whose destruction is counted, to see what DeleteTask frees.
struct Counted {
    static int freed;
    ~Counted() { ++freed; }
};
int Counted::freed = 0;

TEST(DeleteTask, RunFreesTheBufferAndCancelFreesNothing) {
    Counted::freed = 0;
    // Three elements let the count show that the whole array was destroyed: a full free adds 3.
    Counted* kept = new Counted[3];
    {
        DeleteTask<Counted> cancelled(kept);
        // Cancelling makes the task give up the buffer, so neither Run nor the destructor frees it
        // and the second task can still take it over.
        cancelled.Cancel();
        cancelled.Run();
    }
    EXPECT_EQ(Counted::freed, 0);
    {
        DeleteTask<Counted> task(kept);
        task.Run();
        EXPECT_EQ(Counted::freed, 3);
    }
    EXPECT_EQ(Counted::freed, 3);  // not freed a second time by the destructor
    DeleteTask<char> none(nullptr);
    none.Run();
}

TEST(DeleteTask, QueuedBehindAReaderFreesAfterTheReaderRan) {
    // The receive pattern: the reader task, then the task that frees its buffer.
    struct Reader {
        std::string seen;
        // Copies the bytes, so the text can still be checked after the next task has freed the
        // buffer.
        void Read(char* data, unsigned short len) { seen.assign(data, len); }
    } reader;
    ScopedRunnableMethodFactory<Reader> factory(&reader);
    char* copy = new char[3]{'a', 'b', 'c'};
    TaskQueue queue;
    // The task keeps the bare pointer rather than the three bytes, so the freeing task has to be
    // pushed behind it.
    queue.Push(factory.NewRunnableMethod(&Reader::Read, copy, static_cast<unsigned short>(3)));
    queue.Push(new DeleteTask<char>(copy));
    queue.Run();
    EXPECT_EQ(reader.seen, "abc");  // ASan reports a use after free if the order breaks
}

class Target {
  public:
    virtual ~Target() = default;
    virtual void Notify() { log.push_back("base"); }
    // Taking id by const reference lets the test tell a copy from a kept reference: a task that
    // held the reference would log "8:xy" instead of "7:xy".
    void Take(int const& id, char* data, unsigned short len) {
        log.push_back(std::to_string(id) + ":" + std::string(data, len));
    }
    void Four(unsigned int a, unsigned short b, char* c, unsigned short d) {
        log.push_back(std::to_string(a) + "/" + std::to_string(b) + "/" + c + "/" +
                      std::to_string(d));
    }
    std::vector<std::string> log;
};

class Derived : public Target {
  public:
    void Notify() override { log.push_back("derived"); }
};

TEST(RunnableMethod, CallsWithCopiedArgumentsAndThroughTheVirtualTable) {
    Derived target;
    ScopedRunnableMethodFactory<Target> factory(&target);
    char text[] = "xy";
    int id = 7;
    CancelableTask* take =
        factory.NewRunnableMethod(&Target::Take, id, text, static_cast<unsigned short>(2));
    id = 8;  // copied when the task was made
    take->Run();
    // This task never entered a queue, so the test has to delete it.
    delete take;

    using M = void (Target::*)();
    // The method pointer names Target::Notify, yet a call through a pointer to a virtual member is
    // resolved by the object, so "derived" is logged.
    ScopedRunnableMethodFactory<Target>::RunnableMethod<M, Tuple0> notify(&target, &Target::Notify,
                                                                          Tuple0());
    notify.Run();

    ScopedRunnableMethodFactory<Target>::RunnableMethod<
        void (Target::*)(unsigned int, unsigned short, char*, unsigned short),
        Tuple4<unsigned int, unsigned short, char*, unsigned short>>
        four(&target, &Target::Four, {1u, 2, text, 3});
    four.Run();
    EXPECT_EQ(target.log, (std::vector<std::string>{"7:xy", "derived", "1/2/xy/3"}));
}

TEST(RunnableMethod, NullObjectAndRevokedFactoryDoNothing) {
    using M = void (Target::*)();
    ScopedRunnableMethodFactory<Target>::RunnableMethod<M, Tuple0> nullTask(nullptr,
                                                                            &Target::Notify, {});
    nullTask.Run();  // must not crash
    nullTask.Cancel();

    Target target;
    CancelableTask* pending;
    {
        // The inner scope destroys the factory while the test still holds a task made by it. Both
        // tasks must turn into no-ops, one through RevokeAll and the other through the factory's
        // end.
        ScopedRunnableMethodFactory<Target> factory(&target);
        pending = factory.NewRunnableMethod(&Target::Notify);
        CancelableTask* revoked = factory.NewRunnableMethod(&Target::Notify);
        factory.RevokeAll();
        EXPECT_TRUE(factory.IsRevoked());
        revoked->Run();
        delete revoked;
    }
    pending->Run();  // its factory is gone
    delete pending;
    EXPECT_TRUE(target.log.empty());

    // A factory without an object still hands out a task; running it must simply do nothing.
    ScopedRunnableMethodFactory<Target> nullFactory(nullptr);
    std::unique_ptr<CancelableTask> task(nullFactory.NewRunnableMethod(&Target::Notify));
    task->Run();
}

}  // namespace
