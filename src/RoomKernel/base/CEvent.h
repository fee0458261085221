// A wake-up signal between threads. Any thread may Set or Wait.
//
// AutoReset (the default): Set wakes every thread waiting at that moment; when
// nobody waits, the Set is kept as a pending flag that the next Wait consumes
// at once, so a Set that comes before the Wait is never lost.
// ManualReset: Set leaves the event signalled until Reset; every Wait returns
// at once while it is signalled.
//
// Waits use the monotonic clock of the machine (real time), never a
// platform::Clock: a thread that paces itself on a manual clock registers a
// clock listener that calls Set.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/foundation/Mutex.h"

class CEvent {
  public:
    enum Mode { AutoReset, ManualReset };

    explicit CEvent(Mode mode = AutoReset);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Marks the event ready; returns 1. The event works before Init and after
    // Destroy as well (its primitives live as long as the object): the flag
    // only tells the owner whether it initialised the event.
    int Init();
    void Destroy();
    bool IsInitialised() const;

    // ms = -1 waits until Set; otherwise at most ms milliseconds.
    // Returns 0 when woken by Set, -1 on time-out.
    int Wait(int ms);
    // Waits until Set or until the real deadline has passed; 0 woken, -1 time-out.
    int WaitUntil(std::chrono::steady_clock::time_point deadline);
    void Set();
    // ManualReset: clears the signal. AutoReset: drops a pending Set.
    void Reset();

  private:
    void ConsumeLocked() REQUIRES(m_mutex);
    bool WokenLocked(uint64_t seen) const REQUIRES(m_mutex);

    const Mode m_mode;
    mutable platform::Mutex m_mutex;
    platform::CondVar m_cond;
    bool m_initialised GUARDED_BY(m_mutex) = false;
    bool m_pending GUARDED_BY(m_mutex) = false;  // a Set not yet consumed (or the manual signal)
    uint64_t m_generation GUARDED_BY(m_mutex) =
        0;  // counts Sets: every thread waiting at a Set wakes
};
