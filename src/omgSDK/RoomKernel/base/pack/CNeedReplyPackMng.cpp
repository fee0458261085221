#include "omgSDK/RoomKernel/base/pack/CNeedReplyPackMng.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "omgSDK/RoomKernel/base/OLog.h"

namespace {
constexpr int kPassMs = 100;
constexpr int64_t kMsPerSecond = 1000;
// The resend's wait with nothing to resend: until the check hands it one.
constexpr int kUntilSet = -1;
}  // namespace

CNeedReplyPackMng::CNeedReplyPackMng(IOKernelService* service, platform::Clock& clock)
    : m_pService(service), m_clock(clock), m_checkWaiter(clock) {}

CNeedReplyPackMng::~CNeedReplyPackMng() {
    Stop();
}

int64_t CNeedReplyPackMng::NowSeconds() const {
    return m_clock.nowMs() / 1000;
}

bool CNeedReplyPackMng::StopRequested() const {
    COAutoLock lock(&m_mainLock);
    return m_bStopRequest;
}

bool CNeedReplyPackMng::IsStarted() const {
    COAutoLock lock(&m_mainLock);
    return m_bStarted;
}

void CNeedReplyPackMng::Start() {
    {
        COAutoLock lock(&m_mainLock);
        if (m_bStarted) return;
        m_bStopRequest = false;
        m_bStarted = true;
    }
    m_checkWaiter.restart();
    m_resendEvent.Init();
    m_resendEvent.Reset();
    m_checkThread = std::make_unique<COThreadGroup>();
    m_resendThread = std::make_unique<COThreadGroup>();
    m_checkThread->Start([this](STRU_THREAD_CONTEXT*) { CheckPackThreadFunc(); }, this, 1,
                         "CheckPackThreadFunc", 0);
    m_resendThread->Start([this](STRU_THREAD_CONTEXT*) { ReSendPackThreadFunc(); }, this, 1,
                          "ReSendPackThreadFunc", 0);
}

// The threads are joined rather than waited for through an event, so that
// Stop cannot miss the end of a thread that finished before it looked.
void CNeedReplyPackMng::Stop() {
    {
        COAutoLock lock(&m_mainLock);
        if (!m_bStarted) return;
        m_bStopRequest = true;
    }
    m_checkWaiter.stop();
    m_resendEvent.Set();
    if (m_checkThread) m_checkThread->Join();
    if (m_resendThread) m_resendThread->Join();
    m_checkThread.reset();
    m_resendThread.reset();
    {
        COAutoLock lock(&m_mapLock);
        m_tracked.clear();
    }
    {
        COAutoLock lock(&m_listLock);
        m_resend.clear();
    }
    COAutoLock lock(&m_mainLock);
    m_bStarted = false;
}

void CNeedReplyPackMng::Wake() {
    m_checkWaiter.wake();
    m_resendEvent.Set();
}

void CNeedReplyPackMng::AddNeedReplyPack(const CSendPack* pack) {
    if (pack == nullptr) return;
    CSendPack copy = *pack;
    copy.miSendTime = NowSeconds();
    {
        COAutoLock lock(&m_mapLock);
        m_tracked[copy.musSequence] = std::move(copy);
    }
    // The check may sleep until a later request, or with none tracked.
    m_checkWaiter.wake();
}

int64_t CNeedReplyPackMng::FirstDueMs() const {
    // Due once more than the time-out has passed in whole seconds.
    int64_t first = platform::ClockWaiter::kNever;
    COAutoLock lock(&m_mapLock);
    for (const auto& [sequence, pack] : m_tracked)
        first = std::min(first, (pack.miSendTime + pack.miTimeout + 1) * kMsPerSecond);
    return first;
}

void CNeedReplyPackMng::RemoveNeedReplyPack(uint16_t sequence) {
    COAutoLock lock(&m_mapLock);
    m_tracked.erase(sequence);
}

size_t CNeedReplyPackMng::TrackedCount() const {
    COAutoLock lock(&m_mapLock);
    return m_tracked.size();
}

size_t CNeedReplyPackMng::ResendQueueLength() const {
    COAutoLock lock(&m_listLock);
    return m_resend.size();
}

void CNeedReplyPackMng::CheckPackThreadFunc() {
    while (!StopRequested()) {
        // Before the clock is read: a jump after the read still ends the wait.
        const uint64_t jumps = m_checkWaiter.jumps();
        try {
            bool queued = false;
            const int64_t now = NowSeconds();
            {
                COAutoLock mapLock(&m_mapLock);
                for (auto it = m_tracked.begin(); it != m_tracked.end();) {
                    CSendPack& pack = it->second;
                    if (now - pack.miSendTime > pack.miTimeout) {
                        if (pack.miRetriesLeft > 0) {
                            {
                                COAutoLock listLock(&m_listLock);
                                m_resend.push_back(pack);
                            }
                            --pack.miRetriesLeft;
                            pack.miSendTime = now;
                            queued = true;
                        } else {
                            it = m_tracked.erase(it);  // given up, without a report
                            continue;
                        }
                    }
                    ++it;
                }
            }
            if (queued) m_resendEvent.Set();
        } catch (const std::exception& e) {
            OMG_LOG(Error, "drops a failed pass: %s", e.what());
        }
        // Passes stay 100 ms of real time apart; then the thread sleeps until
        // the first request falls due (or a new one, or the clock jumps).
        using Result = platform::ClockWaiter::Result;
        if (m_checkWaiter.waitRealMs(kPassMs) == Result::Stopped) break;
        const int64_t due = FirstDueMs();
        m_checkIdle.store(due == platform::ClockWaiter::kNever);
        const Result r = m_checkWaiter.waitUntil(due, true, jumps);
        m_checkIdle.store(false);
        if (r == Result::Stopped) break;
    }
}

void CNeedReplyPackMng::ReSendPackThreadFunc() {
    while (!StopRequested()) {
        bool have = false;
        try {
            CSendPack pack;
            {
                COAutoLock listLock(&m_listLock);
                if (!m_resend.empty()) {
                    pack = std::move(m_resend.front());
                    m_resend.pop_front();
                    have = true;
                }
            }
            if (have && m_pService != nullptr) m_pService->SendPack(&pack);
        } catch (const std::exception& e) {
            OMG_LOG(Error, "drops a failed pass: %s", e.what());
        }
        // One a pass: the next waits out the pass; none waits for the check.
        m_resendEvent.Wait(have ? kPassMs : kUntilSet);
    }
}
