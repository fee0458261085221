// What a stand-in saw, as lines a test waits on with a deadline
// ("login 7 0", "key-prime ok", "keepalive 90001 7").
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace ls {

// Collects text lines and lets another thread block until enough lines with a given prefix have
// arrived. add() appends under the mutex and then wakes the waiters, which count again from the
// start of the list, so lines added before the wait count too, until clear() drops them.
class RoomEvents {
public:
    void add(std::string event) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(std::move(event));
        }
        cv_.notify_all();
    }
    std::vector<std::string> all() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    size_t count(const std::string& prefix) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return countLocked(prefix);
    }
    bool waitFor(const std::string& prefix, size_t n = 1,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return countLocked(prefix) >= n; });
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }

private:
    size_t countLocked(const std::string& prefix) const {
        size_t n = 0;
        // An empty prefix matches each line, and "login 7" also matches "login 70 0"; end the
        // prefix with a space to pin the number.
        for (const auto& e : events_)
            if (e.compare(0, prefix.size(), prefix) == 0) ++n;
        return n;
    }
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
};

}  // namespace ls
