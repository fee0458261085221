/*
 * Queues the RTP packets of one audio or video stream in a ring of slots ordered by sequence
 * number, and gives them back as whole frames when they fall due. An inserted packet passes
 * AdmitJump, is placed by InsertPacket, and wakes the output device's puller if it completes a
 * frame. The device calls ReadFrame, which asks FrameDue, reports holes as losses and joins a
 * frame's payloads. Audio channels record their playing position in the audio reference, and video
 * channels time pictures against it. lock_ guards the ring and the statistics between the
 * inserting and the reading threads. Open must succeed before Start.
 */
#include "media/engine/receive/CRecvChannel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "media/engine/codecs/CAACCodec.h"
#include "media/engine/codecs/CX264Codec.h"
#include "media/engine/codecs/CX264CodecNew.h"
#include "media/engine/common/EngineClock.h"
#include "media/engine/common/MicConfigRecords.h"
#include "media/engine/receive/CAudioOutputDevice.h"
#include "media/engine/receive/CVideoOutputDevice.h"
#include "media/engine/rtp/RtcpPackets.h"
#include "platform/foundation/ByteOrder.h"
#include "platform/foundation/Log.h"

using media::MsDiff;

namespace {

uint16_t seqDiff(uint16_t a, uint16_t b) {
    // Wraps at 65536: seqDiff(2, 65534) is 4, and the other way round it is 65532. A small result
    // means that a is at or shortly after b.
    return uint16_t(a - b);
}

const char* mediaName(uint8_t type) {
    return type == kMediaVideo ? "Video" : "Audio";
}

}  // namespace

CRecvChannel::CRecvChannel(int64_t terminalId, platform::Clock& clock)
    : clock_(clock), terminalId_(terminalId) {}

CRecvChannel::~CRecvChannel() {
    Close();
}

uint32_t CRecvChannel::Now() const {
    return media::MsNow(clock_);
}

void CRecvChannel::SetAudioReference(STRU_TERMINAL_AUDIO_REF* reference) {
    // Null selects the channel's own reference, so the timing code can use the pointer without a
    // test.
    reference_ = reference ? reference : &ownReference_;
}

void CRecvChannel::SetChannelId(uint32_t id) {
    channelId_ = id;
    if (device_) device_->SetChannelId(id);
}

void CRecvChannel::SetOutputStop(uint8_t value) {
    if (device_) device_->SetStopFlag(value);
}

int CRecvChannel::VideoSlotsFor(int width, int height) {
    const int64_t w = std::abs(width), h = std::abs(height);
    if (w <= kSmallVideoWidth) return kSlots;
    const int64_t area = w * h;
    if (area <= kLargeVideoArea) return kLargeVideoSlots;
    // Grows with the picture's area: twice kLargeVideoArea gives twice kLargeVideoSlots, up to
    // kMaxVideoSlots. The product is formed in 64 bits before the division.
    return int(std::min<int64_t>(kMaxVideoSlots, kLargeVideoSlots * area / kLargeVideoArea));
}

// Builds the device, the codec and the ring for one media type, after closing whatever was open.
// An unknown codec number or a failed allocation undoes everything and returns 0.
int CRecvChannel::Open(uint8_t mediaType, const STRU_CHANNEL_PARAMS& params) {
    Close();
    mediaType_ = mediaType;
    codecNumber_ = params.mbyCodec;
    int slots = kSlots;
    try {
        if (mediaType == kMediaVideo) {
            auto device = std::make_unique<CVideoOutputDevice>(clock_);
            device->SetFrameInfo(params.miWidth, params.miHeight, params.miBitCount);
            device->SetCallback(params.mpVideoCallback, params.mpVideoContext);
            device->SetPlanesCallback(params.mpVideoPlanesCallback, params.mpVideoPlanesContext);
            playoutDelay_ = kVideoPlayoutDelayMs;
            maxDelay_ = kVideoPlayoutDelayMs * kMaxDelayFactor;
            slots = VideoSlotsFor(params.miWidth, params.miHeight);
            const int w = std::abs(params.miWidth), h = std::abs(params.miHeight),
                      bits = std::abs(params.miBitCount);
            if (params.mbyCodec == media::kCodecX264) {
                codec_ = std::make_unique<CX264CodecNew>(w, h, bits);
            } else if (params.mbyCodec == media::kCodecH264) {
                codec_ = std::make_unique<CX264Codec>(w, h, bits);
            }
            device_ = std::move(device);
        } else {
            auto device = std::make_unique<CAudioOutputDevice>();
            device->SetCallback(params.mpAudioCallback, params.mpAudioContext);
            device->SetFormat(params.miChannels, int(params.miSampleRate), params.miBitsPerSample);
            playoutDelay_ = params.miPlayoutDelay;
            maxDelay_ = params.miPlayoutDelay * kMaxDelayFactor;
            if (params.mbyCodec == media::kCodecAac) {
                auto aac = std::make_unique<CAACCodec>();
                aac->SetParameters(params.miBitRate, int(params.miSampleRate), params.miChannels,
                                   params.miBitsPerSample);
                codec_ = std::move(aac);
            }
            device_ = std::move(device);
        }
        if (!codec_) {
            Close();
            return 0;
        }
        // Not zeroed: a page is touched only when a packet first lands in it.
        slotBytes_.reset(new uint8_t[size_t(slots) * kSlotBytes]);
        slotInfo_.assign(size_t(slots), SlotInfo{});
        // Reserved inside the try, so that the resize in ResetSlots, which runs outside it, needs
        // no new memory.
        freeBuffers_.reserve(size_t(slots));
        states_.assign(size_t(slots), 0);
    } catch (const std::bad_alloc&) {
        Close();
        return 0;
    }
    {
        CAutoLock lock(&lock_);
        // Set only once the buffers exist. While it is 0, inserting, reading and due-time queries
        // return early.
        slotCount_ = slots;
        ResetSlots();
    }
    // The device keeps plain pointers to the codec and to this channel, so Close must destroy it
    // before either goes.
    device_->SetCodec(codec_.get());
    device_->SetRecvChannel(this);
    device_->SetChannelId(channelId_);
    return 1;
}

// Clears the ring and the statistics, then opens the codec and the device. If either fails the
// channel is closed completely, and Open is needed before another Start.
int CRecvChannel::Start() {
    if (!device_ || !codec_ || slotCount_ == 0) return 0;
    {
        CAutoLock lock(&lock_);
        head_ = tail_ = 0;
        ResetSlots();
        started_ = true;
        expectedValid_ = false;
        resyncLoss_ = false;
        expected_ = 0;
        anchorValid_ = false;
        candidateCount_ = 0;
        highest_ = 0;
        cycles_ = 0;
        base_ = 0;
        jitter_ = 0;
        jitterInt_ = 0;
        prevArrival_ = prevTimestamp_ = 0;
        cumulativeLost_ = packetsRead_ = intervalReceived_ = intervalLost_ = 0;
        smoothedLoss_ = peerLoss_ = smoothedPeerLoss_ = 0;
    }
    if (mediaType_ == kMediaVideo) {
        static_cast<CVideoOutputDevice*>(device_.get())->SetRunThread(runDeviceThread_);
    }
    if (!codec_->Open(CCodec::kDecoder) || !device_->Open()) {
        codec_->Close();
        device_->Close();
        Close();
        return 0;
    }
    CAutoLock lock(&lock_);
    // Waiting times are measured from the last read, so before the first one they count from here.
    // A zero lastFrameTimestamp_ means that no picture has been read, which keeps FrameDue from
    // asking for a repeat on an empty ring.
    lastReadTime_ = Now();
    frameInterval_ = 100;
    lastFrameTimestamp_ = 0;
    return 1;
}

void CRecvChannel::Stop() {
    if (mediaType_ == kMediaVideo && device_)
        static_cast<CVideoOutputDevice*>(device_.get())->Stop();
}

// Takes things down in order of use: the device first, then the codec it decodes with, then the
// ring it reads.
void CRecvChannel::Close() {
    if (device_) device_->Close();
    std::unique_ptr<COutputDevice> device;
    {
        // Taken out under the lock: an insert on another thread wakes it.
        CAutoLock lock(&lock_);
        device = std::move(device_);
    }
    // Destroyed after the lock is released, since the device's reads of this channel take the same
    // lock.
    device.reset();
    if (codec_) {
        codec_->Close();
        codec_.reset();
    }
    CAutoLock lock(&lock_);
    slotBytes_.reset();
    slotInfo_.clear();
    freeBuffers_.clear();
    states_.clear();
    slotCount_ = 0;
    head_ = tail_ = 0;
}

// ---- insert -------------------------------------------------------------

void CRecvChannel::ResetSlots() {
    // Buffer 0 is taken first, then 1, ...
    const size_t n = slotInfo_.size();
    freeBuffers_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // Filled in reverse because buffers are taken from the back: three slots give 2, 1, 0, and
        // buffer 0 leaves first. A freed buffer goes to the back and is reused next, which keeps
        // the number of touched buffers low.
        freeBuffers_[i] = uint16_t(n - 1 - i);
        slotInfo_[i].buffer = kNoBuffer;
    }
    std::fill(states_.begin(), states_.end(), 0);
    buffersTouched_ = 0;
}

// Copies a packet into a slot and marks it filled. InsertPacket has already checked that the
// length is within kSlotBytes. A duplicate overwrites the buffer the slot already holds.
void CRecvChannel::Store(int position, const Packet& packet) {
    SlotInfo& info = slotInfo_[size_t(position)];
    if (info.buffer == kNoBuffer) {
        // A slot holds a buffer only while filled, so one is always free.
        info.buffer = freeBuffers_.back();
        freeBuffers_.pop_back();
        // Indexes start at 0, so taking buffer 4 means that five have been touched.
        buffersTouched_ = std::max(buffersTouched_, int(info.buffer) + 1);
    }
    std::memcpy(slotBytes_.get() + size_t(info.buffer) * kSlotBytes, packet.data, packet.length);
    info.length = uint16_t(packet.length);
    info.header = uint16_t(packet.headerLength);
    info.sequence = packet.Sequence();
    info.timestamp = packet.Timestamp();
    states_[size_t(position)] = 1;
    lastStored_ = position;
}

// The returned packet is a view into the slot's buffer, not a copy. It is meaningful only for a
// filled slot, and only until that slot is cleared or overwritten.
CRecvChannel::Packet CRecvChannel::At(int position) const {
    const SlotInfo& info = slotInfo_[size_t(position)];
    Packet p;
    p.data = slotBytes_.get() + size_t(info.buffer) * kSlotBytes;
    p.length = info.length;
    p.headerLength = info.header;
    return p;
}

void CRecvChannel::ClearSlot(int position) {
    // The sequence and timestamp stay in SlotInfo: after the ring has drained, InsertPacket still
    // compares the last slot's number with expected_.
    states_[size_t(position)] = 0;
    SlotInfo& info = slotInfo_[size_t(position)];
    if (info.buffer != kNoBuffer) {
        freeBuffers_.push_back(info.buffer);
        info.buffer = kNoBuffer;
    }
}

bool CRecvChannel::Empty() {
    CAutoLock lock(&lock_);
    // Holes count as queued: a ring whose slots between head_ and tail_ are all unfilled is not
    // empty.
    return head_ == tail_;
}

int CRecvChannel::Insert(const RtpPacketBuffer& packet) {
    return Insert(packet.GetBuffer(), packet.GetPacketSize());
}

int CRecvChannel::Insert(const uint8_t* datagram, uint32_t length) {
    Packet packet;
    if (!datagram || !packet.Parse(datagram, length)) return 0;
    return Insert(packet);
}

int CRecvChannel::Insert(const Packet& packet) {
    CAutoLock lock(&lock_);
    const int stored = InsertPacket(packet);
    // The cheap tests come first, so the walk over the frame's slots is made only when a puller is
    // asleep.
    if (stored == 1 && device_ && device_->PullerWaits() && CompletesFrame(lastStored_))
        WakePuller();
    return stored;
}

// Takes the lock once for the batch and wakes the puller at most once, after the last packet is
// in, so the due time is worked out from the full ring. Returns the number stored.
int CRecvChannel::InsertBatch(const Packet* const* packets, int count) {
    CAutoLock lock(&lock_);
    const bool waits = device_ && device_->PullerWaits();
    int stored = 0;
    bool completed = false;
    for (int i = 0; i < count; ++i) {
        if (InsertPacket(*packets[i]) != 1) continue;
        ++stored;
        if (waits && !completed) completed = CompletesFrame(lastStored_);
    }
    if (completed) WakePuller();
    return stored;
}

// A puller that looked at the ring under this lock before the packet came
// marked itself waiting first, so it is seen here. A picture's due time
// moves by up to an audio read lag with each audio read, whatever the
// packets do: a puller asleep until the picture is woken only when the new
// frame brings its work forward by more than that.
void CRecvChannel::WakePuller() {
    if (!device_) return;
    int64_t due = NextDueLocked(RepeatsPictures());
    // kNoDue and kDueNow are special values, not times, so the lag must not be added to them.
    if (mediaType_ == kMediaVideo && due != kNoDue && due != kDueNow) due += kAudioReadLagMs;
    device_->WakeFor(due);
}

// Tells whether the packet at position leaves its frame without gaps. It walks back to the frame's
// first packet, whose positive extension value is the frame's packet count, then checks the slots
// after position. For a frame of three in slots 5 to 7 with slot 6 filled last, it steps back to 5
// and then tests only 7.
bool CRecvChannel::CompletesFrame(int position) {
    if (slotCount_ == 0 || !states_[size_t(position)]) return false;
    const int span = Span();
    // The distance from the head, across the ring's end: with 100 slots, head 98 and position 1 it
    // is 3.
    const int offset = (position - head_ + slotCount_) % slotCount_;
    if (offset >= span) return false;
    // The frame's first packet: this one, or the nearest before it with no
    // gap between (a gap is a packet of the frame still missing).
    int start = position, back = 0;
    for (;;) {
        const Packet p = At(start);
        if (!p.Extension() || p.ExtensionValue() > 0) break;
        if (back == offset) return false;  // its first packet is not queued
        start = (start - 1 + slotCount_) % slotCount_;
        ++back;
        if (!states_[size_t(start)]) return false;
    }
    const Packet first = At(start);
    // A packet without the extension is a frame of its own.
    const int n = first.Extension() ? first.ExtensionValue() : 1;
    if (back >= n) return false;  // a stray middle past the frame's end
    const int startOffset = offset - back;
    if (startOffset + n > span) return false;  // its last packets have not come
    // Slots up to back were found filled on the way to the start, so the check begins after them.
    for (int i = back + 1; i < n; ++i)
        if (!states_[size_t((start + i) % slotCount_)]) return false;
    return true;
}

// Places a packet by its distance from the newest queued one: ahead within the near window, late
// inside the queue, or far ahead after a burst was lost. Returns 1 when it was stored and 0 when
// it was dropped or held back. The caller must hold lock_.
int CRecvChannel::InsertPacket(const Packet& packet) {
    if (slotCount_ == 0) return 0;
    if (packet.length > kSlotBytes) {
        RC_LOGD("CRecvChannel::InsertRtpFrame: Channel: %u, %s, packet %d of %zu bytes dropped",
                channelId_, mediaName(mediaType_), int(packet.Sequence()), packet.length);
        return 0;
    }
    const uint32_t now = Now();
    if (!AdmitJump(packet, now)) return 0;
    const uint16_t seq = packet.Sequence();
    const int last = Last();
    if (head_ == tail_) {
        // The first packet into an empty ring begins a new run: audio then waits the whole playout
        // delay from this moment before it is read.
        started_ = true;
        lastReadTime_ = now;
        const uint16_t d = seqDiff(seq, expected_);
        int at = tail_;
        // The newest slot still carries the number last read, so the gap to this packet is known.
        // With expected_ 10 and packet 13, d is 3 and the slots for 11 and 12 stay as holes, which
        // ReadFrame reports as lost.
        if (expectedValid_ && SequenceAt(last) == expected_ && d <= kNearAhead) {
            if (d == 0) return 0;  // the packet last read, again
            at = (last + d) % slotCount_;
            // The holes before it are empty.
            for (int p = tail_; p != at; p = (p + 1) % slotCount_) ClearSlot(p);
        }
        Store(at, packet);
        tail_ = (at + 1) % slotCount_;
        UpdateRtcp(packet, now);
        return 1;
    }
    const uint16_t d = seqDiff(seq, SequenceAt(last));
    const int span = Span();
    // One slot must stay free, since a ring with head_ equal to tail_ reads as empty.
    if (d <= kNearAhead && span + d + 1 < slotCount_) {
        const int at = (last + d) % slotCount_;
        // With d 0 the packet repeats the newest one and at lies just behind tail_; without the d
        // > 0 test the loop would run round the ring and clear the whole queue.
        for (int p = tail_; d > 0 && p != at; p = (p + 1) % slotCount_) ClearSlot(p);
        Store(at, packet);
        tail_ = (at + 1) % slotCount_;
        UpdateRtcp(packet, now);
        return 1;
    }
    const uint16_t e = seqDiff(SequenceAt(last), seq);
    // Late but still inside the queue: with 20 newest, packet 18 goes two slots back and fills its
    // hole or overwrites its duplicate.
    if (e < span) {
        Store((last - e + slotCount_) % slotCount_, packet);
        UpdateRtcp(packet, now);
        return 1;
    }
    if (d > kNearAhead && d < 0x8000) {
        // Ahead by more than the near window but still the stream (the jump
        // rule let it in): a burst was lost. Resynchronise on it rather than
        // dropping everything that follows until the ring drains.
        Resynchronise(packet, d, now);
        return 1;
    }
    // Reached by a packet older than the queue's head, or by one slightly ahead for which the ring
    // has no room.
    RC_LOGD(
        "CRecvChannel::InsertRtpFrame: Channel: %u, 序号不对, 扔掉数据包, %s, 包序号:%d. "
        "队头序号:%d, 队尾序号:%d.,liTailPos:%d,miQueueHeadPos:%d",
        channelId_, mediaName(mediaType_), int(seq), int(SequenceAt(head_)), int(SequenceAt(last)),
        last, head_);
    return 0;
}

// Makes room for a packet d ahead of the newest by dropping the oldest slots, and leaves the gap
// as holes. With 100 slots, 60 of them queued, and d 50, excess is 60 + 50 + 1 - 99 = 12, so
// twelve slots go. Each dropped slot counts as lost, filled or not, because it will not be read.
void CRecvChannel::Resynchronise(const Packet& packet, uint16_t d, uint32_t now) {
    const uint16_t seq = packet.Sequence();
    int span = Span();
    // The ring keeps one slot free; the oldest queued slots give way.
    const int excess = span + int(d) + 1 - (slotCount_ - 1);
    RC_LOGI(
        "CRecvChannel::InsertRtpFrame: Channel: %u, %s, %d packets lost before %d: resynchronised",
        channelId_, mediaName(mediaType_), int(d) - 1, int(seq));
    if (excess >= span) {
        // Nothing queued is near enough to keep.
        cumulativeLost_ += uint32_t(span);
        intervalLost_ += uint32_t(span);
        resyncLoss_ = true;
        for (int p = 0; p < slotCount_; ++p) ClearSlot(p);
        head_ = tail_ = 0;
        Store(0, packet);
        tail_ = 1;
        // As if the packet before this one had just been read, so later gaps are counted from
        // here.
        expected_ = uint16_t(seq - 1);
        expectedValid_ = true;
        UpdateRtcp(packet, now);
        return;
    }
    if (excess > 0) {
        const uint16_t newest = SequenceAt(Last());
        for (int i = 0; i < excess; ++i) {
            ClearSlot(head_);
            head_ = (head_ + 1) % slotCount_;
        }
        span -= excess;
        resyncLoss_ = true;
        cumulativeLost_ += uint32_t(excess);
        intervalLost_ += uint32_t(excess);
        // As if the dropped slots had been skipped by a read.
        expected_ = uint16_t(newest - span);
        expectedValid_ = true;
    }
    const int last = Last();
    const int at = (last + d) % slotCount_;
    // Slots in the gap must be unfilled, or ReadFrame would take old contents for packets of this
    // stretch.
    for (int p = tail_; p != at; p = (p + 1) % slotCount_) ClearSlot(p);
    Store(at, packet);
    tail_ = (at + 1) % slotCount_;
    UpdateRtcp(packet, now);
}

// Decides whether a packet belongs to the current stream. Packets close to the anchor in both
// sequence and timestamp pass. Others are refused and remembered as a possible restart, which is
// accepted once enough of them have followed one another for long enough.
bool CRecvChannel::AdmitJump(const Packet& packet, uint32_t now) {
    const uint16_t seq = packet.Sequence();
    const uint32_t ts = packet.Timestamp();
    auto tsNear = [](uint32_t a, uint32_t b) {
        // Tried both ways in unsigned arithmetic, so stamps on either side of the 32-bit wrap
        // still count as near.
        return a - b <= kJumpTimestampMs || b - a <= kJumpTimestampMs;
    };
    if (!anchorValid_) {
        anchorValid_ = true;
        anchorSeq_ = seq;
        anchorTs_ = ts;
        return true;
    }
    if ((seqDiff(seq, anchorSeq_) <= kJumpSequences ||
         seqDiff(anchorSeq_, seq) <= kJumpSequences) &&
        tsNear(ts, anchorTs_)) {
        // A packet of the running stream cancels the count, so scattered strays do not add up to a
        // restart.
        candidateCount_ = 0;  // the stream is still here
        // The anchor moves forward only; a late packet passes without pulling it back.
        if (seqDiff(seq, anchorSeq_) < 0x8000) {
            anchorSeq_ = seq;
            anchorTs_ = ts;
        }
        return true;
    }
    const uint16_t step = seqDiff(seq, candidateSeq_);
    // Candidates must rise in sequence: a repeated or older one starts the count and the hold time
    // again at this packet.
    if (candidateCount_ > 0 && step >= 1 && step <= kNearAhead && tsNear(ts, candidateTs_)) {
        ++candidateCount_;
    } else {
        if (candidateCount_ == 0)
            RC_LOGI(
                "CRecvChannel::InsertRtpFrame: Channel: %u, %s, packet %d far from %d held "
                "as a candidate restart",
                channelId_, mediaName(mediaType_), int(seq), int(anchorSeq_));
        candidateCount_ = 1;
        candidateSince_ = now;
    }
    candidateSeq_ = seq;
    candidateTs_ = ts;
    // Both the number of packets and the elapsed time are required. The candidates before this one
    // were refused, so the new stream begins with the packet that meets both.
    if (candidateCount_ < kRestartPackets || now - candidateSince_ < kRestartHoldMs) return false;
    RC_LOGI("CRecvChannel::InsertRtpFrame: Channel: %u, %s, the stream restarted at %d", channelId_,
            mediaName(mediaType_), int(seq));
    for (int p = 0; p < slotCount_; ++p) ClearSlot(p);
    head_ = tail_ = 0;
    // The old numbers say nothing about the new stream; left valid, they could make InsertPacket
    // put holes before its first packet.
    expectedValid_ = false;
    resyncLoss_ = false;
    anchorSeq_ = seq;
    anchorTs_ = ts;
    candidateCount_ = 0;
    return true;
}

void CRecvChannel::UpdateRtcp(const Packet& packet, uint32_t now) {
    const uint16_t s = packet.Sequence();
    const uint32_t ts = packet.Timestamp();
    if (started_) {
        const double d =
            double(MsDiff(now, prevArrival_)) / 1000.0 - double(MsDiff(ts, prevTimestamp_));
        // Moves a sixteenth of the way to the new deviation: from 0, a deviation of 32 gives 2.
        jitter_ += (std::fabs(d) - jitter_) / 16.0;
        jitterInt_ = uint32_t(jitter_);
        prevArrival_ = now;
        prevTimestamp_ = ts;
        if (s > highest_) {
            highest_ = s;
        } else if (seqDiff(s, highest_) >= seqDiff(highest_, s)) {
            // an older packet
        } else {
            // The number has wrapped: after 65535, packet 2 is smaller but only 3 ahead, so
            // another 65536 is added.
            cycles_ += 65536;
            highest_ = s;
        }
    } else {
        highest_ = s;
        if (s == 0) {
            base_ = 65535;
            cycles_ = 65536;
        } else {
            base_ = uint16_t(s - 1);
        }
        prevTimestamp_ = ts;
        prevArrival_ = now;
    }
}

// ---- frame due ----------------------------------------------------------

int CRecvChannel::FirstFilled() const {
    // The head may be a hole while later packets wait, so the search goes on to the first filled
    // slot. With nothing but holes the result is -1.
    for (int p = head_; p != tail_; p = (p + 1) % slotCount_) {
        if (states_[size_t(p)]) return p;
    }
    return -1;
}

// Decides what a read should do now: take a frame, repeat the last picture, or nothing. Audio runs
// on its own schedule; video follows the audio position once there is one, and its own queue until
// then. DueIn predicts this answer, so a rule changed here must change there too, or the puller
// wakes at the wrong time.
int CRecvChannel::FrameDue() {
    const uint32_t now = Now();
    const int32_t e = MsDiff(now, lastReadTime_);
    const int first = FirstFilled();
    const int32_t interval = frameInterval_;
    auto finalRule = [e, interval] {
        // A repeat is due after two fifths of the frame interval: 16 ms for an interval of 40.
        return (int64_t(e) * 5 >= int64_t(interval) * 2 || e > kRepeatAfterMs) ? kRepeatDue
                                                                               : kNothing;
    };
    if (first < 0) {
        if (lastFrameTimestamp_ == 0 || mediaType_ == kMediaAudio) return kNothing;
        // With nothing queued the repeat waits for half the interval, 20 ms of 40. Audio is not
        // repeated here, nor is video before its first picture.
        return (int64_t(e) * 2 >= frameInterval_ || e > kRepeatAfterMs) ? kRepeatDue : kNothing;
    }
    const Packet firstPacket = At(first);
    const uint32_t firstTs = firstPacket.Timestamp();
    if (mediaType_ == kMediaAudio) {
        // At the start of a run, or on a marked packet, the playout delay counts from
        // lastReadTime_ and the reference is not consulted.
        if (started_ || firstPacket.Marker()) {
            return e >= int32_t(playoutDelay_) ? kFrame : kNothing;
        }
        // 64-bit: two 32-bit differences of far-apart stamps overflow.
        const int64_t v = int64_t(MsDiff(now, reference_->miFirstReadTime)) -
                          MsDiff(firstTs, reference_->miFirstTimestamp);
        // v is how late the frame is against the first one read. If stamp 1000 was read at 5000,
        // stamp 1200 at time 5190 gives 190 - 200 = -10, ten ms early.
        if (v > -kAudioEarlyMs) return kFrame;
        // A stamp further ahead than maxDelay_ is played at once rather than waited for.
        if (v < -int64_t(maxDelay_)) return kFrame;
        return kNothing;
    }
    uint32_t audioTs = 0, audioTime = 0;
    reference_->GetLatest(&audioTs, &audioTime);
    const int last = Last();
    const bool lastFilled = states_[size_t(last)] != 0;
    // How much stream time is queued; a spread of playoutDelay_ or more lets a picture go without
    // waiting for time to pass.
    const int32_t spread = MsDiff(TimestampAt(last), firstTs);
    // No audio position yet: the picture waits for the playout delay or for a queue that long.
    if (audioTs == 0) {
        if (lastFilled && (e >= int32_t(playoutDelay_) || spread >= int32_t(playoutDelay_))) {
            return kFrame;
        }
        return finalRule();
    }
    if (media::TimestampAtOrBefore(firstTs, audioTs)) return kFrame;
    if (lastFilled) {
        const int64_t v = int64_t(MsDiff(now, audioTime)) - MsDiff(firstTs, audioTs);
        // Slightly ahead of the audio is early enough, but only after a pause since the last read
        // or with a backlog, so that pictures are not read in a burst.
        if (v >= -kVideoEarlyMs && (e > kVideoReadGapMs || spread >= int32_t(playoutDelay_)))
            return kFrame;
    }
    return finalRule();
}

bool CRecvChannel::RepeatsPictures() const {
    return mediaType_ == kMediaVideo && codec_ &&
           (codec_->GetCapability() & CCodec::kRepeatsFrames) != 0;
}

// The milliseconds until FrameDue would first give work, with the ring as it is now; kNoDue when
// only a new packet can bring any. The result may be negative when the time has passed, and
// NextDueLocked raises it to 0.
int64_t CRecvChannel::DueIn(uint32_t now, bool repeats) {
    const int32_t e = MsDiff(now, lastReadTime_);
    const int first = FirstFilled();
    const int64_t interval = frameInterval_;
    // The repeat rule: e x den >= interval x num, or e above kRepeatAfterMs.
    auto repeatIn = [&](int64_t num, int64_t den) {
        // Rounded up so that the rule already holds on waking: interval 33 with 2/5 needs 14 ms,
        // since 13 x 5 = 65 falls short of 66.
        const int64_t need = interval * num <= 0 ? 0 : (interval * num + den - 1) / den;
        // The added 1 matches FrameDue's strict comparison with kRepeatAfterMs.
        return std::min<int64_t>(need - e, int64_t(kRepeatAfterMs) + 1 - e);
    };
    if (first < 0) {
        if (lastFrameTimestamp_ == 0 || mediaType_ == kMediaAudio || !repeats) return kNoDue;
        return repeatIn(1, 2);
    }
    const Packet firstPacket = At(first);
    const uint32_t firstTs = firstPacket.Timestamp();
    if (mediaType_ == kMediaAudio) {
        if (started_ || firstPacket.Marker()) return int64_t(playoutDelay_) - e;
        const int64_t v = int64_t(MsDiff(now, reference_->miFirstReadTime)) -
                          MsDiff(firstTs, reference_->miFirstTimestamp);
        if (v > -kAudioEarlyMs || v < -int64_t(maxDelay_)) return 0;
        // v grows by 1 each millisecond and must exceed -kAudioEarlyMs. If that constant were 5, a
        // v of -20 would wait 16 ms, to -4.
        return -kAudioEarlyMs + 1 - v;
    }
    uint32_t audioTs = 0, audioTime = 0;
    reference_->GetLatest(&audioTs, &audioTime);
    const int last = Last();
    const bool lastFilled = states_[size_t(last)] != 0;
    const int32_t spread = MsDiff(TimestampAt(last), firstTs);
    const bool backlog = spread >= int32_t(playoutDelay_);
    int64_t best = kNoDue;
    auto consider = [&best](int64_t wait) { best = std::min(best, std::max<int64_t>(0, wait)); };
    if (audioTs == 0) {
        if (lastFilled) consider(backlog ? 0 : int64_t(playoutDelay_) - e);
    } else {
        if (media::TimestampAtOrBefore(firstTs, audioTs)) return 0;
        // Until the audio, playing on, reaches the picture. A picture that
        // waits for audio not yet read waits for the read as well, which
        // comes up to one mixer period after the audio falls due: a puller
        // that woke sooner would find the picture not yet due.
        const int64_t ahead = int64_t(MsDiff(firstTs, audioTs)) - MsDiff(now, audioTime);
        // ahead is how far the picture lies beyond the audio's present position: stamp 1100
        // against audio 1000 read 30 ms ago gives 70.
        auto onceRead = [](int64_t wait) { return wait <= 0 ? 0 : wait + kAudioReadLagMs; };
        // FrameDue wants both conditions here, so the later of the two counts. The alternatives
        // around it compete through consider, which keeps the earliest.
        if (lastFilled)
            consider(std::max<int64_t>(onceRead(ahead - kVideoEarlyMs),
                                       backlog ? 0 : int64_t(kVideoReadGapMs) + 1 - e));
        consider(onceRead(ahead));
    }
    if (repeats) consider(repeatIn(2, 5));
    return best;
}

int64_t CRecvChannel::NextDueLocked(bool repeats) {
    if (slotCount_ == 0) return kNoDue;
    const int64_t nowMs = clock_.nowMs();
    // The wait is added to the same clock reading it was worked out from, so the result is an
    // absolute time on clock_.
    const int64_t wait = DueIn(uint32_t(nowMs), repeats);
    if (wait == kNoDue) return kNoDue;
    return nowMs + std::max<int64_t>(0, wait);
}

int64_t CRecvChannel::NextDueMs(bool repeats) {
    CAutoLock lock(&lock_);
    return NextDueLocked(repeats);
}

// ---- read ---------------------------------------------------------------

int CRecvChannel::ReadFrame(uint8_t* buffer, uint32_t capacity, uint32_t* length, bool* marker) {
    // Held for the whole read, so that the due decision and the slots taken belong to the same
    // state of the ring.
    CAutoLock lock(&lock_);
    if (length) *length = 0;
    if (slotCount_ == 0) return kNothing;
    if (head_ == tail_ && mediaType_ == kMediaAudio) return kNothing;
    const int due = FrameDue();
    // A repeat request also goes back from here, with the ring untouched.
    if (due != kFrame) return due;
    const uint32_t now = Now();
    if (resyncLoss_) {
        // Queued packets gave way to a burst's end: the reader hears of the
        // loss before the next frame, so a decoder waits for a frame it can
        // start from rather than decoding on missing references.
        resyncLoss_ = false;
        lastReadTime_ = now;
        return kLoss;
    }

    // A run of holes at the head is reported as one loss, whatever its length, and the frame
    // behind it is left for a later call. After packet 10, two holes bring expected_ to 12 and add
    // 2 to the loss counts.
    if (!states_[size_t(head_)]) {
        int skipped = 0;
        while (head_ != tail_ && !states_[size_t(head_)]) {
            ++expected_;
            RC_LOGD(
                "CRecvChannel::ReadRtpFrame:数据包没收到! "
                "设备类型:%d,包序号:%d,位置:%d,接收状态:%d.",
                int(mediaType_), int(expected_), head_, int(states_[size_t(head_)]));
            ClearSlot(head_);
            head_ = (head_ + 1) % slotCount_;
            ++skipped;
        }
        expectedValid_ = true;
        cumulativeLost_ += uint32_t(skipped);
        intervalLost_ += uint32_t(skipped);
        lastReadTime_ = now;
        RC_LOGD("CRecvChannel::ReadRtpFrame:(lnLostFrameCount > 0)111");
        return kLoss;
    }

    // A frame's middle without its first packet, or a frame size that is not
    // positive: dropped as lost.
    int dropped = 0;
    while (head_ != tail_ && states_[size_t(head_)]) {
        const Packet p = At(head_);
        if (!p.Extension() || p.ExtensionValue() > 0) break;
        // Keeps expected_ at the last number consumed, from which InsertPacket measures the gap
        // once the ring is empty.
        expected_ = p.Sequence();
        expectedValid_ = true;
        ClearSlot(head_);
        head_ = (head_ + 1) % slotCount_;
        ++dropped;
    }
    if (dropped > 0) {
        cumulativeLost_ += uint32_t(dropped);
        intervalLost_ += uint32_t(dropped);
        lastReadTime_ = now;
        RC_LOGD("CRecvChannel::ReadRtpFrame:(lnLostFrameCount > 0)222");
        return kLoss;
    }
    if (head_ == tail_ || !states_[size_t(head_)]) return kNothing;

    const Packet headPacket = At(head_);
    const int n = headPacket.Extension() ? headPacket.ExtensionValue() : 1;
    lastReadTime_ = now;
    // The distance between the stamps of successive frames sets the repeat times in FrameDue and
    // DueIn.
    frameInterval_ = MsDiff(headPacket.Timestamp(), lastFrameTimestamp_);
    lastFrameTimestamp_ = headPacket.Timestamp();
    const uint32_t frameTimestamp = lastFrameTimestamp_;
    if (marker) *marker = headPacket.Marker();

    int visited = 0, missing = 0;
    uint32_t out = 0;
    // Goes on through holes and packets that do not fit, because the rest of a spoilt frame must
    // leave the ring too; otherwise its middle would be met as a new head.
    while (visited < n && head_ != tail_) {
        if (states_[size_t(head_)]) {
            const Packet p = At(head_);
            const uint32_t size = uint32_t(p.PayloadLength());
            // Summed in 64 bits so that the test cannot wrap. A null buffer fails it like a full
            // one, and the frame is lost.
            if (buffer && uint64_t(out) + size <= capacity) {
                std::memcpy(buffer + out, p.Payload(), size);
                out += size;
                ++intervalReceived_;
                expected_ = p.Sequence();
            } else {
                RC_LOGD(
                    "CRecvChannel::ReadFrame:存储空间不够!auBuffLen = %u,auReadLen "
                    "=%u,PayloadSize=%u.",
                    capacity, out, size);
                expected_ = p.Sequence();
                ++missing;
            }
        } else {
            ++expected_;
            RC_LOGD(
                "CRecvChannel::ReadFrame lnLostFrameCount 数据包不完整,丢弃! "
                "设备类型:%d,位置:%d,序号:%d,接收状态:%d。",
                int(mediaType_), head_, int(expected_), int(states_[size_t(head_)]));
            ++missing;
        }
        expectedValid_ = true;
        ClearSlot(head_);
        head_ = (head_ + 1) % slotCount_;
        ++visited;
    }
    if (length) *length = out;
    // One missing packet spoils the frame, and so does a queue that ends before it. Packets of it
    // that come later no longer have their first packet and are dropped by the loop above.
    if (visited < n || missing > 0) {
        cumulativeLost_ += uint32_t(missing);
        intervalLost_ += uint32_t(missing);
        if (length) *length = 0;
        if (visited == 0) return kNothing;
        RC_LOGD(
            "CRecvChannel::ReadFrame (lnReadCount:%d),lnPacketTotal:%d, lnLostFrameCount:%d end",
            visited, n, missing);
        return kLoss;
    }
    // Counts packets of whole frames only; Flush uses this number to choose when to look.
    packetsRead_ += uint32_t(n);
    if (mediaType_ == kMediaVideo) return kFrame;
    if (started_) {
        // The first frame of a run fixes the schedule: FrameDue measures later unmarked frames
        // against this pair until the ring has run empty.
        reference_->miFirstTimestamp = frameTimestamp;
        reference_->miFirstReadTime = lastReadTime_;
        started_ = false;
    }
    // Publishes the audio's position, which a video channel with the same reference reads through
    // GetLatest.
    reference_->SetLatest(frameTimestamp, lastReadTime_);
    return kFrame;
}

void CRecvChannel::Flush() {
    // ReadFrame takes this lock again below, so it must admit a second entry by the same thread.
    CAutoLock lock(&lock_);
    // Looks only while packetsRead_ ends in 99, so most calls return here.
    if (slotCount_ == 0 || packetsRead_ % 100 != 99) return;
    const int first = FirstFilled();
    if (first < 0) return;
    int lastFilled = -1;
    for (int p = Last();; p = (p - 1 + slotCount_) % slotCount_) {
        if (states_[size_t(p)]) {
            lastFilled = p;
            break;
        }
        if (p == head_) break;
    }
    if (lastFilled < 0) return;
    const int32_t spread = MsDiff(At(lastFilled).Timestamp(), At(first).Timestamp());
    // Counts both ends and crosses the ring's end: slots 98 to 1 of 100 are 4 positions.
    const int positions = (lastFilled - first + slotCount_) % slotCount_ + 1;
    // Both the queued time and the number of slots must be too large: with maxDelay_ 600, more
    // than 600 ms and more than 20 positions. A jump in timestamps over a few packets is therefore
    // not taken for a backlog.
    if (spread > int32_t(maxDelay_) && positions > int32_t(maxDelay_ / 30)) {
        std::vector<uint8_t> scratch(10240);
        for (int i = 0; i < 20; ++i) {
            uint32_t length = 0;
            bool marker = false;
            // Frames are read and thrown away, 20 reads at most. The usual due rules apply, so the
            // loop also ends when nothing is due, and the statistics and the audio reference move
            // on as in a normal read.
            if (ReadFrame(scratch.data(), uint32_t(scratch.size()), &length, &marker) == kNothing)
                break;
        }
    }
}

// ---- statistics ---------------------------------------------------------

int CRecvChannel::TakeRtcp(const uint8_t* packet, uint32_t length) {
    if (!packet || length < 8) return 0;
    const uint8_t type = packet[1];
    const uint32_t words = platform::LoadBe16(packet + 2);
    uint32_t first = 0;
    int64_t blocks = 0;
    // Type 201 is a receiver report, whose blocks follow 8 bytes; a sender report, 200, has 20
    // bytes of sender data before them. The length field counts 32-bit words less one, so one
    // block means 7 words (28 - 4 = 24) or 12 (48 - 24 = 24).
    if (type == 201) {
        uint32_t sender;
        std::memcpy(&sender, packet + 4, 4);
        if (sender != 0 && sender != 1) return 0;
        first = 8;
        blocks = (int64_t(words) * 4 - 4) / 24;
    } else if (type == 200) {
        first = 28;
        blocks = (int64_t(words) * 4 - 24) / 24;
    } else {
        return 0;
    }
    for (int64_t b = 0; b < blocks; ++b) {
        const uint64_t at = first + uint64_t(b) * 24;
        if (at + 24 > length) break;  // a count the packet does not hold
        const RtcpReportBlock block = RtcpReadBlock(packet + at);
        if (block.ssrc == channelId_) {
            CAutoLock lock(&lock_);
            // The peer sends the loss in 256ths: 64 is 0.25, which moves a smoothed value of 0 to
            // 0.125.
            peerLoss_ = float(block.fractionLost) / 256.0f;
            smoothedPeerLoss_ = (peerLoss_ + smoothedPeerLoss_) / 2.0f;
            return 1;
        }
    }
    return 0;
}

uint32_t CRecvChannel::Received() {
    CAutoLock lock(&lock_);
    return intervalReceived_;
}
uint32_t CRecvChannel::Lost() {
    CAutoLock lock(&lock_);
    return intervalLost_;
}
float CRecvChannel::LossFraction() {
    CAutoLock lock(&lock_);
    const uint32_t total = intervalReceived_ + intervalLost_;
    const float fraction = total ? float(intervalLost_) / float(total) : 0.0f;
    // Reading the fraction also moves the smoothed value, so the number of calls matters. With 90
    // received and 10 lost, the result is 0.1 and the average goes from 0 to 0.05.
    smoothedLoss_ = (fraction + smoothedLoss_) / 2.0f;
    return fraction;
}
float CRecvChannel::SmoothedLoss() {
    CAutoLock lock(&lock_);
    return smoothedLoss_;
}
float CRecvChannel::PeerLoss() {
    CAutoLock lock(&lock_);
    return peerLoss_;
}
float CRecvChannel::SmoothedPeerLoss() {
    CAutoLock lock(&lock_);
    return smoothedPeerLoss_;
}
// Begins a new counting interval. The smoothed losses and the running totals are kept, and base_
// moves up to the highest number seen.
void CRecvChannel::ResetInterval() {
    CAutoLock lock(&lock_);
    intervalReceived_ = 0;
    intervalLost_ = 0;
    peerLoss_ = 0;
    base_ = highest_;
}
uint32_t CRecvChannel::CumulativeLost() {
    CAutoLock lock(&lock_);
    return cumulativeLost_;
}
uint32_t CRecvChannel::PacketsRead() {
    CAutoLock lock(&lock_);
    return packetsRead_;
}
CRecvChannel::RtcpFigures CRecvChannel::Rtcp() {
    CAutoLock lock(&lock_);
    // Copied under one lock, so the figures belong to the same moment.
    return {highest_, cycles_, base_, jitter_, jitterInt_};
}

int CRecvChannel::HeadIndex() {
    CAutoLock lock(&lock_);
    return head_;
}
int CRecvChannel::TailIndex() {
    CAutoLock lock(&lock_);
    return tail_;
}
bool CRecvChannel::SlotFilled(int index) {
    CAutoLock lock(&lock_);
    return index >= 0 && index < slotCount_ && states_[size_t(index)] != 0;
}
uint16_t CRecvChannel::SlotSequence(int index) {
    CAutoLock lock(&lock_);
    // An index outside the ring gives 0. A number alone does not show that the slot is filled,
    // since ClearSlot leaves it in place; SlotFilled tells that.
    return index >= 0 && index < slotCount_ ? SequenceAt(index) : 0;
}
int CRecvChannel::BuffersTouched() {
    CAutoLock lock(&lock_);
    // The highest number of buffers used since ResetSlots last ran, not the number in use now.
    return buffersTouched_;
}
