/*
 * Wraps one CTCPSocket as a reference-counted connection and tracks whether it is created, bound
 * and established. The usual order is proxy settings, Create, then Bind and Accept or else
 * Connect, then Send and Receive, and at the end Close and Destroy. Steps taken out of order are
 * mostly refused with 0 and a code in error_.
 */
#include "media/engine/CTCP.h"

#include <sys/socket.h>

CTCP::CTCP() = default;
CTCP::~CTCP() = default;

int CTCP::AddRef() { return ++refs_; }

int CTCP::Release() {
    // The count is copied because the object may be gone by the return. The last Release deletes
    // it, so it must come from new.
    int n = --refs_;
    if (n == 0) delete this;
    return n;
}

int CTCP::SetProxyType(unsigned short type) {
    // Proxy settings are fixed once the socket exists; Destroy or Reset opens them again.
    if (created_) {
        error_ = kSocketAlreadyCreated;
        return 0;
    }
    proxyType_ = type;
    return 1;
}

int CTCP::SetProxyInfo(const char* host, unsigned short port, const char* user,
                       const char* password) {
    if (created_) {
        error_ = kSocketAlreadyCreated;
        return 0;
    }
    // A null host clears the stored one, while a null user or password keeps the earlier value.
    // Each is cut to 256 bytes.
    proxyHost_ = host ? std::string(host).substr(0, 256) : std::string();
    proxyPort_ = port;
    if (user) proxyUser_ = std::string(user).substr(0, 256);
    if (password) proxyPassword_ = std::string(password).substr(0, 256);
    return 1;
}

int CTCP::Create(unsigned short type, const char* host, unsigned short port, const char* user,
                 const char* password) {
    if (created_) {
        error_ = kSocketAlreadyCreated;
        return 0;
    }
    if (type == kProxySocks5 || type == kProxyHttpRelay) {
        // The proxy transports are not part of this build.
        error_ = kSocketOptionFailed;
        return 0;
    }
    proxyType_ = type;
    socket_ = std::make_unique<CTCPSocket>();
    if (!socket_->Create()) {
        socket_.reset();
        error_ = kSocketOptionFailed;
        return 0;
    }
    // Applies a timeout chosen before the socket existed; SetTimeout itself covers the time after.
    socket_->SetReceiveWait(timeoutMs_);
    created_ = true;
    return 1;
}

int CTCP::Bind(const char* address, unsigned short* port) {
    if (bound_) {
        error_ = kSocketAlreadyBound;
        return 0;
    }
    if (!socket_ || !port) return Fail();
    // The socket works on a copy, so the caller's port stays unchanged when binding fails.
    uint16_t p = *port;
    if (!socket_->Bind(address, &p)) return 0;
    *port = p;
    localAddress_ = address ? address : "";
    localPort_ = p;
    bound_ = true;
    return 1;
}

int CTCP::Accept() {
    if (!bound_ || !socket_) {
        error_ = kSocketAlreadyBound;
        return 0;
    }
    if (!socket_->Listen()) return 0;
    return socket_->Accept();
}

// Gives the shared failure answer. With a socket present error_ becomes kSocketOk, so callers must
// go by the 0, not by the code.
int CTCP::Fail() {
    error_ = socket_ ? kSocketOk : kSocketNotBound;
    return 0;
}

int CTCP::Connect(const char* host, unsigned short* port) {
    if (!socket_ || !port || !socket_->Connect(host, *port)) return Fail();
    peerAddress_ = host;
    peerPort_ = *port;
    // A connected socket has a local address too. Marking it bound makes a later Bind fail and
    // lets Close accept it.
    bound_ = true;
    established_ = true;
    return 1;
}

int CTCP::Send(const void* data, int length) {
    if (!socket_) return Fail();
    // Success is 1, not the number of bytes sent.
    return socket_->SendAll(data, length) > 0 ? 1 : Fail();
}

int CTCP::Receive(void* buffer, int size) {
    if (!socket_) return Fail();
    int n = socket_->Receive(buffer, size);
    // Zero and negative answers from the socket both become 0, so the end of the stream and an
    // error look alike to the caller.
    return n > 0 ? n : Fail();
}

int CTCP::Close() {
    if (!bound_) {
        error_ = kSocketNotBound;
        return 0;
    }
    bound_ = false;
    established_ = false;
    // The socket object stays and created_ remains true, so Create is refused until Destroy or
    // Reset.
    if (socket_) socket_->Close();
    return 1;
}

// Here 0 means success, unlike in the calls above, and the error code is also the answer.
int CTCP::Destroy() {
    if (!created_) {
        error_ = kSocketNotCreated;
        return kSocketNotCreated;
    }
    socket_.reset();
    created_ = false;
    return 0;
}

int CTCP::SetTimeout(int ms) {
    timeoutMs_ = ms;
    if (socket_) socket_->SetReceiveWait(ms);
    return 1;
}

int CTCP::SetSockOpt(int level, int name, const void* value, int length) {
    if (!socket_ || socket_->Descriptor() < 0) return 0;
    // setsockopt reports success as 0, which is turned into this class's 1.
    return setsockopt(socket_->Descriptor(), level, name, value,
                      static_cast<socklen_t>(length)) == 0 ? 1 : 0;
}

int CTCP::Descriptor() { return socket_ ? socket_->Descriptor() : -1; }

// Drops the socket without needing Close or Destroy first. The reference count is left alone, so
// current holders keep their claim.
void CTCP::Reset() {
    socket_.reset();
    created_ = bound_ = established_ = false;
    timeoutMs_ = 2000;
    proxyPort_ = 1080;
    proxyHost_.clear();
    proxyUser_.clear();
    proxyPassword_.clear();
    localAddress_.clear();
    peerAddress_.clear();
}

int CTCP::ErrorFromState() {
    error_ = socket_ ? kSocketOk : kSocketNotBound;
    return 0;
}

void CTCP::WakeUp() {
    if (socket_) socket_->WakeUp();
}
