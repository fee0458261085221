// The plain stream socket a TCP object wraps. Non-blocking: connect reports
// success while the connection is still being made, send-all returns the part
// it could send when the peer stops reading, and a receive waits at most the
// receive wait (or until WakeUp()) instead of blocking for ever.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/foundation/WakeEvent.h"

class CTCPSocket {
  public:
    CTCPSocket();
    virtual ~CTCPSocket();
    CTCPSocket(const CTCPSocket&) = delete;
    CTCPSocket& operator=(const CTCPSocket&) = delete;

    virtual int SetProxyInfo(const char* host, uint16_t port, const char* user,
                             const char* password);
    // 1 when connected or under way; 0 closes the socket.
    virtual int Connect(const char* host, uint16_t port);

    int Create();
    // Adopts an accepted descriptor.
    int Attach(int fd);
    void Close();
    // Count received, 0 at the peer's end, negative on failure or when
    // nothing arrived within the wait.
    int Receive(void* buffer, int size);
    // Bytes sent; 0 closes the socket on a failure other than a full buffer.
    int SendAll(const void* data, int length);
    int Bind(const char* address, uint16_t* port);
    int Listen();
    // The accepted descriptor, or 0.
    int Accept();
    static bool ParseAddress(const char* host, uint32_t* address);

    void WakeUp();
    void SetReceiveWait(int ms) { receiveWaitMs_ = ms; }
    int Descriptor() const { return fd_; }
    int LastReceived() const { return lastReceived_; }

  protected:
    // Waits until fd is ready for events, at most ms: 1 ready, 0 time-out,
    // -1 woken by WakeUp() (the wake-up is consumed).
    int WaitFor(int fd, short events, int ms);
    // Drops a wake-up that nobody waited for, before a new handshake starts.
    void ClearWakeUp();
    // Bytes that arrived behind a handshake's answer; the next receive
    // returns them before reading the descriptor again.
    void KeepForReceive(std::vector<uint8_t> bytes) { pending_ = std::move(bytes); }
    const platform::WakeEvent* Wake() const { return &wake_; }

    std::atomic<int> fd_{-1};
    bool owned_ = false;

  private:
    int lastReceived_ = 0;
    platform::WakeEvent wake_;
    std::atomic<int> receiveWaitMs_{2000};
    std::vector<uint8_t> pending_;  // receiving thread only
};
