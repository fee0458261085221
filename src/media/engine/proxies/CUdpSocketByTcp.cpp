#include "media/engine/proxies/CUdpSocketByTcp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/foundation/ByteOrder.h"
#include "platform/foundation/Log.h"

namespace {

void Le16(std::vector<uint8_t>& m, uint16_t v) {
    m.push_back(uint8_t(v));
    m.push_back(uint8_t(v >> 8));
}
void Addr(std::vector<uint8_t>& m, uint32_t a) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&a);
    m.insert(m.end(), p, p + 4);
}
using platform::LoadLe16;

// The first IPv4 address the host's own name resolves to (0 when none).
uint32_t OwnAddress() {
    char name[256] = {};
    uint32_t a = 0;
    if (gethostname(name, sizeof name - 1) == 0) ResolveIPv4(name, &a);
    return a;
}

void PauseMs(int ms) {
    poll(nullptr, 0, ms);
}

}  // namespace

namespace relaymsg {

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
std::vector<uint8_t> ConnectByName(const std::string& host, uint16_t port) {
    std::vector<uint8_t> m{1, 1, 0, 0, 0, 0};
    Le16(m, port);
    Le16(m, uint16_t(host.size()));
    m.insert(m.end(), host.begin(), host.end());
    return m;
}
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

int CUdpSocketByTcp::SetProxyInfo(const char*, uint16_t, const char*, const char*) {
    return 1;
}

void CUdpSocketByTcp::Adopt(int fd) {
    Close();
    fd_ = fd;
    owned_ = true;
}

int CUdpSocketByTcp::Bind(const char*, uint16_t* port) {
    std::string host;
    uint16_t relayPort = 0;
    ReadRelayAddress(relay_, 80, &host, &relayPort);
    int fd = ConnectTcp(host.c_str(), relayPort, 5000);
    if (fd < 0) {
        RC_LOGW("CUdpSocketByTcp::Bind relay %s:%u unreachable", host.c_str(), relayPort);
        return 0;
    }
    Adopt(fd);
    return Hello(port);
}

int CUdpSocketByTcp::Hello(uint16_t* port) {
    if (!SendMessage(relaymsg::Hello(OwnAddress()))) return 0;
    // One answer within 5 s.
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return 0;
    uint8_t buf[1024];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return 0;
    codec_.Append(buf, int(n));
    uint8_t message[1024];
    int length = 0;
    if (codec_.ReadFrame(message, sizeof message, &length, nullptr) != 1) return 0;
    if (length < 7 || message[0] != 1) return 0;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, message + 1, text, sizeof text);
    publicAddress_ = text;
    if (port) *port = LoadLe16(message + 5);
    return 1;
}

int CUdpSocketByTcp::SendMessage(const std::vector<uint8_t>& message) {
    std::vector<uint8_t> frame(size_t(CRelayFrameCodec::FrameLength(int(message.size()))));
    int length = 0;
    if (codec_.WriteFrame(message.data(), int(message.size()), frame.data(), &length) != 1)
        return 0;
    platform::MutexLock lock(sendMutex_);
    int sent = 0;
    while (sent < length) {
        ssize_t n = send(fd_, frame.data() + sent, size_t(length - sent), MSG_NOSIGNAL);
        if (n <= 0) {
            PauseMs(100);
            return 0;
        }
        sent += int(n);
    }
    return sent;
}

int CUdpSocketByTcp::SendTo(uint32_t address, uint16_t port, const void* data, int length) {
    if (fd_ < 0 || !data || length < 0 || length > 65000) return 0;
    return SendMessage(relaymsg::SendToAddress(address, port, data, length));
}

int CUdpSocketByTcp::SendTo(const char* host, uint16_t port, const void* data, int length) {
    if (!host || fd_ < 0 || !data || length < 0 || length > 65000) return 0;
    uint32_t a = 0;
    if (ResolveIPv4(host, &a)) return SendTo(a, port, data, length);
    std::string name(host);
    if (name.size() > 255) return 0;
    return SendMessage(relaymsg::SendToName(name, port, data, length));
}

int CUdpSocketByTcp::ReadMessage(std::vector<uint8_t>* message) {
    message->resize(CRelayFrameCodec::kCapacity);
    for (;;) {
        int length = 0;
        int rc = codec_.ReadFrame(message->data(), int(message->size()), &length, nullptr);
        if (rc == 1) return length;
        if (rc == CRelayFrameCodec::kDecipherFailed || rc == CRelayFrameCodec::kEmptyFrame)
            continue;  // dropped; try the next
        if (!WaitReadable()) return 0;
        uint8_t buf[65535];
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) {
            PauseMs(100);  // a closed relay connection must not spin its reader
            return 0;
        }
        codec_.Append(buf, int(n));
    }
}

int CUdpSocketByTcp::RecvFrom(uint32_t* address, uint16_t* port, void* buffer, int size) {
    if (!buffer || size <= 0 || fd_ < 0) return 0;
    std::vector<uint8_t> m;
    int length = ReadMessage(&m);
    // byte, 4 address bytes, u16 port, u16 length, data: the length must
    // stay inside the message and the caller's buffer.
    if (length < 9) return 0;
    uint16_t n = LoadLe16(m.data() + 7);
    if (n > length - 9 || n > size) return 0;
    if (address) std::memcpy(address, m.data() + 1, 4);
    if (port) *port = LoadLe16(m.data() + 5);
    std::memcpy(buffer, m.data() + 9, n);
    return n;
}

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

int CUdpByHttpProxy::Bind(const char*, uint16_t* port) {
    int fd = -1;
    if (!HttpProxyConnect(proxy_, &fd)) {
        RC_LOGW("CUdpByHttpProxy::Bind proxy %s:%u unreachable", proxy_.host, proxy_.port);
        return 0;
    }
    Adopt(fd);
    std::string host;
    uint16_t relayPort = 0;
    ReadRelayAddress(relay_, 443, &host, &relayPort);
    if (!HttpProxySendConnect(proxy_, fd_, host.c_str(), relayPort)) return 0;
    int status = HttpProxyReadAnswer(fd_);
    if (status != 200) {
        RC_LOGW("CUdpByHttpProxy::Bind proxy answered %d", status);
        Close();
        return 0;
    }
    return Hello(port);
}
