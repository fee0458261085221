/*
 * Runs the client's side of the room protocol, from entering a room to the key agreement. On the
 * network thread OnRecvData unwraps a carrier, copies the inner message and posts it; DealRoomPack
 * later checks that its room and session are still current and lets DealInner pick the handler by
 * id. A successful login starts the key agreement, and a deciphered message goes back through
 * DealInner once. The room id and the session serial are shared by all these threads, so the order
 * in which they change matters. SetKernelService must come before EnterRoom, which fails without a
 * service unless the room is already current.
 */
#include "RoomKernel/CRoomKernel.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "RoomKernel/api/IBaseProcess.h"
#include "RoomKernel/api/IKernelService.h"
#include "RoomKernel/api/IMediaProcess.h"
#include "RoomKernel/api/ISdkProcess.h"
#include "RoomKernel/api/IValueAddedProcess.h"
#include "RoomKernel/base/DeleteTask.h"
#include "RoomKernel/base/pack/RoomLoginRecords.h"
#include "platform/foundation/ByteOrder.h"
#include "platform/foundation/Log.h"

namespace {

// A record with a text longer than its field is dropped whole.
void DropOverCap(const char* where, int length) {
    RC_LOGW("CRoomKernel::%s message of %d bytes dropped: a text passes its field", where, length);
}

}  // namespace

// The services get their back pointer before the application can query them. The key thread starts
// last, when every member it writes through this pointer has been constructed.
CRoomKernel::CRoomKernel(const platform::Settings& settings) : m_settings(settings) {
    m_baseKernel.SetRoomKernelService(this);
    m_mediaKernel.SetRoomKernelService(this);
    m_valueAddedKernel.SetRoomKernelService(this);
    m_keyThread.Start(&CRoomKernel::KeyThread, this, 1, "NetWorkThread", 0);
}

// Revoking comes first, so that tasks still queued no longer call into this object. The join then
// keeps the key thread from writing into members that are about to be destroyed.
CRoomKernel::~CRoomKernel() {
    m_factory.RevokeAll();
    WaitKeyMaterial();
}

// Makes the modulus once, away from the threads that use the room. On failure it returns with the
// flag still false, which WaitKeyMaterial reports as 0.
void CRoomKernel::KeyThread(STRU_THREAD_CONTEXT* context) {
    auto* self = static_cast<CRoomKernel*>(context->mpData);
    uint32_t p[CSessionCrypt::kWords];
    if (self->m_sessionCrypt.MakePrimeModulus(p) < 0) {
        RC_LOGE("CRoomKernel::KeyThread making the prime modulus failed");
        return;
    }
    CSessionCrypt::BytesFromWords(self->m_byPrime, p);
    self->m_iPrimeBytes = CSessionCrypt::kBytes;
    self->m_iPrimeWords = CSessionCrypt::kWords;
    // Stored last and with release order: a thread that reads true with acquire also sees the
    // modulus bytes and both counts written above.
    self->m_bKeyMaterialOk.store(true, std::memory_order_release);
}

// Both the destructor and StartKeyAgreement come here, but a thread may be joined only once, hence
// call_once. The first call can block until the modulus is made; later calls just read the flag.
int CRoomKernel::WaitKeyMaterial() {
    std::call_once(m_keyJoined, [this] { m_keyThread.Join(); });
    return m_bKeyMaterialOk.load(std::memory_order_acquire) ? 1 : 0;
}

void CRoomKernel::SetKernelService(IKernelService* service) {
    m_pKernelService = service;
}

bool CRoomKernel::QueryKernel(int serviceId, void** out) {
    void* service = nullptr;
    switch (serviceId) {
        case 100:
            // The cast to the interface must come before the conversion to void*: the caller casts
            // back from void* to that interface, and with several base classes its address can
            // differ from the object's.
            service = static_cast<IBaseKernel*>(&m_baseKernel);
            break;
        case 200:
            service = static_cast<IMediaKernel*>(&m_mediaKernel);
            break;
        case 300:
            service = static_cast<IValueAddedKernel*>(&m_valueAddedKernel);
            break;
        default:
            break;
    }
    if (out) *out = service;
    return service != nullptr;
}

// Receivers that the process does not supply stay null, and a null process clears all three. Each
// QueryInterface must store a pointer of exactly the interface type cast to below, since void*
// carries no type to adjust it.
void CRoomKernel::SetProcess(ISdkProcess* process) {
    void* base = nullptr;
    void* media = nullptr;
    void* valueAdded = nullptr;
    if (process) {
        process->QueryInterface(100, &base);
        process->QueryInterface(200, &media);
        process->QueryInterface(300, &valueAdded);
    }
    m_pBaseProcess = static_cast<IBaseProcess*>(base);
    m_pMediaProcess = static_cast<IMediaProcess*>(media);
    m_pValueAddedProcess = static_cast<IValueAddedProcess*>(valueAdded);
}

// --- IRoomKernelService ------------------------------------------------------

void CRoomKernel::SetLastError(unsigned int code) {
    if (m_pKernelService) m_pKernelService->SetLastError(code);
}

// Without a kernel service the caller gets an empty user record, so it need not test for the
// service itself.
KernelUserInfo CRoomKernel::GetUserInfo() {
    return m_pKernelService ? m_pKernelService->GetUserInfo() : KernelUserInfo{};
}

int CRoomKernel::SendData(const char* data, unsigned short length) {
    return m_pKernelService ? m_pKernelService->SendCRSData(data, length) : 0;
}

// Entering the room that is already current succeeds without a new connection.
int CRoomKernel::EnterRoom(uint32_t roomId, const char* host, unsigned short port) {
    if (roomId == GetCurrRoomID()) return 1;
    if (!m_pKernelService) return 0;
    // The new serial makes queued messages of an earlier connection stale. Entering room 7 gives
    // serial 1, leaving it 2 and entering again 3; a message queued as (7, 1) then matches the
    // room but not the serial, and DealRoomPack drops it.
    m_iSession.fetch_add(1, std::memory_order_acq_rel);
    // The room must be current before ConnectCRS, because the network thread may report the
    // connection before that call returns, and OnConnected does nothing while the room id is 0.
    m_iCurrentRoomId.store(roomId, std::memory_order_release);
    if (m_pKernelService->ConnectCRS(host, port)) return 1;
    // Nothing stays registered: no room is current, a later entry retries.
    RC_LOGW("CRoomKernel::EnterRoom connecting to the room server failed (room %u)", roomId);
    m_iCurrentRoomId.store(0, std::memory_order_release);
    m_iSession.fetch_add(1, std::memory_order_acq_rel);
    return 0;
}

// Only the current room can be left: with room 7 current, LeaveRoom(5) changes nothing.
void CRoomKernel::LeaveRoom(uint32_t roomId) {
    if (roomId == 0 || roomId != GetCurrRoomID()) return;
    // Cleared before the socket closes, so that a loss reported for this close finds room 0 and
    // the application is not told of an abort it caused itself.
    m_iCurrentRoomId.store(0, std::memory_order_release);
    m_iSession.fetch_add(1, std::memory_order_acq_rel);
    if (m_pKernelService) m_pKernelService->CloseCRS();
}

void CRoomKernel::StoreValue(uint32_t value, uint32_t* out) {
    if (out) *out = value;
}

void CRoomKernel::StoreValue2(uint32_t value, uint32_t* out) {
    if (out) *out = value;
}

// --- network thread ------------------------------------------------------------

void CRoomKernel::OnConnected() {
    // A connection that serves no room (left before it connected) asks for nothing.
    if (GetCurrRoomID() == 0) return;
    // The base service takes over from here; OnVisitorIdAnswer calls the same step again once a
    // visitor id is known.
    m_baseKernel.OnRoomConnected();
}

void CRoomKernel::OnConnectionLost() {
    // Only a connection that served a current room is reported, once.
    const uint32_t room = m_iCurrentRoomId.exchange(0, std::memory_order_acq_rel);
    // The exchange above gives the room id to one caller only, so a second loss, or one after
    // LeaveRoom, sees 0 and posts nothing. The serial still moves on, which makes messages queued
    // from the lost connection stale.
    m_iSession.fetch_add(1, std::memory_order_acq_rel);
    if (room == 0 || !m_pKernelService) return;
    m_pKernelService->PostTask(m_factory.NewRunnableMethod(&CRoomKernel::NotifyConnectionAborted));
}

// Runs as a task and reads the receiver only then, so a receiver cleared after the loss is not
// called.
void CRoomKernel::NotifyConnectionAborted() {
    if (IBaseProcess* base = m_pBaseProcess.load()) base->OnConnetAborted();
}

void CRoomKernel::OnRecvData(char* data, unsigned short length) {
    if (!data || length < 2) return;
    const uint16_t id = platform::LoadLe16(reinterpret_cast<const uint8_t*>(data));
    if (id != kGeneralPackId) return;  // nothing but the carrier at the outer level

    // Only the scalars need zeros: the inner bytes are read up to their length.
    GeneralPack pack;
    pack.miRoomId = 0;
    pack.miInnerLength = 0;
    CPackStream s(data, length);
    uint16_t skip = 0;
    // The stream starts at the outer id, already checked above; reading past its two bytes puts
    // Serialize at the carrier's first field.
    s.Scalar(skip);
    if (pack.Serialize(s) < 0) {
        RC_LOGW(
            "CRoomKernel::OnRecvData dropped a carrier whose inner length %u exceeds the %d bytes "
            "received",
            pack.miInnerLength, s.Remaining());
        return;
    }
    // An inner message begins with its own two-byte id, so a length of 0 or 1 cannot be
    // dispatched.
    if (pack.miInnerLength < 2) {
        RC_LOGW("CRoomKernel::OnRecvData dropped a carrier with an inner message of %u bytes",
                pack.miInnerLength);
        return;
    }
    if (!m_pKernelService) return;
    // The carrier is a local of this call while the task runs later, so the inner bytes need a
    // buffer of their own. If the allocation fails, the message is dropped without a log line.
    char* copy = new (std::nothrow) char[pack.miInnerLength];
    if (!copy) return;
    std::memcpy(copy, pack.mszInner, pack.miInnerLength);
    // Room and serial are read now, at receipt, so that DealRoomPack can compare them with the
    // values current when the task runs.
    m_pKernelService->PostTask(m_factory.NewRunnableMethod(
        &CRoomKernel::DealRoomPack, GetCurrRoomID(), m_iSession.load(std::memory_order_acquire),
        copy, pack.miInnerLength));
    // Posted after the dispatch task, which must have finished with the bytes before they are
    // freed. It does not come from the factory, so it still frees the buffer when RevokeAll has
    // disabled the dispatch.
    m_pKernelService->PostTask(new DeleteTask<char>(copy));
}

void CRoomKernel::SendKeepAlive() {
    // Read once, so that the id tested and the id sent are the same even if the application leaves
    // the room meanwhile.
    const uint32_t room = GetCurrRoomID();
    if (room == 0) return;
    RoomKeepAlive alive{};
    alive.miUserId = GetUserInfo().miUserId;
    alive.miRoomId = room;
    char buffer[32];
    const int n = alive.PackMessage(buffer, sizeof(buffer));
    if (n > 0) SendData(buffer, static_cast<unsigned short>(n));
}

// --- task thread ---------------------------------------------------------------

void CRoomKernel::DealRoomPack(uint32_t roomId, uint32_t session, char* data,
                               unsigned short length) {
    // A message of a room (or a connection) left in the meantime.
    if (roomId == 0 || roomId != GetCurrRoomID() ||
        session != m_iSession.load(std::memory_order_acquire))
        return;
    DealInner(data, length, false);
}

// Serves plain and deciphered messages alike. The nested flag limits the recursion to one level:
// OnCipherMessage calls back with true and refuses a message that arrives with true.
void CRoomKernel::DealInner(const char* data, int length, bool nested) {
    if (length < 2) return;
    const uint16_t id = platform::LoadLe16(reinterpret_cast<const uint8_t*>(data));
    switch (id) {
        case VisitorIdAnswer::kMessageId:
            OnVisitorIdAnswer(data, length);
            return;
        case LoginRoomAnswer::kMessageId:
            OnLoginRoomAnswer(data, length);
            return;
        case RoomKeyMessageS2C::kMessageId:
            OnKeyMessage(data, length);
            return;
        case RoomCipherMessage::kMessageId:
            OnCipherMessage(data, length, nested);
            return;
        case RoomMessage5424::kMessageId:
            OnMessage5424(data, length);
            return;
        case RoomMessage5533::kMessageId:
            OnMessage5533(data, length);
            return;
        default:
            // The catalogue is asked only for ids not listed above; an id it does not take either
            // is counted as unknown.
            if (!RouteCatalogue(id, data, length)) OnUnknownMessage(id, length, nested);
            return;
    }
}

void CRoomKernel::OnUnknownMessage(uint16_t id, int length, bool nested) {
    m_iUnknownMessages.fetch_add(1, std::memory_order_relaxed);
    // One line per id: a server that keeps sending it does not fill the log.
    if (m_unknownIdsSeen.test(id)) return;
    // The set has 65536 bits, one for each value of a 16-bit id, so any id is a valid index.
    m_unknownIdsSeen.set(id);
    RC_LOGD("CRoomKernel::DealInner dropped a%s message of unknown id %u (%d bytes)",
            nested ? "n enciphered" : "", id, length);
}

// Without a base receiver the answer is ignored altogether, and the client's user stays as it was.
void CRoomKernel::OnVisitorIdAnswer(const char* data, int length) {
    IBaseProcess* base = m_pBaseProcess.load();
    if (!base) return;
    VisitorIdAnswer answer{};
    if (answer.UnpackMessage(data, length) < 0) return DropOverCap("OnVisitorIdAnswer", length);
    base->OnVisitorUserInfo(answer.miVisitorId, answer.mszNickName, answer.miPhotoNum);
    if (!m_pKernelService) return;
    // The visitor becomes the client's user (no password; the digest stays).
    KernelUserInfo user = m_pKernelService->GetUserInfo();
    user.miUserId = answer.miVisitorId;
    user.mstrUserName = answer.mszNickName;
    user.miPhotoNum = answer.miPhotoNum;
    m_pKernelService->UpdateUserInfo(user);
    // Repeats the step taken on connecting, now as the visitor, so it has to follow
    // UpdateUserInfo.
    m_baseKernel.OnRoomConnected();
}

void CRoomKernel::OnLoginRoomAnswer(const char* data, int length) {
    IBaseProcess* base = m_pBaseProcess.load();
    if (!base) return;
    auto answer = std::make_unique<LoginRoomAnswer>();
    if (answer->UnpackMessage(data, length) < 0) return DropOverCap("OnLoginRoomAnswer", length);
    if (answer->mbyResult == 0) {
        base->OnLoginSucc(answer->miToken, answer->miRoomState, answer->miRoomProperty,
                          answer->mszTopic, answer->mszSalutatory, answer->mszRoomPassword);
        // The receiver hears of the login first. Any other result leaves the key agreement
        // unstarted.
        StartKeyAgreement();
        return;
    }
    int code;
    // The server's results are folded into the receiver's codes: 1 and 2 both give 2, 3 and 4 stay
    // as they are, and anything else, such as 7, gives 1.
    switch (answer->mbyResult) {
        case 1:
        case 2:
            code = 2;
            break;
        case 3:
            code = 3;
            break;
        case 4:
            code = 4;
            break;
        default:
            code = 1;
            break;
    }
    base->OnLoginFailed(code, answer->mszReason);
}

void CRoomKernel::StartKeyAgreement() {
    if (!WaitKeyMaterial()) {
        RC_LOGE(
            "CRoomKernel::StartKeyAgreement no prime modulus: enciphered messages cannot be read");
        return;
    }
    // Kept so that the answer in OnKeyMessage carries the same user id as this opening message,
    // even if the user info changes in between.
    m_iKeyUserId = GetUserInfo().miUserId;
    RoomKeyMessage key{};
    key.miKind = 1;
    key.miUserId = m_iKeyUserId;
    key.miWordCount = static_cast<uint32_t>(m_iPrimeWords);
    key.miByteCount = static_cast<uint32_t>(m_iPrimeBytes);
    std::memcpy(key.mbyNumber, m_byPrime, sizeof(key.mbyNumber));
    char buffer[64];
    const int n = key.PackMessage(buffer, sizeof(buffer));
    if (n > 0) SendData(buffer, static_cast<unsigned short>(n));
}

// Takes the server's number, derives the key from it and sends the client's number back as kind 2.
// Clean is called on every way out once the message has been read, and only after its number has
// been copied.
void CRoomKernel::OnKeyMessage(const char* data, int length) {
    RoomKeyMessageS2C message{};
    CPackStream s(data, length);
    uint16_t id = 0;
    s.Scalar(id);
    if (message.Serialize(s) < 0) {
        RC_LOGW(
            "CRoomKernel::OnKeyMessage dropped a key message whose number of %u bytes exceeds what "
            "arrived",
            message.miByteCount);
        message.Clean();
        return;
    }
    if (message.miKind != 1) {
        message.Clean();
        return;
    }
    // B as 16 bytes; a shorter number is completed with zeros.
    uint8_t b[CSessionCrypt::kBytes] = {};
    // A number of 5 bytes fills the first 5 and leaves 11 zeros; of one with 20 bytes only the
    // first 16 are used.
    if (message.mpNumber)
        std::memcpy(b, message.mpNumber, std::min<size_t>(message.miByteCount, sizeof(b)));
    message.Clean();
    RoomKeyMessage answer{};
    answer.miKind = 2;
    answer.miUserId = m_iKeyUserId;
    answer.miWordCount = CSessionCrypt::kWords;
    answer.miByteCount = CSessionCrypt::kBytes;
    // Every server number makes a new key: the server may re-key at any time.
    if (m_sessionCrypt.AnswerServer(b, answer.mbyNumber) != 1) return;
    char buffer[64];
    const int n = answer.PackMessage(buffer, sizeof(buffer));
    if (n > 0) SendData(buffer, static_cast<unsigned short>(n));
    std::function<void()> observer;
    {
        platform::MutexLock lock(m_observerMutex);
        // Copied under the lock but called after it is released, so the observer may itself call
        // SetKeyAgreedObserver without a deadlock.
        observer = m_keyAgreedObserver;
    }
    if (observer) observer();
}

void CRoomKernel::SetKeyAgreedObserver(std::function<void()> observer) {
    platform::MutexLock lock(m_observerMutex);
    m_keyAgreedObserver = std::move(observer);
}

void CRoomKernel::OnCipherMessage(const char* data, int length, bool nested) {
    if (nested) {
        RC_LOGW(
            "CRoomKernel::OnCipherMessage dropped an enciphered message inside an enciphered "
            "message");
        return;
    }
    auto message = std::make_unique<RoomCipherMessage>();
    CPackStream s(data, length);
    uint16_t id = 0;
    s.Scalar(id);
    if (message->Serialize(s) < 0) {
        RC_LOGW(
            "CRoomKernel::OnCipherMessage dropped an enciphered message of %u bytes (%d arrived)",
            message->miLength, s.Remaining());
        return;
    }
    // Such a message is not kept for later: what arrives before the agreement is lost.
    if (!m_sessionCrypt.HasKey()) {
        RC_LOGW("CRoomKernel::OnCipherMessage dropped an enciphered message: no key agreed yet");
        return;
    }
    // Whole blocks; the bytes that did not arrive count as zeros.
    const size_t rounded = (static_cast<size_t>(message->miLength) + 15) / 16 * 16;
    std::memset(message->mbyData + message->miLength, 0, rounded - message->miLength);
    auto plain = std::make_unique<uint8_t[]>(rounded ? rounded : 1);
    if (m_sessionCrypt.Decrypt(message->mbyData, plain.get(), rounded) != 1) return;
    // The length passed on is the rounded one, so a handler may see padding after the end of the
    // real message.
    DealInner(reinterpret_cast<const char*>(plain.get()), static_cast<int>(rounded), true);
}

void CRoomKernel::OnMessage5424(const char* data, int length) {
    IBaseProcess* base = m_pBaseProcess.load();
    if (!base) return;
    auto message = std::make_unique<RoomMessage5424>();
    if (message->UnpackMessage(data, length) < 0) {
        message->Clean();
        return DropOverCap("OnMessage5424", length);
    }
    // The receiver gets a pointer that is good only during the call: the message is cleaned and
    // destroyed right after, so it must copy what it wants to keep.
    base->OnMessage5424(message.get());
    message->Clean();
}

void CRoomKernel::OnMessage5533(const char* data, int length) {
    IBaseProcess* base = m_pBaseProcess.load();
    if (!base) return;
    RoomMessage5533 message{};
    if (message.UnpackMessage(data, length) < 0) return DropOverCap("OnMessage5533", length);
    base->OnMessage5533(message.miUserId, message.miValue);
}
