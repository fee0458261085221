// The account client: one UDP conversation with the account server (login,
// user info, user value, favourite rooms, profile and status changes), its
// network thread with the heartbeat and the automatic re-login, the choice of
// server (default, redirect, failover over three hosts), the reply tracker and
// the duplicate filter.
//
// Threads:
// - "NetWorkThread" (own, lives as long as the kernel): parks while the kernel
//   is stopped; while started it waits on the socket until a datagram comes,
//   a send is queued or the heartbeat or re-login check falls due, flushes
//   queued sends, takes received datagrams into the task queue and
//   tells the root receiver (OnTaskReady), sends the heartbeat and runs the
//   automatic re-login.
// - the reply tracker's two threads (between Start and Stop) resend through
//   SendPack.
// - the application's main thread: every service call, RunTasks (decoding and
//   callbacks), the redirect's login.
// Login members, failover state and the address table are under m_lock, never
// held across a callback into the application. Start and Stop are serialised
// by m_lifecycleLock; Stop waits for the network thread to leave its pass and
// joins the tracker threads, so it returns in bounded time.
//
// Every interval reads the Clock given at construction; a clock jump wakes the
// threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "RoomKernel/base/DeleteTask.h"
#include "RoomKernel/base/RunnableMethod.h"
#include "RoomKernel/base/TaskQueue.h"
#include "crypto/CBlowfish.h"
#include "omgSDK/RoomKernel/CDealRecvPack.h"
#include "omgSDK/RoomKernel/COBaseKernel.h"
#include "omgSDK/RoomKernel/CODuplicateFilter.h"
#include "omgSDK/RoomKernel/IOMGKernel.h"
#include "omgSDK/RoomKernel/ONetSocket/CONetSelect.h"
#include "omgSDK/RoomKernel/ONetSocket/CONetSocket.h"
#include "omgSDK/RoomKernel/base/OFramework.h"
#include "omgSDK/RoomKernel/base/pack/CNeedReplyPackMng.h"
#include "omgSDK/RoomKernel/base/pack/IOKernelService.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"

// One server address.
struct STRU_USERADDR_INFO {
    int64_t miKind = 0;    // 2: the account server
    std::string mstrHost;  // host name or dotted address; empty after a redirect
    uint16_t musPort = 0;  // host order
};

class COMGKernel : public IOKernelService, public IOMGKernel, private IONetSocketOwner {
  public:
    enum LoginState : uint8_t { kNotLoggedIn = 0, kLoggingIn = 1, kLoggedIn = 2 };
    enum HostRole { kDefaultHost = 0, kFirstAlternate = 1, kSecondAlternate = 2, kNoHost = -1 };

    // Settings (AccountKernelSettingKeys.h, CryptoSettingKeys.h): the hosts
    // (default, first and second alternate), the port, the shared key.
    explicit COMGKernel(platform::Clock& clock = platform::steadyClock(),
                        platform::Settings& settings = platform::Settings::instance());
    ~COMGKernel() override;
    COMGKernel(const COMGKernel&) = delete;
    COMGKernel& operator=(const COMGKernel&) = delete;

    // IOKernelService
    void SendData(int64_t serverKind, const char* payload, int length, int needReply,
                  unsigned retries, int timeoutSeconds, uint16_t sequence) override;
    void SendPack(CSendPack* pack) override;
    int Start() override;
    int Stop() override;

    // IOMGKernel
    bool QueryKernel(int id, void** service) override;
    void SetProcess(IOMGProcess* process) override;
    void RunTasks() override;

    // Network thread: queues a received datagram for RunTasks.
    void PostRecvTask(const char* data, int length, uint32_t address, uint16_t port);
    // Task: decodes one datagram and hands its message to the dispatcher.
    void DealRecvData(unsigned int address, unsigned short port, char* data, unsigned short length);
    int CheckDuplicate(const CSendPack* pack, uint32_t address);
    void CheckServerSwitch(CSendPack* pack);
    void SendHeartbeat();

    // The next host after current, given the tried flags of the three hosts
    // and a random bit (the failover table).
    static int ChooseNextHost(int current, const bool tried[3], int randomBit);

    // Observers (tests, diagnostics).
    uint8_t GetLoginState() const;
    int64_t GetUserId() const;
    uint32_t GetToken() const;
    bool IsStarted() const;
    bool IsAwaitingAnswer() const;
    std::string GetResolvedAddress() const;
    STRU_USERADDR_INFO GetServerAddress() const;
    int64_t GetHeartbeatAnswerTime() const;
    std::string GetLastChosenHost() const;
    static constexpr int MaxRedirectHops() { return MAX_REDIRECT_HOPS; }
    CNeedReplyPackMng& ReplyTracker() { return m_tracker; }
    // Test seams.
    void SetSequenceForTest(uint16_t counter);
    void SetRandomBitForTest(std::function<int()> source);
    void SetResolverForTest(CONetSocket::Resolver resolver) {
        m_socket.SetResolverForTest(resolver);
    }

  private:
    friend class COBaseKernel;
    friend class CDealRecvPack;

    // IONetSocketOwner
    void OnHostResolved(const std::string& dotted) override;
    void OnSendQueued() override;

    void NetWorkThread();
    // One pass over the socket and the timers; true when a re-login is due.
    bool NetworkPass(char* buffer, int capacity);
    // How long a pass waits for the socket: until the heartbeat or the
    // re-login check falls due (a send, a datagram, a stop or a jump of the
    // clock ends the wait sooner).
    int PassWaitMs();
    void AutoRelogin();
    void OnClockJump();
    uint16_t NextSequence();
    int RandomBit() REQUIRES(m_lock);
    int RoleOf(const std::string& host) const;
    IOBaseProcess* BaseProcess() const;

    platform::Clock& m_clock;
    const std::string m_hosts[3];  // default, first alternate, second alternate
    const uint16_t m_port;

    // Redirects followed within one login of the application. Past it a
    // redirect is dropped and the login takes its time-out and failover, so a
    // server that redirects to itself cannot loop the kernel.
    static constexpr int MAX_REDIRECT_HOPS = 3;

    mutable COMutex m_lock;  // the login members, failover state and address table
    int m_iRedirectHops GUARDED_BY(m_lock) = 0;
    bool m_bRedirectLogin GUARDED_BY(m_lock) = false;  // the next Login follows a redirect
    uint8_t m_bAwaitingAnswer GUARDED_BY(m_lock) = 0;
    int64_t m_iLoginSendTime GUARDED_BY(m_lock) = 0;
    std::string m_strUserName GUARDED_BY(m_lock);
    int64_t m_iUserId GUARDED_BY(m_lock) = 0;
    uint32_t m_iToken GUARDED_BY(m_lock) = 0;
    std::string m_strPassword GUARDED_BY(m_lock);  // process memory only; registered as a secret
    std::string m_strVersion GUARDED_BY(m_lock);
    std::string m_strDeviceId GUARDED_BY(m_lock);
    std::string m_strChannel GUARDED_BY(m_lock);
    uint8_t m_byLoginState GUARDED_BY(m_lock) = kNotLoggedIn;
    uint8_t m_byNoName GUARDED_BY(m_lock) = 0;
    int m_iProductId GUARDED_BY(m_lock) = 0;
    uint8_t m_bStarted GUARDED_BY(m_lock) = 0;
    IOBaseProcess* m_pBaseProcess GUARDED_BY(m_lock) = nullptr;
    std::map<int64_t, STRU_USERADDR_INFO> m_addresses GUARDED_BY(m_lock);
    int64_t m_iHeartbeatAnswerTime GUARDED_BY(m_lock) = 0;
    std::string m_strResolved GUARDED_BY(m_lock);
    int64_t m_iHeartbeatTime GUARDED_BY(m_lock) = 0;
    IOMGProcess* m_pRootProcess GUARDED_BY(m_lock) = nullptr;
    // Failover state: one set per kernel (the process has one kernel).
    std::string m_strLastChosen GUARDED_BY(m_lock);
    bool m_bTried[3] GUARDED_BY(m_lock) = {false, false, false};
    std::function<int()> m_randomForTest GUARDED_BY(m_lock);

    COMutex m_sequenceLock;
    uint16_t m_usSequence GUARDED_BY(m_sequenceLock) = 0;

    COMutex m_lifecycleLock;  // serialises Start and Stop (and the login's stop-start)

    // The network thread's gate: it uses the socket only while m_bNetStarted,
    // and says so in m_bNetBusy, so Stop can close the socket safely.
    COMutex m_gateLock;
    bool m_bNetStarted GUARDED_BY(m_gateLock) = false;
    bool m_bNetBusy GUARDED_BY(m_gateLock) = false;
    bool m_bQuit GUARDED_BY(m_gateLock) = false;
    COEvent m_startEvent{COEvent::ManualReset};
    COEvent m_passEndEvent{COEvent::AutoReset};
    std::atomic<std::thread::id> m_netThreadId{};

    CBlowfish m_cipher;
    CONetSocket m_socket;
    CONetSelect m_select;
    TaskQueue m_tasks;
    COBaseKernel m_base;
    CDealRecvPack m_dealer;
    CNeedReplyPackMng m_tracker;
    CODuplicateFilter m_duplicates;

    // Tells the kernel of a jump of the clock; the destructor ends it first
    // (waiting for a call under way).
    platform::Clock::Subscription m_clockJumps;

    COThreadGroup m_netThread;
    ScopedRunnableMethodFactory<COMGKernel> m_factory{this};
};
