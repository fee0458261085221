// A stream socket through a SOCKS5 server: connect is a CONNECT request,
// bind a BIND request (the port the server listens on comes back), accept
// waits for the BIND's second reply; afterwards the control connection
// carries the stream itself.
//
// Threads: create, connect, bind and accept on the owner's thread; one
// receiving and one sending thread afterwards. WakeUp() (and Close() through
// the owner) may come from any thread and ends every wait at once, the
// negotiation's included.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "media/engine/proxies/CSocks5.h"
#include "platform/foundation/WakeEvent.h"

class CSocks5Tcp {
  public:
    CSocks5Tcp();
    ~CSocks5Tcp();
    CSocks5Tcp(const CSocks5Tcp&) = delete;
    CSocks5Tcp& operator=(const CSocks5Tcp&) = delete;

    // The server (a dotted IPv4 address), its port and the credentials.
    void SetServer(const char* host, uint16_t port, const char* user, const char* password);
    // A TCP descriptor (the negotiation replaces it by its control connection).
    int Create();
    // 1 when the server connected to host:port; else Error() tells why.
    int Connect(const char* host, uint16_t port);
    // 1 when the server listens for a peer from address; *port receives the
    // port it listens on, BoundAddress() its address.
    int Bind(const char* address, uint16_t* port);
    // The BIND's second reply (a peer connected): the descriptor, or 0.
    int Accept();
    // The total sent; -1 when the server stops taking bytes (after a 100 ms
    // wait); 0 on any other failure, which closes the descriptor.
    int SendAll(const void* data, int length);
    // One receive within the receive wait: the count, 0 at the peer's end,
    // negative on failure, time-out or wake-up.
    int Receive(void* buffer, int size);
    void Close();
    void WakeUp();
    void SetReceiveWait(int ms) { receiveWaitMs_ = ms; }

    int Descriptor() const { return fd_; }
    unsigned char Error() const { return socks_.Error(); }
    const std::string& BoundAddress() const { return socks_.ReplyAddress(); }
    const std::string& LocalAddress() const { return socks_.LocalAddress(); }
    uint16_t LocalPort() const { return socks_.LocalPort(); }

  private:
    int Negotiate(uint8_t command, const std::string& destination, uint16_t port);
    // 1 ready, 0 time-out, -1 woken (the wake-up consumed).
    int WaitFor(int fd, short events, int ms);
    void ClearWakeUp();

    CSocks5 socks_;
    std::atomic<int> fd_{-1};
    platform::WakeEvent wake_;
    std::atomic<int> receiveWaitMs_{2000};
    std::vector<uint8_t> pending_;  // bytes that came with a reply; receiving thread
};
