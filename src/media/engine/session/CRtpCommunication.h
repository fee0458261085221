// The engine's conversation with one media server of a room: the join with
// the room token, the keep-alive, receive-state changes, the server's answers
// and mic notices, and the leave. It owns one thread, mhAliveThread, which
// paces itself in 50 ms passes on the clock (a manual clock in tests: every
// advance wakes it and it runs the passes that became due). While no join
// or stall wait is under way a pass only counts towards the keep-alive, so
// the thread sleeps until the keep-alive's pass and counts the ones between
// when it wakes; a join or a stall notice wakes it, and the passes that fell
// due before that notice are counted as the empty passes they were.
//
// Threads: the facade's calls come from the caller's thread (under the engine
// lock); DealSocketDataProcCallBack runs on the transfer's receive thread;
// OnTransferStall on the transfer's timer thread; the alive loop on its own.
//
// A server that goes silent is found by the stall probe: no media for a
// stall check and no answer to three probes, three times in a row. After a
// token answer that is enough; a server joined by any other answer is judged
// by its stream too: the three stall checks in a row saw no media at all.
// A server that restarted answers the probes but sends nothing: it is found
// by its session number where it says one, which it draws anew when it
// starts (event 5 at the first answer that carries another one than the
// joined server's).
// Flags and countdowns are atomics; the six receive-state counters are under
// their mutex; the primary server record under its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "media/engine/common/AvsEvents.h"
#include "media/engine/session/CMediaPackStream.h"
#include "media/engine/session/IMediaEndPoint.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ClockWaiter.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/ThreadAnnotations.h"

// (context, event code, data). The result is not used.
using RtpEventCallback = int (*)(void* context, uint32_t code, void* data);

class CRtpCommunication {
  public:
    // The room's own terminal sits above every u32 room id's range of mic
    // terminal ids (1..3, 1000), so no room id can take a mic's terminal.
    static constexpr int64_t kRoomTerminalBase = int64_t{1} << 32;
    static int64_t RoomTerminalId(int64_t roomId) {
        return kRoomTerminalBase + (roomId & 0xFFFFFFFF);
    }
    static constexpr int kAlivePassMs = 50;
    static constexpr int kFirstJoinBudgetMs = 3000;
    static constexpr int kLaterJoinBudgetMs = 150000;
    static constexpr int kPassesPerKeepAlive = 200;
    static constexpr int kStallWaitMs = 1000;
    // Receive-state counters: audio and video of each of the three mics.
    static constexpr int kRecvStateCounters = 6;
    // More stalls than this in one wait, with the token answered before, and
    // the server is reported silent (one lost answer is not a silence).
    static constexpr int kStallsBeforeSilent = 2;
    // During a stall wait a probe goes out every 300 ms (three in the second).
    static constexpr int kStallProbeEveryMs = 300;
    // The alive values: a plain keep-alive, and a stall probe.
    static constexpr uint16_t kAliveKeep = 1;
    static constexpr uint16_t kAliveStallProbe = 100;
    // A receive-state change goes out with more copies and tries than other
    // control packets: a lost one leaves a stream on or off at the server.
    static constexpr int kRecvStateRepeats = 10;
    static constexpr int kRecvStateTries = 3;

    explicit CRtpCommunication(platform::Clock& clock = platform::steadyClock());
    ~CRtpCommunication();
    CRtpCommunication(const CRtpCommunication&) = delete;
    CRtpCommunication& operator=(const CRtpCommunication&) = delete;

    void Initialized();
    void SetEventCallback(RtpEventCallback fn, void* context);
    void SetTocken(uint32_t token, const char* strToken, uint32_t clientId);
    void SetTocken(uint32_t token);

    int ConnectServer(IMediaEndPoint* endpoint, int64_t userId, const char* address, uint16_t port,
                      const STRU_PROXY_INFO* proxy, int64_t roomId);
    int SendJoinRq(const char* address, uint16_t port);
    int SendAliveRQ(uint16_t value);
    int SendLeaveRq();
    int ChangeUserRecvState(uint32_t micIndex, uint32_t channel, uint32_t mediaType,
                            uint32_t state);
    int SendMicNotifyRS(uint32_t sequence);

    static int DealSocketDataProcCallBack(void* context, const uint8_t* payload, int length,
                                          int number, const char* address, uint16_t port,
                                          int direct, int payloadType);
    // mediaPackets: the media packets the stall check counted (the stream's
    // part of the silence).
    void OnTransferStall(int mediaPackets = 0);
    void AliveConnectStop();
    // Sends the leave while the endpoint can still send it; a later Close
    // then finds the endpoint stopped and sends none.
    int Leave();
    int Close();

    // The primary server of the process (set by the first connect).
    static bool ServerAddress(std::string* address, uint16_t* port);

    // Observers for tests and diagnostics.
    uint16_t JoinResult() const { return awResult_; }
    int32_t JoinBudgetMs() const { return miConnTime_; }
    uint64_t AlivePasses() const { return alivePasses_; }
    uint32_t ServerSession() const { return serverSession_; }
    int32_t StallCount() const { return stallCount_; }
    // Keep-alives and probes sent, and keep-alive answers taken.
    uint64_t AlivesSent() const { return alivesSent_; }
    uint64_t AliveAnswers() const { return aliveAnswers_; }
    bool AliveRunning() const { return running_; }
    // A first connect attached the endpoint (until the reset).
    bool Connected() const { return Endpoint() != nullptr; }

  private:
    void Dispatch(const uint8_t* payload, int length, int number, const char* address,
                  uint16_t port, int payloadType);
    void DealEnterResultRS(const uint8_t* data, int length, const char* address, uint16_t port);
    void DealEnterBroadCastRSExt(const uint8_t* data, int length, const char* address,
                                 uint16_t port);
    void DealEnter(int64_t userId, uint16_t result, const char* address, uint16_t port);
    void DealEnterEx(int64_t userId, uint32_t token, uint16_t result, const char* address,
                     uint16_t port);
    // Stores the answer to the pending join and says what follows, under the
    // join lock; the caller then sends the leave and raises event 3 outside
    // it, so that a connect made on the event starts from a clean state.
    struct JoinDecision {
        bool decided = false;
        bool leavePrimary = false;
    };
    JoinDecision TakeJoinAnswer(uint16_t result, const char* address, uint16_t port)
        REQUIRES(joinMutex_);
    void JoinDecided(uint16_t result, const JoinDecision& decision);
    // True when no join is pending or the datagram comes from the server the
    // pending join went to: a late answer from a server left behind never
    // decides the join to the next one.
    bool FromJoinTarget(const char* address, uint16_t port) REQUIRES(joinMutex_);
    void JoinTarget(std::string* address, uint16_t* port) REQUIRES(joinMutex_);
    void DealEnterTokenRS(const uint8_t* data, int length, const char* address, uint16_t port);
    void DealAliveRS(const uint8_t* data, int length, const char* address, uint16_t port);
    // Takes the server's session number from an answer of the joined
    // server: the first one after a join is kept; another one later means
    // the server restarted and forgot the client (true, event 5 raised).
    bool ServerSessionChanged(uint32_t session, const char* address, uint16_t port);
    // The end of a stall wait without a probe answer: event 5 when the
    // silence has lasted long enough.
    void StallWaitEnded();
    // Event 5 at most once per stall wait's length: the silence and a new
    // session number seen together are one loss.
    bool TakeSilenceEvent();
    void DealRecAvsStateRS(const uint8_t* data, int length);
    void DealRtpAvsMicNotifyRS(const uint8_t* payload, int length, int sequence);

    void AliveThread();
    // beforeWork: a pass that fell due before the work now pending came in
    // (it only counts towards the keep-alive).
    void AlivePass(bool beforeWork);
    // The join budget's and the stall wait's step of a pass.
    void JoinAndStallPass();
    // A join budget or a stall wait is running down.
    bool AliveWorkPending() const;
    // Tells a sleeping alive thread that a pass has work from now on.
    void NoteAliveWork();
    void Raise(uint32_t code, void* data);
    int SendToPrimary(const void* data, int length, int repeat, int tries);
    IMediaEndPoint* Endpoint() const { return endpoint_.load(); }

    platform::Clock& clock_;

    // The join's state: read anywhere, written under joinMutex_ (a connect's
    // reset, an answer's decision and the alive pass's budget step each as
    // one step).
    platform::Mutex joinMutex_;
    std::atomic<uint32_t> joinedAtPrimary_{0};
    std::atomic<uint32_t> running_{0};
    std::atomic<int32_t> miConnTime_{0};
    std::atomic<uint16_t> awResult_{0};
    std::atomic<uint16_t> stallFlag_{0};
    std::atomic<int32_t> stallCount_{0};
    std::atomic<int32_t> stallCountdown_{0};
    // Stall notices in a row whose check saw no media at all.
    std::atomic<int32_t> emptyStalls_{0};
    std::atomic<uint32_t> tokenAnswerSeen_{0};
    std::atomic<int32_t> mulMicNotifySequenceNumber_{-1};
    // The joined server's session number (0: not known yet, or not said).
    std::atomic<uint32_t> serverSession_{0};
    // Clock time of the latest event 5.
    std::atomic<int64_t> silentAtMs_{INT64_MIN};

    platform::Mutex alternateMutex_;
    std::string alternateAddress_ GUARDED_BY(alternateMutex_);
    uint16_t alternatePort_ GUARDED_BY(alternateMutex_) = 0;

    platform::Mutex counterMutex_;
    uint32_t recvStateCounters_[kRecvStateCounters] GUARDED_BY(counterMutex_) = {};

    std::atomic<int64_t> mi64UserID_{0};
    std::atomic<IMediaEndPoint*> endpoint_{nullptr};

    // The alive thread and its wake-up.
    std::thread mhAliveThread_;
    platform::ClockWaiter aliveWaiter_;
    // Clock time of the latest work for the alive thread not yet taken by it.
    static constexpr int64_t kNoWork = INT64_MIN;
    std::atomic<int64_t> workAtMs_{kNoWork};
    std::atomic<uint64_t> alivePasses_{0};
    std::atomic<uint64_t> alivesSent_{0};
    std::atomic<uint64_t> aliveAnswers_{0};
    int passCounter_ = 0;     // alive thread only
    int64_t nextPassMs_ = 0;  // alive thread only

    platform::Mutex tokenMutex_;
    uint32_t token_ GUARDED_BY(tokenMutex_) = 0;
    char strToken_[kStrTokenBytes] GUARDED_BY(tokenMutex_) = {};
    uint32_t clientId_ GUARDED_BY(tokenMutex_) = 0;
    std::atomic<bool> strTokenFlag_{false};

    platform::Mutex eventMutex_;
    RtpEventCallback eventCallback_ GUARDED_BY(eventMutex_) = nullptr;
    void* eventContext_ GUARDED_BY(eventMutex_) = nullptr;
};
