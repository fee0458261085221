// The room-server protocol core inside the room client. It keeps which room
// is current, opens and closes the room connection on entering and leaving,
// takes every server message out of its carrier and dispatches it by id as a
// task, sends the keep-alive while a room is current and runs the key
// agreement whose AES key deciphers enciphered inner messages.
//
// Threads: EnterRoom, LeaveRoom and the services' sends run on the
// application's threads; OnConnected, OnConnectionLost, OnRecvData and
// SendKeepAlive on the network thread; DealRoomPack (and everything it calls:
// the receivers, the key agreement) on the thread that runs the tasks. The
// current room and the session serial are atomics; the key material is made
// once by the key thread and joined before its first use.
#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <mutex>

#include "RoomKernel/CBaseKernel.h"
#include "RoomKernel/CMediaKernel.h"
#include "RoomKernel/CValueAddedKernel.h"
#include "RoomKernel/api/IRoomKernel.h"
#include "RoomKernel/api/IRoomKernelService.h"
#include "RoomKernel/base/CThreadGroup.h"
#include "RoomKernel/base/RunnableMethod.h"
#include "crypto/session/CSessionCrypt.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Settings.h"

class IKernelService;
class ISdkProcess;
class IBaseProcess;
class IMediaProcess;
class IValueAddedProcess;

class CRoomKernel : public IRoomKernelService, public IRoomKernel {
  public:
    static constexpr uint16_t kGeneralPackId = 5326;

    // settings: the room kernel's keys (RoomKernelSettingKeys.h).
    explicit CRoomKernel(const platform::Settings& settings = platform::Settings::instance());
    ~CRoomKernel() override;
    CRoomKernel(const CRoomKernel&) = delete;
    CRoomKernel& operator=(const CRoomKernel&) = delete;

    void SetKernelService(IKernelService* service);
    // 100 base, 200 mic, 300 value-added; false and null for other ids.
    bool QueryKernel(int serviceId, void** out);
    // Asks the root receiver for the receivers 100, 200 and 300.
    void SetProcess(ISdkProcess* process);

    // Network thread: the room socket connected, closed, or gave one message.
    void OnConnected();
    void OnConnectionLost();
    void OnRecvData(char* data, unsigned short length);
    // Network thread, every 30 s: RoomKeepAlive while a room is current.
    void SendKeepAlive();

    // The dispatcher, run as a task: a message received for roomId on the
    // connection numbered session.
    void DealRoomPack(uint32_t roomId, uint32_t session, char* data, unsigned short length);

    // IRoomKernelService
    void SetLastError(unsigned int code) override;
    KernelUserInfo GetUserInfo() override;
    int SendData(const char* data, unsigned short length) override;
    int EnterRoom(uint32_t roomId, const char* host, unsigned short port) override;
    void LeaveRoom(uint32_t roomId) override;
    uint32_t GetCurrRoomID() override { return m_iCurrentRoomId.load(std::memory_order_acquire); }
    void StoreValue(uint32_t value, uint32_t* out) override;
    void StoreValue2(uint32_t value, uint32_t* out) override;

    CBaseKernel& BaseKernel() { return m_baseKernel; }
    CMediaKernel& MediaKernel() { return m_mediaKernel; }
    CValueAddedKernel& ValueAddedKernel() { return m_valueAddedKernel; }
    // Waits until the key thread has made the prime modulus; 1 when it is
    // there, 0 when making it failed.
    int WaitKeyMaterial();
    // Task thread (tests): the session crypto, e.g. to fix the exponent.
    CSessionCrypt& SessionCrypt() { return m_sessionCrypt; }
    // Inner messages dropped because no receiver knows their id (any thread).
    uint64_t UnknownMessages() const { return m_iUnknownMessages.load(std::memory_order_relaxed); }
    // Told on the task thread each time a key was agreed (tools, tests).
    void SetKeyAgreedObserver(std::function<void()> observer);

  private:
    static void KeyThread(STRU_THREAD_CONTEXT* context);

    // One inner message (its own u16 id first). nested: it came out of an
    // enciphered message, which may not hold another one.
    void DealInner(const char* data, int length, bool nested);
    // The "to me" filter of messages addressed to one user: true when the
    // record's user id is the client's own.
    bool IsToMe(int64_t userId) { return userId == GetUserInfo().miUserId; }
    // Ids of the message catalogue beyond the login phase (other files).
    // False when the id is not one of them.
    bool RouteCatalogue(uint16_t id, const char* data, int length);

    void OnVisitorIdAnswer(const char* data, int length);
    void OnLoginRoomAnswer(const char* data, int length);
    void OnKeyMessage(const char* data, int length);
    void OnCipherMessage(const char* data, int length, bool nested);
    void OnMessage5424(const char* data, int length);
    void OnMessage5533(const char* data, int length);
    // Counts an inner message of an id no receiver knows; logs the first of
    // each id at debug level.
    void OnUnknownMessage(uint16_t id, int length, bool nested);
    void StartKeyAgreement();
    void NotifyConnectionAborted();

    std::atomic<uint32_t> m_iCurrentRoomId{0};
    // One more for every entry, leave and loss: a task of an earlier
    // connection is dropped even when the same room is current again.
    std::atomic<uint32_t> m_iSession{0};
    IKernelService* m_pKernelService = nullptr;
    CSessionCrypt m_sessionCrypt;
    // The prime modulus: its bytes, byte length and word count (written
    // once by the key thread, read after WaitKeyMaterial).
    uint8_t m_byPrime[CSessionCrypt::kBytes] = {};
    int m_iPrimeBytes = 0;
    int m_iPrimeWords = 0;
    std::atomic<bool> m_bKeyMaterialOk{false};
    std::once_flag m_keyJoined;
    // Task thread: the user of the running agreement.
    int64_t m_iKeyUserId = 0;
    // Task thread: the unknown ids already logged.
    std::bitset<65536> m_unknownIdsSeen;
    std::atomic<uint64_t> m_iUnknownMessages{0};
    CThreadGroup m_keyThread{CThreadGroup::Joinable};
    platform::Mutex m_observerMutex;
    std::function<void()> m_keyAgreedObserver GUARDED_BY(m_observerMutex);

    CBaseKernel m_baseKernel;
    CMediaKernel m_mediaKernel;
    CValueAddedKernel m_valueAddedKernel;

    const platform::Settings& m_settings;
    std::atomic<IBaseProcess*> m_pBaseProcess{nullptr};
    std::atomic<IMediaProcess*> m_pMediaProcess{nullptr};
    std::atomic<IValueAddedProcess*> m_pValueAddedProcess{nullptr};

    // Last member: tasks still queued when the core goes do nothing.
    ScopedRunnableMethodFactory<CRoomKernel> m_factory{this};
};
