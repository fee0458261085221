/*
 * Moves each operation from a FIFO list to a running list and out again under one mutex, while the
 * operation itself runs unlocked and may call back into the queue. Worker threads and runNext()
 * share takeNextLocked(); inline mode goes straight to the running list. One condition variable
 * serves both idle workers and callers waiting for the queue to drain, so a change wakes all of
 * them and each rechecks its own condition.
 */
#include "platform/foundation/OperationQueue.h"

#include <algorithm>

#include "platform/foundation/Log.h"

namespace platform {

Operation::Operation(Body body, std::string name)
    : body_(std::move(body)), name_(std::move(name)) {}

void Operation::main() {
    if (body_) body_(*this);
}

void Operation::run() {
    state_.store(1);
    // An exception leaving a worker thread's function would end the process, so it is logged here
    // and the operation still counts as finished.
    try {
        main();
    } catch (const std::exception& e) {
        RC_LOGE("OperationQueue: operation \"%s\" threw: %s", name_.c_str(), e.what());
    } catch (...) {
        RC_LOGE("OperationQueue: operation \"%s\" threw", name_.c_str());
    }
    state_.store(2);
}

OperationQueue::OperationQueue(std::string name, int maxConcurrent, Execution execution)
    : name_(std::move(name)), execution_(execution), maxConcurrent_(std::max(1, maxConcurrent)) {}

OperationQueue::~OperationQueue() {
    std::vector<std::thread> workers;
    {
        MutexLock lock(mutex_);
        stopping_ = true;
        for (auto& op : queued_) op->cancel();
        queued_.clear();
        // Taken out to be joined after the lock is released: a worker needs the mutex to leave
        // running_ and to see stopping_.
        workers.swap(workers_);
    }
    changed_.notifyAll();
    for (auto& t : workers) t.join();
}

int OperationQueue::maxConcurrentOperationCount() const {
    MutexLock lock(mutex_);
    return maxConcurrent_;
}

void OperationQueue::setMaxConcurrentOperationCount(int n) {
    {
        MutexLock lock(mutex_);
        maxConcurrent_ = std::max(1, n);
        // Lowering the limit ends no thread. From 4 to 2, four workers stay, but the wait in
        // workerLoop() lets a new operation start only while fewer than two run.
        if (execution_ == Execution::Threads) startWorkersLocked();
    }
    changed_.notifyAll();
}

std::shared_ptr<Operation> OperationQueue::addOperation(std::function<void()> work,
                                                        std::string name) {
    auto op = std::make_shared<Operation>(
        [w = std::move(work)](Operation&) {
            if (w) w();
        },
        std::move(name));
    addOperation(op);
    return op;
}

std::shared_ptr<Operation> OperationQueue::addOperation(Operation::Body body, std::string name) {
    auto op = std::make_shared<Operation>(std::move(body), std::move(name));
    addOperation(op);
    return op;
}

void OperationQueue::addOperation(std::shared_ptr<Operation> op) {
    if (!op) return;
    if (execution_ == Execution::Inline) {
        {
            MutexLock lock(mutex_);
            running_.push_back(op);
        }
        if (!op->isCancelled()) op->run();
        op->state_.store(2);
        {
            MutexLock lock(mutex_);
            std::erase(running_, op);
        }
        changed_.notifyAll();
        return;
    }
    {
        MutexLock lock(mutex_);
        // A running operation may add another while the destructor waits for it; refusing the new
        // one lets the workers finish.
        if (stopping_) {
            op->cancel();
            return;
        }
        queued_.push_back(std::move(op));
        if (execution_ == Execution::Threads) startWorkersLocked();
    }
    changed_.notifyAll();
}

void OperationQueue::startWorkersLocked() {
    while (static_cast<int>(workers_.size()) < maxConcurrent_)
        workers_.emplace_back([this] { workerLoop(); });
}

std::shared_ptr<Operation> OperationQueue::takeNextLocked() {
    while (!queued_.empty()) {
        auto op = queued_.front();
        queued_.pop_front();
        if (op->isCancelled()) {
            op->state_.store(2);
            continue;
        }
        // Entered under the same lock that took it off queued_, so a waiter cannot find both lists
        // empty while it is pending.
        running_.push_back(op);
        return op;
    }
    return nullptr;
}

void OperationQueue::workerLoop() {
    for (;;) {
        std::shared_ptr<Operation> op;
        {
            MutexLock lock(mutex_);
            changed_.wait(mutex_, [&]() REQUIRES(mutex_) {
                return stopping_ ||
                       (!queued_.empty() && static_cast<int>(running_.size()) < maxConcurrent_);
            });
            if (stopping_ && queued_.empty()) return;
            op = takeNextLocked();
            if (!op) {
                changed_.notifyAll();  // cancelled ones dropped: waiters may be done
                continue;
            }
        }
        op->run();
        {
            MutexLock lock(mutex_);
            std::erase(running_, op);
        }
        changed_.notifyAll();
    }
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    MutexLock lock(mutex_);
    std::vector<std::shared_ptr<Operation>> out(running_.begin(), running_.end());
    // Cancelled entries still waiting in queued_ are left out, so the count may be 0 before
    // takeNextLocked() has dropped them.
    for (auto& op : queued_)
        if (!op->isCancelled()) out.push_back(op);
    return out;
}

size_t OperationQueue::operationCount() const {
    return operations().size();
}

void OperationQueue::cancelAllOperations() {
    {
        MutexLock lock(mutex_);
        for (auto& op : running_) op->cancel();
        for (auto& op : queued_) {
            op->cancel();
            // No worker will see these after the clear, so they are marked finished here; running
            // ones stay listed until they return.
            op->state_.store(2);
        }
        queued_.clear();
    }
    changed_.notifyAll();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    if (execution_ == Execution::Manual) {
        runAll();
        return;
    }
    // An operation must not wait here on its own queue: it stays in running_ until it returns, so
    // the condition would never hold.
    MutexLock lock(mutex_);
    changed_.wait(mutex_, [&]() REQUIRES(mutex_) { return queued_.empty() && running_.empty(); });
}

bool OperationQueue::runNext() {
    std::shared_ptr<Operation> op;
    {
        MutexLock lock(mutex_);
        op = takeNextLocked();
    }
    if (!op) return false;
    op->run();
    {
        MutexLock lock(mutex_);
        std::erase(running_, op);
    }
    changed_.notifyAll();
    return true;
}

size_t OperationQueue::runAll() {
    // The queue is read anew each round, so operations added by a running one are run and counted
    // too.
    size_t n = 0;
    while (runNext()) ++n;
    return n;
}

}  // namespace platform
