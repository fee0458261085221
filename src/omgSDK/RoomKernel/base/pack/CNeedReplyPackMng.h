// The reply tracker: keeps a copy of every request that wants an answer and
// resends it when no reply or acknowledgement came within its time-out.
//
// Threads: Add/Remove from any thread (the sending thread and the thread that
// runs the kernel's tasks). Two own threads between Start and Stop:
// "CheckPackThreadFunc" finds the requests that are due and
// "ReSendPackThreadFunc" resends one per pass, passes at least 100 ms of real
// time apart. Neither passes without work: the check sleeps until the first
// tracked request falls due (a new one, a jump of the clock or Wake makes it
// look again), the resend until the check hands it one. Start and Stop come from the
// kernel's start and stop (never from the tracker's own threads); Stop joins
// both threads before it returns.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "omgSDK/RoomKernel/base/OFramework.h"
#include "omgSDK/RoomKernel/base/pack/CSendPack.h"
#include "omgSDK/RoomKernel/base/pack/IOKernelService.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ClockWaiter.h"

class CNeedReplyPackMng {
  public:
    CNeedReplyPackMng(IOKernelService* service, platform::Clock& clock);
    ~CNeedReplyPackMng();
    CNeedReplyPackMng(const CNeedReplyPackMng&) = delete;
    CNeedReplyPackMng& operator=(const CNeedReplyPackMng&) = delete;

    void Start();
    void Stop();

    // Keeps a copy, stamped with the current time, under its sequence number
    // (replacing a copy with the same number).
    void AddNeedReplyPack(const CSendPack* pack);
    void RemoveNeedReplyPack(uint16_t sequence);

    // Wakes both threads for a pass now (the clock moved).
    void Wake();

    // For tests and diagnostics.
    size_t TrackedCount() const;
    size_t ResendQueueLength() const;
    bool IsStarted() const;
    // The check thread sleeps with nothing tracked (until a request comes).
    bool CheckSleepsIdle() const { return m_checkIdle.load(); }

  private:
    void CheckPackThreadFunc();
    void ReSendPackThreadFunc();
    bool StopRequested() const;
    int64_t NowSeconds() const;
    // The clock time the first tracked request falls due; kNever for none.
    int64_t FirstDueMs() const;

    IOKernelService* const m_pService;
    platform::Clock& m_clock;

    mutable COMutex m_mapLock;  // may be held while taking the list lock, never the reverse
    std::map<uint16_t, CSendPack> m_tracked GUARDED_BY(m_mapLock);
    mutable COMutex m_listLock;
    std::deque<CSendPack> m_resend GUARDED_BY(m_listLock);

    mutable COMutex m_mainLock;
    bool m_bStopRequest GUARDED_BY(m_mainLock) = false;
    bool m_bStarted GUARDED_BY(m_mainLock) = false;

    platform::ClockWaiter m_checkWaiter;
    std::atomic<bool> m_checkIdle{false};
    COEvent m_resendEvent{COEvent::AutoReset};
    // Made at each Start, joined and dropped at each Stop. Start and Stop are
    // serialised by the kernel's start/stop lock.
    std::unique_ptr<COThreadGroup> m_checkThread;
    std::unique_ptr<COThreadGroup> m_resendThread;
};
