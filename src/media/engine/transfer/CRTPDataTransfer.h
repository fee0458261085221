// The socket user of the transfer: the receive thread (mhThreadRecv), the
// sends, the acknowledgements and the resend table. Sends may come from any
// thread; they share a lock that stop takes alone before it closes the
// socket, so no send ever reaches a closed or reused descriptor.
#pragma once

#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <thread>

#include "media/engine/rtp/TransferPacket.h"
#include "media/engine/transfer/CTransferBufferManager.h"
#include "media/engine/transfer/CTransferResendTable.h"
#include "media/engine/transfer/ISendPacket.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ClockWaiter.h"

class IUDP;
struct UdpDatagram;

// What the transfer core takes from the receive thread, a receive pass at a
// time: the senders checked together, then each datagram taken in its order,
// the media packets among them handed on in runs.
class IDataTransferEvents {
  public:
    virtual ~IDataTransferEvents() = default;
    // Marks accepted each sender that is a peer of this transfer (addresses
    // in network order: compared as numbers).
    virtual void CheckPeers(PeerCheck* checks, int count) = 0;
    virtual void OnRtcp(const uint8_t* data, int length, const char* address, uint16_t port,
                        uint16_t direct) = 0;
    // RTP payload types 100-109, one at a time.
    virtual void OnPacket(const transfer::PacketView& packet, const char* address, uint16_t port,
                          uint16_t direct) = 0;
    // Media (payload types below 100) that came in a row, in their order.
    virtual void OnMediaPackets(const transfer::ReceivedPacket* packets, int count,
                                uint16_t direct) = 0;
};

// {repeat, tries, interval ms}
struct STRU_SEND_OPTIONS {
    int repeat = 1;
    int tries = 1;
    int interval = 800;
};

// Counters of the receive path, readable from any thread.
struct TransferCounters {
    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> droppedSize{0};
    std::atomic<uint64_t> droppedMalformed{0};
    std::atomic<uint64_t> droppedForeign{0};
    std::atomic<uint64_t> acknowledgementsSent{0};
    std::atomic<uint64_t> acknowledgementsTaken{0};
};

class CDataTransfer : public ISendPacket {
  public:
    explicit CDataTransfer(platform::Clock& clock);
    ~CDataTransfer() override;

    int SendRaw(const void* data, int length, const char* address, uint16_t port,
                uint16_t direct) override;
    virtual int SendEngineData(const void* data, int length, const char* address, uint16_t port,
                               uint16_t direct, const STRU_SEND_OPTIONS* options);
    virtual int SendControl(const void* data, int length, const char* address, uint16_t port,
                            uint16_t direct, const STRU_SEND_OPTIONS* options);
    virtual void Stop();
    virtual void ReceiveLoop() {}
    virtual int SendAcknowledgement(uint16_t sequence, const char* address, uint16_t port,
                                    uint16_t direct);

    int Start(IDataTransferEvents* events, IUDP* socket);
    void Close();
    // Moves the socket to one local address with no send in flight, then
    // wakes the receive thread so that it waits on the moved socket. Refused
    // on the receive thread itself.
    int RebindSocket(const char* address);
    // For the next ms of real time the receive thread reads without its
    // pause (kReceivePaceMs), so what arrives is taken, and timed, on
    // arrival: a round-trip probe's answer must not wait out a pause. Ends
    // a pause under way.
    void ReadPromptlyFor(int64_t ms);
    uint16_t NextSequence();
    bool Running() const { return running_; }

  protected:
    platform::Clock& clock_;
    std::atomic<IDataTransferEvents*> events_{nullptr};
    std::shared_mutex socketMutex_;
    IUDP* socket_ = nullptr;  // written under socketMutex_ held alone
    std::atomic<bool> running_{false};
    // The receive thread's pause between reads; stopped by Close.
    platform::ClockWaiter pace_;
    // Steady-clock ms until which reads are not paused.
    std::atomic<int64_t> promptUntilMs_{0};
    // Pauses taken (tests, benches).
    std::atomic<uint64_t> pauses_{0};
    std::thread recvThread_;
    std::atomic<uint16_t> sequence_;
};

class CRTPDataTransfer final : public CDataTransfer {
  public:
    explicit CRTPDataTransfer(platform::Clock& clock);
    ~CRTPDataTransfer() override;

    int SendEngineData(const void* data, int length, const char* address, uint16_t port,
                       uint16_t direct, const STRU_SEND_OPTIONS* options) override;
    int SendControl(const void* data, int length, const char* address, uint16_t port,
                    uint16_t direct, const STRU_SEND_OPTIONS* options) override;
    void Stop() override;
    void ReceiveLoop() override;
    int SendAcknowledgement(uint16_t sequence, const char* address, uint16_t port,
                            uint16_t direct) override;

    // Called by the timer thread.
    void ResendPass() { resendTable_.ResendPass(); }
    CTransferResendTable& ResendTable() { return resendTable_; }
    const TransferCounters& Counters() const { return counters_; }

    // One receive pass's datagrams (the receive thread's, or a test's).
    void HandleBatch(const UdpDatagram* batch, int count, uint16_t direct);

  private:
    int SendWithOptions(uint8_t payloadType, const void* data, int length, const char* address,
                        uint16_t port, uint16_t direct, const STRU_SEND_OPTIONS* options);
    // An accepted packet of payload type 100 or more.
    void HandleControl(const transfer::PacketView& p, const char* address, uint16_t port,
                       uint16_t direct);
    // The text form of a sender's address, made once for a run of datagrams
    // from the same sender (receive thread).
    const char* AddressText(uint32_t address);
    uint32_t textAddress_ = 0;
    bool haveText_ = false;
    char text_[16] = {};

    CTransferResendTable resendTable_;
    TransferCounters counters_;

  public:
    // Datagrams taken per wait of the receive thread.
    static constexpr int kBatch = 32;
    // After a read that did not fill the batch from a socket that queues
    // datagrams in the kernel (IUDP::ReadsInBatches), the receive thread pauses
    // this long (real time) before it reads again, so datagrams queue in the
    // socket and are taken together: a few streams' packets, spread over
    // time, would otherwise wake it once each. It is the mixer's period and
    // well inside the playout delay and the resend steps; the socket's
    // receive buffer holds far more than arrives in it.
    static constexpr int64_t kReceivePaceMs = 20;
    // Waits of the receive thread that brought datagrams (tests, benches).
    uint64_t ReceiveBatches() const { return batches_.load(std::memory_order_relaxed); }
    // Pauses the receive thread has taken between reads (tests, benches).
    uint64_t ReceivePauses() const { return pauses_.load(std::memory_order_relaxed); }

  private:
    std::atomic<uint64_t> batches_{0};
};
