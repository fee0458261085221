// The transfer core: owns the data transfer, the transfer-buffer manager and
// the timer thread (mhTimeThread); routes every received datagram. The data
// callback runs on the receive thread, the event callback on the timer
// thread. Opened and closed on the owner's thread.
//
// Only datagrams from a peer are taken: the address and port of a terminal
// (the media server), an address the owner allowed (a server it joins), or,
// for RTCP, a server the RTCP peer filter names (one with a round-trip probe
// outstanding). Every other datagram is counted and dropped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "media/engine/transfer/CRTPDataTransfer.h"
#include "media/engine/transfer/CTransferBufferManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ClockWaiter.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/ThreadAnnotations.h"

class IUDP;

// (context, datagram, length, source address, source port, direct flag)
using TransferDataCallback = void (*)(void* context, const uint8_t* data, int length,
                                      const char* address, uint16_t port, uint16_t direct);
// (context, media packets of a receive pass that came in a row, their count,
// direct flag): what a receive pass delivers of media, when set, in place of
// a data callback per packet.
using TransferMediaCallback = void (*)(void* context, const transfer::ReceivedPacket* packets,
                                       int count, uint16_t direct);
// (context, code, data); the result is not used.
using TransferEventCallback = int (*)(void* context, int code, void* data);

enum TransferEvent { kTransferEventNodeA = 0, kTransferEventNodeB = 1, kTransferEventStall = 4 };

class CRXTransfer;

// The sink a peer-to-peer node would call; no node exists in this client.
class CMyP2PNodeEvents {
  public:
    explicit CMyP2PNodeEvents(CRXTransfer& core) : core_(core) {}
    void OnPacket(const uint8_t* data, int length);
    void OnNotice(int which, int value);
    void SetRunning(bool running) { running_ = running; }

  private:
    CRXTransfer& core_;
    std::atomic<bool> running_{true};
};

class CRXTransfer final : public IDataTransferEvents {
  public:
    explicit CRXTransfer(platform::Clock& clock = platform::steadyClock());
    ~CRXTransfer() override;

    void SetDataCallback(TransferDataCallback fn, void* context);
    // Before open.
    void SetMediaCallback(TransferMediaCallback fn, void* context);
    void SetEventCallback(TransferEventCallback fn, void* context);
    int Open(IUDP* socket);
    void Close();
    bool Running() const { return running_; }

    // Peers besides the terminals: a server being joined, for example.
    void AllowPeer(const std::string& address, uint16_t port);
    void ForgetPeer(const std::string& address, uint16_t port);
    // Extra RTCP senders to take (servers with a probe outstanding).
    void SetRtcpPeerFilter(std::function<bool(const char*, uint16_t)> filter);

    CTransferBufferManager& Manager() { return manager_; }
    CRTPDataTransfer* DataTransfer() { return data_.get(); }
    CMyP2PNodeEvents& NodeEvents() { return nodeEvents_; }
    void SetNodeValue(int value) { nodeValue_ = value; }
    // Timer passes so far (tests wait on it).
    uint64_t TimerPasses() const { return timerPasses_; }
    // The clock time the last completed timer pass began at.
    int64_t LastPassClockMs() const { return lastPassClockMs_; }
    // Times the timer thread has gone to sleep (its wake-ups).
    uint64_t TimerSleeps() const { return waiter_.waits(); }

    // IDataTransferEvents (receive thread).
    void CheckPeers(PeerCheck* checks, int count) override;
    void OnRtcp(const uint8_t* data, int length, const char* address, uint16_t port,
                uint16_t direct) override;
    void OnPacket(const transfer::PacketView& packet, const char* address, uint16_t port,
                  uint16_t direct) override;
    void OnMediaPackets(const transfer::ReceivedPacket* packets, int count,
                        uint16_t direct) override;

    void RaiseEvent(int code, void* data);
    void Deliver(const uint8_t* data, int length, const char* address, uint16_t port,
                 uint16_t direct);

  private:
    // The stall check's interval: a check runs once more than this has passed.
    static constexpr int64_t kStallCheckMs = 5000;

    void TimeThread();
    void TimerPass();
    // The earliest time a pass has work: a resend, a scan or the stall check.
    int64_t NextDeadlineMs();

    platform::Clock& clock_;
    std::unique_ptr<CRTPDataTransfer> data_;
    CTransferBufferManager manager_;
    std::atomic<bool> running_{false};
    std::thread timeThread_;
    platform::ClockWaiter waiter_;
    std::atomic<int64_t> lastPassClockMs_{INT64_MIN};

    TransferDataCallback dataCallback_ = nullptr;  // set before open
    void* dataContext_ = nullptr;
    TransferMediaCallback mediaCallback_ = nullptr;  // set before open
    void* mediaContext_ = nullptr;
    platform::Mutex eventMutex_;
    TransferEventCallback eventCallback_ GUARDED_BY(eventMutex_) = nullptr;
    void* eventContext_ GUARDED_BY(eventMutex_) = nullptr;

    std::atomic<int> mediaPackets_{0};
    int64_t lastStallCheckMs_ = 0;  // timer thread

    platform::Mutex peerMutex_;
    std::set<std::pair<uint32_t, uint16_t>> peers_ GUARDED_BY(peerMutex_);  // network order
    std::function<bool(const char*, uint16_t)> rtcpFilter_ GUARDED_BY(peerMutex_);

    CMyP2PNodeEvents nodeEvents_{*this};
    std::atomic<int> nodeValue_{0};
    std::atomic<uint64_t> timerPasses_{0};
};
