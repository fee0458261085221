/*
 * Runs one network pass in two steps that must stay in order: Select waits for input or a wake-up
 * and keeps the poll bits in m_revents, then DealEvents flushes the send queue and reads one
 * datagram if those bits show input.
 */
#include "omgSDK/RoomKernel/ONetSocket/CONetSelect.h"

#include <poll.h>

CONetSelect::CONetSelect() = default;

CONetSelect::~CONetSelect() = default;

void CONetSelect::Wake() {
    m_wake.Signal();
}

int CONetSelect::Select(int flag, int timeoutMs) {
    CONetSocket* socket = m_pSocket.load();
    // Cleared first, so that an early return or a failed poll leaves no bits from the last pass.
    m_revents = 0;
    if (socket == nullptr || flag != 0) return 0;
    const platform::PollResult r =
        platform::PollWithWake(socket->Descriptor(), POLLIN, m_wake, timeoutMs);
    if (r.kind == platform::PollResult::kFailed) return -1;
    if (r.kind == platform::PollResult::kWoken) m_wake.Drain();
    m_revents = r.revents;
    return 1;  // the write side of a UDP socket is always ready
}

int CONetSelect::DealEvents(int selectResult) {
    if (selectResult < 1) return 0;
    CONetSocket* socket = m_pSocket.load();
    if (socket == nullptr) return -1;
    if (socket->Descriptor() >= 0 && (m_revents & (POLLERR | POLLNVAL))) {
        socket->Close(1);
        return -1;
    }
    if (socket->Flush() == -1) return -1;
    if (socket->Descriptor() >= 0 && (m_revents & POLLIN)) return socket->Receive() == 1 ? 2 : -1;
    return 1;
}
