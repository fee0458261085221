/*
 * Blocks threads on a condition variable until another thread signals. Set raises a pending flag
 * and advances a generation counter under one mutex; a waiter returns at once on the flag, else
 * sleeps until the counter moves. A successful wait ends in ConsumeLocked, which clears the flag
 * only in AutoReset mode.
 */
#include "RoomKernel/base/CEvent.h"

using platform::MutexLock;

CEvent::CEvent(Mode mode) : m_mode(mode) {}

CEvent::~CEvent() = default;

int CEvent::Init() {
    MutexLock lock(m_mutex);
    m_initialised = true;
    return 1;
}

void CEvent::Destroy() {
    MutexLock lock(m_mutex);
    m_initialised = false;
}

bool CEvent::IsInitialised() const {
    MutexLock lock(m_mutex);
    return m_initialised;
}

void CEvent::ConsumeLocked() {
    if (m_mode == AutoReset) m_pending = false;
}

bool CEvent::WokenLocked(uint64_t seen) const {
    // The first AutoReset waiter to run clears the flag, so the others rely on the counter having
    // moved past the value they saw.
    return m_generation != seen || (m_mode == ManualReset && m_pending);
}

int CEvent::Wait(int ms) {
    if (ms >= 0) return WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
    MutexLock lock(m_mutex);
    if (!m_pending) {
        const uint64_t seen = m_generation;
        m_cond.wait(m_mutex, [&]() REQUIRES(m_mutex) { return WokenLocked(seen); });
    }
    ConsumeLocked();
    return 0;
}

int CEvent::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    MutexLock lock(m_mutex);
    if (!m_pending) {
        const uint64_t seen = m_generation;
        if (!m_cond.waitUntil(m_mutex, deadline,
                              [&]() REQUIRES(m_mutex) { return WokenLocked(seen); }))
            return -1;
    }
    ConsumeLocked();
    return 0;
}

void CEvent::Set() {
    {
        MutexLock lock(m_mutex);
        m_pending = true;
        ++m_generation;
    }
    m_cond.notifyAll();
}

void CEvent::Reset() {
    MutexLock lock(m_mutex);
    m_pending = false;
}
