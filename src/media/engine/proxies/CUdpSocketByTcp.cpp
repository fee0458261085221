/*
 * Carries datagrams as messages inside enciphered frames on one TCP stream. Bind opens the
 * connection, hands the descriptor to Adopt and runs Hello, which must succeed before datagrams
 * can flow. Each SendTo builds a relaymsg byte vector that SendMessage frames and writes under
 * sendMutex_, while RecvFrom and Hello both take messages through ReadMessage. The codec keeps the
 * unread part of the stream between calls, so a frame cut by one read is finished by a later one.
 * The HTTP proxy variant differs only in how Bind gets its connection.
 */
#include "media/engine/proxies/CUdpSocketByTcp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/foundation/ByteOrder.h"
#include "platform/foundation/Log.h"

namespace {

// Low byte first whatever the host's order: port 8080 (0x1F90) goes out as 0x90, 0x1F.
void Le16(std::vector<uint8_t>& m, uint16_t v) {
    m.push_back(uint8_t(v));
    m.push_back(uint8_t(v >> 8));
}
// Copies the address as it lies in memory. It is already in network order, so swapping it here
// would reverse it on the wire.
void Addr(std::vector<uint8_t>& m, uint32_t a) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&a);
    m.insert(m.end(), p, p + 4);
}
using platform::LoadLe16;

// The first IPv4 address the host's own name resolves to (0 when none).
uint32_t OwnAddress() {
    // The zeroed buffer and the length one short of its size keep the name terminated even when
    // gethostname cuts it.
    char name[256] = {};
    uint32_t a = 0;
    if (gethostname(name, sizeof name - 1) == 0) ResolveIPv4(name, &a);
    return a;
}

using Steady = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait forever". Fractions are cut off,
// so 0.9 ms left counts as 0.
int MsUntil(Steady::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// What one read of the stream takes at most.
constexpr size_t kReadBytes = 65535;

}  // namespace

namespace relaymsg {

// Eight bytes: kind 1, a zero, the four address bytes and a zero port.
std::vector<uint8_t> Hello(uint32_t ownAddress) {
    std::vector<uint8_t> m{1, 0};
    Addr(m, ownAddress);
    Le16(m, 0);
    return m;
}
std::vector<uint8_t> ConnectByAddress(uint32_t address, uint16_t port) {
    std::vector<uint8_t> m{1, 1};
    Addr(m, address);
    Le16(m, port);
    return m;
}
// The address field stays zero and the name follows its own length, after the port. The length
// field has 16 bits, so the caller must keep the name within that.
std::vector<uint8_t> ConnectByName(const std::string& host, uint16_t port) {
    std::vector<uint8_t> m{1, 1, 0, 0, 0, 0};
    Le16(m, port);
    Le16(m, uint16_t(host.size()));
    m.insert(m.end(), host.begin(), host.end());
    return m;
}
// The header is 9 bytes (kind 1, address 4, port 2, length 2), the same offsets at which RecvFrom
// reads an incoming datagram.
std::vector<uint8_t> SendToAddress(uint32_t address, uint16_t port, const void* data, int length) {
    std::vector<uint8_t> m{3};
    Addr(m, address);
    Le16(m, port);
    Le16(m, uint16_t(length));
    const uint8_t* d = static_cast<const uint8_t*>(data);
    m.insert(m.end(), d, d + length);
    return m;
}
std::vector<uint8_t> SendToName(const std::string& host, uint16_t port, const void* data,
                                int length) {
    std::vector<uint8_t> m{6, 0, 0, 0, 0};
    Le16(m, port);
    Le16(m, uint16_t(host.size()));
    m.insert(m.end(), host.begin(), host.end());
    Le16(m, uint16_t(length));
    const uint8_t* d = static_cast<const uint8_t*>(data);
    m.insert(m.end(), d, d + length);
    return m;
}

}  // namespace relaymsg

CUdpSocketByTcp::CUdpSocketByTcp() = default;
CUdpSocketByTcp::~CUdpSocketByTcp() = default;

int CUdpSocketByTcp::Create() {
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return 0;
    owned_ = true;
    return 1;
}

// There is no proxy on this path, so the settings are accepted and dropped; CUdpByHttpProxy
// overrides this to keep them.
int CUdpSocketByTcp::SetProxyInfo(const char*, uint16_t, const char*, const char*) {
    return 1;
}

// Takes ownership of fd. Close comes first because Create has already put a descriptor in fd_,
// which would be lost if overwritten.
void CUdpSocketByTcp::Adopt(int fd) {
    Close();
    fd_ = fd;
    owned_ = true;
}

// The local address is ignored, as the relay connection decides the route. Adopt runs only after a
// successful connect, so a failed one leaves fd_ as it was.
int CUdpSocketByTcp::Bind(const char*, uint16_t* port) {
    std::string host;
    uint16_t relayPort = 0;
    ReadRelayAddress(relay_, 80, &host, &relayPort);
    int fd = ConnectTcp(host.c_str(), relayPort, 5000, &wake_);
    if (fd < 0) {
        RC_LOGW("CUdpSocketByTcp::Bind relay %s:%u unreachable", host.c_str(), relayPort);
        return 0;
    }
    Adopt(fd);
    return Hello(port);
}

platform::PollResult CUdpSocketByTcp::Wait(short events, int ms) {
    return platform::PollWithWake(fd_, events, wake_, ms);
}

// Both Bind variants end here, once the stream leads to the relay. Failure returns 0 and leaves
// publicAddress_ and *port untouched.
int CUdpSocketByTcp::Hello(uint16_t* port) {
    if (!SendMessage(relaymsg::Hello(OwnAddress()))) return 0;
    // The answer (1, public address, port) within the deadline, in as many
    // reads as it takes; empty frames and other messages before it are
    // passed over.
    const auto deadline = Steady::now() + std::chrono::milliseconds(kHelloWaitMs);
    std::vector<uint8_t> message;
    for (;;) {
        // Each read gets only what is left of the one deadline, so a stream of other messages
        // cannot prolong the hello.
        const int left = MsUntil(deadline);
        if (left <= 0) {
            RC_LOGW("CUdpSocketByTcp::Hello no answer from the relay within %d ms", kHelloWaitMs);
            return 0;
        }
        ReadEnd end = ReadEnd::kMessage;
        const int length = ReadMessage(&message, left, &end);
        if (end == ReadEnd::kClosed) {
            RC_LOGW("CUdpSocketByTcp::Hello the relay closed the connection");
            return 0;
        }
        if (end == ReadEnd::kWoken) return 0;  // the transfer is closing
        if (length == 0) continue;             // the deadline decides
        // Seven bytes are the least an answer needs: kind at 0, address at 1 to 4, port at 5 and
        // 6. The zero length was handled above, so message[0] exists here.
        if (length < 7 || message[0] != 1) {
            RC_LOGD("CUdpSocketByTcp::Hello a message of kind %u before the answer: passed over",
                    unsigned(message[0]));
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, message.data() + 1, text, sizeof text);
        publicAddress_ = text;
        if (port) *port = LoadLe16(message.data() + 5);
        return 1;
    }
}

// Returns the number of framed bytes sent, not the payload length, so callers of SendTo can only
// test it for nonzero. Framing happens before the lock; the lock then covers the whole write loop,
// since send may take a frame in parts and another sender's bytes must not land between them.
int CUdpSocketByTcp::SendMessage(const std::vector<uint8_t>& message) {
    std::vector<uint8_t> frame(size_t(CRelayFrameCodec::FrameLength(int(message.size()))));
    int length = 0;
    if (codec_.WriteFrame(message.data(), int(message.size()), frame.data(), &length) != 1)
        return 0;
    platform::MutexLock lock(sendMutex_);
    // Started after the lock is held, so time spent queueing behind another sender does not count
    // against this frame.
    const auto deadline = Steady::now() + std::chrono::milliseconds(kSendWaitMs);
    int sent = 0;
    while (sent < length) {
        const ssize_t n =
            send(fd_, frame.data() + sent, size_t(length - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            // A partial send moves the offset on: with 300 of 1000 bytes taken, the next call
            // offers the last 700.
            sent += int(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // The relay is slow to take the frame: wait for room, bounded
            // and wakeable.
            const int left = MsUntil(deadline);
            if (left > 0 && Wait(POLLOUT, left).kind == platform::PollResult::kReady) continue;
            RC_LOGW("CUdpSocketByTcp::SendMessage the relay took %d of %d bytes in time", sent,
                    length);
            return 0;
        }
        return 0;  // the connection is gone
    }
    return sent;
}

int CUdpSocketByTcp::SendTo(uint32_t address, uint16_t port, const void* data, int length) {
    // The 65000 limit keeps the length inside its 16-bit field and the whole message, with the
    // 9-byte header, at 65009 bytes.
    if (fd_ < 0 || !data || length < 0 || length > 65000) return 0;
    return SendMessage(relaymsg::SendToAddress(address, port, data, length));
}

// A name that resolves here goes out by address. Otherwise the name itself is sent to the relay,
// at most 255 bytes of it, which makes the largest such message 11 + 255 + 65000 = 65266 bytes.
int CUdpSocketByTcp::SendTo(const char* host, uint16_t port, const void* data, int length) {
    if (!host || fd_ < 0 || !data || length < 0 || length > 65000) return 0;
    uint32_t a = 0;
    if (ResolveIPv4(host, &a)) return SendTo(a, port, data, length);
    std::string name(host);
    if (name.size() > 255) return 0;
    return SendMessage(relaymsg::SendToName(name, port, data, length));
}

int CUdpSocketByTcp::ReadMessage(std::vector<uint8_t>* message, int waitMs, ReadEnd* end) {
    message->resize(CRelayFrameCodec::kCapacity);
    const auto deadline = Steady::now() + std::chrono::milliseconds(waitMs);
    *end = ReadEnd::kTimedOut;
    // The codec is asked before the socket is waited on. One recv may have delivered several
    // frames, and poll would not report bytes that already left the kernel.
    for (;;) {
        int length = 0;
        const int rc = codec_.ReadFrame(message->data(), int(message->size()), &length, nullptr);
        if (rc == CRelayFrameCodec::kOk) {
            *end = ReadEnd::kMessage;
            return length;
        }
        if (rc == CRelayFrameCodec::kDecipherFailed || rc == CRelayFrameCodec::kEmptyFrame ||
            rc == CRelayFrameCodec::kMessageTooLarge)
            continue;  // that frame is taken off the stream; the next may be whole
        // The stream holds no whole frame: read on.
        const platform::PollResult r = Wait(POLLIN, MsUntil(deadline));
        if (r.kind == platform::PollResult::kWoken) {
            // The wake-up is used up here; left pending, it would end the next wait at once.
            wake_.Drain();
            *end = ReadEnd::kWoken;
            return 0;
        }
        if (r.kind != platform::PollResult::kReady) return 0;
        uint8_t buf[kReadBytes];
        const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            // Only adds to the codec's stream. The next pass tries ReadFrame again and waits for
            // more if the frame is still incomplete.
            codec_.Append(buf, int(n));
            continue;
        }
        // Readiness without data is no error; the loop waits again for the remaining time. A
        // result of 0 or another error means the connection has ended.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        *end = ReadEnd::kClosed;
        return 0;
    }
}

// Returns 0 for a timeout, a wake-up, a closed relay and a message that does not fit alike. A
// datagram larger than the caller's buffer is dropped whole, not cut.
int CUdpSocketByTcp::RecvFrom(uint32_t* address, uint16_t* port, void* buffer, int size) {
    if (!buffer || size <= 0 || fd_ < 0) return 0;
    std::vector<uint8_t> m;
    ReadEnd end = ReadEnd::kMessage;
    int length = ReadMessage(&m, receiveWaitMs_, &end);
    if (end == ReadEnd::kClosed) {
        // A closed relay connection must not spin its reader: a pause that
        // a wake-up ends.
        if (platform::PollWithWake(-1, 0, wake_, kClosedPauseMs).kind ==
            platform::PollResult::kWoken)
            wake_.Drain();
        return 0;
    }
    // byte, 4 address bytes, u16 port, u16 length, data: the length must
    // stay inside the message and the caller's buffer.
    if (length < 9) return 0;
    uint16_t n = LoadLe16(m.data() + 7);
    // In a 12-byte message n may be at most 12 - 9 = 3; a claimed 4 would read past the received
    // bytes.
    if (n > length - 9 || n > size) return 0;
    if (address) std::memcpy(address, m.data() + 1, 4);
    if (port) *port = LoadLe16(m.data() + 5);
    std::memcpy(buffer, m.data() + 9, n);
    return n;
}

// The text is written only when a datagram came, and address must then have room for
// INET_ADDRSTRLEN (16) bytes.
int CUdpSocketByTcp::RecvFrom(char* address, uint16_t* port, void* buffer, int size) {
    uint32_t a = 0;
    int n = RecvFrom(&a, port, buffer, size);
    if (n > 0 && address) inet_ntop(AF_INET, &a, address, INET_ADDRSTRLEN);
    return n;
}

// --- through an HTTP proxy ---------------------------------------------------

int CUdpByHttpProxy::Create() {
    return CUdpSocketByTcp::Create();
}

int CUdpByHttpProxy::SetProxyInfo(const char* host, uint16_t port, const char* user,
                                  const char* password) {
    SetHttpProxy(&proxy_, host, port, user, password);
    return 1;
}

// The proxy is connected first, then asked for a tunnel to the relay. Only after status 200 do the
// bytes on fd_ reach the relay, so Hello must come last.
int CUdpByHttpProxy::Bind(const char*, uint16_t* port) {
    int fd = -1;
    if (!HttpProxyConnect(proxy_, &fd, &wake_)) {
        RC_LOGW("CUdpByHttpProxy::Bind proxy %s:%u unreachable", proxy_.host, proxy_.port);
        return 0;
    }
    Adopt(fd);
    std::string host;
    uint16_t relayPort = 0;
    ReadRelayAddress(relay_, 443, &host, &relayPort);
    if (!HttpProxySendConnect(proxy_, fd_, host.c_str(), relayPort)) return 0;
    int status = HttpProxyReadAnswer(fd_, &wake_);
    if (status != 200) {
        RC_LOGW("CUdpByHttpProxy::Bind proxy answered %d", status);
        Close();
        return 0;
    }
    return Hello(port);
}
