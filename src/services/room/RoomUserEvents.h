// The room's user events (an entry, a leave, a user's refresh, the list's
// refresh, "userNumChange") on their way from the room network thread to the
// main loop, delivered in slices of at most kSlice events and about kBudget
// of work, each slice one task of the main loop: a chat line posted while a
// crowd comes in or goes waits for one slice, not for the whole crowd.
//
// Order: user events are delivered in the order they came. Against the
// bridge's other main-loop tasks they keep their order too, except that the
// rest of a slice cut at kSlice goes behind what was posted meanwhile. The
// bridge counts its other posts (the epoch); an event joins a waiting slice
// only while nothing else was posted since that slice was.
//
// Threads: add() from any thread; the slices run on the main loop (through
// the post function given).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

#include "platform/foundation/Mutex.h"

namespace services::room {

class RoomUserEvents {
  public:
    enum class Kind { Enter, Leave, InfoRefresh, ListRefresh, NumChange };
    static constexpr size_t kSlice = 1000;
    // A slice also ends once it has worked this long (looked at every
    // kBudgetStep events), so a slow screen still yields within a frame.
    static constexpr std::chrono::milliseconds kBudget{4};
    static constexpr size_t kBudgetStep = 64;

    // post queues a task on the main loop; epoch answers the count of the
    // bridge's other posts; deliver hands one event on.
    RoomUserEvents(std::function<void(std::function<void()>)> post, std::function<uint64_t()> epoch,
                   std::function<void(Kind, int64_t)> deliver);
    RoomUserEvents(const RoomUserEvents&) = delete;
    RoomUserEvents& operator=(const RoomUserEvents&) = delete;

    void add(Kind kind, int64_t userId = 0);
    // Events waiting.
    size_t waiting() const;

  private:
    struct Event {
        Kind kind;
        int64_t userId;
        uint64_t epoch;
    };
    // A slice task posted at that epoch: it delivers events of that epoch or
    // earlier.
    void postSlice(uint64_t epoch) REQUIRES(mutex_);
    void deliverSlice(uint64_t epoch, uint64_t task);

    const std::function<void(std::function<void()>)> post_;
    const std::function<uint64_t()> epoch_;
    const std::function<void(Kind, int64_t)> deliver_;
    mutable platform::Mutex mutex_;
    std::deque<Event> queue_ GUARDED_BY(mutex_);
    uint64_t tasks_ GUARDED_BY(mutex_) = 0;
    // The last slice posted that has not run yet (its number and epoch).
    uint64_t waitingTask_ GUARDED_BY(mutex_) = 0;
    uint64_t waitingEpoch_ GUARDED_BY(mutex_) = 0;
};

}  // namespace services::room
