/*
 * Queues user events from any thread and hands them to deliver_ in bounded batches. add() stamps
 * each event with the current epoch and posts a slice unless one of that epoch is waiting;
 * deliverSlice() takes a batch under mutex_ and delivers it unlocked. Posted tasks capture this,
 * so the object must outlive them.
 */
#include "services/room/RoomUserEvents.h"

#include <chrono>
#include <vector>

namespace services::room {

RoomUserEvents::RoomUserEvents(std::function<void(std::function<void()>)> post,
                               std::function<uint64_t()> epoch,
                               std::function<void(Kind, int64_t)> deliver)
    : post_(std::move(post)), epoch_(std::move(epoch)), deliver_(std::move(deliver)) {}

void RoomUserEvents::add(Kind kind, int64_t userId) {
    const uint64_t epoch = epoch_();
    platform::MutexLock lock(mutex_);
    queue_.push_back({kind, userId, epoch});
    if (waitingTask_ == 0 || waitingEpoch_ != epoch) postSlice(epoch);
}

void RoomUserEvents::postSlice(uint64_t epoch) {
    const uint64_t task = ++tasks_;
    waitingTask_ = task;
    waitingEpoch_ = epoch;
    // Posted with mutex_ held, which deliverSlice() takes too, so post_ must queue the task and
    // not run it at once.
    post_([this, epoch, task] { deliverSlice(epoch, task); });
}

void RoomUserEvents::deliverSlice(uint64_t epoch, uint64_t task) {
    std::vector<Event> slice;
    {
        platform::MutexLock lock(mutex_);
        // A newer slice may have taken over the mark; clearing it then would make add() post a
        // needless extra one.
        if (waitingTask_ == task) waitingTask_ = 0;
        while (!queue_.empty() && slice.size() < kSlice && queue_.front().epoch <= epoch) {
            slice.push_back(queue_.front());
            queue_.pop_front();
        }
    }
    // Delivered until the slice's work budget is spent (looked at every
    // kBudgetStep events); what is left goes back to the queue's front.
    const auto start = std::chrono::steady_clock::now();
    size_t done = 0;
    while (done < slice.size()) {
        const Event& e = slice[done++];
        deliver_(e.kind, e.userId);
        if (done % kBudgetStep == 0 && std::chrono::steady_clock::now() - start > kBudget) break;
    }
    platform::MutexLock lock(mutex_);
    // A shorter slice delivered whole needs no successor, since add() posts one for events that
    // came meanwhile.
    queue_.insert(queue_.begin(), slice.begin() + std::ptrdiff_t(done), slice.end());
    // Cut short: the rest goes behind what was posted meanwhile.
    if (!queue_.empty() && queue_.front().epoch <= epoch && (done == kSlice || done < slice.size()))
        postSlice(epoch_());
}

size_t RoomUserEvents::waiting() const {
    platform::MutexLock lock(mutex_);
    return queue_.size();
}

}  // namespace services::room
