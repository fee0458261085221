// A mutex that clang's thread-safety analysis understands (libstdc++'s
// std::mutex carries no capability annotation), with its scoped lock.
// Use it for every field marked GUARDED_BY.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/foundation/ThreadAnnotations.h"

namespace platform {

class CAPABILITY("mutex") Mutex {
  public:
    void lock() ACQUIRE() { m_.lock(); }
    void unlock() RELEASE() { m_.unlock(); }
    bool try_lock() RC_THREAD_ANNOTATION(try_acquire_capability(true)) { return m_.try_lock(); }
    std::mutex& native() { return m_; }

  private:
    std::mutex m_;
};

class SCOPED_CAPABILITY MutexLock {
  public:
    explicit MutexLock(Mutex& m) ACQUIRE(m) : m_(m) { m_.lock(); }
    ~MutexLock() RELEASE() { m_.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

  private:
    Mutex& m_;
};

// Waits on a platform::Mutex that the caller holds.
class CondVar {
  public:
    template <class Pred>
    void wait(Mutex& m, Pred pred) REQUIRES(m) {
        std::unique_lock<std::mutex> lock(m.native(), std::adopt_lock);
        cv_.wait(lock, pred);
        lock.release();
    }
    // False when the time ran out with pred still false.
    template <class Rep, class Period, class Pred>
    bool waitFor(Mutex& m, std::chrono::duration<Rep, Period> d, Pred pred) REQUIRES(m) {
        std::unique_lock<std::mutex> lock(m.native(), std::adopt_lock);
        bool ok = cv_.wait_for(lock, d, pred);
        lock.release();
        return ok;
    }
    template <class Clock, class Duration, class Pred>
    bool waitUntil(Mutex& m, std::chrono::time_point<Clock, Duration> t, Pred pred) REQUIRES(m) {
        std::unique_lock<std::mutex> lock(m.native(), std::adopt_lock);
        bool ok = cv_.wait_until(lock, t, pred);
        lock.release();
        return ok;
    }
    void notifyAll() { cv_.notify_all(); }
    void notifyOne() { cv_.notify_one(); }

  private:
    std::condition_variable cv_;
};

}  // namespace platform
