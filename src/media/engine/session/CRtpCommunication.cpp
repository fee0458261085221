/*
 * Holds the client's control conversation with the media server: joins, leaves, keep-alives and
 * receive-state requests go out through the endpoint, and the answers come back on its control
 * callback. ConnectServer marks a join as pending and, on the first connect, starts a thread whose
 * passes resend the join, probe after a stall and send the keep-alive. Dispatch hands each answer
 * to its handler, which may settle the join or raise an event. joinMutex_ keeps connects, join
 * answers and the join timeout apart; join events are raised after it is released, so a listener
 * can call ConnectServer, which takes it again. Close returns everything to the unconnected state.
 */
#include "media/engine/session/CRtpCommunication.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstring>

#include "media/engine/rtp/ControlPayloadType.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadName.h"

namespace {

// The primary server of the process: set by the first connect, cleared by
// the reset.
platform::Mutex g_serverMutex;
// Room for 19 characters and the terminator, the same limit ConnectServer puts on an address.
char mszServerIPAddr[20] GUARDED_BY(g_serverMutex) = {};
uint16_t musServerPort GUARDED_BY(g_serverMutex) = 0;

// A null address is stored as an empty string, which ServerAddress reports as no server.
void SetPrimary(const char* address, uint16_t port) {
    platform::MutexLock lock(g_serverMutex);
    std::snprintf(mszServerIPAddr, sizeof mszServerIPAddr, "%s", address ? address : "");
    musServerPort = port;
}

// The decimal text is what gets registered as a secret and what the log lines pass to redact, so
// both must use this one form.
std::string TokenText(uint32_t token) {
    return std::to_string(token);
}

// Gives each mic two neighbouring slots, for media types 1 and 2: mic 1 has slots 0 and 1, mic 2
// has slots 2 and 3. Mic 0 with type 1 gives -2, so callers must check the range before indexing.
int CounterIndex(uint32_t micIndex, uint32_t mediaType) {
    return int(int64_t(mediaType) + 2 * int64_t(micIndex) - 3);
}

}  // namespace

// Either output may be null. The outputs are written even when the result is false, in which case
// the address may be empty or the port 0.
bool CRtpCommunication::ServerAddress(std::string* address, uint16_t* port) {
    platform::MutexLock lock(g_serverMutex);
    if (address) *address = mszServerIPAddr;
    if (port) *port = musServerPort;
    return mszServerIPAddr[0] != 0 && musServerPort != 0;
}

CRtpCommunication::CRtpCommunication(platform::Clock& clock) : clock_(clock), aliveWaiter_(clock) {
    Initialized();
}

// Close already stops the thread when there is an endpoint; the second stop covers an object
// without one and finds nothing to join otherwise.
CRtpCommunication::~CRtpCommunication() {
    if (Endpoint() != nullptr) Close();
    AliveConnectStop();
}

// Returns to the state before any connect. joinMutex_ is held throughout and the token, counter
// and server mutexes are taken inside it, so code holding one of those must not go on to take
// joinMutex_.
void CRtpCommunication::Initialized() {
    RC_LOGD("CRtpCommunication::Initialized");
    platform::MutexLock join(joinMutex_);
    joinedAtPrimary_ = 0;
    strTokenFlag_ = false;
    // With no endpoint, the next ConnectServer counts as the first one again.
    endpoint_ = nullptr;
    {
        platform::MutexLock lock(tokenMutex_);
        token_ = 0;
    }
    mi64UserID_ = 0;
    awResult_ = 0;
    miConnTime_ = 0;
    tokenAnswerSeen_ = 0;
    stallCount_ = 0;
    stallFlag_ = 0;
    stallCountdown_ = 0;
    emptyStalls_ = 0;
    // Negative means no notice seen yet, so the first one is accepted whatever its number.
    mulMicNotifySequenceNumber_ = -1;
    serverSession_ = 0;
    silentAtMs_ = INT64_MIN;
    {
        platform::MutexLock lock(counterMutex_);
        std::fill(std::begin(recvStateCounters_), std::end(recvStateCounters_), 0u);
    }
    SetPrimary("", 0);
}

// Function and context change together under the lock, so Raise cannot pair one listener's
// function with another's context.
void CRtpCommunication::SetEventCallback(RtpEventCallback fn, void* context) {
    platform::MutexLock lock(eventMutex_);
    eventCallback_ = fn;
    eventContext_ = context;
}

void CRtpCommunication::SetTocken(uint32_t token, const char* strToken, uint32_t clientId) {
    // The tokens authorise the join: masked in every log line from now on.
    platform::registerSecret(TokenText(token));
    if (strToken) platform::registerSecret(strToken);
    {
        platform::MutexLock lock(tokenMutex_);
        token_ = token;
        // The join sends the token block in full, so the bytes behind a shorter new token must not
        // keep the tail of an older one.
        std::memset(strToken_, 0, sizeof strToken_);
        if (strToken) std::snprintf(strToken_, sizeof strToken_, "%s", strToken);
        clientId_ = clientId;
    }
    // Selects the string-token join, even when strToken is null, and with it the layout in which
    // DealEnterBroadCastRSExt reads the answer.
    strTokenFlag_ = true;
    RC_LOGI("CRtpCommunication::SetTocken:%s,strToken:%s,clientID:%u",
            platform::redact(TokenText(token)).c_str(),
            platform::redact(strToken ? strToken : "").c_str(), clientId);
}

void CRtpCommunication::SetTocken(uint32_t token) {
    platform::registerSecret(TokenText(token));
    {
        platform::MutexLock lock(tokenMutex_);
        token_ = token;
        std::memset(strToken_, 0, sizeof strToken_);
    }
    strTokenFlag_ = false;
    RC_LOGI("CRtpCommunication::SetTocken:%s", platform::redact(TokenText(token)).c_str());
}

// The first connect fixes the endpoint, user id, primary server and terminal. A later one leaves
// those alone and records its server as the alternate, to which the join then goes. Returns 0 for
// unusable arguments, and also when the first send fails; in that second case the join stays
// pending and the thread keeps resending it.
int CRtpCommunication::ConnectServer(IMediaEndPoint* endpoint, int64_t userId, const char* address,
                                     uint16_t port, const STRU_PROXY_INFO* proxy, int64_t roomId) {
    if (address == nullptr || std::strlen(address) > 19 || endpoint == nullptr) return 0;
    const bool first = Endpoint() == nullptr;
    if (first) AliveConnectStop();  // a thread left from before a reset
    {
        // One step against the answers: one that is being handled when this
        // connect comes in either finishes before the reset or finds the new
        // join pending.
        platform::MutexLock join(joinMutex_);
        {
            platform::MutexLock lock(alternateMutex_);
            // An empty alternate makes JoinTarget fall back to the primary server.
            alternateAddress_ = first ? std::string() : std::string(address);
            alternatePort_ = first ? 0 : port;
        }
        if (first) {
            // First connect: this server becomes the primary one.
            endpoint_ = endpoint;
            SetPrimary(address, port);
            mi64UserID_ = userId;
        }
        // A zero result together with a positive budget is what marks a join as pending for
        // JoinAndStallPass and AliveWorkPending.
        awResult_ = 0;
        miConnTime_ = first ? kFirstJoinBudgetMs : kLaterJoinBudgetMs;
        tokenAnswerSeen_ = 0;
        // The server of this join says its session number anew.
        serverSession_ = 0;
    }
    endpoint->AllowPeer(address, port);
    // Wakes a thread that went idle after an earlier join, so the resends start now and not at the
    // next keep-alive.
    NoteAliveWork();

    if (first) {
        endpoint->AddTerminal(RoomTerminalId(roomId));
        endpoint->SetTerminalAddress(RoomTerminalId(roomId), address, port, 0);
        // The pass state is set before the thread exists, because the thread uses it from its
        // first round. The restart undoes the stop made by AliveConnectStop above.
        running_ = 1;
        passCounter_ = 0;
        workAtMs_ = kNoWork;
        aliveWaiter_.restart();
        // Read on the calling thread, so the first pass falls due one pass interval after the
        // connect, however late the new thread gets to run.
        const int64_t start = clock_.nowMs();
        mhAliveThread_ = std::thread([this, start] {
            platform::NameThisThread("mhAliveThread");
            nextPassMs_ = start + kAlivePassMs;
            AliveThread();
        });
    }
    // Registered before the join is sent, so that the answer finds its handler.
    endpoint->SetControlCallback(&CRtpCommunication::DealSocketDataProcCallBack, this);
    if (proxy != nullptr)
        endpoint->SetProxy(proxy->mbyProxyType, proxy->mszHost, proxy->musPort, proxy->mszUser,
                           proxy->mszPassword);
    return SendJoinRq(address, port);
}

// Builds one of two requests, chosen by strTokenFlag_, and returns 1 when the endpoint accepted it
// for sending. It does not touch the join state, so both the connect and the resending thread can
// use it.
int CRtpCommunication::SendJoinRq(const char* address, uint16_t port) {
    IMediaEndPoint* ep = Endpoint();
    if (ep == nullptr || address == nullptr) return 0;
    uint8_t buffer[kMediaPackBufferBytes];
    uint32_t token;
    {
        platform::MutexLock lock(tokenMutex_);
        token = token_;
    }
    if (strTokenFlag_) {
        STRU_ENTER_BROADCAST700_RQ rq;
        rq.mi64UserID = mi64UserID_;
        rq.muiToken = token;
        {
            platform::MutexLock lock(tokenMutex_);
            std::memcpy(rq.mstrToken, strToken_, sizeof rq.mstrToken);
            rq.muiClientID = clientId_;
        }
        const int n = rq.Pack(buffer, sizeof buffer);
        if (n < 0) return 0;
        RC_LOGD("CRtpCommunication::SendJoinRq 开始发送加入语音请求，用户ID：%" PRId64
                " ,token:%s!，strToken:%s,proVer:%u",
                rq.mi64UserID, platform::redact(TokenText(token)).c_str(),
                platform::redact(rq.mstrToken).c_str(), rq.muiClientID);
        const int sent = ep->SendControl(address, port, 0, buffer, n, 1, 3);
        if (sent != 0)
            RC_LOGD("CRtpCommunication::SendJoinRq700 发送数据包成功!");
        else
            RC_LOGW("CRtpCommunication::SendJoinRq700 发送数据包失败!");
        return sent != 0 ? 1 : 0;
    }
    STRU_ENTER_BROADCAST_RQ rq;
    rq.mi64UserID = mi64UserID_;
    rq.muiToken = token;
    const int n = rq.Pack(buffer, sizeof buffer);
    if (n < 0) return 0;
    if (ep->SendControl(address, port, 0, buffer, n, 1, 3) == 1) {
        RC_LOGD("CRtpCommunication::SendJoinRqEx 发送数据包成功!");
        return 1;
    }
    return 0;
}

// Keep-alives, leaves, receive-state requests and notice acknowledgements go to the primary
// server, even while a join to an alternate is pending.
int CRtpCommunication::SendToPrimary(const void* data, int length, int repeat, int tries) {
    IMediaEndPoint* ep = Endpoint();
    if (ep == nullptr) return 0;
    std::string address;
    uint16_t port = 0;
    ServerAddress(&address, &port);
    return ep->SendControl(address.c_str(), port, 0, data, length, repeat, tries);
}

int CRtpCommunication::SendAliveRQ(uint16_t value) {
    if (Endpoint() == nullptr) return 0;
    STRU_ALIVE_RQ rq;
    rq.mi64UserID = mi64UserID_;
    rq.mwAliveValue = value;
    {
        platform::MutexLock lock(tokenMutex_);
        rq.muiToken = token_;
    }
    uint8_t buffer[kMediaPackBufferBytes];
    const int n = rq.Pack(buffer, sizeof buffer);
    if (n < 0) return 0;
    // Counts attempts: a keep-alive whose send then fails is included.
    ++alivesSent_;
    return SendToPrimary(buffer, n, 1, 1) != 0 ? 1 : 0;
}

// Needs the user id, token and primary address still in place, so it has to run before Initialized
// clears them.
int CRtpCommunication::SendLeaveRq() {
    if (Endpoint() == nullptr) return 0;
    STRU_LEAVE_BROADCAST_RQ rq;
    rq.mi64UserID = mi64UserID_;
    {
        platform::MutexLock lock(tokenMutex_);
        rq.muiToken = token_;
    }
    uint8_t buffer[kMediaPackBufferBytes];
    const int n = rq.Pack(buffer, sizeof buffer);
    if (n < 0) return 0;
    return SendToPrimary(buffer, n, 1, 3) != 0 ? 1 : 0;
}

int CRtpCommunication::ChangeUserRecvState(uint32_t micIndex, uint32_t channel, uint32_t mediaType,
                                           uint32_t state) {
    RC_LOGD("CRtpCommunication::ChangeUserRecvState 修改音视频状态，用户ID：%" PRId64
            " ,auiMicIndex:%u,auiChannel:%u,auiMediaType:%u,auiState:%u!",
            int64_t(mi64UserID_), micIndex, channel, mediaType, state);
    // Checked before anything is counted or sent, because the index addresses recvStateCounters_
    // directly.
    const int index = CounterIndex(micIndex, mediaType);
    if (index < 0 || index >= kRecvStateCounters) {
        RC_LOGW("CRtpCommunication::ChangeUserRecvState 修改音视频状态失败！");
        return 0;
    }
    if (Endpoint() == nullptr) return 0;
    // Held until the request is sent, so two callers cannot send their requests in a different
    // order from their ackIDs.
    platform::MutexLock lock(counterMutex_);
    STRU_REC_AVS_STATE_RQ rq;
    rq.mi64UserID = mi64UserID_;
    rq.auiMicIndex = micIndex;
    rq.auiChannel = channel;
    rq.auiMediaType = mediaType;
    rq.auiState = state;
    // The slot remembers only its newest request. After two quick changes for mic 1 and type 2,
    // with ackIDs 1 and 2, the answer to 1 no longer matches and is dropped.
    rq.ackID = ++recvStateCounters_[index];
    uint8_t buffer[kMediaPackBufferBytes];
    const int n = rq.Pack(buffer, sizeof buffer);
    if (n < 0) return 0;
    return SendToPrimary(buffer, n, kRecvStateRepeats, kRecvStateTries) != 0 ? 1 : 0;
}

// Echoes the notice's number back to the server. The address read after the send serves the log
// line only.
int CRtpCommunication::SendMicNotifyRS(uint32_t sequence) {
    if (Endpoint() == nullptr) return 0;
    STRU_MIC_NOTIFY_RS rs;
    rs.mi64UserID = mi64UserID_;
    rs.muiSequence = sequence;
    uint8_t buffer[kMediaPackBufferBytes];
    const int n = rs.Pack(buffer, sizeof buffer);
    if (n < 0 || SendToPrimary(buffer, n, 1, 0) == 0) {
        RC_LOGW("CRtpCommunication::SendMicNotifyRS 发送数据包失败!");
        return 0;
    }
    std::string address;
    uint16_t port = 0;
    ServerAddress(&address, &port);
    RC_LOGD(
        "CRtpCommunication::SendMicNotifyRS 发送数据包成功，mszServerIPAddr：%s,"
        "musServerPort:%d!,mi64UserID:%" PRId64 ",number:%u",
        address.c_str(), port, rs.mi64UserID, sequence);
    return 1;
}

// Static entry point for the endpoint; context is the object passed to SetControlCallback. Returns
// 1 even when the packet was ignored or its handling threw, and 0 only without an object.
int CRtpCommunication::DealSocketDataProcCallBack(void* context, const uint8_t* payload, int length,
                                                  int number, const char* address, uint16_t port,
                                                  int direct, int payloadType) {
    auto* self = static_cast<CRtpCommunication*>(context);
    if (self == nullptr) return 0;
    try {
        self->Dispatch(payload, length, number, address, port, payloadType);
    } catch (...) {
        // One bad packet never ends the receive thread.
    }
    return 1;
}

void CRtpCommunication::Dispatch(const uint8_t* payload, int length, int number,
                                 const char* address, uint16_t port, int payloadType) {
    if (number < 2 || payload == nullptr || length < 0) return;
    // Recognised by the RTP payload type and passed on raw, so this test must come before the
    // first two bytes are read as a pack type.
    if (payloadType == kPayloadMicNotify) {
        DealRtpAvsMicNotifyRS(payload, length, number);
        RC_LOGD("CRtpCommunication::DealSocketDataProcCallBack DealRtpAvsMicNotifyRSType：%d! ",
                payloadType);
        return;
    }
    const int packType = MediaPackTypeOf(payload, length);
    RC_LOGD("CRtpCommunication::DealSocketDataProcCallBack 处理Socket数据 lusPackType：%d! ",
            packType);
    switch (packType) {
        case kPackEnterResultRs:
            DealEnterResultRS(payload, length, address, port);
            break;
        case kPackEnterBroadcastRs:
        case kPackEnterBroadcastRsAlt:
            DealEnterBroadCastRSExt(payload, length, address, port);
            break;
        case kPackAliveRs:
            DealAliveRS(payload, length, address, port);
            break;
        case kPackEnterBroadcastTokenRs:
            DealEnterTokenRS(payload, length, address, port);
            break;
        case kPackRecAvsStateRs:
            DealRecAvsStateRS(payload, length);
            break;
        default:
            break;
    }
}

// Stores the result without settling the join or raising an event. A nonzero result still halts
// the resends and the timeout, since the join pass runs only while awResult_ is 0.
void CRtpCommunication::DealEnterResultRS(const uint8_t* data, int length, const char* address,
                                          uint16_t port) {
    if (Endpoint() == nullptr) return;
    STRU_ENTER_RESULT_RS rs;
    if (rs.UnPack(data, length) == -1) return;
    platform::MutexLock join(joinMutex_);
    if (rs.mi64UserID == mi64UserID_ && FromJoinTarget(address, port)) awResult_ = rs.mwResult;
}

void CRtpCommunication::DealEnterBroadCastRSExt(const uint8_t* data, int length,
                                                const char* address, uint16_t port) {
    if (Endpoint() == nullptr) return;
    // Both answer layouts arrive under the same pack types, so the kind of token last set decides
    // how the bytes are read.
    if (strTokenFlag_) {
        RC_LOGD(
            "CRtpCommunication::DealEnterBroadCastRSExt STRU_ENTER_BROADCAST700_RS "
            "aiDataLen:%d",
            length);
        STRU_ENTER_BROADCAST700_RS rs;
        if (rs.UnPack(data, length) == -1) return;
        RC_LOGD(
            "CRtpCommunication::DealEnterBroadCastRSExt STRU_ENTER_BROADCAST700_RS "
            "lstruEnterRSExt.mstrToken:%s，lstruEnterRSExt.result：%u",
            platform::redact(rs.mstrToken).c_str(), rs.result);
        DealEnter(rs.mi64UserID, uint16_t(rs.result), address, port);
        return;
    }
    STRU_ENTER_BROADCAST_RS rs;
    if (rs.UnPack(data, length) == -1) return;
    DealEnterEx(rs.mi64UserID, rs.muiToken, rs.mwResult, address, port);
}

// The alternate lock is released before ServerAddress takes the server lock, so the two are not
// nested here.
void CRtpCommunication::JoinTarget(std::string* address, uint16_t* port) {
    {
        platform::MutexLock lock(alternateMutex_);
        if (!alternateAddress_.empty()) {
            *address = alternateAddress_;
            *port = alternatePort_;
            return;
        }
    }
    ServerAddress(address, port);
}

// Call with joinMutex_ held. While a join is pending, only the server being joined may answer,
// compared by the exact address text and port; with none pending, every sender passes.
bool CRtpCommunication::FromJoinTarget(const char* address, uint16_t port) {
    if (miConnTime_ < 1) return true;
    std::string target;
    uint16_t targetPort = 0;
    JoinTarget(&target, &targetPort);
    if (address != nullptr && target == address && targetPort == port) return true;
    RC_LOGW("CRtpCommunication a join answer from %s:%u, not from the server being joined: dropped",
            address ? address : "", unsigned(port));
    return false;
}

// Call with joinMutex_ held and a join pending. Any result handed in ends the budget, a refusal
// included. The leave and the event are only noted in the returned decision, for JoinDecided to
// carry out once the mutex is free.
CRtpCommunication::JoinDecision CRtpCommunication::TakeJoinAnswer(uint16_t result,
                                                                  const char* address,
                                                                  uint16_t port) {
    JoinDecision d;
    d.decided = true;
    miConnTime_ = 0;
    if (result == 1) {
        std::string primary;
        uint16_t primaryPort = 0;
        ServerAddress(&primary, &primaryPort);
        bool fromAlternate;
        {
            platform::MutexLock lock(alternateMutex_);
            fromAlternate =
                address != nullptr && alternateAddress_ == address && alternatePort_ == port;
        }
        // The primary is tested first: a later connect to the primary server also records it as
        // the alternate, and must not end in leaving the server just joined.
        if (address != nullptr && primary == address && primaryPort == port)
            joinedAtPrimary_ = 1;
        else if (fromAlternate)
            d.leavePrimary = true;  // moved to another server: leave the primary one
    }
    return d;
}

// Call without joinMutex_. The leave to the old server goes out before listeners hear of the
// result, as a listener may connect or close at once and change the state the leave is built from.
void CRtpCommunication::JoinDecided(uint16_t result, const JoinDecision& decision) {
    if (!decision.decided) return;
    if (decision.leavePrimary) SendLeaveRq();
    STRU_CONN_MEDIA_SERVER_DONE done;
    done.result = result;
    Raise(kAvsConnMediaServerDone, &done);
}

void CRtpCommunication::DealEnter(int64_t userId, uint16_t result, const char* address,
                                  uint16_t port) {
    if (userId != mi64UserID_) {
        RC_LOGW("CRtpCommunication::DealEnter 请求用户ID(%" PRId64 ")和应答用户ID(%" PRId64
                ")不同!",
                int64_t(mi64UserID_), userId);
        return;
    }
    JoinDecision decision;
    {
        platform::MutexLock join(joinMutex_);
        if (!FromJoinTarget(address, port)) return;
        const uint16_t previous = awResult_;
        // A repeated answer raises no second event. A result of 0 equals the value set by
        // ConnectServer, so it settles nothing and the join runs on to its timeout.
        if (result == previous) {
            RC_LOGD("DealEnter700 发送聊天室存活包:%d,awResult:%d", result, previous);
        } else if (miConnTime_ < 1) {
            RC_LOGD("DealEnter700 发送聊天室存活包 miConnTime:%d", int(miConnTime_));
        } else {
            RC_LOGD("DealEnter700 发送聊天室存活包:%d", previous);
            decision = TakeJoinAnswer(result, address, port);
        }
        // Stored before the event goes out.
        awResult_ = result;
    }
    JoinDecided(result, decision);
}

// Like DealEnter for the answers that carry a numeric token, with a check that the token is the
// one in use.
void CRtpCommunication::DealEnterEx(int64_t userId, uint32_t token, uint16_t result,
                                    const char* address, uint16_t port) {
    if (userId != mi64UserID_) return;
    uint32_t inUse;
    {
        platform::MutexLock lock(tokenMutex_);
        inUse = token_;
    }
    // A success under another token leaves the join undecided and only reports the new token.
    // DealEnterTokenRS avoids this branch by storing the answer's token before it calls here.
    if (token != inUse && result == 1) {
        STRU_TOKEN_CHANGED changed;
        changed.result = result;
        changed.token = token;
        Raise(kAvsTokenChanged, &changed);
        return;
    }
    JoinDecision decision;
    {
        platform::MutexLock join(joinMutex_);
        if (!FromJoinTarget(address, port)) return;
        if (result != awResult_ && miConnTime_ > 0)
            decision = TakeJoinAnswer(result, address, port);
        // Stored before the event goes out.
        awResult_ = result;
    }
    JoinDecided(result, decision);
}

void CRtpCommunication::DealEnterTokenRS(const uint8_t* data, int length, const char* address,
                                         uint16_t port) {
    if (Endpoint() == nullptr) return;
    STRU_ENTER_BROADCAST_TOKEN_RS rs;
    if (rs.UnPack(data, length) == -1) return;
    {
        // A server left behind no longer sets the token in use.
        platform::MutexLock join(joinMutex_);
        if (!FromJoinTarget(address, port)) return;
        // Before the answer is taken: a connect made on its event starts
        // with no token answer seen.
        tokenAnswerSeen_ = 1;
    }
    // Registered before the token is stored, so that no log line can show it unmasked in between.
    platform::registerSecret(TokenText(rs.muiToken));
    {
        platform::MutexLock lock(tokenMutex_);
        token_ = rs.muiToken;
    }
    DealEnterEx(rs.mi64UserID, rs.muiToken, rs.mwResult, address, port);
    // Comes after DealEnterEx because the session number is looked at only once awResult_ is 1.
    if (rs.mi64UserID == mi64UserID_) ServerSessionChanged(rs.muiServerSession, address, port);
}

// Returns true when this answer reveals a restart. Starting from 0, session 7 is stored and later
// 7s change nothing; a 9 then swaps the 7 back to 0 and reports the restart. If two threads see
// the 9 together, the exchange lets only one of them report it. Session 0 says nothing and is
// ignored.
bool CRtpCommunication::ServerSessionChanged(uint32_t session, const char* address, uint16_t port) {
    if (session == 0 || awResult_ != 1) return false;
    {
        platform::MutexLock join(joinMutex_);
        if (!FromJoinTarget(address, port)) return false;
    }
    uint32_t known = 0;
    if (serverSession_.compare_exchange_strong(known, session) || known == session) return false;
    // Once per restart: the join that follows says the new number.
    if (!serverSession_.compare_exchange_strong(known, 0)) return false;
    RC_LOGW(
        "CRtpCommunication: the media server %s:%u answers as a new session (%u, was %u): "
        "it restarted and no longer knows this client",
        address ? address : "", unsigned(port), session, known);
    stallCount_ = 0;
    emptyStalls_ = 0;
    if (TakeSilenceEvent()) {
        uint16_t flag = 0;
        Raise(kAvsMediaServerSilent, &flag);
    }
    return true;
}

// Limits the silence event to one per kStallWaitMs, shared by the restart check and the stall
// probes. When two threads ask at once, the exchange gives it to one.
bool CRtpCommunication::TakeSilenceEvent() {
    const int64_t now = clock_.nowMs();
    int64_t last = silentAtMs_;
    // INT64_MIN stands for no event yet and is tested first, because subtracting it from now would
    // overflow.
    if (last != INT64_MIN && now - last < kStallWaitMs) return false;
    return silentAtMs_.compare_exchange_strong(last, now);
}

void CRtpCommunication::DealAliveRS(const uint8_t* data, int length, const char* address,
                                    uint16_t port) {
    STRU_ALIVE_RS rs;
    if (rs.UnPack(data, length) == -1) return;
    ++aliveAnswers_;
    if (rs.mi64UserID == mi64UserID_ && ServerSessionChanged(rs.muiServerSession, address, port))
        return;
    // An answer during a stall wait proves the server alive: it cancels the wait and forgets the
    // stalls counted so far. Outside a wait the counts are left as they are.
    if (stallCountdown_ >= 1) {
        stallFlag_ = 0;
        stallCountdown_ = 0;
        stallCount_ = 0;
        emptyStalls_ = 0;
    }
}

void CRtpCommunication::DealRecAvsStateRS(const uint8_t* data, int length) {
    STRU_REC_AVS_STATE_RS rs;
    if (rs.UnPack(data, length) == -1) {
        RC_LOGW("CRtpCommunication::DealRecAvsStateRS 开关视频应答包UnPack失败！");
        return;
    }
    if (rs.mi64UserID != mi64UserID_) {
        RC_LOGW("CRtpCommunication::DealRecAvsStateRS 请求用户ID(%" PRId64 ")和应答用户ID(%" PRId64
                ")不同!",
                int64_t(mi64UserID_), rs.mi64UserID);
        return;
    }
    // Counters are raised before use, so the first request of a slot carries ackID 1. The counter
    // is not cleared on a match, so a repeated answer to the newest request raises the event
    // again.
    const int index = CounterIndex(rs.auiMicIndex, rs.auiMediaType);
    uint32_t expected = 0;
    {
        platform::MutexLock lock(counterMutex_);
        if (index >= 0 && index < kRecvStateCounters) expected = recvStateCounters_[index];
    }
    if (rs.ackID != expected) {
        RC_LOGD("CRtpCommunication::DealRecAvsStateRS 没有找到ackID");
        return;
    }
    STRU_RECV_STATE_CONFIRMED confirmed;
    confirmed.userId = rs.mi64UserID;
    confirmed.micIndex = rs.auiMicIndex;
    confirmed.channel = rs.auiChannel;
    confirmed.mediaType = rs.auiMediaType;
    confirmed.state = rs.auiState;
    Raise(kAvsRecvStateConfirmed, &confirmed);
    RC_LOGD("CRtpCommunication::DealRecAvsStateRS userID:%" PRId64
            ",auiMediaType:%u,micINdex:%u,state:%u",
            rs.mi64UserID, rs.auiMediaType, rs.auiMicIndex, rs.auiState);
}

void CRtpCommunication::DealRtpAvsMicNotifyRS(const uint8_t* payload, int length, int sequence) {
    RC_LOGD("DealRtpAvsMicNotifyRS aSequenceNumber:%u,mulMicNotifySequenceNumber：%d",
            unsigned(sequence), int(mulMicNotifySequenceNumber_));
    // Notice numbers are RTP sequence numbers and wrap after 65535: newer
    // means ahead by less than half the number space.
    const int last = mulMicNotifySequenceNumber_;
    // After 65535, notice 2 is ahead by 3 modulo 65536 and counts as newer. After 10, notice 9
    // gives 65535, which is -1 as int16_t, and is old; an equal number gives 0 and is a repeat.
    const bool newer = last < 0 || static_cast<int16_t>(static_cast<uint16_t>(sequence - last)) > 0;
    if (newer) {
        mulMicNotifySequenceNumber_ = sequence;
        STRU_MIC_NOTIFY notice;
        // The payload is passed by pointer, without a copy.
        notice.payload = payload;
        notice.length = uint32_t(length);
        notice.sequence = uint16_t(sequence);
        Raise(kAvsMicNotify, &notice);
        RC_LOGD("DealRtpAvsMicNotifyRS mpFunc");
    }
    // Old and repeated notices are acknowledged too, since an earlier acknowledgement may have
    // been lost.
    SendMicNotifyRS(uint32_t(sequence));
}

// Starts or restarts the wait in which the alive thread probes the server. emptyStalls_ counts
// stalls in a row without media, so one stall with media packets sets it back to 0.
void CRtpCommunication::OnTransferStall(int mediaPackets) {
    if (mediaPackets == 0)
        ++emptyStalls_;
    else
        emptyStalls_ = 0;
    stallFlag_ = 1;
    stallCountdown_ = kStallWaitMs;
    ++stallCount_;
    // Comes last, so that the woken thread finds the flag and countdown already set.
    NoteAliveWork();
}

void CRtpCommunication::NoteAliveWork() {
    // The time is stored before the wake, because AliveThread uses it to tell which overdue passes
    // came before the work.
    workAtMs_ = clock_.nowMs();
    aliveWaiter_.wake();
}

// Must name the same conditions under which JoinAndStallPass acts; work missing here would wait
// until the next keep-alive is due.
bool CRtpCommunication::AliveWorkPending() const {
    return (miConnTime_ > 0 && awResult_ == 0) || (stallCountdown_ > 0 && stallFlag_);
}

void CRtpCommunication::AliveConnectStop() {
    // Cleared before the waiter is stopped, so a thread that wakes up sees that it must end.
    running_ = 0;
    aliveWaiter_.stop();
    if (mhAliveThread_.joinable()) {
        // A thread cannot join itself. This is the case when an event raised on the alive thread
        // leads its listener to call Close; the thread is then detached and ends when its loop
        // tests running_.
        if (mhAliveThread_.get_id() == std::this_thread::get_id()) {
            RC_LOGE("CRtpCommunication::AliveConnectStop mhAliveThread 线程退出失败");
            mhAliveThread_.detach();
        } else {
            mhAliveThread_.join();
        }
    }
}

// Sends the leave but keeps the thread and all state, unlike Close. Returns 0 when there is no
// endpoint or it is not open.
int CRtpCommunication::Leave() {
    IMediaEndPoint* ep = Endpoint();
    if (ep == nullptr || ep->IsOpened() != 1) return 0;
    return SendLeaveRq();
}

// The thread is stopped first so that no keep-alive follows the leave, and the leave is sent
// before the reset wipes the address, user id and token it needs. Without an endpoint nothing
// happens and the result is still 1.
int CRtpCommunication::Close() {
    IMediaEndPoint* ep = Endpoint();
    if (ep != nullptr) {
        AliveConnectStop();
        if (ep->IsOpened() == 1) SendLeaveRq();
        Initialized();
    }
    return 1;
}

// The listener is called outside the lock, so it may set a new callback itself. The callers pass
// pointers to their own local variables, so a listener must copy what it wants to keep.
void CRtpCommunication::Raise(uint32_t code, void* data) {
    RtpEventCallback fn;
    void* context;
    {
        platform::MutexLock lock(eventMutex_);
        fn = eventCallback_;
        context = eventContext_;
    }
    if (fn != nullptr) fn(context, code, data);
}

void CRtpCommunication::AliveThread() {
    bool sleptIdle = false;
    while (running_) {
        // Before the clock: a jump after this read still ends the wait below.
        const uint64_t jumps = aliveWaiter_.jumps();
        const int64_t now = clock_.nowMs();
        // Takes the mark and clears it in one step, so work noted after this point is kept for the
        // next round.
        const int64_t workAt = workAtMs_.exchange(kNoWork);
        // After an idle sleep, the passes due before the work came were empty.
        int64_t workFrom = INT64_MIN;
        // With passes due at 100, 200 and 300 and work noted at 250, the first two passes only
        // count towards the keep-alive and the third does the work. Without a mark, every overdue
        // pass is an empty one.
        if (sleptIdle) workFrom = workAt == kNoWork ? INT64_MAX : workAt;
        while (running_ && nextPassMs_ <= now) {
            const bool beforeWork = nextPassMs_ < workFrom;
            // Advances by a fixed step from the last due time, not from now, so a late wake-up
            // runs each missed pass and the keep-alive count stays in step.
            nextPassMs_ += kAlivePassMs;
            AlivePass(beforeWork);
            ++alivePasses_;
        }
        sleptIdle = !AliveWorkPending();
        // Idle: the next pass with anything to do is the keep-alive's.
        const int64_t due =
            sleptIdle ? nextPassMs_ + int64_t(kPassesPerKeepAlive - 1 - passCounter_) * kAlivePassMs
                      : nextPassMs_;
        if (aliveWaiter_.waitUntil(due, true, jumps) == platform::ClockWaiter::Result::Stopped)
            break;
    }
}

// An empty pass still advances the counter; skipping it altogether would delay the keep-alive
// after an idle sleep.
void CRtpCommunication::AlivePass(bool beforeWork) {
    if (!beforeWork) JoinAndStallPass();
    if (++passCounter_ >= kPassesPerKeepAlive) {
        SendAliveRQ(kAliveKeep);
        passCounter_ = 0;
    }
}

// The decision is made under joinMutex_, while sending and raising happen after it is released. A
// connect or an answer thus falls either wholly before or wholly after the countdown step.
void CRtpCommunication::JoinAndStallPass() {
    // The join budget: resend the join every pass until an answer or the end,
    // to the server the pending join went to.
    bool resend = false;
    bool timedOut = false;
    std::string address;
    uint16_t port = 0;
    {
        platform::MutexLock join(joinMutex_);
        if (miConnTime_ > 0 && awResult_ == 0) {
            // The budget must be a multiple of kAlivePassMs, because only an exact 0 is the
            // timeout. A budget of three passes gives two resends and then the timeout.
            miConnTime_ -= kAlivePassMs;
            if (miConnTime_ != 0) {
                resend = true;
                JoinTarget(&address, &port);
            } else {
                timedOut = true;
            }
        }
    }
    if (resend) SendJoinRq(address.c_str(), port);
    // The budget is now 0, so an answer that arrives later has its result stored but settles
    // nothing and raises no second event.
    if (timedOut) {
        STRU_CONN_MEDIA_SERVER_DONE done;
        done.result = 0;
        Raise(kAvsConnMediaServerDone, &done);
        RC_LOGI("SendAliveRQ 发送聊天室存活包:%d", done.result);
    }
    // The stall probe: three probes in the second after a stall notice.
    if (stallCountdown_ > 0 && stallFlag_) {
        stallCountdown_ -= kAlivePassMs;
        const int32_t left = stallCountdown_;
        // The wait must also be a multiple of the pass interval to reach exactly 0. Zero is tested
        // before the probe interval, so a wait of four intervals sends three probes, with 3, 2 and
        // 1 intervals left.
        if (left == 0) {
            StallWaitEnded();
        } else if (left % kStallProbeEveryMs == 0) {
            SendAliveRQ(kAliveStallProbe);
        }
    }
}

// Reached when no keep-alive answer cancelled the wait. Stalls add up over several waits until an
// answer clears them, and the server counts as silent once they exceed kStallsBeforeSilent.
void CRtpCommunication::StallWaitEnded() {
    stallFlag_ = 0;
    // After a token answer the unanswered probes are enough; whether media still arrives is not
    // considered.
    if (tokenAnswerSeen_) {
        if (stallCount_ > kStallsBeforeSilent) {
            stallCount_ = 0;
            emptyStalls_ = 0;
            uint16_t flag = stallFlag_;
            if (TakeSilenceEvent()) Raise(kAvsMediaServerSilent, &flag);
        }
        return;
    }
    // Joined by another answer: the probes' silence counts once the stream
    // is silent as well (a server that never answers probes is not lost
    // while any media still comes).
    if (awResult_ != 1 || stallCount_ <= kStallsBeforeSilent || emptyStalls_ <= kStallsBeforeSilent)
        return;
    RC_LOGW(
        "CRtpCommunication: no media and no answer to the stall probes after %d stall checks: "
        "the media server is lost",
        int(emptyStalls_));
    // The counts start over even if TakeSilenceEvent then holds the event back, so a new run of
    // stalls is needed before the next attempt.
    stallCount_ = 0;
    emptyStalls_ = 0;
    uint16_t flag = stallFlag_;
    if (TakeSilenceEvent()) Raise(kAvsMediaServerSilent, &flag);
}
