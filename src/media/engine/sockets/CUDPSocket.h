// The plain datagram socket an IUDP object wraps. Relay and proxy transports
// derive from it and replace the virtual operations. Every receive waits on
// the socket and a wake event together (PollWithWake), so a thread blocked in it
// leaves as soon as WakeUp() is called (closing a descriptor does not wake a
// blocked receiver on Linux). Sends and receives may run on different
// threads; create, bind and close belong to the owner's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/foundation/WakeEvent.h"

// One datagram of a batch receive: the caller's buffer and what arrived.
struct UdpDatagram {
    uint8_t* data = nullptr;
    int capacity = 0;
    int length = 0;        // 0: nothing, or a datagram longer than capacity (dropped)
    uint32_t address = 0;  // network order
    uint16_t port = 0;     // host order
};

class CUDPSocket {
  public:
    CUDPSocket();
    virtual ~CUDPSocket();
    CUDPSocket(const CUDPSocket&) = delete;
    CUDPSocket& operator=(const CUDPSocket&) = delete;

    virtual int Create();
    virtual int SetProxyInfo(const char* host, uint16_t port, const char* user,
                             const char* password);
    // Binds to the address (any when null or empty) and *port; port 0 lets
    // the system choose and *port reports it.
    virtual int Bind(const char* address, uint16_t* port);
    virtual int Reserved();
    // Byte count sent, 0 on failure.
    virtual int SendTo(const char* host, uint16_t port, const void* data, int length);
    virtual int SendTo(uint32_t address, uint16_t port, const void* data, int length);
    // Length received, 0 on failure, time-out or wake-up. A datagram larger
    // than size counts as a failure (it is consumed and dropped).
    virtual int RecvFrom(char* address, uint16_t* port, void* buffer, int size);
    virtual int RecvFrom(uint32_t* address, uint16_t* port, void* buffer, int size);
    // Receives up to count datagrams after one wait: a plain socket takes
    // what is queued in one system call, a relay or proxy transport one
    // datagram. The number of entries filled (each with its length, 0 for
    // one that was too long), 0 on time-out, wake-up or failure.
    int RecvBatch(UdpDatagram* out, int count);
    // False for a transport that replaces the receive (relay, proxy).
    virtual bool IsPlain() const { return true; }

    // Moves a bound plain socket to this local address, on the first free
    // port of *port + 1 .. *port + 50 (the old socket still holds *port):
    // a new socket is bound there and put behind the same descriptor number
    // in one step, so a thread holding the number never sees it closed or
    // reused. A receiver waiting on the old socket must be woken. The old
    // socket, with what it had queued, is gone.
    int Rebind(const char* address, uint16_t* port);
    void Close();
    // Makes a receive that waits now (or the next one) return at once.
    void WakeUp();
    int Descriptor() const { return fd_; }
    // Milliseconds a receive waits at most when nothing arrives.
    void SetReceiveWait(int ms) { receiveWaitMs_ = ms; }

  protected:
    // Waits for a datagram; false on time-out or wake-up.
    bool WaitReadable();
    int RecvRaw(uint32_t* address, uint16_t* port, void* buffer, int size);

    std::atomic<int> fd_{-1};
    bool owned_ = false;
    platform::WakeEvent wake_;
    // A receive's bound with nothing arriving: Close and WakeUp end a wait
    // at once, so the bound only caps a wait nobody ends; an idle receiver
    // wakes this seldom.
    static constexpr int kReceiveWaitMs = 2000;
    std::atomic<int> receiveWaitMs_{kReceiveWaitMs};
};

// Resolves dotted text directly and other names through the resolver (first
// IPv4 address). The address is in network order; false when unresolved.
bool ResolveIPv4(const char* host, uint32_t* address);
// The local address the system sends from toward host:port (a connected
// probe socket's own address; nothing is sent). False when there is no route.
bool LocalAddressToward(const char* host, uint16_t port, std::string* local);
