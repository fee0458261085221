/*
 * Keeps a two-slot table of sockets, polls their descriptors and serves what the poll reported.
 * Select copies the table into m_entries with each socket's serial, and DealEvents works through
 * that copy, so it has to run before the next Select overwrites it. The table lock is not held
 * during the wait or a notification. Locks nest from a socket's I/O mutex to the table mutex to
 * its send mutex; the opposite order can deadlock.
 */
#include "RoomKernel/NetSocket/CNetSelect.h"

#include <cerrno>

#include "RoomKernel/NetSocket/CNetSocket.h"
#include "platform/foundation/Log.h"

CNetSelect::CNetSelect() = default;

CNetSelect::~CNetSelect() = default;

void CNetSelect::SetCallbacks(CLOSED_FUNC closed, CONNECTED_FUNC connected, RECEIVED_FUNC received,
                              void* context) {
    m_closed = closed;
    m_connected = connected;
    m_received = received;
    m_context = context;
}

int CNetSelect::Addfd(CNetSocket* socket) {
    if (!socket || socket->GetSocket() < 0) return 0;
    {
        CAutoLock lock(&m_tableMutex);
        for (auto* s : m_slots)
            if (s == socket) return 0;
        // m_currentFdNum equals the number of filled slots, so passing this test guarantees that
        // the loop below finds an empty one.
        if (m_currentFdNum >= DEF_FD_SIZE) {
            RC_LOGW("CNetSelect::Addfd  m_currentFdNum %d DEF_FD_SIZE %d", m_currentFdNum,
                    DEF_FD_SIZE);
            return 0;
        }
        for (auto*& s : m_slots) {
            if (!s) {
                s = socket;
                break;
            }
        }
        ++m_currentFdNum;
    }
    Wakeup();
    return 1;
}

int CNetSelect::Delfd(CNetSocket* socket) {
    {
        CAutoLock lock(&m_tableMutex);
        for (auto*& s : m_slots) {
            if (s && s == socket) {
                s = nullptr;
                --m_currentFdNum;
            }
        }
    }
    Wakeup();
    return 1;
}

int CNetSelect::GetFdCount() {
    CAutoLock lock(&m_tableMutex);
    return m_currentFdNum;
}

bool CNetSelect::IsRegistered(CNetSocket* socket) {
    CAutoLock lock(&m_tableMutex);
    for (auto* s : m_slots)
        if (s && s == socket) return true;
    return false;
}

void CNetSelect::Wakeup() {
    m_wake.Signal();
}

int CNetSelect::Select(int timeoutMs) {
    pollfd fds[DEF_FD_SIZE];
    int n = 0;
    m_entryCount = 0;
    {
        CAutoLock lock(&m_tableMutex);
        for (auto* s : m_slots) {
            if (!s) continue;
            int fd = s->GetSocket();
            int state = s->GetState();
            if (fd < 0 || state == CNetSocket::STATE_CLOSED) continue;
            short events = POLLIN;
            if (s->WantsWrite()) events |= POLLOUT;
            // fds and m_entries grow together, so an index means the same socket in both: with
            // slot 0 empty, slot 1 lands at index 0 in each.
            fds[n++] = {fd, events, 0};
            m_entries[m_entryCount++] = {s, s->Serial(), 0};
        }
    }
    // A wake-up ends the wait; what was ready beside it is served too.
    const platform::PollResult r = platform::PollWithWake(fds, n, m_wake, timeoutMs);
    if (r.kind == platform::PollResult::kFailed) {
        m_entryCount = 0;
        return -1;
    }
    if (r.kind == platform::PollResult::kWoken) m_wake.Drain();
    int ready = 0;
    for (int i = 0; i < m_entryCount; ++i) {
        m_entries[i].revents = fds[i].revents;
        if (m_entries[i].revents) ++ready;
    }
    return ready;
}

// The registration test comes first so that a pointer no longer in the table is not dereferenced
// here. Create and Close both raise the serial, so a socket reopened since the wait fails the
// comparison: recorded at 1, it is at 3 by then.
bool CNetSelect::StillServes(const Entry& e) {
    return IsRegistered(e.socket) && e.socket->Serial() == e.serial && e.socket->GetSocket() >= 0;
}

void CNetSelect::DealEvents(int result) {
    if (result < 1) return;
    for (int i = 0; i < m_entryCount; ++i) {
        Entry e = m_entries[i];
        if (!e.revents) continue;
        CNetSocket* s = e.socket;
        const bool hungUp = e.revents & POLLHUP;

        // Error report, or the end of a pending connect.
        enum { None, Closed, Connected } step = None;
        {
            CAutoLock io(&s->IoMutex());
            if (!StillServes(e)) continue;
            if (e.revents & (POLLERR | POLLNVAL)) {
                if (s->ConnectPending()) s->FinishConnect(true);
                step = Closed;
            } else if (s->ConnectPending() && (e.revents & (POLLOUT | POLLHUP))) {
                // A connect that failed is a close, never a connected step.
                step = s->FinishConnect(hungUp) ? Connected : Closed;
            }
        }
        if (step == Closed) {
            if (m_closed) m_closed(m_context, s, e.serial);
            // The other socket may go unserved in this pass; poll is level-triggered, so the next
            // Select reports it again.
            return;
        }
        if (step == Connected) {
            if (m_connected) m_connected(m_context, s, e.serial);
            // If the socket is still the same, this report goes on to the read and write sides, so
            // bytes the handler queued can leave in this pass.
            if (!StillServes(e)) continue;
        }

        // Read side.
        if (e.revents & (POLLIN | POLLHUP)) {
            int r;
            {
                // Under the I/O mutex, Close cannot release the descriptor in the middle of the
                // read.
                CAutoLock io(&s->IoMutex());
                if (!StillServes(e)) continue;
                r = s->RecvData();
            }
            // Whole messages cut before a close or a bad frame are delivered
            // first: a server's last words before it hangs up are not lost.
            STRU_NET_DATA_INFO info;
            while (StillServes(e) && s->TakeMessage(info)) {
                if (m_received) m_received(m_context, s, info.buffer, info.length);
                // TakeMessage handed over the buffer; it lives only until the handler returns.
                delete[] info.buffer;
            }
            if (!StillServes(e)) continue;
            if (r == 0) {
                if (m_closed) m_closed(m_context, s, e.serial);
                return;
            }
        }

        // Write side.
        if (e.revents & POLLOUT) {
            int r;
            {
                CAutoLock io(&s->IoMutex());
                if (!StillServes(e) || s->ConnectPending()) continue;
                // SendData returns 3 without sending while the writable flag is down, so the flag
                // goes up first.
                s->SetWritable();
                r = s->SendData();
            }
            if (r == -1) {
                if (m_closed) m_closed(m_context, s, e.serial);
                return;
            }
        }
    }
}
