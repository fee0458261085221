/*
 * Puts one stream socket interface over two back ends: socks5_ for a SOCKS5 proxy and socket_ for
 * the plain socket and the HTTP proxy variant derived from it. Create builds one of them from the
 * stored settings, and the later calls use socks5_ if it is set, else socket_. A successful Bind
 * or Connect sets bound_, which Close needs before it closes the back end. Close keeps the back
 * end object, while Destroy and Reset free it.
 */
#include "media/engine/proxies/CTCP.h"

#include <sys/socket.h>

#include "media/engine/proxies/CTcpByHttpProxy.h"

CTCP::CTCP() = default;
CTCP::~CTCP() = default;

int CTCP::Create(unsigned short type, const char* host, unsigned short port, const char* user,
                 const char* password) {
    if (!Settable()) return 0;
    proxyType_ = type;
    // Settings given here replace those set before; a null host keeps them.
    if (host) {
        proxyHost_ = Cut(host);
        proxyPort_ = port;
        proxyUser_ = Cut(user);
        proxyPassword_ = Cut(password);
    }
    if (type == kProxySocks5) {
        socks5_ = std::make_unique<CSocks5Tcp>();
        socks5_->SetServer(proxyHost_.c_str(), proxyPort_, proxyUser_.c_str(),
                           proxyPassword_.c_str());
        if (!socks5_->Create()) {
            socks5_.reset();
            error_ = kSocketOptionFailed;
            return 0;
        }
        // The time-out may have been set before there was a back end to take it, so it is handed
        // over here; SetTimeout() passes later changes on directly.
        socks5_->SetReceiveWait(timeoutMs_);
    } else {
        if (type == kProxyHttpRelay) {
            // The relay location is set while the pointer still has the derived type, because
            // socket_ is declared with the base type.
            auto s = std::make_unique<CTcpByHttpProxy>();
            s->SetRelayLocation(relay_);
            socket_ = std::move(s);
            socket_->SetProxyInfo(proxyHost_.c_str(), proxyPort_, proxyUser_.c_str(),
                                  proxyPassword_.c_str());
        } else {
            socket_ = std::make_unique<CTCPSocket>();
        }
        if (!socket_->Create()) {
            socket_.reset();
            error_ = kSocketOptionFailed;
            return 0;
        }
        socket_->SetReceiveWait(timeoutMs_);
    }
    created_ = true;
    return 1;
}

int CTCP::Bind(const char* address, unsigned short* port) {
    if (bound_) {
        error_ = kSocketAlreadyBound;
        return 0;
    }
    if (!HasSocket() || !port) return Fail();
    // p carries the wanted port in and the real one out, so *port stays untouched on failure. The
    // SOCKS5 path does not read the wanted port: its request goes out with port 0 and the server's
    // choice comes back.
    uint16_t p = *port;
    if (socks5_) {
        if (!socks5_->Bind(address, &p)) {
            error_ = socks5_->Error();
            return 0;
        }
        // This is the address the server listens on for the peer, not one of this host.
        localAddress_ = socks5_->BoundAddress();
    } else {
        if (!socket_->Bind(address, &p)) return 0;
        localAddress_ = address ? address : "";
    }
    *port = p;
    localPort_ = p;
    error_ = kSocketOk;
    bound_ = true;
    return 1;
}

int CTCP::Accept() {
    if (!bound_ || !HasSocket()) {
        error_ = kSocketAlreadyBound;
        return 0;
    }
    if (socks5_) {
        // On success this is the control connection itself, which now carries the stream. socks5_
        // still owns it and closes it in its own Close().
        int fd = socks5_->Accept();
        if (fd <= 0) {
            error_ = socks5_->Error();
            return 0;
        }
        established_ = true;
        return fd;
    }
    if (!socket_->Listen()) return 0;
    return socket_->Accept();
}

// Sets the error by whether a back end exists, not by what went wrong: a failed send on a created
// socket leaves kSocketOk. A caller has to go by the result of 0, not by the error code.
int CTCP::Fail() {
    error_ = HasSocket() ? kSocketOk : kSocketNotBound;
    return 0;
}

int CTCP::Connect(const char* host, unsigned short* port) {
    if (!host || !port) return Fail();
    if (socks5_) {
        if (!socks5_->Connect(host, *port)) {
            error_ = socks5_->Error();
            return 0;
        }
        localAddress_ = socks5_->LocalAddress();
        localPort_ = socks5_->LocalPort();
    } else if (!socket_ || !socket_->Connect(host, *port)) {
        return Fail();
    }
    error_ = kSocketOk;
    peerAddress_ = host;
    peerPort_ = *port;
    // A connected socket counts as bound, so that Close() will close it and a later Bind() is
    // turned down.
    bound_ = true;
    established_ = true;
    return 1;
}

int CTCP::Send(const void* data, int length) {
    if (!HasSocket()) return Fail();
    // SendAll's -1 (no more bytes taken for now) and its 0 both come out as 0 here, so a caller
    // cannot tell them apart.
    int sent = socks5_ ? socks5_->SendAll(data, length) : socket_->SendAll(data, length);
    return sent > 0 ? 1 : Fail();
}

int CTCP::Receive(void* buffer, int size) {
    if (!HasSocket()) return Fail();
    int n = socks5_ ? socks5_->Receive(buffer, size) : socket_->Receive(buffer, size);
    // The end of the stream, a time-out and a failure all come out as 0.
    return n > 0 ? n : Fail();
}

int CTCP::Close() {
    // A connect, bind or accept under way on another thread gives up now.
    WakeUp();
    if (!bound_) {
        error_ = kSocketNotBound;
        return 0;
    }
    bound_ = false;
    established_ = false;
    if (socket_) socket_->Close();
    if (socks5_) socks5_->Close();
    return 1;
}

int CTCP::Destroy() {
    if (!created_) {
        error_ = kSocketNotCreated;
        return kSocketNotCreated;
    }
    socket_.reset();
    socks5_.reset();
    created_ = false;
    return 0;
}

int CTCP::SetTimeout(int ms) {
    timeoutMs_ = ms;
    if (socket_) socket_->SetReceiveWait(ms);
    if (socks5_) socks5_->SetReceiveWait(ms);
    return 1;
}

int CTCP::SetSockOpt(int level, int name, const void* value, int length) {
    // Through a proxy this descriptor is the connection to the proxy, so the option acts on that
    // leg and not on the one to the destination.
    int fd = Descriptor();
    if (fd < 0) return 0;
    return setsockopt(fd, level, name, value, static_cast<socklen_t>(length)) == 0 ? 1 : 0;
}

int CTCP::Descriptor() {
    if (socks5_) return socks5_->Descriptor();
    return socket_ ? socket_->Descriptor() : -1;
}

// Goes further than Destroy(): the proxy settings, the relay location and the time-out return to
// their defaults too, so they must be set again before the next Create().
void CTCP::Reset() {
    socket_.reset();
    socks5_.reset();
    created_ = bound_ = established_ = false;
    timeoutMs_ = 2000;
    proxyPort_ = 1080;
    proxyHost_.clear();
    proxyUser_.clear();
    proxyPassword_.clear();
    relay_ = {};
    localAddress_.clear();
    peerAddress_.clear();
}

int CTCP::ErrorFromState() {
    error_ = HasSocket() ? kSocketOk : kSocketNotBound;
    return 0;
}

void CTCP::WakeUp() {
    if (socket_) socket_->WakeUp();
    if (socks5_) socks5_->WakeUp();
}
