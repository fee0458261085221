// The room client as one object: the room session (CRoomKernel), the push
// client (CMpsKernel), the two TCP connections with their framers, the select
// loop, the task queue and the one network thread ("NetWorkThread").
//
// Threads: the application's threads call ISdkKernel and the services
// (sends only queue bytes; connect and close register and unregister
// sockets). The network thread runs the select loop, every notification, the
// receive steps, PostTask and ISdkProcess::OnTaskReady. With no socket open
// and no push reconnect pending the thread parks on the wake event; a connect
// wakes it. Stop (and the destructor) ends and joins it in bounded time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "RoomKernel/CRoomKernel.h"
#include "RoomKernel/NetSocket/CNetSelect.h"
#include "RoomKernel/NetSocket/CNetSocket.h"
#include "RoomKernel/api/IKernelService.h"
#include "RoomKernel/api/ISdkKernel.h"
#include "RoomKernel/base/CEvent.h"
#include "RoomKernel/base/CMutex.h"
#include "RoomKernel/base/CThreadGroup.h"
#include "RoomKernel/base/TaskQueue.h"
#include "RoomKernel/base/pack/CNetPack.h"
#include "RoomKernel/push/CMpsKernel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Mutex.h"

class CKernel : public IKernelService, public ISdkKernel {
  public:
    static constexpr int64_t KEEP_ALIVE_INTERVAL_MS = 30000;

    explicit CKernel(platform::Clock& clock = platform::steadyClock());
    ~CKernel() override;
    CKernel(const CKernel&) = delete;
    CKernel& operator=(const CKernel&) = delete;

    // Ends the network thread and waits for it. Idempotent.
    void Stop();

    // IKernelService
    void SetLastError(unsigned int code) override;
    KernelUserInfo GetUserInfo() override;
    void PostTask(Task* task) override;
    int SendCRSData(const char* data, unsigned short length) override;
    int ConnectCRS(const char* host, unsigned short port) override;
    void CloseCRS() override;
    int SendMPSData(const char* data, unsigned short length) override;
    int ConnectMPS(const char* host, unsigned short port) override;
    void CloseMPS() override;
    void UpdateUserInfo(const KernelUserInfo& info) override;

    // ISdkKernel
    unsigned int GetLastError() override;
    bool QueryKernel(int serviceId, void** out) override;
    void SetProcess(ISdkProcess* process) override;
    void RunTasks() override;
    void SetUserInfo(int64_t userId, const char* name, const char* password,
                     unsigned short photoNum) override;

    // Observation: passes of the network loop (each return from a wait),
    // times it parked, whether it is parked now.
    uint64_t LoopPasses() const { return m_loopPasses.load(); }
    uint64_t ParkCount() const { return m_parkCount.load(); }
    uint64_t KeepAliveSteps() const { return m_keepAliveSteps.load(); }
    bool IsParked() const { return m_parked.load(); }
    CMpsKernel& MpsKernel() { return m_mpsKernel; }
    CRoomKernel& RoomKernel() { return m_roomKernel; }
    int RegisteredSockets() { return m_select.GetFdCount(); }
    int RoomSocketState() const { return m_crsSocket.GetState(); }
    int PushSocketState() const { return m_mpsSocket.GetState(); }

  private:
    static void NetWorkThread(STRU_THREAD_CONTEXT* context);
    void Loop();
    int OpenSocket(CNetSocket& socket, const char* host, unsigned short port);
    void CloseSocket(CNetSocket& socket);
    void WakeLoop();

    static void OnSocketClosed(void* context, CNetSocket* socket, uint32_t serial);
    static void OnSocketConnected(void* context, CNetSocket* socket, uint32_t serial);
    static void OnSocketReceived(void* context, CNetSocket* socket, char* data, int length);

    platform::Clock& m_clock;

    CMutex m_userMutex;
    KernelUserInfo m_userInfo GUARDED_BY(m_userMutex);
    std::atomic<unsigned int> m_lastError{0};

    CRoomKernel m_roomKernel;
    CMpsKernel m_mpsKernel;
    std::atomic<ISdkProcess*> m_process{nullptr};

    CNetSocket m_mpsSocket;
    CNetSocket m_crsSocket;
    CNetPackCRS m_crsPack;
    CNetPackMPS m_mpsPack;
    CNetSelect m_select;
    // Connect and close of one socket, from any thread, one at a time.
    CMutex m_crsOpenMutex;
    CMutex m_mpsOpenMutex;

    CEvent m_wakeEvent;
    CEvent m_exitEvent;
    std::atomic<bool> m_stop{false};
    TaskQueue m_taskQueue;
    CThreadGroup m_threadGroup{CThreadGroup::Joinable};
    std::atomic<bool> m_parked{false};  // the thread waits on the wake event now
    int64_t m_lastKeepAliveMs;          // network thread (set before it starts)

    std::atomic<uint64_t> m_loopPasses{0};
    std::atomic<uint64_t> m_parkCount{0};
    std::atomic<uint64_t> m_keepAliveSteps{0};

    // Wakes the loop on a jump of the clock; Stop ends it (waiting for a
    // call under way) before the loop goes.
    platform::Clock::Subscription m_clockJumps;
    std::once_flag m_stopOnce;
};
