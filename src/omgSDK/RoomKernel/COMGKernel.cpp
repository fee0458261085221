/*
 * Carries the account client's traffic: it seals outgoing messages into datagrams, opens and
 * checks incoming ones, and keeps the login alive. On the way out SendData fills a CSendPack,
 * hands it to the reply tracker when an answer is wanted, and SendPack enciphers it, lets
 * CheckServerSwitch redirect it and gives it to the socket. On the way in the network thread only
 * copies datagrams into the task queue; DealRecvData decodes them later, on the thread that calls
 * RunTasks. Start opens a gate for the parked network thread, and Stop closes that gate and waits
 * for the current pass before it touches the socket.
 */
#include "omgSDK/RoomKernel/COMGKernel.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "crypto/CryptoSettingKeys.h"
#include "omgSDK/RoomKernel/AccountKernelSettingKeys.h"
#include "omgSDK/RoomKernel/base/OLog.h"
#include "platform/foundation/ByteOrder.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Random.h"

namespace {

// Longest wait in Stop before it looks at m_bNetBusy again, so a missed end-of-pass event costs 50
// ms at most.
constexpr int kPassWaitMs = 50;
constexpr int kReceiveBuffer = 3000;
// Period of the heartbeat and also the longest wait of one pass.
constexpr int64_t kHeartbeatMs = 30000;
// Ten heartbeat periods without an answer before the login is renewed.
constexpr int64_t kReloginMs = 300000;
constexpr int64_t kSwitchAfterMs = 5000;

// Falls back from entry i to the first entry and then to the built-in default, so every role gets
// a host. With a single configured host all three roles hold the same name, and RoleOf then
// reports it as kFirstAlternate.
std::string Host(const std::vector<std::string>& hosts, size_t i) {
    if (i < hosts.size() && !hosts[i].empty()) return hosts[i];
    if (!hosts.empty() && !hosts[0].empty()) return hosts[0];
    return omg::keys::kHostDefault;
}

// Takes the address in network byte order, as the socket delivers it. The zeroed buffer makes a
// failed conversion return an empty string.
std::string Dotted(uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = address;
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

}  // namespace

// The network thread is started as the last step, when every member it uses exists, and it parks
// at once on m_startEvent.
COMGKernel::COMGKernel(platform::Clock& clock, platform::Settings& settings)
    : m_clock(clock),
      m_hosts{Host(settings.getStrings(omg::keys::kHosts), 0),
              Host(settings.getStrings(omg::keys::kHosts), 1),
              Host(settings.getStrings(omg::keys::kHosts), 2)},
      m_port(static_cast<uint16_t>(settings.getInt(omg::keys::kPort, omg::keys::kPortDefault))),
      m_cipher(settings.getString(crypto::keys::kSharedKey)),
      m_base(this),
      m_dealer(this),
      m_tracker(this, clock) {
    platform::registerSecret(settings.getString(crypto::keys::kSharedKey));
    {
        COAutoLock lock(&m_lock);
        // SendData and CheckServerSwitch index entry 2 directly, so it has to exist before the
        // first packet.
        m_addresses[2] = STRU_USERADDR_INFO{2, m_hosts[kDefaultHost], m_port};
        const int64_t now = m_clock.nowMs();
        // The times begin at the present; left at zero, a clock with a large reading would make
        // the heartbeat and the re-login due in the first pass.
        m_iLoginSendTime = now;
        m_iHeartbeatTime = now;
        m_iHeartbeatAnswerTime = now;
    }
    {
        // Each process starts its sequence numbers at a random point.
        COAutoLock lock(&m_sequenceLock);
        m_usSequence = static_cast<uint16_t>(platform::processRandom().next() + 1);
    }
    m_startEvent.Init();
    m_passEndEvent.Init();
    m_socket.SetOwner(this);
    m_clockJumps = m_clock.subscribe([this] { OnClockJump(); });
    m_netThread.Start([this](STRU_THREAD_CONTEXT*) { NetWorkThread(); }, this, 1, "NetWorkThread",
                      0);
}

// The order matters: Stop ends the traffic, m_bQuit is set before the event so that the woken
// thread leaves its loop instead of parking again, and the tasks bound to this object are revoked
// after the join, when that thread can add no more.
COMGKernel::~COMGKernel() {
    m_clockJumps.reset();
    Stop();
    {
        COAutoLock gate(&m_gateLock);
        m_bQuit = true;
    }
    m_startEvent.Set();
    m_select.Wake();
    m_netThread.Join();
    m_factory.RevokeAll();
}

// Waits already under way were computed from the old time; waking both sides makes them work out
// their due times again.
void COMGKernel::OnClockJump() {
    m_select.Wake();
    m_tracker.Wake();
}

// Without the wake a queued packet could sit until the pass's wait runs out, up to 30 s.
void COMGKernel::OnSendQueued() {
    m_select.Wake();
}

// From here on SendData uses this address instead of the host name, until a failover clears it.
void COMGKernel::OnHostResolved(const std::string& dotted) {
    COAutoLock lock(&m_lock);
    m_strResolved = dotted;
}

// ---- IOMGKernel -------------------------------------------------------------

bool COMGKernel::QueryKernel(int id, void** service) {
    if (service == nullptr) return false;
    // The cast comes before the conversion to void*, because the caller casts back to
    // IOBaseKernel*; storing a COBaseKernel* could give a wrong address if its bases are laid out
    // differently.
    if (id == OMG_SERVICE_BASE) {
        *service = static_cast<IOBaseKernel*>(&m_base);
        return true;
    }
    *service = nullptr;
    return false;
}

void COMGKernel::SetProcess(IOMGProcess* process) {
    void* base = nullptr;
    // Asked before m_lock is taken, since this call enters the application. If it supplies no base
    // service, base stays null and so does m_pBaseProcess.
    if (process != nullptr) process->QueryInterface(OMG_SERVICE_BASE, &base);
    COAutoLock lock(&m_lock);
    m_pRootProcess = process;
    m_pBaseProcess = process != nullptr ? static_cast<IOBaseProcess*>(base) : nullptr;
}

// DealRecvData runs inside this call, so decoding and the dispatch of messages happen on the
// caller's thread.
void COMGKernel::RunTasks() {
    m_tasks.Run();
}

// Returns a copy of the pointer with the lock already released, so the caller can call the
// application without holding m_lock.
IOBaseProcess* COMGKernel::BaseProcess() const {
    COAutoLock lock(&m_lock);
    return m_pBaseProcess;
}

// ---- Start and stop ---------------------------------------------------------

int COMGKernel::Start() {
    COAutoLock life(&m_lifecycleLock);
    {
        COAutoLock lock(&m_lock);
        if (m_bStarted) return 1;
    }
    // The network thread is parked: the socket is ours until the gate opens.
    m_socket.SetOwner(this);
    // A failure here does not stop the start: the gate still opens and the kernel counts as
    // started.
    if (m_socket.Open() == 0 || m_socket.SetOptions() == 0)
        OMG_LOG(Warn, "the socket is not ready; the next send makes a new one");
    m_select.SetSocket(&m_socket);
    m_tracker.Start();
    {
        COAutoLock gate(&m_gateLock);
        // Set before the event. A thread woken first would find the flag false and spin on the
        // manual-reset event until it changed.
        m_bNetStarted = true;
    }
    m_startEvent.Set();
    COAutoLock lock(&m_lock);
    m_bStarted = 1;
    return 1;
}

// Returns 0 whether or not it had anything to stop. m_bStarted falls last, under m_lifecycleLock,
// so a concurrent Start waits until the socket is closed.
int COMGKernel::Stop() {
    COAutoLock life(&m_lifecycleLock);
    {
        COAutoLock lock(&m_lock);
        if (!m_bStarted) return 0;
    }
    {
        COAutoLock gate(&m_gateLock);
        // Once this is false the thread can begin no new pass. The event is reset along with it,
        // or the thread would run round its loop without parking.
        m_bNetStarted = false;
        m_startEvent.Reset();
    }
    m_select.Wake();
    // Wait until the network thread has left its pass (unless this is it).
    if (std::this_thread::get_id() != m_netThreadId.load()) {
        for (;;) {
            {
                COAutoLock gate(&m_gateLock);
                if (!m_bNetBusy) break;
            }
            // The event may still be set from an earlier pass; that only causes an early look at
            // m_bNetBusy, which alone decides.
            m_passEndEvent.Wait(kPassWaitMs);
        }
    }
    // Comes before the flush and the close because the tracker's threads resend through SendPack
    // and would otherwise use a closing socket.
    m_tracker.Stop();
    // What was queued before the stop (the log-out's status change) still
    // goes out: the network thread may not have had its pass yet.
    m_socket.Flush();
    m_select.RemoveSocket();
    m_socket.Close(2);
    COAutoLock lock(&m_lock);
    m_bStarted = 0;
    return 0;
}

bool COMGKernel::IsStarted() const {
    COAutoLock lock(&m_lock);
    return m_bStarted != 0;
}

// ---- Network thread ---------------------------------------------------------

void COMGKernel::NetWorkThread() {
    m_netThreadId.store(std::this_thread::get_id());
    std::vector<char> buffer(kReceiveBuffer);
    for (;;) {
        // The event is manual-reset, so while the kernel is started this returns at once and the
        // passes follow each other.
        m_startEvent.Wait(-1);
        {
            COAutoLock gate(&m_gateLock);
            // Tested before m_bNetStarted: at destruction that flag is false, and the other order
            // would loop for ever.
            if (m_bQuit) break;
            if (!m_bNetStarted) continue;
            m_bNetBusy = true;
        }
        bool relogin = false;
        // An exception must not leave the loop: it would end the process, and m_bNetBusy has to be
        // cleared below or Stop would wait without end.
        try {
            relogin = NetworkPass(buffer.data(), kReceiveBuffer);
        } catch (const std::exception& e) {
            OMG_LOG(Error, "drops a failed pass: %s", e.what());
        }
        {
            COAutoLock gate(&m_gateLock);
            m_bNetBusy = false;
        }
        m_passEndEvent.Set();
        // Runs only after m_bNetBusy is cleared. AutoRelogin takes m_lifecycleLock, which Stop
        // holds while it waits for the pass to end; inside the pass the two would block each
        // other.
        if (relogin) AutoRelogin();
    }
}

// Gives the time to the earlier of the two checks. With both times at 1000 and now at 11000, due
// is min(31000, 301000) + 1 = 31001 and the wait 20001 ms. An overdue check gives 0, so the pass
// only polls the socket.
int COMGKernel::PassWaitMs() {
    const int64_t now = m_clock.nowMs();
    int64_t due = 0;
    {
        COAutoLock lock(&m_lock);
        // Both checks want more than their period: due a millisecond after it.
        due = std::min(m_iHeartbeatTime + kHeartbeatMs, m_iHeartbeatAnswerTime + kReloginMs) + 1;
    }
    return static_cast<int>(std::clamp<int64_t>(due - now, 0, kHeartbeatMs));
}

bool COMGKernel::NetworkPass(char* buffer, int capacity) {
    int r = m_select.Select(0, PassWaitMs());
    m_select.DealEvents(r);
    // Empties the socket before the timers are looked at: 0 ends the loop, a negative result is
    // skipped and the next datagram is tried.
    for (;;) {
        std::memset(buffer, 0, static_cast<size_t>(capacity));
        int length = 0;
        uint32_t address = 0;
        uint16_t port = 0;
        int got = m_socket.RecvData(buffer, capacity, &length, &address, &port);
        if (got == 0) break;
        if (got > 0) PostRecvTask(buffer, length, address, port);
    }
    const int64_t now = m_clock.nowMs();
    bool heartbeat = false;
    bool relogin = false;
    {
        COAutoLock lock(&m_lock);
        if (now > m_iHeartbeatTime + kHeartbeatMs) {
            // The time moves on even if SendHeartbeat then sends nothing because nobody is logged
            // in; otherwise PassWaitMs would return 0 in every pass.
            m_iHeartbeatTime = now;
            heartbeat = true;
        }
        if (now > m_iHeartbeatAnswerTime + kReloginMs) {
            // Restarts the full period, so a re-login that gets no answer is tried again after
            // another 300 s and not in the next pass.
            m_iHeartbeatAnswerTime = now;
            relogin = true;
        }
    }
    // Called after the block above because SendHeartbeat takes m_lock itself.
    if (heartbeat) SendHeartbeat();
    return relogin;
}

// Holds m_lifecycleLock throughout, so no Stop from another thread can fall between the check of
// m_bStarted and the login. The login data is copied out, which lets m_lock go before Login and
// keeps the pointers valid whatever Login does to the members.
void COMGKernel::AutoRelogin() {
    COAutoLock life(&m_lifecycleLock);
    std::string name, password, version, device, channel;
    int product = 0;
    {
        COAutoLock lock(&m_lock);
        if (!m_bStarted) return;  // stopped meanwhile: nothing to renew
        name = m_strUserName;
        password = m_strPassword;
        version = m_strVersion;
        device = m_strDeviceId;
        channel = m_strChannel;
        product = m_iProductId;
    }
    OMG_LOG(Info, "no heartbeat answer for %lld ms: logging in again",
            static_cast<long long>(kReloginMs));
    m_base.Login(name.c_str(), password.c_str(), version.c_str(), device.c_str(), channel.c_str(),
                 product);
}

void COMGKernel::SendHeartbeat() {
    STRU_RX_CL_ACS_HEARTBEAT_RQ record{};
    {
        COAutoLock lock(&m_lock);
        if (m_iUserId == 0) return;
        record.miUserId = m_iUserId;
        record.miToken = m_iToken;
    }
    char buffer[64];
    int n = OPackMessage(record, buffer, sizeof buffer);
    // Wants a reply, with two retries and a timeout of 5 s; sequence 0 makes SendData draw a new
    // number.
    if (n > 0) SendData(2, buffer, n, 1, 2, 5, 0);
}

// ---- Sending ----------------------------------------------------------------

uint16_t COMGKernel::NextSequence() {
    COAutoLock lock(&m_sequenceLock);
    m_usSequence = m_usSequence == 65535 ? 1 : static_cast<uint16_t>(m_usSequence + 1);
    return m_usSequence;
}

void COMGKernel::SetSequenceForTest(uint16_t counter) {
    COAutoLock lock(&m_sequenceLock);
    m_usSequence = counter;
}

// Addresses every packet to entry 2, whatever kind is passed. A sequence other than 0 is kept as
// given. Null data or a negative length sends nothing, while a length of 0 is a valid empty
// payload.
void COMGKernel::SendData(int64_t /*serverKind*/, const char* payload, int length, int needReply,
                          unsigned retries, int timeoutSeconds, uint16_t sequence) {
    if (payload == nullptr || length < 0) return;
    if (sequence == 0) sequence = NextSequence();
    CSendPack pack;
    pack.mbyType = 0;
    pack.mbyNeedReply = static_cast<uint8_t>(needReply);
    pack.musSequence = sequence;
    {
        COAutoLock lock(&m_lock);
        pack.miUserId = m_iUserId;
        const STRU_USERADDR_INFO& server = m_addresses[2];
        // A resolved address wins over the host in the table, which is why CheckServerSwitch has
        // to clear it when it changes servers.
        pack.mstrHost = !m_strResolved.empty() ? m_strResolved : server.mstrHost;
        pack.musPort = server.musPort;
    }
    pack.mPayload.assign(reinterpret_cast<const uint8_t*>(payload),
                         reinterpret_cast<const uint8_t*>(payload) + length);
    pack.miRetriesLeft = static_cast<int>(retries);
    pack.miTimeout = timeoutSeconds;
    pack.mbyFirst = 0;
    // Registered before sending: an answer can arrive at once, and if the packet were added
    // afterwards its removal would find nothing and the packet would be resent although answered.
    if (needReply == 1) m_tracker.AddNeedReplyPack(&pack);
    SendPack(&pack);
}

// Plain layout: first byte, payload length (2), payload, sequence (2), type, reply flag, user id
// (8), numbers low byte first. A payload of 10 bytes gives 25: payload at 3, sequence at 13, type
// at 15, flag at 16, user id at 17. Reached from the tracker's threads as well as from SendData,
// so it keeps its buffers local. DealRecvData reads the same layout; change both together.
void COMGKernel::SendPack(CSendPack* pack) {
    if (pack == nullptr) return;
    const size_t L = pack->mPayload.size();
    const size_t plainLength = L + OPACK_PLAIN_OVERHEAD;
    // Keeps the plain length within 16 bits, so the casts to unsigned short below lose nothing.
    if (plainLength > 65000) return;
    std::vector<uint8_t> plain(plainLength);
    plain[0] = pack->mbyFirst;
    platform::StoreLe16(&plain[1], static_cast<uint16_t>(L));
    if (L > 0) std::memcpy(&plain[3], pack->mPayload.data(), L);
    platform::StoreLe16(&plain[3 + L], pack->musSequence);
    plain[5 + L] = pack->mbyType;
    plain[6 + L] = pack->mbyNeedReply;
    platform::StoreLe64(&plain[7 + L], static_cast<uint64_t>(pack->miUserId));

    const unsigned short sealed =
        CBlowfish::EncryptedLength(static_cast<unsigned short>(plainLength));
    // Two bytes of length prefix, the enciphered part and four bytes of trailer. 32 enciphered
    // bytes make a datagram of 38.
    const size_t total = 2 + size_t(sealed) + 4;
    if (sealed == 0 || total > OPACK_MAX_DATAGRAM) {
        OMG_LOG(Warn, "a packet of %zu payload bytes does not fit a datagram; not sent", L);
        return;
    }
    uint8_t datagram[OPACK_MAX_DATAGRAM];
    unsigned short outLength = 0;
    if (m_cipher.Encrypt(plain.data(), static_cast<unsigned short>(plainLength), datagram + 2,
                         &outLength) != 1)
        return;
    const uint32_t trailer = OPACK_TRAILER;
    for (int i = 0; i < 4; ++i)
        datagram[2 + outLength + i] = static_cast<uint8_t>(trailer >> (8 * i));
    // The prefix counts the enciphered part and the trailer but not itself: 36 for 32 enciphered
    // bytes.
    platform::StoreLe16(datagram, static_cast<uint16_t>(outLength + 4));

    // Must come before the send because it may replace the pack's host, and after the checks above
    // so that a packet that cannot be sent causes no switch.
    CheckServerSwitch(pack);
    m_socket.SendData(pack->mstrHost.c_str(), pack->musPort, reinterpret_cast<char*>(datagram),
                      static_cast<int>(2 + outLength + 4));
}

// ---- Server failover --------------------------------------------------------

int COMGKernel::ChooseNextHost(int current, const bool tried[3], int randomBit) {
    int a, b;  // the other two hosts, in the order of the random choice (1, 0)
    switch (current) {
        case kFirstAlternate:
            a = kSecondAlternate;
            b = kDefaultHost;
            break;
        case kSecondAlternate:
            a = kFirstAlternate;
            b = kDefaultHost;
            break;
        case kDefaultHost:
            a = kFirstAlternate;
            b = kSecondAlternate;
            break;
        default:
            return kDefaultHost;
    }
    if (tried[a] != tried[b]) return tried[a] ? b : a;
    return randomBit ? a : b;
}

// The alternates are compared first, so a name configured for several roles counts as an
// alternate. An address that is none of the configured names, such as a dotted one, gives kNoHost.
int COMGKernel::RoleOf(const std::string& host) const {
    if (host == m_hosts[kFirstAlternate]) return kFirstAlternate;
    if (host == m_hosts[kSecondAlternate]) return kSecondAlternate;
    if (host == m_hosts[kDefaultHost]) return kDefaultHost;
    return kNoHost;
}

int COMGKernel::RandomBit() {
    if (m_randomForTest) return m_randomForTest() & 1;
    return static_cast<int>(platform::processRandom().next() & 1);
}

void COMGKernel::SetRandomBitForTest(std::function<int()> source) {
    COAutoLock lock(&m_lock);
    m_randomForTest = std::move(source);
}

// Runs for every packet sent, resends included, but acts only while a login answer is awaited. The
// first part picks a new host after more than 5 s of silence; the second points packets at the
// chosen host until an address is resolved.
void COMGKernel::CheckServerSwitch(CSendPack* pack) {
    COAutoLock lock(&m_lock);
    const int64_t now = m_clock.nowMs();
    if (m_bAwaitingAnswer && now - m_iLoginSendTime > kSwitchAfterMs) {
        // A resent pack can still carry the host it was built with, so the last choice, if there
        // is one, counts as the current host.
        if (!m_strLastChosen.empty())
            pack->mstrHost = m_strLastChosen;
        else
            m_strLastChosen = pack->mstrHost;
        const int current = RoleOf(pack->mstrHost);
        // Cleared before the current host is marked, which starts a new round. From the default
        // host the flags become {1,0,0} and chance picks an alternate, say the first; then {1,1,0}
        // leads to the second; then {1,1,1} leaves it to chance, and the next switch clears them.
        if (m_bTried[0] && m_bTried[1] && m_bTried[2])
            m_bTried[0] = m_bTried[1] = m_bTried[2] = false;
        if (current != kNoHost) m_bTried[current] = true;
        const int next = ChooseNextHost(current, m_bTried, RandomBit());
        OMG_LOG(Info, "no login answer from %s after %lld ms: trying %s", pack->mstrHost.c_str(),
                static_cast<long long>(now - m_iLoginSendTime), m_hosts[next].c_str());
        pack->mstrHost = m_hosts[next];
        m_strLastChosen = m_hosts[next];
        // Belongs to the host just given up; kept, it would draw new packets back there and block
        // the second part below.
        m_strResolved.clear();
        // Gives the new host its own 5 s; without this the next packet would switch again at once.
        m_iLoginSendTime = now;
    }
    if (m_bAwaitingAnswer && !m_strLastChosen.empty() && m_strResolved.empty()) {
        pack->mstrHost = m_strLastChosen;
        m_addresses[2].mstrHost = m_strLastChosen;
    }
}

// ---- Receiving --------------------------------------------------------------

void COMGKernel::PostRecvTask(const char* data, int length, uint32_t address, uint16_t port) {
    if (!m_socket.HasSentTo(address, port)) {
        OMG_LOG(Warn, "drops a datagram of %d bytes from %s:%u: not a server this login talks to",
                length, Dotted(address).c_str(), ntohs(port));
        return;
    }
    // The network thread clears and refills its buffer for the next datagram, so the task needs
    // its own copy.
    char* copy = new char[static_cast<size_t>(length)];
    std::memcpy(copy, data, static_cast<size_t>(length));
    m_tasks.Push(m_factory.NewRunnableMethod(
        &COMGKernel::DealRecvData, static_cast<unsigned int>(address),
        static_cast<unsigned short>(port), copy, static_cast<unsigned short>(length)));
    // A separate task behind the decoding one frees the copy, so DealRecvData can return early at
    // any check without releasing it.
    m_tasks.Push(new DeleteTask<char>(copy));
    IOMGProcess* root = nullptr;
    {
        COAutoLock lock(&m_lock);
        root = m_pRootProcess;
    }
    // Called after both tasks are queued and without m_lock, as it enters the application. Without
    // a root receiver the tasks wait for the next RunTasks.
    if (root != nullptr) root->OnTaskReady();
}

// Each check guards the reads after it, so their order has to stay. A datagram of 38 bytes with
// prefix 36 passes: 36 is not above 38 - 2, the enciphered part is 32 bytes, a multiple of 8. The
// port arrives in network order, and data belongs to the task queued behind this one.
void COMGKernel::DealRecvData(unsigned int address, unsigned short port, char* data,
                              unsigned short length) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    const std::string from = Dotted(address) + ":" + std::to_string(ntohs(port));
    if (length < 2) {
        OMG_LOG(Warn, "drops a datagram of %u bytes from %s: too short", unsigned(length),
                from.c_str());
        return;
    }
    // Signed and wide on purpose: a prefix below 4 makes the enciphered length negative, which is
    // caught below instead of wrapping to a huge size. Bytes beyond the announced length are
    // ignored.
    const int64_t N = platform::LoadLe16(bytes);
    if (N > int64_t(length) - 2 || N > OPACK_MAX_RECEIVED) {
        OMG_LOG(Warn, "drops a datagram from %s: it announces %lld bytes, %d follow", from.c_str(),
                static_cast<long long>(N), int(length) - 2);
        return;
    }
    const int64_t sealed = N - 4;  // the last four bytes are the trailer, not examined
    if (sealed <= 0 || sealed % 8 != 0) {
        OMG_LOG(Warn, "drops a datagram from %s: enciphered part of %lld bytes", from.c_str(),
                static_cast<long long>(sealed));
        return;
    }
    std::vector<uint8_t> plain(static_cast<size_t>(sealed));
    unsigned short plainLength = 0;
    if (m_cipher.Decrypt(bytes + 2, static_cast<unsigned short>(sealed), plain.data(),
                         &plainLength) != 1 ||
        int64_t(plainLength) + 2 > sealed) {
        OMG_LOG(Warn, "drops a datagram from %s: it does not decipher", from.c_str());
        return;
    }
    if (plainLength < OPACK_PLAIN_OVERHEAD) {
        OMG_LOG(Warn, "drops a datagram from %s: plain packet of %u bytes", from.c_str(),
                unsigned(plainLength));
        return;
    }
    const size_t L = platform::LoadLe16(&plain[1]);
    // The payload length comes from the sender. In a plain packet of 25 bytes a length of 10 just
    // fits, while 11 would push the fields behind the payload past the end.
    if (L + OPACK_PLAIN_OVERHEAD > plainLength) {
        OMG_LOG(Warn, "drops a datagram from %s: payload of %zu bytes in a plain packet of %u",
                from.c_str(), L, unsigned(plainLength));
        return;
    }
    CSendPack pack;
    pack.mbyFirst = plain[0];
    pack.mPayload.assign(plain.begin() + 3, plain.begin() + 3 + static_cast<long>(L));
    pack.musSequence = platform::LoadLe16(&plain[3 + L]);
    pack.mbyType = plain[5 + L];
    pack.mbyNeedReply = plain[6 + L];
    pack.miUserId = static_cast<int64_t>(platform::LoadLe64(&plain[7 + L]));
    pack.mstrHost = Dotted(address);
    pack.musPort = ntohs(port);

    // Type 1 ends the resending and goes on to the dispatcher; type 2 only ends it. Both come
    // before the duplicate check, so a repeated answer still stops the resends.
    if (pack.mbyType == 1) {
        m_tracker.RemoveNeedReplyPack(pack.musSequence);
    } else if (pack.mbyType == 2) {
        m_tracker.RemoveNeedReplyPack(pack.musSequence);
        return;
    }
    if (CheckDuplicate(&pack, address) < 0) {
        OMG_LOG(Debug, "drops a repeated datagram %u from %s", unsigned(pack.musSequence),
                from.c_str());
        return;
    }
    if (L < 2) {
        OMG_LOG(Warn, "drops a datagram from %s without a message id", from.c_str());
        return;
    }
    // The message id is the first two bytes of the payload and stays in the data handed on.
    const uint16_t id = platform::LoadLe16(pack.mPayload.data());
    m_dealer.DealPack(reinterpret_cast<const char*>(pack.mPayload.data()), static_cast<int>(L), id,
                      pack.musSequence, pack.miUserId, pack.mstrHost.c_str(), pack.musPort);
}

int COMGKernel::CheckDuplicate(const CSendPack* pack, uint32_t address) {
    // The filter counts in whole seconds, so 48999 ms becomes 48. The numeric address is passed
    // separately because the pack holds only its text.
    return m_duplicates.Check(pack->miUserId, pack->musSequence, address, pack->musPort,
                              static_cast<uint16_t>(pack->mPayload.size()), m_clock.nowMs() / 1000);
}

// ---- Observers --------------------------------------------------------------

uint8_t COMGKernel::GetLoginState() const {
    COAutoLock lock(&m_lock);
    return m_byLoginState;
}
int64_t COMGKernel::GetUserId() const {
    COAutoLock lock(&m_lock);
    return m_iUserId;
}
uint32_t COMGKernel::GetToken() const {
    COAutoLock lock(&m_lock);
    return m_iToken;
}
bool COMGKernel::IsAwaitingAnswer() const {
    COAutoLock lock(&m_lock);
    return m_bAwaitingAnswer != 0;
}
std::string COMGKernel::GetResolvedAddress() const {
    COAutoLock lock(&m_lock);
    return m_strResolved;
}
// Returns a copy, so the caller can keep it while a failover changes the table. It uses find
// because operator[] would insert and cannot be used in a const method.
STRU_USERADDR_INFO COMGKernel::GetServerAddress() const {
    COAutoLock lock(&m_lock);
    auto it = m_addresses.find(2);
    return it != m_addresses.end() ? it->second : STRU_USERADDR_INFO{};
}
int64_t COMGKernel::GetHeartbeatAnswerTime() const {
    COAutoLock lock(&m_lock);
    return m_iHeartbeatAnswerTime;
}
std::string COMGKernel::GetLastChosenHost() const {
    COAutoLock lock(&m_lock);
    return m_strLastChosen;
}

// ---- The one process-wide kernel -------------------------------------------

void CreateOMGKernel(IOMGKernel** kernel) {
    static COMGKernel instance;
    if (kernel != nullptr) *kernel = &instance;
}
