// Per-channel windows of recent RTP packets kept below the RTP session: a
// receive buffer decides whether an arriving media packet is new and asks
// the sender to resend the ones it misses (it keeps the sequence numbers,
// not the packets, which go on up); a send buffer keeps the packets to
// answer such requests from the other side. Owned by CTransferBufferManager; the receive
// thread accepts and resends, the timer thread scans.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/ThreadAnnotations.h"

class ISendPacket;
namespace transfer {
struct ReceivedPacket;
}

// The terminal a receive buffer sends its requests to.
struct STRU_EndpointInfo {
    int64_t terminalId = 0;
    char address[20] = {};
    uint32_t numeric = 0;  // the address in network order when it is dotted, else 0
    uint16_t port = 0;
    uint16_t direct = 0;
};

class CTransferBuffer {
  public:
    virtual ~CTransferBuffer() = default;
    virtual int Init(int ringSize, ISendPacket* sender) = 0;
    virtual void Close() = 0;
    virtual uint32_t GetChannelId() const = 0;
    virtual int64_t GetTerminalId() const = 0;
    virtual uint8_t GetMediaType() const = 0;

  protected:
    bool initialised_ = false;
};

// Slot marks.
enum : uint8_t { kSlotMissing = 0, kSlotReceived = 1, kSlotFirstRequest = 3, kSlotGiveUp = 11 };

class CRTPTransferBuffer final : public CTransferBuffer {
  public:
    // Room of one slot: the largest datagram the transfer takes in, so that a
    // packet with CSRCs or an extension and a full payload fits.
    static constexpr int kSlotBytes = 1152;

    // A packet this far (sequence numbers either way, or timestamp ms) from
    // the channel's newest is no part of the stream: held as a candidate
    // restart and taken only when the stream keeps coming from there, in
    // order, for kRestartPackets packets and kRestartHoldMs, with nothing
    // from the old place meanwhile. Forged or stray packets then never move
    // the window (nor its timestamp reference, which would shut the channel).
    static constexpr uint16_t kJumpSequences = 1000;
    static constexpr uint32_t kJumpTimestampMs = 60000;
    static constexpr int kRestartPackets = 16;
    static constexpr int64_t kRestartHoldMs = 1000;

    explicit CRTPTransferBuffer(platform::Clock& clock = platform::steadyClock()) : clock_(clock) {}
    ~CRTPTransferBuffer() override { Close(); }

    int Init(int ringSize, ISendPacket* sender) override;
    void Close() override;
    uint32_t GetChannelId() const override { return channelId_; }
    int64_t GetTerminalId() const override { return terminal_.terminalId; }
    uint8_t GetMediaType() const override { return initialised_ ? mediaType_ : 255; }

    // Set once by the manager before the buffer is shared.
    void Configure(uint32_t channelId, uint8_t mediaType, const STRU_EndpointInfo* terminal);
    void SetDeliver(bool deliver) { deliver_ = deliver; }
    bool Deliver() const { return deliver_; }

    // Receive buffer: 1 = new packet to pass on, 0 = drop. *opened (when
    // given) is set when the packet leaves holes in a window that had none.
    int Accept(const uint8_t* packet, int length, bool* opened = nullptr);
    // Accept for packets[indices[0..count)], all of this channel, in that
    // order, under one hold of the lock; deliver[index] is set for each new
    // packet when the buffer delivers.
    void AcceptRun(const transfer::ReceivedPacket* packets, const int* indices, int count,
                   bool* deliver, bool* opened);
    // Send buffer.
    int Store(const uint8_t* packet, int length);
    int Resend(uint16_t sequence, const char* address, uint16_t port, uint16_t direct);
    // Sends the due resend requests, oldest first; returns how many.
    int Scan();
    // True while a scan has work (holes not yet given up), with the clock
    // time the first of them opened. A scan with none changes nothing.
    bool Holes(int64_t* sinceMs);

    // For tests: the mark of the slot of a sequence number.
    uint8_t MarkOf(uint16_t sequence);

  private:
    struct Slot {
        int length = 0;
        uint8_t bytes[kSlotBytes];
    };
    int AcceptLocked(const uint8_t* packet, int length, bool* opened) REQUIRES(receiveMutex_);
    // False for a packet held back as a candidate restart (receive lock held).
    bool AdmitJump(uint16_t seq, uint32_t ts);
    uint16_t SequenceAt(int slot) const;
    // A received packet: its sequence number only; a sent one: also its bytes.
    void Mark(int slot, const uint8_t* packet);
    void CopyInto(int slot, const uint8_t* packet, int length);
    void SendRequest(uint16_t sequence);

    ISendPacket* sender_ = nullptr;
    std::vector<Slot> ring_;  // a send buffer's packets, from its first Store
    std::vector<uint16_t> sequences_;
    std::vector<uint8_t> flags_;
    int ringSize_ = 0;
    int head_ = 0;
    int tail_ = 0;
    // A buffer serves one side: the ring is under sendMutex_ for a send
    // buffer and receiveMutex_ for a receive buffer; both for a reset.
    platform::Mutex sendMutex_;
    platform::Mutex receiveMutex_;
    uint32_t channelId_ = 0;
    uint8_t mediaType_ = 255;
    STRU_EndpointInfo terminal_;
    uint32_t lastTimestamp_ = 0;
    bool haveTimestamp_ = false;
    std::atomic<bool> deliver_{true};
    uint16_t highestSequence_ = 0;
    // Holes the next scan requests or counts (under the receive lock).
    bool holes_ = false;
    int64_t holesSinceMs_ = 0;
    platform::Clock& clock_;
    int candidateCount_ = 0;  // a candidate restart, under the receive lock
    uint16_t candidateSeq_ = 0;
    uint32_t candidateTs_ = 0;
    int64_t candidateSince_ = 0;
};
