// Waits on the account socket. poll() over the socket and a wake-up
// descriptor stands in for the read/write/error sets of a select: the write
// side is always ready on a UDP socket, so every pass flushes the send queue,
// and the wait ends as soon as a datagram arrives, a send is queued, the
// clock jumps or the kernel stops.
//
// Threads: Select and DealEvents on the network thread; Wake from any thread.
#pragma once

#include <atomic>

#include "omgSDK/RoomKernel/ONetSocket/CONetSocket.h"
#include "platform/foundation/WakeEvent.h"

class CONetSelect {
  public:
    CONetSelect();
    ~CONetSelect();
    CONetSelect(const CONetSelect&) = delete;
    CONetSelect& operator=(const CONetSelect&) = delete;

    void SetSocket(CONetSocket* socket) { m_pSocket.store(socket); }
    void RemoveSocket() { m_pSocket.store(nullptr); }
    CONetSocket* Socket() const { return m_pSocket.load(); }

    // Waits at most timeoutMs. Returns 0 when nothing is set or the flag is
    // not 0, else a positive count (the socket is always writable).
    int Select(int flag, int timeoutMs);
    // 0 for a result below 1; -1 no socket or an error; 2 a datagram was
    // received; 1 otherwise.
    int DealEvents(int selectResult);

    void Wake();

  private:
    std::atomic<CONetSocket*> m_pSocket{nullptr};
    platform::WakeEvent m_wake;
    short m_revents = 0;  // network thread only
};
