/*
 * Puts one datagram interface over a plain UDP socket, a SOCKS5 association or one of two relay
 * sockets, chosen in Create by proxyType_. socket_ owns the chosen object, and socks5_ is a
 * second, non-owning pointer to it that is set for SOCKS5 alone. The order is Create, Bind, then
 * sends and receives, which are refused while bound_ is false. Close ends the binding and Destroy
 * frees the object. The receives also remember the last peer, as text or as a number that
 * GetPeerAddress converts on demand.
 */
#include "media/engine/proxies/CUDP.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "media/engine/proxies/CSocks5.h"
#include "media/engine/proxies/CUdpSocketByTcp.h"
#include "platform/foundation/Log.h"

CUDP::CUDP() = default;
CUDP::~CUDP() {
    if (socket_) socket_->Close();
}

int CUDP::Create() {
    if (!Settable()) return 0;
    switch (proxyType_) {
        case kProxySocks5: {
            auto s = std::make_unique<CSocks5Udp>();
            // The raw pointer is taken before the move, which leaves s empty. It must be cleared
            // wherever socket_ is reset, or the calls that test socks5_ first would use a freed
            // object.
            socks5_ = s.get();
            socket_ = std::move(s);
            break;
        }
        case kProxyHttpRelay: {
            auto s = std::make_unique<CUdpByHttpProxy>();
            s->SetRelayLocation(relay_);
            socket_ = std::move(s);
            break;
        }
        case kProxyTcpRelay: {
            auto s = std::make_unique<CUdpSocketByTcp>();
            s->SetRelayLocation(relay_);
            socket_ = std::move(s);
            break;
        }
        default:
            socket_ = std::make_unique<CUDPSocket>();
            break;
    }
    if (!socket_->Create()) {
        socket_.reset();
        socks5_ = nullptr;
        error_ = kSocketOptionFailed;
        return 0;
    }
    // For SOCKS5 these settings have to be in place before Bind(), which is the call that opens
    // the association.
    socket_->SetProxyInfo(proxyHost_.c_str(), proxyPort_, proxyUser_.c_str(),
                          proxyPassword_.c_str());
    ReadHostAddresses();
    created_ = true;
    error_ = kSocketOk;
    return 1;
}

// The host's IPv4 addresses as the resolver gives them for the host name;
// the local address text is the last of them.
void CUDP::ReadHostAddresses() {
    // One byte less than the buffer is offered, so even a name that fills it still ends in a zero.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) == 0) hostName_ = name;
    localAddresses_.clear();
    hostent entry{};
    hostent* found = nullptr;
    // The entry found points into this buffer, so the addresses are turned into text while it
    // still exists. If the buffer is too small the lookup fails and the list stays empty.
    std::vector<char> scratch(8192);
    int error = 0;
    if (!hostName_.empty() &&
        gethostbyname_r(hostName_.c_str(), &entry, scratch.data(), scratch.size(), &found,
                        &error) == 0 &&
        found && found->h_addrtype == AF_INET && found->h_length == 4) {
        // The address list ends with a null pointer; addresses beyond the first 255 are ignored.
        for (char** a = found->h_addr_list; *a && localAddresses_.size() < 255; ++a) {
            char text[30] = {};
            inet_ntop(AF_INET, *a, text, sizeof text);
            localAddresses_.emplace_back(text);
        }
    }
    if (localAddresses_.empty())
        RC_LOGW("CUDP::Create the host name \"%s\" gave no IPv4 address", hostName_.c_str());
    localAddress_ = localAddresses_.empty() ? std::string() : localAddresses_.back();
}

int CUDP::Bind(const char* address, unsigned short port) {
    if (bound_) {
        error_ = kSocketAlreadyBound;
        return 0;
    }
    if (!created_ || !socket_) {
        error_ = kSocketNotCreated;
        return 0;
    }
    uint16_t p = port;
    if (!socket_->Bind(address, &p)) {
        // The server's code replaces error_ only when there is one. It is 0 when the server did
        // not answer in time, and error_ then keeps its earlier value.
        if (socks5_ && socks5_->Socks().Error()) error_ = socks5_->Socks().Error();
        return 0;
    }
    // For SOCKS5 the association reports the address it bound; for the other types it is the
    // caller's text, empty for null.
    bindAddress_ = socks5_ ? socks5_->BoundAddress() : (address ? address : "");
    bindPort_ = p;
    proxyPort_ = p;
    error_ = kSocketOk;
    bound_ = true;
    return 1;
}

// Gate for the sends and receives. A failed SOCKS5 send clears bound_, so the calls after it stop
// here with kSocketNotBound until a Bind() succeeds.
bool CUDP::NeedsBound() {
    if (bound_ && socket_) return true;
    error_ = kSocketNotBound;
    return false;
}

// A failed send through the SOCKS5 relay unbinds the object.
int CUDP::SocksSent(int result) {
    if (result > 0) return 1;
    error_ = kSocks5RelaySendFailed;
    bound_ = false;
    return 0;
}

int CUDP::SendTo(const void* data, int length, const char* host, unsigned short port) {
    if (!NeedsBound()) return 0;
    int n = socket_->SendTo(host, port, data, length);
    // Outside SOCKS5 a failed send costs that datagram alone: the result is 0 and the object stays
    // bound.
    return socks5_ ? SocksSent(n) : (n > 0 ? 1 : 0);
}

int CUDP::SendTo(const void* data, int length, uint32_t address, unsigned short port) {
    if (!NeedsBound()) return 0;
    int n = socket_->SendTo(address, port, data, length);
    return socks5_ ? SocksSent(n) : (n > 0 ? 1 : 0);
}

int CUDP::SendToDirect(const void* data, int length, const char* host, unsigned short port) {
    // Without SOCKS5 there is no separate direct path. For the two relay types this still goes
    // through the relay.
    if (!socks5_) return SendTo(data, length, host, port);
    if (!NeedsBound()) return 0;
    // The result does not pass through SocksSent(), so a failed direct send leaves the object
    // bound and relayed sends can go on.
    return socks5_->SendDirect(host, port, data, length) > 0 ? 1 : 0;
}

int CUDP::SendToDirect(const void* data, int length, uint32_t address, unsigned short port) {
    if (!socks5_) return SendTo(data, length, address, port);
    if (!NeedsBound()) return 0;
    return socks5_->SendDirect(address, port, data, length) > 0 ? 1 : 0;
}

int CUDP::IsSocks5Alive() {
    return socks5_ && socks5_->IsAlive() ? 1 : 0;
}

int CUDP::RecvFrom(void* buffer, int* size, char* address, unsigned short* port,
                   unsigned short* direct) {
    if (!size) return 0;
    if (!NeedsBound()) {
        *size = 0;
        return 0;
    }
    char text[16] = {};
    uint16_t p = 0;
    uint16_t viaDirect = 0;
    int n = socks5_ ? socks5_->Receive(text, &p, buffer, *size, &viaDirect)
                    : socket_->RecvFrom(text, &p, buffer, *size);
    // A time-out or failure leaves the caller's outputs, *size included, as they were passed in.
    if (n <= 0) return 0;
    *size = n;
    if (address) {
        memcpy(address, text, sizeof text);
        memcpy(peerAddress_, text, sizeof text);
        // Without this, a number left by an earlier receive would overwrite the newer text in
        // GetPeerAddress().
        peerTextOwed_ = false;
        peerPort_ = p;
    }
    if (port) *port = p;
    if (direct) *direct = viaDirect;
    return 1;
}

int CUDP::RecvFrom(void* buffer, int* size, uint32_t* address, unsigned short* port,
                   unsigned short* direct) {
    if (!size) return 0;
    if (!NeedsBound()) {
        *size = 0;
        return 0;
    }
    uint32_t a = 0;
    uint16_t p = 0;
    uint16_t viaDirect = 0;
    int n = socks5_ ? socks5_->Receive(&a, &p, buffer, *size, &viaDirect)
                    : socket_->RecvFrom(&a, &p, buffer, *size);
    if (n <= 0) return 0;
    *size = n;
    if (address) {
        *address = a;
        peerIp_ = a;
        // Marks the text in peerAddress_ as out of date. The conversion is put off until
        // GetPeerAddress() needs it, which spares the work for each datagram received.
        peerTextOwed_ = true;
        peerPort_ = p;
    }
    if (port) *port = p;
    if (direct) *direct = viaDirect;
    return 1;
}

// The one-at-a-time form of a batch: it fills out[0] and returns 1 at most, even for a count of 8.
// It receives the address as text and converts it back; text that is not a dotted IPv4 address
// gives address 0.
int IUDP::RecvBatch(UdpDatagram* out, int count, unsigned short* direct) {
    if (!out || count <= 0) return 0;
    int size = out[0].capacity;
    char text[16] = {};
    out[0].length = 0;
    if (!RecvFrom(out[0].data, &size, text, &out[0].port, direct)) return 0;
    in_addr ia{};
    out[0].address = inet_pton(AF_INET, text, &ia) == 1 ? ia.s_addr : 0;
    out[0].length = size;
    return 1;
}

int CUDP::RecvBatch(UdpDatagram* out, int count, unsigned short* direct) {
    // A batch has one direct flag for all its datagrams, while an association can receive relayed
    // and direct ones in turn, so SOCKS5 takes the single form. Bad arguments go there too and get
    // 0.
    if (socks5_ || !out || count <= 0) return IUDP::RecvBatch(out, count, direct);
    if (!NeedsBound()) return 0;
    const int n = socket_->RecvBatch(out, count);
    if (n <= 0) return 0;
    // The last datagram sets the peer, as it would after single receives: with n = 3 it is out[2].
    peerIp_ = out[n - 1].address;
    peerTextOwed_ = true;
    peerPort_ = out[n - 1].port;
    if (direct) *direct = 0;
    return n;
}

const char* CUDP::GetPeerAddress() {
    if (peerTextOwed_) {
        in_addr ia{};
        ia.s_addr = peerIp_;
        inet_ntop(AF_INET, &ia, peerAddress_, sizeof peerAddress_);
        peerTextOwed_ = false;
    }
    // This is the object's own buffer, and later receives change its text; a caller that needs to
    // keep the address must copy it.
    return peerAddress_;
}

bool CUDP::ReadsInBatches() {
    return !socks5_ && socket_ && socket_->IsPlain();
}

int CUDP::GetSockOpt(int level, int name, void* value, int* length) {
    // A negative length is refused because socklen_t is unsigned and would turn it into a huge
    // size.
    if (!created_ || !socket_ || !length || *length < 0) return 0;
    socklen_t n = static_cast<socklen_t>(*length);
    if (getsockopt(socket_->Descriptor(), level, name, value, &n) != 0) return 0;
    *length = static_cast<int>(n);
    return 1;
}

int CUDP::SetSockOpt(int level, int name, const void* value, int length) {
    if (!created_ || !socket_) {
        error_ = kSocketNotCreated;
        return 0;
    }
    if (setsockopt(socket_->Descriptor(), level, name, value, static_cast<socklen_t>(length)) !=
        0) {
        error_ = kSocketOptionFailed;
        return 0;
    }
    return 1;
}

int CUDP::Close() {
    // Closing an unbound object still returns 1, unlike CTCP::Close(), which returns 0; the error
    // code alone shows that nothing was closed.
    if (!bound_) {
        error_ = kSocketNotBound;
        return 1;
    }
    bound_ = false;
    if (socks5_)
        socks5_->CloseAll();
    else if (socket_)
        socket_->Close();
    error_ = kSocketOk;
    return 1;
}

int CUDP::Destroy() {
    if (!created_) {
        error_ = kSocketNotCreated;
        return 1;
    }
    socket_.reset();
    socks5_ = nullptr;
    created_ = false;
    bound_ = false;
    return 1;
}

int CUDP::SetTimeout(int ms) {
    timeoutMs_ = ms;
    return 1;
}

const char* CUDP::GetLocalAddress(int index) {
    if (!created_) {
        error_ = kSocketAlreadyCreated;
        return nullptr;
    }
    if (index < 0 || index >= static_cast<int>(localAddresses_.size())) return nullptr;
    // The pointer leads into localAddresses_ and is good until the next Create() rebuilds that
    // list.
    return localAddresses_[static_cast<size_t>(index)].c_str();
}

int CUDP::Reserved2() {
    return socket_ ? socket_->Reserved() : 0;
}

int CUDP::HasSocket() {
    if (socket_) {
        error_ = kSocketOk;
        return 1;
    }
    error_ = kSocketNotBound;
    return 0;
}

int CUDP::Rebind(const char* address) {
    // Through a proxy or the relay the socket's own side is the connection to
    // them: there is nothing to move.
    const bool plain =
        proxyType_ != kProxySocks5 && proxyType_ != kProxyHttpRelay && proxyType_ != kProxyTcpRelay;
    if (!plain || !bound_ || !socket_ || !address) return 0;
    // Starting from the current port asks for the same port on the new address; p comes back with
    // the one obtained. The members change after success only, so a failed move leaves the old
    // address and port on record.
    uint16_t p = bindPort_;
    if (!socket_->Rebind(address, &p)) return 0;
    bindAddress_ = address;
    bindPort_ = p;
    proxyPort_ = p;
    return 1;
}

void CUDP::WakeUp() {
    if (socket_) socket_->WakeUp();
}
