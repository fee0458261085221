// A thread-safe record of events as lines ("login 7 0", "key-prime ok"),
// waited on with a deadline and woken as soon as a matching line arrives:
// what a stand-in saw, or what a test's callbacks were given.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace ls {

class EventLog {
  public:
    void add(std::string event) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(std::move(event));
        }
        cv_.notify_all();
    }
    std::vector<std::string> events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    size_t count(const std::string& prefix) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return countLocked(prefix);
    }
    // Waits until at least n events start with prefix; false at the deadline.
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
        for (const auto& e : events_)
            if (e.compare(0, prefix.size(), prefix) == 0) ++n;
        return n;
    }
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
};

}  // namespace ls
