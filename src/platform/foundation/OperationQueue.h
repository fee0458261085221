// Operation queues: work run in FIFO order, at most maxConcurrent at a time,
// on the queue's own threads (Execution::Threads), at once on the adding
// thread (Execution::Inline, for tests that want no threads), or only when
// the test asks (Execution::Manual: runNext / runAll on the calling thread).
//
// cancelAllOperations() marks every queued and running operation cancelled;
// a queued one is then dropped without running, a running one sees
// isCancelled() and finishes early on its own. operations() is a snapshot of
// the queued and running work, oldest first.
//
// The destructor cancels what is still queued and waits for what runs.
//
// Threads: every method may be called from any thread (runNext/runAll from
// the thread that plays the queue in Manual mode).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Mutex.h"

namespace platform {

class Operation {
  public:
    using Body = std::function<void(Operation&)>;

    explicit Operation(Body body, std::string name = {});
    virtual ~Operation() = default;

    const std::string& name() const { return name_; }
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }
    bool isExecuting() const { return state_.load() == 1; }
    bool isFinished() const { return state_.load() == 2; }

    // A value the owner may tag the operation with (compared in snapshots).
    std::shared_ptr<const void> userData;

  protected:
    virtual void main();

  private:
    friend class OperationQueue;
    void run();

    Body body_;
    std::string name_;
    std::atomic<bool> cancelled_{false};
    std::atomic<int> state_{0};  // 0 queued, 1 executing, 2 finished
};

class OperationQueue {
  public:
    enum class Execution { Threads, Inline, Manual };

    explicit OperationQueue(std::string name = {}, int maxConcurrent = 1,
                            Execution execution = Execution::Threads);
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    const std::string& name() const { return name_; }
    int maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int n);  // at least 1

    std::shared_ptr<Operation> addOperation(std::function<void()> work, std::string name = {});
    std::shared_ptr<Operation> addOperation(Operation::Body body, std::string name);
    void addOperation(std::shared_ptr<Operation> operation);

    // Queued and running operations, oldest first.
    std::vector<std::shared_ptr<Operation>> operations() const;
    size_t operationCount() const;
    void cancelAllOperations();
    // Blocks until nothing is queued or running (Threads mode). In Manual
    // mode runs everything queued on the calling thread.
    void waitUntilAllOperationsAreFinished();

    // Manual mode: runs the oldest queued operation; false when none.
    bool runNext();
    size_t runAll();

  private:
    void workerLoop();
    void startWorkersLocked() REQUIRES(mutex_);
    std::shared_ptr<Operation> takeNextLocked() REQUIRES(mutex_);

    const std::string name_;
    const Execution execution_;
    mutable Mutex mutex_;
    CondVar changed_;
    int maxConcurrent_ GUARDED_BY(mutex_);
    bool stopping_ GUARDED_BY(mutex_) = false;
    std::deque<std::shared_ptr<Operation>> queued_ GUARDED_BY(mutex_);
    std::vector<std::shared_ptr<Operation>> running_ GUARDED_BY(mutex_);
    std::vector<std::thread> workers_ GUARDED_BY(mutex_);
};

}  // namespace platform
