// Checks in debug builds that an object that lives on one thread is only
// used there. Binds to the first thread that asks, or to the constructing
// thread when told so.
#pragma once

#include <atomic>
#include <cassert>
#include <thread>

namespace platform {

class ThreadChecker {
  public:
    ThreadChecker() = default;
    // True on the bound thread; the first call binds.
    bool isCurrent() const {
        std::thread::id self = std::this_thread::get_id();
        std::thread::id expected{};
        if (owner_.compare_exchange_strong(expected, self)) return true;
        return expected == self;
    }
    void bindToCurrent() { owner_.store(std::this_thread::get_id()); }
    // The next isCurrent() binds again (an object handed to another thread).
    void detach() { owner_.store(std::thread::id{}); }

  private:
    mutable std::atomic<std::thread::id> owner_{};
};

}  // namespace platform

#ifdef NDEBUG
#define RC_CHECK_THREAD(checker) ((void)0)
#else
#define RC_CHECK_THREAD(checker) assert((checker).isCurrent() && "called on the wrong thread")
#endif
