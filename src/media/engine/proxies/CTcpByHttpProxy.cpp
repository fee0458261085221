/*
 * Opens a TCP stream to a destination by way of an HTTP proxy and a relay behind it. Connect runs
 * the exchange in a fixed order: reach the proxy, have it open a tunnel to the relay, send one
 * framed message naming the destination, and check one framed answer. The base class gets the
 * descriptor as soon as the proxy is reached, so that Fail can close it at a later step. Once
 * Connect succeeds, the base class moves the stream's bytes without frames.
 */
#include "media/engine/proxies/CTcpByHttpProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "media/engine/proxies/CRelayFrameCodec.h"
#include "media/engine/proxies/CUdpSocketByTcp.h"
#include "platform/foundation/Log.h"

namespace {

// send() may take part of the data: if 200 of 300 bytes go out, the next pass offers the remaining
// 100. An interrupted call is repeated; on false, part of the data may already have been sent.
bool SendWhole(int fd, const uint8_t* data, int length) {
    int sent = 0;
    while (sent < length) {
        ssize_t n = ::send(fd, data + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<int>(n);
    }
    return true;
}

bool IsDotted(const char* host, uint32_t* address) {
    if (!host || !*host || std::strspn(host, "0123456789.") != std::strlen(host)) return false;
    in_addr a{};
    if (inet_pton(AF_INET, host, &a) != 1) return false;
    *address = a.s_addr;
    return true;
}

}  // namespace

int CTcpByHttpProxy::SetProxyInfo(const char* host, uint16_t port, const char* user,
                                  const char* password) {
    SetHttpProxy(&proxy_, host, port, user, password);
    return 1;
}

std::vector<uint8_t> CTcpByHttpProxy::ConnectMessage(const char* host, uint16_t port) {
    uint32_t address = 0;
    if (IsDotted(host, &address)) return relaymsg::ConnectByAddress(address, port);
    std::string name = host ? host : "";
    // The empty message makes Connect() fail before it contacts the proxy.
    if (name.empty() || name.size() > 255) return {};
    return relaymsg::ConnectByName(name, port);
}

int CTcpByHttpProxy::ReadConnectAnswer(const uint8_t* data, int length, std::vector<uint8_t>* rest,
                                       const CBlowfish* cipher) {
    if (!data || length <= 0) return 0;
    CRelayFrameCodec codec(cipher);
    if (codec.Append(data, length) != 1) return 0;
    uint8_t message[1024];
    int messageLength = 0;
    // The frame has to be complete in these bytes; a partial one counts as a refusal, since
    // nothing more is read.
    if (codec.ReadFrame(message, sizeof message, &messageLength, nullptr) != CRelayFrameCodec::kOk)
        return 0;
    // The length is tested first, so that a one-byte message does not lead to a read of a byte
    // that was not filled in.
    if (messageLength < 2 || message[1] != 1) return 0;
    if (rest) *rest = codec.TakeBuffered();
    return 1;
}

int CTcpByHttpProxy::Fail() {
    Close();
    return 0;
}

int CTcpByHttpProxy::Connect(const char* host, uint16_t port) {
    std::vector<uint8_t> message = ConnectMessage(host, port);
    if (message.empty()) return Fail();
    // Only a wake-up that comes while this connect runs may end it.
    ClearWakeUp();
    int fd = -1;
    if (!HttpProxyConnect(proxy_, &fd, Wake())) {
        RC_LOGW("CTcpByHttpProxy::Connect proxy %s:%u unreachable", proxy_.host, proxy_.port);
        return Fail();
    }
    Attach(fd);
    std::string relayHost;
    uint16_t relayPort = 0;
    ReadRelayAddress(relay_, 443, &relayHost, &relayPort);
    if (!HttpProxySendConnect(proxy_, fd, relayHost.c_str(), relayPort)) return Fail();
    int status = HttpProxyReadAnswer(fd, Wake());
    if (status != 200) {
        RC_LOGW("CTcpByHttpProxy::Connect proxy answered %d", status);
        ClearWakeUp();
        return Fail();
    }

    // WriteFrame() is given no buffer size, so the buffer must be sized with FrameLength() for
    // this very message.
    CRelayFrameCodec out;
    std::vector<uint8_t> frame(
        static_cast<size_t>(CRelayFrameCodec::FrameLength(int(message.size()))));
    int frameLength = 0;
    if (out.WriteFrame(message.data(), int(message.size()), frame.data(), &frameLength) != 1 ||
        !SendWhole(fd, frame.data(), frameLength))
        return Fail();

    // One receive of up to 1024 bytes holds the answer.
    if (WaitFor(fd, POLLIN, 5000) != 1) {
        RC_LOGW("CTcpByHttpProxy::Connect no answer from the relay");
        return Fail();
    }
    uint8_t answer[1024];
    ssize_t n = ::recv(fd, answer, sizeof answer, MSG_DONTWAIT);
    std::vector<uint8_t> rest;
    if (n <= 0 || !ReadConnectAnswer(answer, int(n), &rest)) {
        RC_LOGW("CTcpByHttpProxy::Connect relay refused %s:%u", host, port);
        return Fail();
    }
    // This comes after SendWhole(), which would take a full send buffer on a non-blocking
    // descriptor for a failure.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // These bytes have already left the socket; without this the receiver would miss the start of
    // the stream.
    KeepForReceive(std::move(rest));
    return 1;
}
