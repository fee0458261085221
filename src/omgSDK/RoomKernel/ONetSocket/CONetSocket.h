// The account client's UDP socket: a send queue that any thread fills and a
// receive queue, both written and read by the network thread.
//
// Threads: SendData from any thread. Open, Close and SetOptions run on the
// thread that starts or stops the kernel while the network thread is parked;
// Flush, Receive and RecvData run on the network thread. The descriptor is
// therefore never closed under a poll or recvfrom.
//
// Host names are resolved (getaddrinfo) outside the send lock, so a slow
// lookup never blocks a sender. The socket remembers every address it sent
// to since it was opened; datagrams from anywhere else are dropped.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "omgSDK/RoomKernel/ONetSocket/O_List.h"
#include "omgSDK/RoomKernel/base/OFramework.h"

// One queued datagram.
struct STRU_ONET_DATA_INFO {
    std::vector<uint8_t> mData;
    uint32_t miAddress = 0;  // source IPv4 in network order (received); 0 (sent)
    std::string mstrHost;    // destination host (sent); empty (received)
    uint16_t musPort =
        0;  // destination port, host order (sent); source port, network order (received)
};

// What the socket tells its owner.
class IONetSocketOwner {
  public:
    virtual ~IONetSocketOwner() = default;
    // A host name was resolved through the host lookup to this dotted address.
    virtual void OnHostResolved(const std::string& dotted) = 0;
    // A send was queued: the network thread should flush soon.
    virtual void OnSendQueued() = 0;
};

class CONetSocket {
  public:
    static constexpr int kBufferSize = 10240;

    CONetSocket();
    ~CONetSocket();
    CONetSocket(const CONetSocket&) = delete;
    CONetSocket& operator=(const CONetSocket&) = delete;

    void SetOwner(IONetSocketOwner* owner) { m_pOwner.store(owner); }

    int Open();        // 1 when a descriptor was made
    int SetOptions();  // 1, or 0 when a buffer size cannot be set
    // how 2 also empties both queues. Forgets the addresses sent to.
    int Close(int how);
    int Descriptor() const { return m_fd.load(); }

    // Any thread: queues a copy. Returns 1.
    int SendData(const char* host, uint16_t port, const char* data, int length);

    // Network thread. Sends everything queued; re-opens a lost socket first.
    // 2 when the queue was empty, else the last send result.
    int Flush();
    // Network thread: one recvfrom. 1 a datagram was taken (or none was
    // there), 0 the socket reported nothing or the datagram was too long for
    // the socket buffer (dropped), -1 an error.
    int Receive();
    // Network thread: moves the oldest received datagram into buffer.
    // 1 copied; 0 nothing queued; -1 the datagram was longer than capacity
    // and was dropped (logged).
    int RecvData(char* buffer, int capacity, int* length, uint32_t* address, uint16_t* port);

    // Whether a datagram from this address and port (network order) answers
    // something this socket sent since it was opened.
    bool HasSentTo(uint32_t address, uint16_t portNetworkOrder) const;

    // Test seam: resolves host names in place of getaddrinfo (returns the
    // IPv4 address in network order, or 0 when unknown).
    using Resolver = std::function<uint32_t(const std::string&)>;
    void SetResolverForTest(Resolver resolver);

  private:
    // -2 socket gone, -1 failed (dropped), 0 interrupted/would block (dropped), else bytes.
    int SendOne(const STRU_ONET_DATA_INFO& item);
    bool Resolve(const std::string& host, uint32_t* address);

    std::atomic<int> m_fd{-1};
    std::atomic<IONetSocketOwner*> m_pOwner{nullptr};

    mutable COMutex m_sendLock;
    O_List<STRU_ONET_DATA_INFO> m_sendQueue GUARDED_BY(m_sendLock);
    COMutex m_recvLock;
    O_List<STRU_ONET_DATA_INFO> m_recvQueue GUARDED_BY(m_recvLock);

    mutable COMutex m_peerLock;
    std::set<std::pair<uint32_t, uint16_t>> m_sentTo GUARDED_BY(m_peerLock);
    Resolver m_resolver GUARDED_BY(m_peerLock);
};
