// One incoming media stream (a mic's audio or its video): a ring of RTP
// packet buffers ordered by sequence number, the rules for when the next
// frame is due (a playout delay; for video also the same terminal's audio),
// frame reassembly, loss counting for statistics and RTCP, and the stream's
// decoder and output device, both owned.
//
// Threads: Insert runs on the transfer's receive thread, ReadFrame and Flush
// on the output device's thread; both take the channel lock (recursive).
// Open, Start, Stop and Close come from the session's controlling thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "RoomKernel/base/CMutex.h"
#include "media/engine/common/MediaRecords.h"
#include "media/engine/common/TerminalAudioRef.h"
#include "media/engine/receive/IFrameSource.h"
#include "media/engine/rtp/RtpPacketBuffer.h"
#include "media/engine/rtp/TransferPacket.h"
#include "platform/foundation/Clock.h"

class CCodec;
class COutputDevice;

class CRecvChannel : public IFrameSource {
  public:
    // Room of one ring slot: the largest datagram the transfer takes in.
    static constexpr uint32_t kSlotBytes = uint32_t(transfer::kMaxDatagram);
    static constexpr int kNearAhead = 29;  // furthest jump ahead kept in order
    // A packet this far (sequence numbers either way, or timestamp ms) from
    // the stream's newest is no part of it: held as a candidate restart and
    // taken only when the stream keeps coming from there, in order, for
    // kRestartPackets packets and kRestartHoldMs, with nothing from the old
    // place meanwhile. Stray or forged packets then never move the window;
    // a server that restarts its numbering costs about a second.
    static constexpr uint16_t kJumpSequences = 1000;
    static constexpr uint32_t kJumpTimestampMs = 60000;
    static constexpr int kRestartPackets = 16;
    static constexpr uint32_t kRestartHoldMs = 1000;

    // Ring slots: audio, and video up to kSmallVideoWidth pixels wide; wider
    // video has more packets per frame.
    static constexpr int kSlots = 300;
    static constexpr int kLargeVideoSlots = 600;
    static constexpr int kSmallVideoWidth = 200;
    // 600 slots hold the first playout wait's packets up to 640x480; larger
    // pictures carry more packets a second, and a 1280x720 stream filled the
    // 600 before its first frame played, so the ring grows with the area.
    static constexpr int64_t kLargeVideoArea = 640 * 480;
    static constexpr int kMaxVideoSlots = 4096;
    static int VideoSlotsFor(int width, int height);
    // Video waits this long before its first frame plays; three times the
    // wait is the longest backlog kept (audio's wait is in its parameters).
    static constexpr uint32_t kVideoPlayoutDelayMs = 1400;
    static constexpr uint32_t kMaxDelayFactor = 3;
    // An audio frame this close ahead of its place on the first-read clock
    // plays now: less than one 20 ms block early.
    static constexpr int64_t kAudioEarlyMs = 15;
    // A video frame this close ahead of the audio it goes with plays now:
    // less than one frame early at 30 frames a second.
    static constexpr int64_t kVideoEarlyMs = 29;
    // Two video frames play at least this far apart, unless a playout
    // delay's worth is waiting.
    static constexpr int32_t kVideoReadGapMs = 10;
    // The last picture is shown again after this long without a new one.
    static constexpr int32_t kRepeatAfterMs = 200;
    // Audio frames are read at most this long after they fall due (the
    // mixer's period).
    static constexpr int64_t kAudioReadLagMs = 20;

    explicit CRecvChannel(int64_t terminalId, platform::Clock& clock = platform::steadyClock());
    ~CRecvChannel() override;
    CRecvChannel(const CRecvChannel&) = delete;
    CRecvChannel& operator=(const CRecvChannel&) = delete;

    // Builds the output device and the codec. 1 or 0 (nothing left built).
    int Open(uint8_t mediaType, const STRU_CHANNEL_PARAMS& params);
    // Resets the ring and counters, opens the decoder and the device. 1 or 0.
    int Start();
    // Video: stops the output device's thread.
    void Stop();
    void Close();

    // 1 stored, 0 dropped. A datagram as received: its header is checked
    // against its length, and one longer than a slot is dropped.
    // A packet that completes a frame wakes the device's puller when that
    // frame, or the one it waits behind, falls due before the puller's next
    // call (once a frame, not once a packet).
    int Insert(const uint8_t* datagram, uint32_t length);
    // A datagram its view has checked (Parse).
    int Insert(const transfer::PacketView& packet);
    int Insert(const RtpPacketBuffer& packet);
    // Insert for packets of a receive pass, in their order, under one hold
    // of the lock, with one wake of the puller at most. How many were stored.
    int InsertBatch(const transfer::PacketView* const* packets, int count);
    // kFrame with the frame's payloads appended into buffer, kNothing,
    // kLoss (losses taken, nothing delivered) or kRepeatDue.
    int ReadFrame(uint8_t* buffer, uint32_t capacity, uint32_t* length, bool* marker) override;
    // Audio: drops a backlog longer than the maximum delay (every 100 frames).
    void Flush() override;
    bool Empty() override;
    // A video due time that hangs on audio not yet read assumes the audio
    // plays on in real time and is read up to kAudioReadLagMs late; one
    // without audio yet holds until audio comes.
    int64_t NextDueMs(bool repeats) override;

    // Peer's receiver report; 1 when a block for this channel was found.
    int TakeRtcp(const uint8_t* packet, uint32_t length);

    // Interval figures.
    uint32_t Received();
    uint32_t Lost();
    // lost / (received + lost) of the interval; also updates the smoothed loss.
    float LossFraction();
    float SmoothedLoss();
    float PeerLoss();
    float SmoothedPeerLoss();
    void ResetInterval();
    uint32_t CumulativeLost();
    uint32_t PacketsRead();

    // RTCP figures.
    struct RtcpFigures {
        uint16_t highest;
        uint32_t cycles;
        uint16_t base;
        double jitter;
        uint32_t jitterInt;
    };
    RtcpFigures Rtcp();

    COutputDevice* OutputDevice() { return device_.get(); }
    CCodec* Codec() { return codec_.get(); }
    void SetOutputStop(uint8_t value);
    // Video: whether Start gives the output device its own 30 ms thread
    // (default); without it the owner ticks the device (tests, benchmarks).
    void SetRunDeviceThread(bool run) { runDeviceThread_ = run; }

    // The terminal's audio timing this channel writes (audio) or reads
    // (video); the session hands both channels of a terminal the same one.
    // Without it the channel uses its own.
    void SetAudioReference(STRU_TERMINAL_AUDIO_REF* reference);
    void SetTableIndex(int index) { tableIndex_ = index; }
    int TableIndex() const { return tableIndex_; }

    void SetChannelId(uint32_t id);
    uint32_t ChannelId() const { return channelId_; }
    int64_t TerminalId() const { return terminalId_; }
    uint8_t MediaType() const { return mediaType_; }
    uint8_t CodecNumber() const { return codecNumber_; }
    uint32_t PlayoutDelay() const { return playoutDelay_; }
    uint32_t MaxDelay() const { return maxDelay_; }
    int SlotCount() const { return slotCount_; }

    // Test views of the ring.
    int HeadIndex();
    int TailIndex();
    bool SlotFilled(int index);
    uint16_t SlotSequence(int index);
    // Packet buffers ever taken since Start: the ring's resident share.
    int BuffersTouched();

  private:
    using Packet = transfer::PacketView;
    // False for a packet held back as a candidate restart.
    bool AdmitJump(const Packet& packet, uint32_t now) REQUIRES(lock_);
    // Takes a packet d ahead of the newest, beyond the near window, after a
    // burst loss: the oldest queued slots give way when the ring is short.
    void Resynchronise(const Packet& packet, uint16_t d, uint32_t now) REQUIRES(lock_);
    int FrameDue() REQUIRES(lock_);
    // Milliseconds from now until FrameDue gives kFrame (or, with repeats,
    // kRepeatDue); kNoDue when only a packet can bring that about.
    int64_t DueIn(uint32_t now, bool repeats) REQUIRES(lock_);
    int64_t NextDueLocked(bool repeats) REQUIRES(lock_);
    bool RepeatsPictures() const;
    // The packet stored at position completed its frame: every packet of
    // the frame is in the ring.
    bool CompletesFrame(int position) REQUIRES(lock_);
    // After packets were stored: wakes the puller for the next due frame.
    void WakePuller() REQUIRES(lock_);
    void UpdateRtcp(const Packet& packet, uint32_t now) REQUIRES(lock_);
    void Store(int position, const Packet& packet) REQUIRES(lock_);
    // The packet in a filled slot.
    Packet At(int position) const;
    // The sequence number and timestamp of the packet a slot last held, also
    // once it is read or skipped (0 before the slot is first filled).
    uint16_t SequenceAt(int position) const { return slotInfo_[size_t(position)].sequence; }
    uint32_t TimestampAt(int position) const { return slotInfo_[size_t(position)].timestamp; }
    int InsertPacket(const Packet& packet) REQUIRES(lock_);
    void ClearSlot(int position) REQUIRES(lock_);
    int Span() const REQUIRES(lock_) { return (tail_ - head_ + slotCount_) % slotCount_; }
    int Last() const REQUIRES(lock_) { return (tail_ - 1 + slotCount_) % slotCount_; }
    int FirstFilled() const REQUIRES(lock_);
    uint32_t Now() const;
    void FreeAll();

    platform::Clock& clock_;
    const int64_t terminalId_;
    int tableIndex_ = -1;
    bool runDeviceThread_ = true;
    uint32_t channelId_ = 0;
    uint8_t mediaType_ = kMediaAudio;
    uint8_t codecNumber_ = 0;
    std::unique_ptr<COutputDevice> device_;
    std::unique_ptr<CCodec> codec_;
    STRU_TERMINAL_AUDIO_REF ownReference_;
    STRU_TERMINAL_AUDIO_REF* reference_ = &ownReference_;

    CMutex lock_;
    // The ring: slots [head, tail) are queued; tail is one past the newest.
    int head_ GUARDED_BY(lock_) = 0;
    int tail_ GUARDED_BY(lock_) = 0;
    int slotCount_ = 0;
    // The packets' bytes: one allocation of a buffer (kSlotBytes) per slot,
    // left untouched until used. A slot takes a buffer when filled and gives
    // it back when read or skipped; the free buffers are taken last given
    // first, so the pages in use are those of the packets queued at the
    // most, not the whole ring's as it wraps.
    std::unique_ptr<uint8_t[]> slotBytes_;
    static constexpr uint16_t kNoBuffer = 0xffff;
    static_assert(kMaxVideoSlots < kNoBuffer, "a buffer number fits 16 bits");
    struct SlotInfo {
        uint16_t length = 0;  // the packet's
        uint16_t header = 0;  // its header's, checked when stored
        uint16_t buffer = kNoBuffer;
        uint16_t sequence = 0;
        uint32_t timestamp = 0;
    };
    std::vector<SlotInfo> slotInfo_;
    std::vector<uint16_t> freeBuffers_;  // taken from the back
    int buffersTouched_ GUARDED_BY(lock_) = 0;
    std::vector<uint32_t> states_;
    // Every slot empty and every buffer free.
    void ResetSlots() REQUIRES(lock_);
    int lastStored_ GUARDED_BY(lock_) = 0;  // where the last stored packet went

    // The stream's newest accepted packet, and a candidate restart.
    bool anchorValid_ GUARDED_BY(lock_) = false;
    uint16_t anchorSeq_ GUARDED_BY(lock_) = 0;
    uint32_t anchorTs_ GUARDED_BY(lock_) = 0;
    int candidateCount_ GUARDED_BY(lock_) = 0;
    uint16_t candidateSeq_ GUARDED_BY(lock_) = 0;
    uint32_t candidateTs_ GUARDED_BY(lock_) = 0;
    uint32_t candidateSince_ GUARDED_BY(lock_) = 0;

    bool started_ GUARDED_BY(lock_) = false;  // the start flag
    uint32_t lastReadTime_ GUARDED_BY(lock_) = 0;
    uint32_t lastFrameTimestamp_ GUARDED_BY(lock_) = 0;
    int32_t frameInterval_ GUARDED_BY(lock_) = 100;
    uint16_t expected_ GUARDED_BY(lock_) = 0;
    bool expectedValid_ GUARDED_BY(lock_) = false;  // a packet was read or skipped
    bool resyncLoss_ GUARDED_BY(lock_) = false;     // queued packets gave way, not yet read as lost
    uint32_t playoutDelay_ = 180;
    uint32_t maxDelay_ = 480;

    // RTCP figures.
    uint16_t highest_ GUARDED_BY(lock_) = 0;
    uint32_t cycles_ GUARDED_BY(lock_) = 0;
    uint16_t base_ GUARDED_BY(lock_) = 0;
    double jitter_ GUARDED_BY(lock_) = 0;
    uint32_t jitterInt_ GUARDED_BY(lock_) = 0;
    uint32_t prevArrival_ GUARDED_BY(lock_) = 0;
    uint32_t prevTimestamp_ GUARDED_BY(lock_) = 0;

    uint32_t cumulativeLost_ GUARDED_BY(lock_) = 0;
    uint32_t packetsRead_ GUARDED_BY(lock_) = 0;
    uint32_t intervalReceived_ GUARDED_BY(lock_) = 0;
    uint32_t intervalLost_ GUARDED_BY(lock_) = 0;
    float smoothedLoss_ GUARDED_BY(lock_) = 0;
    float peerLoss_ GUARDED_BY(lock_) = 0;
    float smoothedPeerLoss_ GUARDED_BY(lock_) = 0;
};
