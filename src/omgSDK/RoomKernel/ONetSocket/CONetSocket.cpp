/*
 * Moves datagrams between two locked queues and one non-blocking IPv4 UDP descriptor. SendData
 * only queues and tells the owner; Flush takes the whole queue, makes a descriptor if there is
 * none, and has SendOne resolve, record the destination and send each item. Inbound, Receive
 * queues at most one datagram a call and RecvData hands the oldest to the caller's buffer. Lookups
 * and socket calls run with no queue lock held. Close forgets the recorded destinations, so
 * HasSentTo then answers false until something is sent again.
 */
#include "omgSDK/RoomKernel/ONetSocket/CONetSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "omgSDK/RoomKernel/base/OLog.h"

namespace {

bool IsDotted(const std::string& host) {
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
}

std::string Dotted(uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = address;
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

}  // namespace

CONetSocket::CONetSocket() = default;

CONetSocket::~CONetSocket() {
    Close(2);
}

int CONetSocket::Open() {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        OMG_LOG(Error, "socket failed: %s", std::strerror(errno));
        return 0;
    }
    // The new descriptor is stored before the old one is closed, so m_fd never holds a closed
    // number.
    int old = m_fd.exchange(fd);
    if (old >= 0) ::close(old);
    return 1;
}

int CONetSocket::SetOptions() {
    int fd = m_fd.load();
    if (fd < 0) return 0;
    int size = kBufferSize;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) return 0;
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) != 0) return 0;
    // No SO_NOSIGPIPE on this system: every send passes MSG_NOSIGNAL.
    return 1;
}

// The descriptor is closed whatever how is; how picks the side to shut down and, for 2 only,
// empties the queues. After Close(1) queued sends survive, and the next Flush makes a new
// descriptor for them.
int CONetSocket::Close(int how) {
    if (how == 2) {
        {
            COAutoLock lock(&m_sendLock);
            m_sendQueue.Clear();
        }
        COAutoLock lock(&m_recvLock);
        m_recvQueue.Clear();
    }
    // Swapping in -1 gives the descriptor to one caller, so a second Close skips the system calls
    // and cannot close a number that has since been reused.
    int fd = m_fd.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, how == 2 ? SHUT_RDWR : (how == 1 ? SHUT_WR : SHUT_RD));
        ::close(fd);
    }
    COAutoLock lock(&m_peerLock);
    m_sentTo.clear();
    return 1;
}

int CONetSocket::SendData(const char* host, uint16_t port, const char* data, int length) {
    // An empty send counts as done: nothing is queued and the owner is not told.
    if (data == nullptr || length <= 0) return 1;
    STRU_ONET_DATA_INFO item;
    item.mData.assign(reinterpret_cast<const uint8_t*>(data),
                      reinterpret_cast<const uint8_t*>(data) + length);
    item.mstrHost = host != nullptr ? host : "";
    item.musPort = port;
    {
        COAutoLock lock(&m_sendLock);
        m_sendQueue.PushBack(std::move(item));
    }
    // Told only after the item is in the queue, so that a flush started by this call finds it.
    if (IONetSocketOwner* owner = m_pOwner.load()) owner->OnSendQueued();
    return 1;
}

int CONetSocket::Flush() {
    // Take the whole queue under the lock; resolve and send outside it.
    O_List<STRU_ONET_DATA_INFO> batch;
    {
        COAutoLock lock(&m_sendLock);
        STRU_ONET_DATA_INFO item;
        while (m_sendQueue.PopFront(&item)) batch.PushBack(std::move(item));
    }
    if (batch.Empty()) return 2;
    // A lost socket is re-made only when there is something to send.
    if (m_fd.load() < 0 && (Open() == 0 || SetOptions() == 0)) {
        OMG_LOG(Warn, "cannot re-open the socket; %zu datagrams dropped", batch.Size());
        return -1;
    }
    int result = 2;
    STRU_ONET_DATA_INFO item;
    while (batch.PopFront(&item)) {
        result = SendOne(item);
        if (result == -2) {
            // The socket is gone: keep the rest for the next pass, in order.
            COAutoLock lock(&m_sendLock);
            // Reached when an earlier item of this batch made SendOne close the descriptor. The
            // order becomes the failed item, the rest of the batch, then what was queued
            // meanwhile: if B fails out of A B C while D is queued, the queue holds B C D.
            O_List<STRU_ONET_DATA_INFO> rest;
            rest.PushBack(std::move(item));
            while (batch.PopFront(&item)) rest.PushBack(std::move(item));
            while (m_sendQueue.PopFront(&item)) rest.PushBack(std::move(item));
            while (rest.PopFront(&item)) m_sendQueue.PushBack(std::move(item));
            break;
        }
    }
    return result;
}

void CONetSocket::SetResolverForTest(Resolver resolver) {
    COAutoLock lock(&m_peerLock);
    m_resolver = std::move(resolver);
}

bool CONetSocket::Resolve(const std::string& host, uint32_t* address) {
    Resolver resolver;
    {
        // Copied out so that the resolver runs without m_peerLock and a slow one does not hold up
        // HasSentTo.
        COAutoLock lock(&m_peerLock);
        resolver = m_resolver;
    }
    if (resolver) {
        *address = resolver(host);
        if (*address == 0) return false;
    } else {
        addrinfo hints{};
        // Asking for IPv4 only is what makes the cast of ai_addr to sockaddr_in valid below. The
        // first result is used.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
            return false;
        *address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        freeaddrinfo(found);
    }
    if (IONetSocketOwner* owner = m_pOwner.load()) owner->OnHostResolved(Dotted(*address));
    return true;
}

int CONetSocket::SendOne(const STRU_ONET_DATA_INFO& item) {
    int fd = m_fd.load();
    if (fd < 0) return -2;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // The item holds the port in host order; from here on it is in network order, the form
    // m_sentTo keeps and HasSentTo compares. Port 8000 becomes the bytes 1F 40.
    to.sin_port = htons(item.musPort);
    if (IsDotted(item.mstrHost)) {
        if (inet_pton(AF_INET, item.mstrHost.c_str(), &to.sin_addr) != 1) {
            OMG_LOG(Warn, "drops a datagram for the bad address %s", item.mstrHost.c_str());
            return -1;
        }
    } else if (!Resolve(item.mstrHost, &to.sin_addr.s_addr)) {
        OMG_LOG(Warn, "cannot resolve %s; datagram dropped", item.mstrHost.c_str());
        return -1;
    }
    {
        // Remembered before the send, so that an answer racing it is accepted.
        COAutoLock lock(&m_peerLock);
        m_sentTo.emplace(to.sin_addr.s_addr, to.sin_port);
    }
    ssize_t n = ::sendto(fd, item.mData.data(), item.mData.size(), MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (n > 0) return static_cast<int>(n);
    // In both cases the datagram is not queued again, and Flush goes on to the next one, since
    // only -2 stops it.
    if (n < 0) return (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    // Nothing written: the socket counts as lost and is re-made by the next flush.
    Close(1);
    return -1;
}

int CONetSocket::Receive() {
    int fd = m_fd.load();
    if (fd < 0) return -1;
    uint8_t buffer[kBufferSize];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC makes recvfrom return the full length of a datagram that the buffer cut short,
    // such as 12000 for a buffer of 10240. Without it the length test below could never be true.
    ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from),
                           &fromLength);
    if (n < 0) return 1;  // nothing there (or interrupted)
    if (n == 0) return 0;
    if (n > kBufferSize) {
        OMG_LOG(Warn, "drops a datagram of %zd bytes from %s:%u: longer than the socket buffer", n,
                Dotted(from.sin_addr.s_addr).c_str(), ntohs(from.sin_port));
        return 0;
    }
    STRU_ONET_DATA_INFO item;
    item.mData.assign(buffer, buffer + n);
    item.miAddress = from.sin_addr.s_addr;
    item.musPort = from.sin_port;
    COAutoLock lock(&m_recvLock);
    m_recvQueue.PushBack(std::move(item));
    return 1;
}

// The outputs are written only when 1 is returned. A datagram that is too long has already left
// the queue, so the next call goes on with the one behind it.
int CONetSocket::RecvData(char* buffer, int capacity, int* length, uint32_t* address,
                          uint16_t* port) {
    if (buffer == nullptr) return 0;
    STRU_ONET_DATA_INFO item;
    {
        COAutoLock lock(&m_recvLock);
        if (!m_recvQueue.PopFront(&item)) return 0;
    }
    if (item.mData.size() > static_cast<size_t>(capacity)) {
        OMG_LOG(Warn,
                "drops a datagram of %zu bytes from %s:%u: longer than the receive buffer of %d",
                item.mData.size(), Dotted(item.miAddress).c_str(), ntohs(item.musPort), capacity);
        return -1;
    }
    std::memcpy(buffer, item.mData.data(), item.mData.size());
    *length = static_cast<int>(item.mData.size());
    *address = item.miAddress;
    *port = item.musPort;
    return 1;
}

// Address and port must both match: a datagram from a known host but another port gives false.
bool CONetSocket::HasSentTo(uint32_t address, uint16_t portNetworkOrder) const {
    COAutoLock lock(&m_peerLock);
    return m_sentTo.count({address, portNetworkOrder}) != 0;
}
