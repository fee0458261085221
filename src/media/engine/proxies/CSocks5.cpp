/*
 * Speaks the client side of SOCKS5: CSocks5 runs the handshake over a TCP connection, and
 * CSocks5Udp uses it to exchange datagrams through the proxy's relay. Create and then Bind must
 * succeed before relayed traffic, since Bind obtains the relay port that SendRelayed sends to and
 * Receive compares senders with. The TCP connection stays open while the association is in use,
 * and the sending calls check it first. Addresses held as uint32_t are in network byte order.
 */
#include "media/engine/proxies/CSocks5.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "media/engine/proxies/HttpProxyTunnel.h"
#include "media/engine/sockets/SocketErrors.h"
#include "platform/foundation/ByteOrder.h"
#include "platform/foundation/Log.h"

namespace {

bool IsDottedIPv4(const std::string& s, uint32_t* address) {
    if (s.empty() || s.find_first_not_of("0123456789.") != std::string::npos) return false;
    in_addr a{};
    if (inet_pton(AF_INET, s.c_str(), &a) != 1) return false;
    if (address) *address = a.s_addr;
    return true;
}

bool SendAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE.
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

// One read of up to 1024 bytes within waitMs (ended early by wake); its
// length, or 0.
int ReadAnswer(int fd, uint8_t* buf, int waitMs, const platform::WakeEvent* wake) {
    if (platform::WaitReady(fd, POLLIN, waitMs, wake) != 1) return 0;
    ssize_t n = recv(fd, buf, 1024, MSG_DONTWAIT);
    return n > 0 ? int(n) : 0;
}

}  // namespace

void CSocks5::SetServer(int version, const char* address, uint16_t port, const char* user,
                        const char* password) {
    version_ = version;
    server_ = address ? std::string(address).substr(0, 256) : std::string();
    serverPort_ = port;
    user_ = user ? std::string(user).substr(0, 256) : std::string();
    password_ = password ? std::string(password).substr(0, 256) : std::string();
    if (!password_.empty()) platform::registerSecret(password_);
}

// Builds the address part shared by requests and datagrams: type, address, big-endian port. Dotted
// IPv4 takes 7 bytes; a name carries its length first, so localhost with port 80 gives 3, 9, the
// nine letters, 0, 80. An empty result means the name does not fit the one-byte length.
std::vector<uint8_t> CSocks5::Address(const std::string& destination, uint16_t port) {
    std::vector<uint8_t> a;
    uint32_t v4 = 0;
    if (IsDottedIPv4(destination, &v4)) {
        a.push_back(1);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v4);
        a.insert(a.end(), p, p + 4);
    } else {
        if (destination.size() > 255) return {};
        a.push_back(3);
        a.push_back(uint8_t(destination.size()));
        a.insert(a.end(), destination.begin(), destination.end());
    }
    uint8_t portBytes[2];
    platform::StoreBe16(portBytes, port);
    a.insert(a.end(), portBytes, portBytes + 2);
    return a;
}

// Connects to the proxy, then runs greeting, login if the proxy picks it, and request, each step
// waiting for the previous answer. A failure after the connect leaves the connection open in *fd,
// except for a wrong version byte in the greeting's answer; the caller has to close it, as Bind
// does through CloseAll.
int CSocks5::Negotiate(int* fd, uint8_t command, const std::string& destination, uint16_t port) {
    // The server must be given as dotted IPv4; a host name is refused, not resolved.
    if (!IsDottedIPv4(server_, nullptr)) {
        error_ = kSocks5BadServer;
        return 0;
    }
    if (*fd >= 0) close(*fd);
    *fd = ConnectTcp(server_.c_str(), serverPort_, 5000, wake_);
    if (*fd < 0) {
        error_ = kSocks5BadServer;
        return 0;
    }
    sockaddr_in local{};
    socklen_t len = sizeof local;
    // The local end of this connection shows which local address reaches the proxy; Bind later
    // takes it as the bound address.
    getsockname(*fd, reinterpret_cast<sockaddr*>(&local), &len);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    localAddress_ = text;
    localPort_ = ntohs(local.sin_port);

    std::vector<uint8_t> greeting =
        user_.empty() ? std::vector<uint8_t>{5, 1, 0} : std::vector<uint8_t>{5, 2, 0, 2};
    if (!SendAll(*fd, greeting)) return 0;
    uint8_t answer[1024];
    int n = ReadAnswer(*fd, answer, 7000, wake_);
    if (n < 1) return 0;
    if (answer[0] != 5) {
        close(*fd);
        *fd = -1;
        error_ = kSocks5BadVersion;
        return 0;
    }
    if (n < 2) {
        error_ = kSocketOptionFailed;  // the method byte is missing
        return 0;
    }
    if (answer[1] == 2) {
        // Each length travels in one byte. SetServer lets 256 characters through, so that length
        // is refused here.
        if (user_.size() > 255 || password_.size() > 255) {
            error_ = kSocketOptionFailed;
            return 0;
        }
        // User ab with password xyz gives 1, 2, a, b, 3, x, y, z; a second answer byte of 0 means
        // accepted.
        std::vector<uint8_t> auth{1, uint8_t(user_.size())};
        auth.insert(auth.end(), user_.begin(), user_.end());
        auth.push_back(uint8_t(password_.size()));
        auth.insert(auth.end(), password_.begin(), password_.end());
        if (!SendAll(*fd, auth)) return 0;
        n = ReadAnswer(*fd, answer, 7000, wake_);
        if (n < 2 || answer[1] != 0) {
            RC_LOGW("CSocks5::Negotiate authentication refused");
            error_ = kSocketOptionFailed;
            return 0;
        }
    } else if (answer[1] == 0xFF) {
        RC_LOGW("CSocks5::Negotiate no acceptable method");
        error_ = kSocketOptionFailed;
        return 0;
    }
    std::vector<uint8_t> request{5, command, 0};
    std::vector<uint8_t> address = Address(destination, port);
    if (address.empty()) {
        error_ = kSocketOptionFailed;
        return 0;
    }
    request.insert(request.end(), address.begin(), address.end());
    if (!SendAll(*fd, request)) return 0;
    return ReadReply(*fd);
}

int CSocks5::ReadReply(int fd) {
    uint8_t r[1024];
    int n = ReadAnswer(fd, r, 7000, wake_);
    return ParseReply(r, n);
}

int CSocks5::ParseReply(const uint8_t* r, int n) {
    leftover_.clear();
    if (!r || n < 4 || r[0] != 5) {
        error_ = kSocketOptionFailed;
        return 0;
    }
    switch (r[1]) {
        case 0:
            break;
        case 2:
            error_ = kSocks5NotAllowed;
            return 0;
        case 3:
        case 4:
        case 5:
            error_ = kSocks5Unreachable;
            return 0;
        default:
            error_ = kSocketOptionFailed;
            return 0;
    }
    int length = 0;
    if (r[3] == 1 && n >= 10) {
        relayPort_ = platform::LoadBe16(r + 8);
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, r + 4, text, sizeof text);
        replyAddress_ = text;
        length = 10;
    } else if (r[3] == 3 && n >= 5 && n >= 5 + r[4] + 2) {
        // Five bytes stand before the name and two port bytes behind it: a 9-letter name makes 16
        // in all, with the port at offset 14. IPv6 replies fall to the branch below and fail.
        relayPort_ = platform::LoadBe16(r + 5 + r[4]);
        replyAddress_.assign(reinterpret_cast<const char*>(r + 5), r[4]);
        length = 7 + r[4];
    } else {
        error_ = kSocketOptionFailed;
        return 0;
    }
    // Bytes read behind the reply are no part of the handshake and would be lost if not kept here.
    leftover_.assign(r + length, r + n);
    error_ = 0;
    return 1;
}

// --- UDP association -------------------------------------------------------

CSocks5Udp::CSocks5Udp() {
    socks_.SetWakeEvent(&wake_);
}
CSocks5Udp::~CSocks5Udp() {
    CloseAll();
}

int CSocks5Udp::Create() {
    if (!CUDPSocket::Create()) return 0;
    // Negotiate later closes this descriptor and puts the connected one in its place.
    control_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (control_ < 0) {
        Close();
        return 0;
    }
    return 1;
}

int CSocks5Udp::SetProxyInfo(const char* host, uint16_t port, const char* user,
                             const char* password) {
    socks_.SetServer(5, host, port, user, password);
    return 1;
}

// The UDP socket is bound first because the request to the proxy names its port. On success *port
// becomes the relay's port, not the local one; on failure both sockets are closed.
int CSocks5Udp::Bind(const char* address, uint16_t* port) {
    uint16_t local = port ? *port : 0;
    if (!CUDPSocket::Bind(address, &local)) {
        CloseAll();
        return 0;
    }
    std::string destination = address && *address ? address : "0.0.0.0";
    if (!socks_.Negotiate(&control_, CSocks5::kUdpAssociate, destination, local)) {
        CloseAll();
        return 0;
    }
    // Datagrams go to the proxy's own address with the port from its reply; the address in the
    // reply is not used here.
    IsDottedIPv4(socks_.ServerAddress(), &serverAddress_);
    boundAddress_ = socks_.LocalAddress();
    if (port) *port = socks_.RelayPort();
    return 1;
}

int CSocks5Udp::SendRelayed(const std::vector<uint8_t>& address, const void* data, int length) {
    if (!IsAlive()) return -1;
    if (address.empty() || !data || length < 0) return 0;
    // Two reserved bytes and fragment number 0 lead the datagram. With an IPv4 address the header
    // is 10 bytes, so 100 bytes of data go out as 110.
    std::vector<uint8_t> d{0, 0, 0};
    d.insert(d.end(), address.begin(), address.end());
    const uint8_t* p = static_cast<const uint8_t*>(data);
    d.insert(d.end(), p, p + length);
    return CUDPSocket::SendTo(serverAddress_, socks_.RelayPort(), d.data(), int(d.size()));
}

int CSocks5Udp::SendTo(const char* host, uint16_t port, const void* data, int length) {
    return SendRelayed(CSocks5::Address(host ? host : "", port), data, length);
}

int CSocks5Udp::SendTo(uint32_t address, uint16_t port, const void* data, int length) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return SendRelayed(CSocks5::Address(text, port), data, length);
}

int CSocks5Udp::SendDirect(const char* host, uint16_t port, const void* data, int length) {
    // Direct datagrams carry no relay header, yet they too are refused once the control connection
    // is gone.
    if (!IsAlive()) return -1;
    return CUDPSocket::SendTo(host, port, data, length);
}

int CSocks5Udp::SendDirect(uint32_t address, uint16_t port, const void* data, int length) {
    if (!IsAlive()) return -1;
    return CUDPSocket::SendTo(address, port, data, length);
}

// The buffer needs room for the relay header as well, since the datagram is read whole and its
// payload then moved to the front.
int CSocks5Udp::Receive(uint32_t* address, uint16_t* port, void* buffer, int size,
                        uint16_t* direct) {
    uint32_t from = 0;
    uint16_t fromPort = 0;
    int n = RecvRaw(&from, &fromPort, buffer, size);
    if (n <= 0) return -1;
    uint8_t* b = static_cast<uint8_t*>(buffer);
    // Address and port must both match the relay; a datagram from elsewhere is handed on unchanged
    // and marked direct.
    if (fromPort != socks_.RelayPort() || from != serverAddress_) {
        if (direct) *direct = 1;
        if (address) *address = from;
        if (port) *port = fromPort;
        return n;
    }
    if (direct) *direct = 0;
    if (n >= 10 && b[3] == 1) {
        if (address) std::memcpy(address, b + 4, 4);
        if (port) *port = platform::LoadBe16(b + 8);
        std::memmove(b, b + 10, size_t(n - 10));
        return n - 10;
    }
    // A name cannot be returned as a numeric address, so the datagram is given up; the text
    // overload accepts it.
    if (n >= 5 && b[3] == 3) return -1;
    if (address) *address = from;
    if (port) *port = fromPort;
    return n;
}

// Failures give 0 here, not -1 as in the numeric overload. A non-null address must have room for
// INET_ADDRSTRLEN bytes.
int CSocks5Udp::Receive(char* address, uint16_t* port, void* buffer, int size, uint16_t* direct) {
    uint32_t from = 0;
    uint16_t fromPort = 0;
    int n = RecvRaw(&from, &fromPort, buffer, size);
    if (n <= 0) return 0;
    uint8_t* b = static_cast<uint8_t*>(buffer);
    auto text = [&](uint32_t a) {
        if (address) inet_ntop(AF_INET, &a, address, INET_ADDRSTRLEN);
    };
    if (fromPort != socks_.RelayPort() || from != serverAddress_) {
        if (direct) *direct = 1;
        text(from);
        if (port) *port = fromPort;
        return n;
    }
    if (direct) *direct = 0;
    if (n >= 10 && b[3] == 1) {
        uint32_t a;
        std::memcpy(&a, b + 4, 4);
        text(a);
        if (port) *port = platform::LoadBe16(b + 8);
        std::memmove(b, b + 10, size_t(n - 10));
        return n - 10;
    }
    if (n >= 5 && b[3] == 3) {
        const int nameLength = b[4];
        // Three lead bytes, type and length come before the name, the port after it: a 9-letter
        // name gives 16.
        const int header = 5 + nameLength + 2;
        if (n < header) return 0;
        // The caller's address text holds an address; a longer name is cut.
        if (address) {
            int copy = std::min(nameLength, INET_ADDRSTRLEN - 1);
            std::memcpy(address, b + 5, size_t(copy));
            address[copy] = '\0';
        }
        if (port) *port = platform::LoadBe16(b + 5 + nameLength);
        std::memmove(b, b + header, size_t(n - header));
        return n - header;
    }
    text(from);
    if (port) *port = fromPort;
    return n;
}

int CSocks5Udp::RecvFrom(char* address, uint16_t* port, void* buffer, int size) {
    return Receive(address, port, buffer, size, nullptr);
}

int CSocks5Udp::RecvFrom(uint32_t* address, uint16_t* port, void* buffer, int size) {
    int n = Receive(address, port, buffer, size, nullptr);
    return n < 0 ? 0 : n;
}

// SOCKS5 ends a UDP association when its TCP connection closes, so the state of that connection
// decides whether the relay can still be used.
bool CSocks5Udp::IsAlive() {
    if (control_ < 0) return false;
    // Nothing to read (or a failed look) says nothing about the connection.
    if (platform::WaitReady(control_, POLLIN, 0, nullptr) != 1) return true;
    char c;
    // MSG_PEEK leaves the byte queued, so asking changes nothing for the next call. A result of 0
    // means the proxy has closed the connection.
    return recv(control_, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

void CSocks5Udp::CloseAll() {
    if (control_ >= 0) close(control_);
    // Reset so that a second call, such as the destructor's after a failed Bind, does not close a
    // descriptor number that has since been reused.
    control_ = -1;
    Close();
}
