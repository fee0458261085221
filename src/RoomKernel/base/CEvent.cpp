#include "RoomKernel/base/CEvent.h"

CEvent::CEvent(Mode mode) : m_mode(mode) {}

CEvent::~CEvent() = default;

int CEvent::Init() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_initialised = true;
    return 1;
}

void CEvent::Destroy() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_initialised = false;
}

bool CEvent::IsInitialised() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_initialised;
}

void CEvent::ConsumeLocked() {
    if (m_mode == AutoReset) m_pending = false;
}

int CEvent::Wait(int ms) {
    if (ms < 0) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_pending) {
            ConsumeLocked();
            return 0;
        }
        const uint64_t seen = m_generation;
        m_cond.wait(lock, [&] { return m_generation != seen || (m_mode == ManualReset && m_pending); });
        ConsumeLocked();
        return 0;
    }
    return WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

int CEvent::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_pending) {
        ConsumeLocked();
        return 0;
    }
    const uint64_t seen = m_generation;
    const bool woken = m_cond.wait_until(lock, deadline, [&] {
        return m_generation != seen || (m_mode == ManualReset && m_pending);
    });
    if (!woken) return -1;
    ConsumeLocked();
    return 0;
}

void CEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = true;
        ++m_generation;
    }
    m_cond.notify_all();
}

void CEvent::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending = false;
}
