// The push client (service 400): keeps the push-server connection, logs in
// with the user id and client type as soon as the socket is up, follows the
// server's redirect, reconnects when the connection drops and hands every
// pushed text to the application's IMpsProcess.
//
// Threads: Connect, Close and SetClientType on the application's thread;
// everything else on the room client's network thread (the tasks on the
// thread that runs the client's tasks, which is the network thread here).
// Host, port and the reconnect timer are under m_mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "RoomKernel/api/IMpsKernel.h"
#include "RoomKernel/base/CMutex.h"
#include "RoomKernel/base/RunnableMethod.h"
#include "platform/foundation/Clock.h"

class IKernelService;
class IMpsProcess;
class ISdkProcess;

class CMpsKernel : public IMpsKernel {
  public:
    static constexpr uint16_t DEFAULT_CLIENT_TYPE = 26;
    // Reconnect delays after a failed attempt: 1 s, doubling up to 30 s. The
    // first reconnect after a working connection drops goes out at once.
    static constexpr int64_t FIRST_RETRY_MS = 1000;
    static constexpr int64_t MAX_RETRY_MS = 30000;
    // A connection counts as working only when it stayed up this long after
    // its login was accepted; one that drops sooner is a failure, so a server
    // that accepts and drops at once is retried with the growing delay.
    static constexpr int64_t STABLE_SESSION_MS = 10000;
    // Redirects followed at once before a working connection; further ones
    // wait for the back-off, so a redirect to itself cannot loop.
    static constexpr int MAX_REDIRECT_HOPS = 3;

    // Resolves a host name to dotted IPv4 text; false when it cannot.
    using Resolver = std::function<bool(const std::string& host, std::string* dotted)>;

    // wake: tells the network thread that the reconnect timer changed.
    CMpsKernel(platform::Clock& clock, std::function<void()> wake);
    ~CMpsKernel() override;

    void SetKernelService(IKernelService* service) { m_pService = service; }
    bool QueryKernel(int serviceId, void** out);
    void SetProcess(ISdkProcess* process);
    void SetResolver(Resolver resolver);

    // IMpsKernel
    int Connect(const char* host, unsigned short port) override;
    void Close() override;
    void SetClientType(unsigned short clientType) override;

    // Network thread: the push socket connected, was closed (the core has
    // closed it), or gave one body.
    void OnConnected();
    void OnClosed();
    void OnRecvData(const char* data, int length);
    // The task that handles one received body.
    void DealMpsPack(char* data, unsigned short length);

    // Network thread: when the reconnect timer is due (clock ms), -1 for none.
    int64_t NextTimerMs();
    void OnTimer(int64_t nowMs);

    // Connects tried by the push client itself (first connect and retries).
    int ConnectAttempts() const { return m_connectAttempts.load(); }
    // Whether the current connection's login was accepted.
    bool LoggedInForTest();
    std::string HostForTest();
    unsigned short PortForTest();

  private:
    void SendLogin();
    void OnLoginAck(uint16_t result, const char* data, uint16_t length);
    // Closes and connects again to the stored target after the back-off.
    void Reconnect();
    void ConnectNow();
    static bool DefaultResolve(const std::string& host, std::string* dotted);

    platform::Clock& m_clock;
    std::function<void()> m_wake;
    IKernelService* m_pService = nullptr;
    std::atomic<IMpsProcess*> m_pProcess{nullptr};

    CMutex m_mutex;
    std::string mstrHost GUARDED_BY(m_mutex);
    unsigned short miPort GUARDED_BY(m_mutex) = 0;
    unsigned short miClientType GUARDED_BY(m_mutex) = DEFAULT_CLIENT_TYPE;
    bool mbWantOpen GUARDED_BY(m_mutex) = false;    // Connect called, not closed since
    int64_t miRetryDueMs GUARDED_BY(m_mutex) = -1;  // reconnect timer
    int64_t miNextDelayMs GUARDED_BY(m_mutex) = 0;  // delay of the next reconnect
    int64_t miLoggedInMs GUARDED_BY(m_mutex) = -1;  // login accepted on this connection
    int miRedirectHops GUARDED_BY(m_mutex) = 0;     // redirects since a working connection
    Resolver m_resolver GUARDED_BY(m_mutex);

    std::atomic<int> m_connectAttempts{0};
    ScopedRunnableMethodFactory<CMpsKernel> m_factory{this};
};
