// Watches the room client's sockets (at most two) with one wait and turns
// what the wait reports into three notifications: closed, connected and
// message received. Underneath it is poll(), with the read, write and error
// reports of a select loop; a socket is watched for writing only while it
// has a connect to finish or bytes waiting, so an idle connection costs no
// wake-ups. A wake-up descriptor ends a wait early (new bytes queued, a
// socket registered, shutdown, a clock jump).
//
// Threads: Addfd, Delfd, GetFdCount and Wakeup from any thread; Select and
// DealEvents on the network thread only. Notifications run on the network
// thread with no lock of this object held, so they may register, unregister
// and close sockets; after each one the socket is looked at again and is not
// served further once it was closed or replaced.
#pragma once

#include <poll.h>

#include <atomic>
#include <cstdint>

#include "RoomKernel/base/CMutex.h"
#include "platform/foundation/WakeEvent.h"

class CNetSocket;

class CNetSelect {
  public:
    static constexpr int DEF_FD_SIZE = 2;
    static constexpr int SELECT_TIMEOUT_MS = 3000;

    // Closed and connected name the socket's serial at the time of the
    // report, so a handler can tell a socket reopened meanwhile from the one
    // the report is about.
    typedef void (*CLOSED_FUNC)(void* context, CNetSocket* socket, uint32_t serial);
    typedef void (*CONNECTED_FUNC)(void* context, CNetSocket* socket, uint32_t serial);
    typedef void (*RECEIVED_FUNC)(void* context, CNetSocket* socket, char* data, int length);

    CNetSelect();
    ~CNetSelect();
    CNetSelect(const CNetSelect&) = delete;
    CNetSelect& operator=(const CNetSelect&) = delete;

    void SetCallbacks(CLOSED_FUNC closed, CONNECTED_FUNC connected, RECEIVED_FUNC received,
                      void* context);

    // Registers a socket that has a descriptor; 0 when it is missing, already
    // registered or both slots are taken.
    int Addfd(CNetSocket* socket);
    // Unregisters the socket; 1 (also when it was not registered).
    int Delfd(CNetSocket* socket);
    int GetFdCount();
    bool IsRegistered(CNetSocket* socket);

    // One wait of at most timeoutMs (-1: until woken). With no socket
    // registered it waits for a wake-up only. Returns the number of sockets
    // with something to report (0 on time-out or wake-up), -1 on failure.
    int Select(int timeoutMs = SELECT_TIMEOUT_MS);
    // Serves what the last Select reported.
    void DealEvents(int result);
    // Any thread: ends the current or next Select at once.
    void Wakeup();

  private:
    struct Entry {
        CNetSocket* socket;
        uint32_t serial;
        short revents;
    };
    bool StillServes(const Entry& e);

    CMutex m_tableMutex;
    int m_currentFdNum GUARDED_BY(m_tableMutex) = 0;
    CNetSocket* m_slots[DEF_FD_SIZE] GUARDED_BY(m_tableMutex) = {};

    platform::WakeEvent m_wake;
    // Network thread: what the last wait saw.
    Entry m_entries[DEF_FD_SIZE] = {};
    int m_entryCount = 0;

    CLOSED_FUNC m_closed = nullptr;
    CONNECTED_FUNC m_connected = nullptr;
    RECEIVED_FUNC m_received = nullptr;
    void* m_context = nullptr;
};
