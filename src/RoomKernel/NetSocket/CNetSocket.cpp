/*
 * Runs one non-blocking IPv4 TCP connection that carries framed messages both ways. Create,
 * SetOptions and Connect are called in that order, and FinishConnect settles the connect once poll
 * reports on it. Outgoing messages are packed into a send cache, or a backlog behind it, and leave
 * when SendData without arguments runs; incoming bytes collect in a receive cache and are cut into
 * queued messages. Each direction has its own mutex, while m_ioMutex keeps Close away from I/O
 * done under it. Some methods lock again what their callers hold, so CMutex has to be recursive.
 */
#include "RoomKernel/NetSocket/CNetSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>

#include "RoomKernel/base/pack/CNetPack.h"
#include "platform/foundation/Log.h"

namespace {
// The socket tries to cut a frame only when its cache holds more than the
// framer's header length.
int HeaderLength(CNetPack* pack) {
    return pack->HeaderLength();
}
}  // namespace

CNetSocket::CNetSocket() {
    std::memset(m_szSendCache, 0, sizeof m_szSendCache);
    std::memset(m_szRecvCache, 0, sizeof m_szRecvCache);
}

CNetSocket::~CNetSocket() {
    Close(2);
}

int CNetSocket::Create() {
    CAutoLock io(&m_ioMutex);
    if (m_hSocket.load() >= 0) Close(2);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        RC_LOGW("CNetSocket::Create socket failed errno %d", errno);
        return 0;
    }
    m_hSocket = fd;
    ++m_serial;
    return 1;
}

// Has to run before Connect: on a blocking descriptor connect would hold the thread instead of
// returning EINPROGRESS. A failed keep-alive setting is ignored; the other failures give 0.
int CNetSocket::SetOptions() {
    int fd = m_hSocket.load();
    if (fd < 0) return 0;
    int on = 1;
    if (::ioctl(fd, FIONBIO, &on) != 0) return 0;
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return 0;
    int size = SOCKET_BUFFER_LEN;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) return 0;
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) != 0) return 0;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    return 1;
}

int CNetSocket::Connect(const char* host, unsigned short port) {
    int fd = m_hSocket.load();
    if (fd < 0 || !host) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, host, &addr.sin_addr) != 1) {
        RC_LOGW("CNetSocket::Connect not a dotted IPv4 address: %s", host);
        return 0;
    }
    int r;
    do {
        r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (r != 0 && errno == EINTR);
    if (r == 0) {
        // Connected at once (common on loopback). The select loop still sees
        // the socket writable and gives the connected step, so the login goes
        // out as it does after a delayed connect.
        m_connectPending = true;
        m_iState = STATE_CONNECTED;
        return 1;
    }
    if (errno == EINPROGRESS) {
        m_connectPending = true;
        m_iState = STATE_CONNECTING;
        return 1;
    }
    RC_LOGW("CNetSocket::Connect %s:%u failed errno %d", host, port, errno);
    return 0;
}

// Reads the outcome from SO_ERROR and returns 1 only for error 0 without a hang-up. The pending
// mark is cleared either way, so the connect is settled once.
int CNetSocket::FinishConnect(bool hungUp) {
    int fd = m_hSocket.load();
    int err = 0;
    socklen_t len = sizeof err;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = EBADF;
    m_connectPending = false;
    if (err != 0 || hungUp) {
        RC_LOGI("CNetSocket::FinishConnect failed errno %d", err);
        return 0;
    }
    m_iState = STATE_CONNECTED;
    return 1;
}

// Drops unsent bytes and received messages nobody has taken. The exchange leaves -1 behind, so a
// second call finds no descriptor and leaves the serial alone.
int CNetSocket::Close(int how) {
    CAutoLock io(&m_ioMutex);
    {
        CAutoLock lock(&m_sendMutex);
        ClearSendLocked();
    }
    {
        CAutoLock lock(&m_recvMutex);
        ClearRecvLocked();
    }
    int fd = m_hSocket.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, how);
        ::close(fd);
        m_iState = STATE_CLOSED;
        ++m_serial;
    }
    m_connectPending = false;
    m_bWritable = false;
    return 1;
}

void CNetSocket::ClearSendLocked() {
    miResendLength = 0;
    m_szSendCache[0] = 0;
    STRU_NET_DATA_INFO info;
    while (m_backlog.PopFront(info)) delete[] info.buffer;
}

void CNetSocket::ClearRecvLocked() {
    miRecvCacheLength = 0;
    STRU_NET_DATA_INFO info;
    while (m_recvList.PopFront(info)) delete[] info.buffer;
}

// Only queues: 1 means the frame waits in the cache or backlog, and a Select already waiting needs
// a Wakeup to start watching for writability.
int CNetSocket::SendData(const char* data, int length) {
    assert(NULL != m_pNetPack);
    if (!m_pNetPack || !data || length < 0) return 0;
    char frame[FRAME_BUFFER_LEN] = {};
    int capacity = FRAME_BUFFER_LEN;
    int r = m_pNetPack->Pack(data, length, frame, &capacity);
    if (r <= 0 || capacity <= 0 || capacity > FRAME_BUFFER_LEN) {
        // A message over the frame limit is dropped; say so, since the caller
        // may already have shown it as sent.
        RC_LOGW("CNetSocket::SendData message of %d bytes not sent (framer result %d)", length, r);
        return 0;
    }
    CAutoLock lock(&m_sendMutex);
    // Once the backlog holds anything, later frames queue behind it even if they would fit. With
    // 10 bytes free, a 12-byte frame goes to the backlog; an 8-byte frame after it would otherwise
    // overtake it.
    if (!m_backlog.IsEmpty() || miResendLength + capacity > SEND_CACHE_LEN) {
        STRU_NET_DATA_INFO info;
        info.buffer = new char[capacity];
        info.length = capacity;
        std::memcpy(info.buffer, frame, static_cast<size_t>(capacity));
        m_backlog.PushBack(info);
    } else {
        std::memcpy(m_szSendCache + miResendLength, frame, static_cast<size_t>(capacity));
        miResendLength += capacity;
        m_szSendCache[miResendLength] = 0;
    }
    return 1;
}

// Results: 2 nothing waiting, 3 socket not marked writable, 0 all sent, 1 bytes left for the next
// writable report, -1 connection broken.
int CNetSocket::SendData() {
    CAutoLock lock(&m_sendMutex);
    if (miResendLength == 0 && m_backlog.IsEmpty()) return 2;
    if (!m_bWritable) return 3;
    int r = SendCacheData();
    if (miResendLength != 0) return r;
    STRU_NET_DATA_INFO info;
    while (m_backlog.Front(info)) {
        // The frame was only peeked at, so it stays at the head when it does not fit; if the flush
        // empties the cache, the same frame is tried again.
        if (miResendLength + info.length > SEND_CACHE_LEN) {
            r = SendCacheData();
            if (miResendLength != 0) return r;
            continue;
        }
        STRU_NET_DATA_INFO taken;
        m_backlog.PopFront(taken);
        assert(info.length == taken.length);
        assert(info.buffer == taken.buffer);
        std::memcpy(m_szSendCache + miResendLength, taken.buffer,
                    static_cast<size_t>(taken.length));
        miResendLength += taken.length;
        m_szSendCache[miResendLength] = 0;
        delete[] taken.buffer;
    }
    return SendCacheData();
}

int CNetSocket::SendCacheData() {
    CAutoLock lock(&m_sendMutex);
    if (miResendLength == 0) return 0;
    int fd = m_hSocket.load();
    if (fd < 0) return -1;
    // MSG_NOSIGNAL turns a write to a broken connection into an EPIPE error, and so -1, instead of
    // a SIGPIPE that by default ends the process.
    ssize_t n = ::send(fd, m_szSendCache, static_cast<size_t>(miResendLength), MSG_NOSIGNAL);
    if (n == miResendLength) {
        miResendLength = 0;
        m_szSendCache[0] = 0;
        return 0;
    }
    if (n > 0) {
        // Of 100 cached bytes with 60 accepted, the last 40 move to the front. The lowered flag
        // stops further sends until DealEvents sees POLLOUT, which WantsWrite keeps requesting
        // while bytes remain.
        std::memmove(m_szSendCache, m_szSendCache + n, static_cast<size_t>(miResendLength - n));
        miResendLength -= static_cast<int>(n);
        m_szSendCache[miResendLength] = 0;
        m_bWritable = false;
        return 1;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        m_bWritable = false;
        return 1;
    }
    return -1;
}

// Returns 0 when the connection has to be closed: end of stream, a receive error or a bad frame.
// Messages cut before that stay queued for the caller to take.
int CNetSocket::RecvData() {
    CAutoLock lock(&m_recvMutex);
    assert(NULL != m_pNetPack);
    const int header = HeaderLength(m_pNetPack);
    while (m_iState == STATE_CONNECTED || m_iState == STATE_CONNECTED_ALT) {
        int fd = m_hSocket.load();
        if (fd < 0) return 0;
        int room = RECV_CATCH_LEN - 1 - miRecvCacheLength;
        int want = room < READ_LEN ? room : READ_LEN;
        if (want <= 0) return 0;  // cannot happen while frames are bounded
        ssize_t n = ::recv(fd, m_szRecvCache + miRecvCacheLength, static_cast<size_t>(want), 0);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 1;
            // A reset or any other error ends the connection.
            RC_LOGI("CNetSocket::RecvData recv failed errno %d", errno);
            return 0;
        }
        miRecvCacheLength += static_cast<int>(n);
        // One read can bring several frames: 50 bytes holding two 20-byte frames and half of a
        // third give two messages and leave 10 bytes cached.
        while (miRecvCacheLength > header) {
            char out[FRAME_BUFFER_LEN] = {};
            int outRoom = FRAME_BUFFER_LEN;
            int consumed = 0;
            int r = m_pNetPack->Unpack(m_szRecvCache, miRecvCacheLength, out, &outRoom, &consumed);
            if (r == 0) break;
            if (r < 0) {
                RC_LOGW("CNetSocket::RecvData bad frame (framer result %d)", r);
                return 0;
            }
            // Guards the shift below: zero consumed bytes would repeat the same frame for ever,
            // and more than are cached would make the length negative.
            if (consumed <= 0 || consumed > miRecvCacheLength || outRoom < 0 ||
                outRoom > FRAME_BUFFER_LEN)
                return 0;
            STRU_NET_DATA_INFO info;
            info.buffer = new char[outRoom + 1];
            info.length = outRoom;
            std::memcpy(info.buffer, out, static_cast<size_t>(outRoom));
            info.buffer[outRoom] = 0;
            m_recvList.PushBack(info);
            std::memmove(m_szRecvCache, m_szRecvCache + consumed,
                         static_cast<size_t>(miRecvCacheLength - consumed));
            miRecvCacheLength -= consumed;
        }
        // A short read means the socket had no more for now, so another recv is spared.
        if (n < want) return 1;
    }
    return 1;
}

int CNetSocket::RecvData(char* buffer, int* length) {
    assert(buffer != NULL);
    if (!buffer || !length) return 0;
    CAutoLock lock(&m_recvMutex);
    STRU_NET_DATA_INFO info;
    if (!m_recvList.Front(info)) return 0;
    // Too small a buffer leaves the message at the head and *length unchanged, so the caller can
    // retry with more room.
    if (info.length > *length) return -1;
    m_recvList.PopFront(info);
    std::memcpy(buffer, info.buffer, static_cast<size_t>(info.length));
    *length = info.length;
    delete[] info.buffer;
    return 1;
}

// The buffer passes to the caller, who must release it with delete[].
int CNetSocket::TakeMessage(STRU_NET_DATA_INFO& info) {
    CAutoLock lock(&m_recvMutex);
    return m_recvList.PopFront(info);
}

// The end of a connect shows up as writability, so a pending one counts even with nothing queued.
bool CNetSocket::WantsWrite() {
    if (m_connectPending) return true;
    CAutoLock lock(&m_sendMutex);
    return miResendLength != 0 || !m_backlog.IsEmpty();
}

// Counts the cache only; frames in the backlog are not included.
int CNetSocket::WaitingBytesForTest() {
    CAutoLock lock(&m_sendMutex);
    return miResendLength;
}

int CNetSocket::BacklogCountForTest() {
    CAutoLock lock(&m_sendMutex);
    return m_backlog.Size();
}

int CNetSocket::ReceivedCountForTest() {
    CAutoLock lock(&m_recvMutex);
    return m_recvList.Size();
}

// Counts received bytes not yet cut into a message.
int CNetSocket::RecvCacheLengthForTest() {
    CAutoLock lock(&m_recvMutex);
    return miRecvCacheLength;
}
