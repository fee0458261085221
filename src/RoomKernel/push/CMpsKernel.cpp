#include "RoomKernel/push/CMpsKernel.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "RoomKernel/api/IKernelService.h"
#include "RoomKernel/api/IMpsProcess.h"
#include "RoomKernel/api/ISdkProcess.h"
#include "RoomKernel/base/DeleteTask.h"
#include "RoomKernel/push/MpsPackets.h"
#include "platform/foundation/Log.h"

CMpsKernel::CMpsKernel(platform::Clock& clock, std::function<void()> wake)
    : m_clock(clock), m_wake(std::move(wake)), m_resolver(&CMpsKernel::DefaultResolve) {}

CMpsKernel::~CMpsKernel() {
    m_factory.RevokeAll();
}

bool CMpsKernel::QueryKernel(int serviceId, void** out) {
    if (!out) return false;
    if (serviceId == 400) {
        *out = static_cast<IMpsKernel*>(this);
        return true;
    }
    *out = nullptr;
    return false;
}

void CMpsKernel::SetProcess(ISdkProcess* process) {
    void* receiver = nullptr;
    if (process && !process->QueryInterface(400, &receiver)) receiver = nullptr;
    m_pProcess = static_cast<IMpsProcess*>(receiver);
}

void CMpsKernel::SetResolver(Resolver resolver) {
    CAutoLock lock(&m_mutex);
    m_resolver = resolver ? std::move(resolver) : Resolver(&CMpsKernel::DefaultResolve);
}

bool CMpsKernel::DefaultResolve(const std::string& host, std::string* dotted) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list) return false;
    char text[INET_ADDRSTRLEN] = {};
    auto* a = reinterpret_cast<sockaddr_in*>(list->ai_addr);
    bool ok = ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text) != nullptr;
    ::freeaddrinfo(list);
    if (ok) *dotted = text;
    return ok;
}

int CMpsKernel::Connect(const char* host, unsigned short port) {
    if (!host || !*host) return 0;
    std::string dotted;
    in_addr probe{};
    if (::inet_pton(AF_INET, host, &probe) == 1) {
        dotted = host;
    } else {
        Resolver resolve;
        {
            CAutoLock lock(&m_mutex);
            resolve = m_resolver;
        }
        if (!resolve(host, &dotted)) {
            RC_LOGW("CMpsKernel::Connect cannot resolve %s", host);
            return 0;
        }
    }
    const bool haveUser = m_pService && m_pService->GetUserInfo().miUserId != 0;
    {
        CAutoLock lock(&m_mutex);
        mstrHost = dotted;
        miPort = port;
        miRetryDueMs = -1;
        miNextDelayMs = 0;
        miLoggedInMs = -1;
        miRedirectHops = 0;
        mbWantOpen = haveUser;
    }
    if (!haveUser) return 1;  // stored; nothing connects without a user
    ++m_connectAttempts;
    int r = m_pService->ConnectMPS(dotted.c_str(), port);
    if (r == 0) Reconnect();
    return r == 0 ? 0 : 1;
}

void CMpsKernel::Close() {
    {
        CAutoLock lock(&m_mutex);
        mbWantOpen = false;
        miRetryDueMs = -1;
    }
    if (m_pService) m_pService->CloseMPS();
}

void CMpsKernel::SetClientType(unsigned short clientType) {
    CAutoLock lock(&m_mutex);
    miClientType = clientType;
}

void CMpsKernel::OnConnected() {
    SendLogin();
}

void CMpsKernel::SendLogin() {
    if (!m_pService) return;
    STRU_CL_TCP_MPS_PKG_LOGIN_RQ rq(static_cast<uint32_t>(m_clock.wallMs() / 1000));
    rq.miUserId = m_pService->GetUserInfo().miUserId;
    {
        CAutoLock lock(&m_mutex);
        rq.miClientType = miClientType;
    }
    char buffer[MPS_PACK_BUFFER_LEN] = {};
    int n = rq.Pack(buffer, sizeof buffer);
    if (n <= 0) {
        RC_LOGW("CMpsKernel::SendLogin cannot pack the login");
        return;
    }
    m_pService->SendMPSData(buffer, static_cast<unsigned short>(n));
}

void CMpsKernel::OnClosed() {
    // The core has already unregistered and closed the socket.
    {
        CAutoLock lock(&m_mutex);
        if (miLoggedInMs >= 0 && m_clock.nowMs() - miLoggedInMs >= STABLE_SESSION_MS) {
            miNextDelayMs = 0;  // a working connection dropped: back at once
            miRedirectHops = 0;
        }
        miLoggedInMs = -1;
    }
    Reconnect();
}

void CMpsKernel::Reconnect() {
    int64_t delay;
    {
        CAutoLock lock(&m_mutex);
        if (!mbWantOpen) return;
        delay = miNextDelayMs;
        miNextDelayMs = delay == 0 ? FIRST_RETRY_MS : std::min(delay * 2, MAX_RETRY_MS);
        if (delay > 0) miRetryDueMs = m_clock.nowMs() + delay;
    }
    if (delay == 0) {
        ConnectNow();
        return;
    }
    RC_LOGI("CMpsKernel::Reconnect in %lld ms", static_cast<long long>(delay));
    if (m_wake) m_wake();
}

void CMpsKernel::ConnectNow() {
    std::string host;
    unsigned short port;
    {
        CAutoLock lock(&m_mutex);
        if (!mbWantOpen) return;
        host = mstrHost;
        port = miPort;
    }
    if (!m_pService) return;
    ++m_connectAttempts;
    if (m_pService->ConnectMPS(host.c_str(), port) == 0) Reconnect();
}

int64_t CMpsKernel::NextTimerMs() {
    CAutoLock lock(&m_mutex);
    return miRetryDueMs;
}

void CMpsKernel::OnTimer(int64_t nowMs) {
    {
        CAutoLock lock(&m_mutex);
        if (miRetryDueMs < 0 || nowMs < miRetryDueMs) return;
        miRetryDueMs = -1;
    }
    ConnectNow();
}

void CMpsKernel::OnRecvData(const char* data, int length) {
    if (!m_pService || !data || length < 0 || length > 0xFFFF) return;
    char* copy = new char[static_cast<size_t>(length) + 1];
    std::memcpy(copy, data, static_cast<size_t>(length));
    copy[length] = 0;
    m_pService->PostTask(m_factory.NewRunnableMethod(&CMpsKernel::DealMpsPack, copy,
                                                     static_cast<unsigned short>(length)));
    m_pService->PostTask(new DeleteTask<char>(copy));
}

void CMpsKernel::DealMpsPack(char* data, unsigned short length) {
    if (!data || length < 2) return;
    const uint16_t type =
        static_cast<uint16_t>(static_cast<uint8_t>(data[0]) << 8 | static_cast<uint8_t>(data[1]));
    if (type == MPS_PKG_PUSH_MSG) {
        STRU_CL_TCP_MPS_PKG_PUSH_MSG msg;
        // A text length past the end leaves the text empty; the message
        // still arrives.
        if (msg.Unpack(data, length) != 1)
            RC_LOGW(
                "CMpsKernel::DealMpsPack push message of %u bytes: text runs past the end, "
                "delivered empty",
                length);
        IMpsProcess* receiver = m_pProcess.load();
        if (receiver) receiver->OnMpsNotify(msg.mbyCharset, msg.mpText ? msg.mpText : "");
    } else if (type == MPS_PKG_LOGIN_ACK) {
        STRU_CL_TCP_MPS_PKG_LOGIN_ACK ack;
        if (ack.Unpack(data, length) != 1) {
            RC_LOGW("CMpsKernel::DealMpsPack login answer of %u bytes dropped", length);
            return;
        }
        OnLoginAck(ack.miResult, ack.mpData, ack.miDataLen);
    }
}

void CMpsKernel::OnLoginAck(uint16_t result, const char* data, uint16_t length) {
    RC_LOGI("CMpsKernel::OnLoginAck result %u", result);
    if (result == 0) {
        // The back-off is reset only when this connection proves to last.
        CAutoLock lock(&m_mutex);
        miLoggedInMs = m_clock.nowMs();
        return;
    }
    if (result == 1 && data && length >= 6) {
        // Data bytes 0-3: the IPv4 address in network order; 4-5: the port in
        // the client's native (little-endian) order.
        in_addr addr{};
        std::memcpy(&addr.s_addr, data, 4);
        const unsigned short port = static_cast<unsigned short>(static_cast<uint8_t>(data[4]) |
                                                                static_cast<uint8_t>(data[5]) << 8);
        char text[INET_ADDRSTRLEN] = {};
        if (port != 0 && addr.s_addr != 0 && ::inet_ntop(AF_INET, &addr, text, sizeof text)) {
            bool atOnce;
            {
                CAutoLock lock(&m_mutex);
                mstrHost = text;
                miPort = port;
                miRetryDueMs = -1;
                miLoggedInMs = -1;
                atOnce = ++miRedirectHops <= MAX_REDIRECT_HOPS;
            }
            RC_LOGI("CMpsKernel::OnLoginAck redirect to %s:%u%s", text, port,
                    atOnce ? "" : " after the back-off (hop limit reached)");
            if (m_pService) m_pService->CloseMPS();
            if (atOnce)
                ConnectNow();
            else
                Reconnect();
            return;
        }
    }
    if (result == 2) {
        {
            CAutoLock lock(&m_mutex);
            mbWantOpen = false;
            miRetryDueMs = -1;
        }
        if (m_pService) m_pService->CloseMPS();
        return;
    }
    // Any other result, and a redirect without a usable target: connect
    // again to the stored server.
    if (m_pService) m_pService->CloseMPS();
    Reconnect();
}

bool CMpsKernel::LoggedInForTest() {
    CAutoLock lock(&m_mutex);
    return miLoggedInMs >= 0;
}

std::string CMpsKernel::HostForTest() {
    CAutoLock lock(&m_mutex);
    return mstrHost;
}

unsigned short CMpsKernel::PortForTest() {
    CAutoLock lock(&m_mutex);
    return miPort;
}
