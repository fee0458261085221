/*
 * Opens TCP connections with a time limit and asks an HTTP proxy for a CONNECT tunnel over them.
 * The calls go in order: SetHttpProxy fills the record, HttpProxyConnect reaches the proxy,
 * HttpProxySendConnect writes the request, and HttpProxyReadAnswer returns the status the caller
 * must check. State lives in the caller's record and descriptor. ConnectTcp and ReadRelayAddress
 * also serve the direct relay connection.
 */
#include "media/engine/proxies/HttpProxyTunnel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "media/engine/proxies/RXSocketIni.h"
#include "media/engine/sockets/CUDPSocket.h"
#include "platform/foundation/Log.h"

namespace {
// A null text becomes empty, and one too long is cut to cap - 1 characters plus the terminator.
void CopyText(char* out, size_t cap, const char* in) {
    if (!in) in = "";
    std::snprintf(out, cap, "%s", in);
}
}  // namespace

void SetHttpProxy(STRU_HTTP_PROXY* record, const char* host, uint16_t port, const char* user,
                  const char* password) {
    CopyText(record->host, sizeof record->host, host);
    record->port = port;
    CopyText(record->user, sizeof record->user, user);
    CopyText(record->password, sizeof record->password, password);
    // Registers the caller's full password, not the possibly shortened copy in the record; an
    // empty one is left out.
    if (password && *password) platform::registerSecret(password);
}

std::string Base64Encode(const std::string& data) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < data.size(); i += 3) {
        // Three bytes make 24 bits, read out as four 6-bit indexes: "a:b" gives "YTpi". The
        // uint8_t casts stop bytes above 127 from spreading sign bits over their neighbours.
        uint32_t v = (uint8_t(data[i]) << 16) | (uint8_t(data[i + 1]) << 8) | uint8_t(data[i + 2]);
        out += k[v >> 18];
        out += k[(v >> 12) & 63];
        out += k[(v >> 6) & 63];
        out += k[v & 63];
    }
    // Leftover bytes are padded to four characters: "a" gives "YQ==" and "ab" gives "YWI=".
    if (i + 1 == data.size()) {
        uint32_t v = uint8_t(data[i]) << 16;
        out += k[v >> 18];
        out += k[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        uint32_t v = (uint8_t(data[i]) << 16) | (uint8_t(data[i + 1]) << 8);
        out += k[v >> 18];
        out += k[(v >> 12) & 63];
        out += k[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string HttpConnectRequest(const STRU_HTTP_PROXY& record, const char* host, uint16_t port) {
    std::string r = "CONNECT " + std::string(host) + ":" + std::to_string(port) + " HTTP/1.1\r\n";
    r += "Proxy-Authorization: Basic " +
         Base64Encode(std::string(record.user) + ":" + record.password) + "\r\n";
    r += "Accept: */*\r\n";
    r += "Content-Type: text/html\r\n";
    r += "Proxy-Connection: Keep-Alive\r\n";
    r += "Content-Length: 0\r\n\r\n";
    return r;
}

// Returns a connected descriptor the caller must close, or -1. It is opened non-blocking so that
// waitMs and the wake event can bound the connect.
int ConnectTcp(const char* host, uint16_t port, int waitMs, const platform::WakeEvent* wake) {
    uint32_t address = 0;
    if (!host || !ResolveIPv4(host, &address)) return -1;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = address;
    a.sin_port = htons(port);
    int rc = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (rc != 0 && errno == EINPROGRESS) {
        // Starts as a failure, so a timeout or wake-up counts as one. A socket also turns writable
        // when its connect fails, so SO_ERROR decides, with 0 meaning connected.
        int error = ETIMEDOUT;
        if (platform::WaitReady(fd, POLLOUT, waitMs, wake) == 1) {
            socklen_t len = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
        }
        rc = error == 0 ? 0 : -1;
    }
    if (rc != 0) {
        close(fd);
        return -1;
    }
    // Back to blocking mode, because HttpProxySendConnect treats any send that takes nothing as an
    // error.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int HttpProxyConnect(const STRU_HTTP_PROXY& record, int* fd, const platform::WakeEvent* wake) {
    *fd = ConnectTcp(record.host, record.port, 5000, wake);
    return *fd >= 0 ? 1 : 0;
}

int HttpProxySendConnect(const STRU_HTTP_PROXY& record, int fd, const char* host, uint16_t port) {
    std::string r = HttpConnectRequest(record, host, port);
    size_t sent = 0;
    while (sent < r.size()) {
        ssize_t n = send(fd, r.data() + sent, r.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return 0;
        sent += size_t(n);
    }
    return 1;
}

int HttpProxyReadAnswer(int fd, const platform::WakeEvent* wake) {
    // One answer of up to 1024 bytes; the header must have arrived whole.
    char buf[1025] = {};
    // The 5000 ms wait applies to each read, not to the whole answer. The 1025th byte keeps room
    // for the terminator strstr needs.
    size_t have = 0;
    bool whole = false;
    while (have < 1024) {
        if (platform::WaitReady(fd, POLLIN, 5000, wake) != 1) break;
        ssize_t n = recv(fd, buf + have, 1024 - have, 0);
        if (n <= 0) break;
        have += size_t(n);
        buf[have] = '\0';
        if (std::strstr(buf, "\r\n\r\n")) {
            whole = true;
            break;
        }
    }
    if (have == 0) return 0;
    if (!whole && have == 1024) {
        // The rest of an oversize answer would be read as the relay's bytes.
        RC_LOGW("HttpProxyReadAnswer answer header longer than 1024 bytes");
        return 0;
    }
    char version[32] = {};
    int status = 0;
    // "HTTP/1.1 200 OK" yields version "HTTP/1.1" and status 200. A line without a number returns
    // 0, which no caller can mistake for success.
    if (std::sscanf(buf, "%31s %d", version, &status) != 2) return 0;
    if (std::strncmp(version, "HTTP/", 5) != 0) return 0;
    return status;
}

// The caller picks the default port: 80 for the direct connection, 443 through the proxy. The host
// must fit in 63 characters.
void ReadRelayAddress(const media::RelayLocation& relay, uint16_t defaultPort, std::string* host,
                      uint16_t* port) {
    const char* path = relay.iniPath.c_str();
    char text[64] = {};
    RXIniReadText("Server", "IP", relay.host.c_str(), text, sizeof text, path);
    *host = text;
    *port = uint16_t(RXIniReadNumber("Server", "Port", defaultPort, path));
}
