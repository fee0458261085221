/*
 * Puts one UDP socket and one transfer core behind a single object: Open configures and binds the
 * socket, directly or through a proxy, and starts a new core on it. Sends, terminals and buffers
 * are passed to the running core, and those calls return 0 when there is none. Proxy details and
 * callbacks are kept here and serve the next Open, while terminals and buffers live in the core
 * and go with it. Stop ends the core's work; Close also gives up the core and the socket.
 */
#include "media/engine/transfer/CTransfer.h"

#include <sys/socket.h>

#include "media/engine/common/TransportSettings.h"
#include "media/engine/proxies/CUDP.h"
#include "media/engine/proxies/CreateSocketByName.h"
#include "media/engine/rtp/RtpPacketBuffer.h"
#include "media/engine/rtp/TransferPacket.h"
#include "media/engine/sockets/SocketErrors.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

CTransfer::CTransfer(platform::Clock& clock, const platform::Settings& settings)
    : clock_(clock), settings_(settings) {}

CTransfer::~CTransfer() {
    Close();
}

// Takes effect at the next Open, which skips the transport setting if the type is not kProxyNone.
// A null host empties the stored one, while a null user or password keeps the earlier value.
// Longer text is cut: a password of 60 characters keeps its first 49.
void CTransfer::SetProxyInfo(uint8_t type, const char* host, uint16_t port, const char* user,
                             const char* password) {
    proxyType_ = type;
    proxyHost_ = host ? std::string(host).substr(0, 256) : std::string();
    proxyPort_ = port;
    if (user) proxyUser_ = std::string(user).substr(0, 255);
    if (password) proxyPassword_ = std::string(password).substr(0, 49);
}

// The engine setting that carries the media through the relay or a proxy;
// direct UDP unless it says otherwise.
void CTransfer::ApplyTransportSetting(const media::TransportSettings& t) {
    // Open calls this only while no proxy type is set. A relay or proxy chosen here stays in the
    // fields, so later Opens use it without reading via again; direct and unknown values leave the
    // fields alone.
    const std::string& via = t.via;
    if (via == "relay") {
        proxyType_ = kProxyTcpRelay;
    } else if (via == "http") {
        proxyType_ = kProxyHttpRelay;
    } else if (via == "socks5") {
        proxyType_ = kProxySocks5;
    } else {
        if (via != "direct") RC_LOGW("CTransfer::Open unknown transport \"%s\"", via.c_str());
        return;
    }
    proxyHost_ = t.proxyHost;
    proxyPort_ = t.proxyPort;
    proxyUser_ = t.proxyUser;
    proxyPassword_ = t.proxyPassword;
}

// Kept for the next Open and not passed to a running core, whose receive thread reads its callback
// without a lock.
void CTransfer::SetDataCallback(TransferDataCallback fn, void* context) {
    dataCallback_ = fn;
    dataContext_ = context;
}

void CTransfer::SetMediaCallback(TransferMediaCallback fn, void* context) {
    mediaCallback_ = fn;
    mediaContext_ = context;
}

// Returns 1 when started or already running, 0 on failure, and kOpenProxyFailed when the proxy
// transport cannot be bound. A running transfer keeps its socket, whatever address and port are
// passed.
int CTransfer::Open(const char* localAddress, uint16_t port) {
    if (core_ && core_->Running()) return 1;
    Close();  // a stopped transfer gives up its old core and socket first
    boundToward_ = false;
    void* made = nullptr;
    if (!CreateSocketByName("UDP", &made) || !made) return 0;
    IUDP* socket = static_cast<IUDP*>(made);
    const media::TransportSettings transport = media::ReadTransportSettings(settings_);
    if (proxyType_ == kProxyNone) ApplyTransportSetting(transport);
    if (!socket->SetRelayLocation(transport.relay) || !socket->SetProxyType(proxyType_) ||
        !socket->SetProxyInfo(proxyHost_.c_str(), proxyPort_, proxyUser_.c_str(),
                              proxyPassword_.c_str()) ||
        !socket->Create()) {
        socket->Release();
        return 0;
    }
    // Done before Bind, so the first datagrams already find the larger buffer.
    SizeReceiveBuffer(socket);
    bool bound = false;
    // A proxied transport binds to port 0, so the port argument plays no part, and success skips
    // the port search below.
    if (proxyType_ != kProxyNone) {
        bound = socket->Bind(localAddress, 0) == 1;
        if (!bound) {
            RC_LOGW("CTransfer::Open the proxy transport failed (error %d)",
                    int(socket->GetError()));
            socket->Destroy();
            socket->Release();
            return kOpenProxyFailed;
        }
    }
    // Tries up to 50 ports: 4410 to 4459 when port is 0, but only 65530 to 65535 when it is 65530.
    // The counter is wider than a port, so it can pass 65535 and end the loop instead of wrapping
    // to 0.
    const unsigned first = port ? port : 4410;
    for (unsigned p = first; p < first + 50 && p <= 65535 && !bound; ++p)
        bound = socket->Bind(localAddress, static_cast<uint16_t>(p)) == 1;
    if (!bound) {
        socket->Destroy();
        socket->Release();
        return 0;
    }
    // Stored before the core is opened, so that Close releases the socket if core_->Open fails.
    socket_ = socket;
    core_ = std::make_unique<CRXTransfer>(clock_);
    core_->SetDataCallback(dataCallback_, dataContext_);
    core_->SetMediaCallback(mediaCallback_, mediaContext_);
    core_->SetEventCallback(eventCallback_, eventContext_);
    if (!core_->Open(socket_)) {
        Close();
        return 0;
    }
    return 1;
}

// 64 KB held about a third of one 1280x720 key frame: three mics' aligned
// key frames overflowed it and pictures were lost. The system may cap the
// size (net.core.rmem_max); the forced form passes the cap where allowed.
void CTransfer::SizeReceiveBuffer(IUDP* socket) {
    const int size = kReceiveBufferBytes;
    if (!socket->SetSockOpt(SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size))
        socket->SetSockOpt(SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    // Read back because the system can accept SO_RCVBUF and still grant less than was asked.
    const int granted = GrantedReceiveBuffer(socket);
    if (granted < size)
        RC_LOGW("CTransfer::Open receive buffer %d bytes of %d asked (net.core.rmem_max)", granted,
                size);
}

int CTransfer::ReceiveBufferBytes() {
    return socket_ ? GrantedReceiveBuffer(socket_) : 0;
}

int CTransfer::GrantedReceiveBuffer(IUDP* socket) {
    int value = 0;
    int length = sizeof value;
    if (!socket->GetSockOpt(SOL_SOCKET, SO_RCVBUF, &value, &length)) return 0;
    return value / 2;  // the system reports twice the size, for its own overhead
}

int CTransfer::BindToward(const char* address, uint16_t port) {
    // Succeeds once per Open, and only for a direct socket; a failed try leaves boundToward_ false
    // and may be repeated. RebindSocket refuses the receive thread, so a call from the data
    // callback moves nothing.
    if (!core_ || !core_->Running() || !socket_ || proxyType_ != kProxyNone || boundToward_)
        return 0;
    std::string local;
    if (!LocalAddressToward(address, port, &local)) {
        RC_LOGW("CTransfer::BindToward no route to %s:%u: the socket stays on every interface",
                address ? address : "", unsigned(port));
        return 0;
    }
    if (!core_->DataTransfer()->RebindSocket(local.c_str())) {
        RC_LOGW("CTransfer::BindToward %s: the socket stays on every interface", local.c_str());
        return 0;
    }
    SizeReceiveBuffer(socket_);  // the moved socket is a new one
    boundToward_ = true;
    RC_LOGI("CTransfer::BindToward bound to %s:%u", local.c_str(), unsigned(GetLocalPort()));
    return 1;
}

void CTransfer::Stop() {
    if (core_) core_->Close();
}

void CTransfer::Close() {
    // The core goes first because its threads use the socket. Both pointers end up null, so a
    // repeated call, such as the destructor's, does nothing.
    if (core_) {
        core_->Close();
        core_.reset();
    }
    if (socket_) {
        socket_->Close();
        socket_->Destroy();
        socket_->Release();
        socket_ = nullptr;
    }
}

uint16_t CTransfer::GetLocalPort() {
    return socket_ ? socket_->GetBindPort() : 0;
}

const char* CTransfer::GetLocalAddress() {
    return socket_ ? socket_->GetLocalAddressText() : "";
}

uint16_t CTransfer::GetSocketPort() {
    return socket_ ? socket_->GetPort() : 0;
}

void CTransfer::RaiseEvent(int code, void* data) {
    if (core_) core_->RaiseEvent(code, data);
}

int CTransfer::SendRtpPacket(const char* address, uint16_t port, uint16_t direct,
                             const uint8_t* packet, int length) {
    if (!core_ || !core_->Running() || !packet || length < static_cast<int>(transfer::kRtpHeader))
        return 0;
    // The low seven bits of the second byte are the RTP payload type, the top bit the marker: 0xE2
    // gives 98 and is stored, 0xE3 gives 99 and is not. Storing comes before sending, so a resend
    // request cannot arrive ahead of the stored packet.
    if ((packet[1] & 0x7f) <= 98) core_->Manager().StoreSentPacket(packet, length);
    return core_->DataTransfer()->SendRaw(packet, length, address, port, direct);
}

int CTransfer::SendRtpPacket(const char* address, uint16_t port, uint16_t direct,
                             const RtpPacketBuffer& packet) {
    return SendRtpPacket(address, port, direct, packet.GetBuffer(),
                         static_cast<int>(packet.GetPacketSize()));
}

int CTransfer::SendControl(const char* address, uint16_t port, uint16_t direct, const void* data,
                           int length, int repeat, int tries) {
    if (!core_ || !core_->Running()) return 0;
    STRU_SEND_OPTIONS options{repeat, tries, 800};
    return core_->DataTransfer()->SendControl(data, length, address, port, direct, &options);
}

int CTransfer::SendRaw(const void* data, int length, const char* address, uint16_t port,
                       uint16_t direct) {
    if (!core_ || !core_->Running()) return 0;
    return core_->DataTransfer()->SendRaw(data, length, address, port, direct);
}

int CTransfer::AddTerminal(int64_t id) {
    return core_ && core_->Running() ? core_->Manager().AddTerminal(id) : 0;
}

// This address also decides whose datagrams are taken: CRXTransfer::CheckPeers asks the manager
// for terminal addresses before it looks at the other peers.
int CTransfer::SetTerminalAddress(int64_t id, const char* address, uint16_t port, uint16_t direct) {
    return core_ && core_->Running()
               ? core_->Manager().SetTerminalAddress(id, address, port, direct)
               : 0;
}

int CTransfer::RemoveTerminal(int64_t id) {
    return core_ && core_->Running() ? core_->Manager().RemoveTerminal(id) : 0;
}

int CTransfer::CreateReceiveBuffer(int64_t terminalId, uint32_t channelId, uint8_t mediaType,
                                   int ringSize, uint8_t mode) {
    if (!core_ || !core_->Running()) return 0;
    // Every mode other than 2 passes true, so 0, 1 and 3 are alike here.
    return core_->Manager().CreateReceiveBuffer(terminalId, channelId, mediaType, ringSize,
                                                mode != 2);
}

int CTransfer::DeleteReceiveBuffer(uint32_t channelId) {
    return core_ && core_->Running() ? core_->Manager().DeleteReceiveBuffer(channelId) : 0;
}

int CTransfer::CreateSendBuffer(uint32_t channelId, uint8_t mediaType, int ringSize) {
    return core_ && core_->Running()
               ? core_->Manager().CreateSendBuffer(channelId, mediaType, ringSize)
               : 0;
}

int CTransfer::DeleteSendBuffer(uint32_t channelId) {
    return core_ && core_->Running() ? core_->Manager().DeleteSendBuffer(channelId) : 0;
}

int CTransfer::NodeNotice(int, int) {
    return 0;
}

// Unlike the data and media callbacks, a change reaches an existing core at once, because the core
// guards this one with a mutex.
void CTransfer::SetEventCallback(TransferEventCallback fn, void* context) {
    eventCallback_ = fn;
    eventContext_ = context;
    if (core_) core_->SetEventCallback(fn, context);
}

// Makes no connection: it stores the value and lets the node sink pass packets on. The result is 0
// with or without a core.
int CTransfer::P2PConnect(int, int value) {
    if (core_) {
        core_->SetNodeValue(value);
        core_->NodeEvents().SetRunning(true);
    }
    return 0;
}

void CTransfer::SetNodeFlag(int value) {
    // Without a core the value is dropped, and a later Open does not bring it back.
    if (core_) core_->Manager().SetNodeFlag(value);
}
