// One TCP connection of the room client (room server or push server): a
// non-blocking IPv4 socket with its framer, a send cache that any thread may
// fill and only the network thread writes out, and a receive cache that only
// the network thread reads into and cuts into messages.
//
// Threads: SendData(message) from any thread; Create, SetOptions and Connect
// from the thread that opens the connection (the socket is not registered
// with the select loop yet); Close from any thread; everything else on the
// network thread, under IoMutex(), which Close takes too, so a close never
// lands in the middle of a read or a write.
#pragma once

#include <atomic>
#include <cstdint>

#include "RoomKernel/NetSocket/NetDataList.h"
#include "RoomKernel/base/CMutex.h"

class CNetPack;

class CNetSocket {
  public:
    enum State {
        STATE_CONNECTED_ALT = 4,
        STATE_CONNECTING = 5,
        STATE_CONNECTED = 6,
        STATE_CLOSED = 7
    };
    static constexpr int SEND_CACHE_LEN = 10240;
    static constexpr int RECV_CATCH_LEN = 13241;
    static constexpr int READ_LEN = 10240;
    static constexpr int FRAME_BUFFER_LEN = 2560;
    static constexpr int SOCKET_BUFFER_LEN = 10240;

    CNetSocket();
    ~CNetSocket();
    CNetSocket(const CNetSocket&) = delete;
    CNetSocket& operator=(const CNetSocket&) = delete;

    // The framer; set once by the owner before the socket is used.
    void SetNetPack(CNetPack* netPack) { m_pNetPack = netPack; }

    // Opens an IPv4 stream socket; 1 when a descriptor was obtained.
    int Create();
    // Non-blocking, 10240-byte buffers, keep-alive; 0 when the non-blocking
    // mode or a buffer size cannot be set.
    int SetOptions();
    // Starts connecting to a dotted IPv4 host (no name lookup). 1 when the
    // connect is under way (state 5) or done at once (state 6; the select
    // loop still gives its connected step); 0 on any other failure.
    int Connect(const char* host, unsigned short port);
    // Frees both caches and both lists; shuts down and closes the descriptor.
    int Close(int how = 2);

    // Any thread: frames the message and queues the frame. 1 queued, 0 when
    // the framer refused it (too long).
    int SendData(const char* data, int length);
    // Network thread, the flush: 2 nothing waiting, 1 more waits, 0 all
    // written, -1 the connection failed, 3 not writable (nothing tried).
    int SendData();
    // Network thread, inside the flush: one write of the send cache.
    int SendCacheData();
    // Network thread: reads and cuts; 1 fine, 0 to be reported closed.
    int RecvData();
    // Moves the oldest message into buffer (room *length on entry, message
    // length on return). 1 moved, 0 none waiting, -1 the buffer is too small
    // (the message stays).
    int RecvData(char* buffer, int* length);
    // Takes the oldest message with its buffer (new[]'d, one zero byte behind
    // the message; the caller frees it). 0 when none waits.
    int TakeMessage(STRU_NET_DATA_INFO& info);

    int GetState() const { return m_iState.load(); }
    int GetSocket() const { return m_hSocket.load(); }
    // Bumped by every Create and Close: tells a reopened socket from the old.
    uint32_t Serial() const { return m_serial.load(); }
    // Whether the write side wants the network thread's attention: a connect
    // to finish or bytes waiting.
    bool WantsWrite();
    bool ConnectPending() const { return m_connectPending.load(); }
    // Network thread: the result of a pending connect. hungUp: the wait
    // reported a hang-up. 1 connected (state 6), 0 failed.
    int FinishConnect(bool hungUp);
    void SetWritable() { m_bWritable = true; }
    CMutex& IoMutex() { return m_ioMutex; }

    int WaitingBytesForTest();
    int BacklogCountForTest();
    int ReceivedCountForTest();
    int RecvCacheLengthForTest();

  private:
    void ClearSendLocked() REQUIRES(m_sendMutex);
    void ClearRecvLocked() REQUIRES(m_recvMutex);

    std::atomic<int> m_iState{STATE_CLOSED};
    std::atomic<int> m_hSocket{-1};
    std::atomic<uint32_t> m_serial{0};
    std::atomic<bool> m_connectPending{false};
    bool m_bWritable = false;  // network thread

    CMutex m_ioMutex;

    CMutex m_sendMutex;
    char m_szSendCache[SEND_CACHE_LEN + 1] GUARDED_BY(m_sendMutex);
    int miResendLength GUARDED_BY(m_sendMutex) = 0;
    _List<STRU_NET_DATA_INFO> m_backlog GUARDED_BY(m_sendMutex);

    CMutex m_recvMutex;
    _List<STRU_NET_DATA_INFO> m_recvList GUARDED_BY(m_recvMutex);
    char m_szRecvCache[RECV_CATCH_LEN] GUARDED_BY(m_recvMutex);
    int miRecvCacheLength GUARDED_BY(m_recvMutex) = 0;

    CNetPack* m_pNetPack = nullptr;
};
