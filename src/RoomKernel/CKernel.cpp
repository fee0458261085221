/*
 * Owns the room (CRS) and MPS connections and the one network thread that drives them. The loop
 * selects on both sockets, and the static callbacks pass each event on to the room kernel or the
 * MPS kernel. Other threads may open, close and send; they then wake the loop so it takes notice.
 * Tasks go the other way: PostTask queues them and RunTasks runs them on its caller's thread.
 */
#include "RoomKernel/CKernel.h"

#include <algorithm>
#include <cstring>

#include "RoomKernel/api/ISdkProcess.h"
#include "RoomKernel/base/CCommon.h"
#include "platform/foundation/Log.h"

CKernel::CKernel(platform::Clock& clock)
    : m_clock(clock), m_mpsKernel(clock, [this] { WakeLoop(); }) {
    m_select.SetCallbacks(&CKernel::OnSocketClosed, &CKernel::OnSocketConnected,
                          &CKernel::OnSocketReceived, this);
    m_roomKernel.SetKernelService(this);
    m_mpsKernel.SetKernelService(this);
    m_lastKeepAliveMs = m_clock.nowMs();
    m_crsSocket.SetNetPack(&m_crsPack);
    m_mpsSocket.SetNetPack(&m_mpsPack);
    m_wakeEvent.Init();
    m_exitEvent.Init();
    // A jump of the clock makes the timeout of a running Select wrong, so the loop is woken to
    // work it out again.
    m_clockJumps = m_clock.subscribe([this] { m_select.Wakeup(); });
    // Last, because the thread at once uses everything set up above.
    m_threadGroup.Start(&CKernel::NetWorkThread, this, 1, "NetWorkThread", 0);
}

CKernel::~CKernel() {
    Stop();
}

void CKernel::Stop() {
    // Runs once, though the destructor calls it again after an explicit Stop(). The flag is set
    // before the wakes, and both wakes are needed because the loop may be parked or in Select. The
    // events are destroyed only after the join, as the loop uses them until its end.
    std::call_once(m_stopOnce, [this] {
        m_clockJumps.reset();
        m_stop = true;
        m_wakeEvent.Set();
        m_select.Wakeup();
        m_threadGroup.Join();
        m_wakeEvent.Destroy();
        m_exitEvent.Destroy();
    });
}

void CKernel::NetWorkThread(STRU_THREAD_CONTEXT* context) {
    static_cast<CKernel*>(context->mpData)->Loop();
}

void CKernel::WakeLoop() {
    m_wakeEvent.Set();
    m_select.Wakeup();
}

void CKernel::Loop() {
    while (!m_stop) {
        // Nothing to watch and no reconnect to make: wait for a connect.
        if (m_select.GetFdCount() == 0 && m_mpsKernel.NextTimerMs() < 0) {
            ++m_parkCount;
            m_parked = true;
            // Waits without a limit. Afterwards the conditions are tested afresh, so a wake with
            // nothing to do just parks the loop again.
            m_wakeEvent.Wait(-1);
            m_parked = false;
            ++m_loopPasses;
            continue;
        }
        m_parked = false;
        int64_t now = m_clock.nowMs();
        int64_t timeout = CNetSelect::SELECT_TIMEOUT_MS;
        // The extra 1 matches the strict ">" below: with an interval of 10000, a last step at 0
        // and now at 4000, the wait is at most 6001 and ends at 10001, when the step is due. An
        // overdue step gives 0, not a negative timeout.
        timeout = std::min(
            timeout, std::max<int64_t>(0, m_lastKeepAliveMs + KEEP_ALIVE_INTERVAL_MS + 1 - now));
        const int64_t retryDue = m_mpsKernel.NextTimerMs();
        if (retryDue >= 0) timeout = std::min(timeout, std::max<int64_t>(0, retryDue - now));

        const int ready = m_select.Select(static_cast<int>(timeout));
        ++m_loopPasses;
        // Tested again after the wait so no event is handed out once Stop() has begun.
        if (m_stop) break;
        m_select.DealEvents(ready);

        now = m_clock.nowMs();
        if (now - m_lastKeepAliveMs > KEEP_ALIVE_INTERVAL_MS) {
            m_roomKernel.SendKeepAlive();
            ++m_keepAliveSteps;
            // Set to now, not moved on by one interval, so steps missed during a long pause aren't
            // made up in a burst.
            m_lastKeepAliveMs = now;
        }
        m_mpsKernel.OnTimer(now);
    }
    m_exitEvent.Set();
}

// --- IKernelService ----------------------------------------------------------

void CKernel::SetLastError(unsigned int code) {
    m_lastError = code;
}

KernelUserInfo CKernel::GetUserInfo() {
    CAutoLock lock(&m_userMutex);
    return m_userInfo;
}

void CKernel::UpdateUserInfo(const KernelUserInfo& info) {
    if (!info.mstrPassDigest.empty()) platform::registerSecret(info.mstrPassDigest);
    CAutoLock lock(&m_userMutex);
    m_userInfo = info;
}

void CKernel::PostTask(Task* task) {
    if (!task) return;
    // Pushed before the process is told, so the task is there if it runs the queue at once.
    // Without a process it stays queued until RunTasks().
    m_taskQueue.Push(task);
    if (ISdkProcess* process = m_process.load()) process->OnTaskReady();
}

int CKernel::SendCRSData(const char* data, unsigned short length) {
    // Bytes queued on a closed socket would go out first on the next
    // connection, to whatever room it serves: refuse them.
    if (m_crsSocket.GetState() == CNetSocket::STATE_CLOSED) return 0;
    const int r = m_crsSocket.SendData(data, length);
    // The loop may be deep in a Select that began before this data was queued.
    if (r) m_select.Wakeup();
    return r;
}

int CKernel::SendMPSData(const char* data, unsigned short length) {
    if (m_mpsSocket.GetState() == CNetSocket::STATE_CLOSED) return 0;
    const int r = m_mpsSocket.SendData(data, length);
    if (r) m_select.Wakeup();
    return r;
}

// The caller holds the socket's open mutex. An open socket is closed first, so each call starts a
// new connection.
int CKernel::OpenSocket(CNetSocket& socket, const char* host, unsigned short port) {
    if (socket.GetSocket() >= 0) CloseSocket(socket);
    if (!socket.Create()) return 0;
    // Connect before registering: a connect that fails at once leaves
    // nothing registered, and the loop never watches a socket that is not
    // connecting yet.
    if (!socket.SetOptions() || !socket.Connect(host, port) || !m_select.Addfd(&socket)) {
        socket.Close(2);
        return 0;
    }
    // A parked loop isn't in Select, so it takes the event to make it see the new socket.
    m_wakeEvent.Set();
    return 1;
}

void CKernel::CloseSocket(CNetSocket& socket) {
    // Taken off the watch list before the close, as the system may give a closed descriptor's
    // number to another file.
    m_select.Delfd(&socket);
    socket.Close(2);
}

int CKernel::ConnectCRS(const char* host, unsigned short port) {
    CAutoLock lock(&m_crsOpenMutex);
    return OpenSocket(m_crsSocket, host, port);
}

void CKernel::CloseCRS() {
    CAutoLock lock(&m_crsOpenMutex);
    CloseSocket(m_crsSocket);
}

int CKernel::ConnectMPS(const char* host, unsigned short port) {
    // Keeps the state test and the opening one step, so two callers can't both open. Unlike
    // ConnectCRS, this leaves a connection that is open or under way alone and returns its state.
    CAutoLock lock(&m_mpsOpenMutex);
    const int state = m_mpsSocket.GetState();
    if (state == CNetSocket::STATE_CONNECTING || state == CNetSocket::STATE_CONNECTED) return state;
    return OpenSocket(m_mpsSocket, host, port);
}

void CKernel::CloseMPS() {
    CAutoLock lock(&m_mpsOpenMutex);
    CloseSocket(m_mpsSocket);
}

// --- Notifications of the select loop (network thread) ------------------------

void CKernel::OnSocketClosed(void* context, CNetSocket* socket, uint32_t serial) {
    auto* k = static_cast<CKernel*>(context);
    if (socket == &k->m_crsSocket) {
        {
            // The serial tells which connection the event was for. It is compared under the open
            // mutex because another thread may have closed or reopened the socket since; the late
            // event must not close the new connection. The kernel is told after the lock is gone,
            // so it may connect again.
            CAutoLock lock(&k->m_crsOpenMutex);
            if (socket->Serial() != serial) return;  // already closed or reopened
            k->CloseSocket(*socket);
        }
        k->m_roomKernel.OnConnectionLost();
    } else if (socket == &k->m_mpsSocket) {
        {
            CAutoLock lock(&k->m_mpsOpenMutex);
            if (socket->Serial() != serial) return;
            k->CloseSocket(*socket);
        }
        k->m_mpsKernel.OnClosed();
    }
}

void CKernel::OnSocketConnected(void* context, CNetSocket* socket, uint32_t serial) {
    auto* k = static_cast<CKernel*>(context);
    if (socket->Serial() != serial) return;
    if (socket == &k->m_crsSocket)
        k->m_roomKernel.OnConnected();
    else if (socket == &k->m_mpsSocket)
        k->m_mpsKernel.OnConnected();
}

void CKernel::OnSocketReceived(void* context, CNetSocket* socket, char* data, int length) {
    auto* k = static_cast<CKernel*>(context);
    if (socket == &k->m_crsSocket) {
        // Guards the narrowing: 65536 would turn into 0.
        if (length >= 0 && length <= 0xFFFF)
            k->m_roomKernel.OnRecvData(data, static_cast<unsigned short>(length));
    } else if (socket == &k->m_mpsSocket) {
        k->m_mpsKernel.OnRecvData(data, length);
    }
}

// --- ISdkKernel ----------------------------------------------------------------

unsigned int CKernel::GetLastError() {
    return m_lastError;
}

// The result is cleared first, so an unknown id leaves null along with false.
bool CKernel::QueryKernel(int serviceId, void** out) {
    if (!out) return false;
    *out = nullptr;
    if (serviceId == 100 || serviceId == 200 || serviceId == 300)
        return m_roomKernel.QueryKernel(serviceId, out);
    if (serviceId == 400) return m_mpsKernel.QueryKernel(serviceId, out);
    return false;
}

void CKernel::SetProcess(ISdkProcess* process) {
    m_process = process;
    m_roomKernel.SetProcess(process);
    m_mpsKernel.SetProcess(process);
}

void CKernel::RunTasks() {
    m_taskQueue.Run();
}

void CKernel::SetUserInfo(int64_t userId, const char* name, const char* password,
                          unsigned short photoNum) {
    const char* pass = password ? password : "";
    char hex[33] = {};
    // A null password is hashed as an empty text. Only a part of the digest is kept in the user
    // info, not the password itself.
    CCommon::MakeMD5WithBuffer32(pass, static_cast<int>(std::strlen(pass)), hex);
    KernelUserInfo info;
    info.miUserId = userId;
    info.miPhotoNum = photoNum;
    info.mstrUserName = name ? name : "";
    info.mstrPassDigest.assign(hex + 5, 24);  // characters 6 to 29
    platform::registerSecret(pass);
    platform::registerSecret(info.mstrPassDigest);
    CAutoLock lock(&m_userMutex);
    m_userInfo = info;
}

void CreateSdkKernel(ISdkKernel** out) {
    RC_LOGI("SDKKernel Version 1.0.0.3 Build");
    // Every call gives this same object. It belongs to the program, not the caller, and its
    // destructor stops the network thread at exit.
    static CKernel kernel;  // made on the first call, after the settings are loaded
    if (out) *out = &kernel;
}
