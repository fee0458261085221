// Starts groups of threads that run one function, each with its own record.
//
// A group is used from any thread (its state is under its own mutex). Two modes:
// - Detached (the default): threads are detached, each with a 2,000,000-byte stack.
// - Joinable: the same, but Join() waits for every started thread; the
//   destructor of a joinable group joins whatever is still running.
// In both modes WaitAllEnded() tells when every thread of the group has
// returned from its function, so an owner's Stop can wait in bounded time.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "RoomKernel/base/CEvent.h"
#include "RoomKernel/base/CMutex.h"

class CThreadGroup;

// The record of one started thread, handed to its function.
struct STRU_THREAD_CONTEXT {
    void* mpData;                 // the caller's data pointer
    CThreadGroup* mpThreadGroup;  // the group that started the thread
    char mszThreadName[72];  // "<index>号<name>" in GB 18030, zero-terminated; empty without a name
    int miIndex;             // index within its start call, from 0
    int miExtra;             // the caller's extra integer
    int64_t miStartSecond;   // wall clock at the start: seconds
    int miStartMillisecond;  //   and the milliseconds part
    pthread_t mThreadId;     // the thread's identity
};

class CThreadGroup {
  public:
    typedef void (*THREAD_FUNC)(STRU_THREAD_CONTEXT* apContext);
    enum Mode { Detached, Joinable };

    static constexpr size_t kStackSize = 2000000;

    explicit CThreadGroup(Mode mode = Detached);
    ~CThreadGroup();
    CThreadGroup(const CThreadGroup&) = delete;
    CThreadGroup& operator=(const CThreadGroup&) = delete;

    // Starts count threads running apThreadFunc with their records. apName may
    // be null (no name). Returns count, or 0 when count is 0 or the group's
    // event cannot be initialised on the first start. A thread that cannot be
    // created is skipped; the result is still count.
    int Start(THREAD_FUNC apThreadFunc, void* apData, int aiCount, const char* apName, int aiExtra);
    // The same with any callable.
    int Start(std::function<void(STRU_THREAD_CONTEXT*)> aFunc, void* apData, int aiCount,
              const char* apName, int aiExtra);

    // Waits until every thread started so far has returned from its function.
    // ms = -1 waits without limit. Returns 1 when all have ended, 0 on time-out.
    int WaitAllEnded(int ms);
    // Joinable groups: waits for all threads and joins them; returns 1.
    // Detached groups: the same as WaitAllEnded(-1).
    int Join();
    // Number of started threads still inside their function.
    int RunningCount() const;
    // Copies of the records of the threads started so far, in start order.
    std::list<STRU_THREAD_CONTEXT> Records() const;

    // Helper for tests: when set, the next creation attempts fail while the
    // predicate answers true for the index.
    void SetCreateFailureForTest(std::function<bool(int)> fails);

  private:
    struct Shared;
    struct Thread;
    static void* ThreadMain(void* arg);

    const Mode m_mode;
    mutable CMutex m_mutex;  // guards the group
    CEvent m_event;
    bool m_firstStart GUARDED_BY(m_mutex) = true;
    std::list<std::shared_ptr<Thread>> m_threads GUARDED_BY(m_mutex);
    std::function<bool(int)> m_failForTest GUARDED_BY(m_mutex);
    std::shared_ptr<Shared> m_shared;  // outlives the group while detached threads run
};
