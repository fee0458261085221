/*
 * Keeps a sliding window of recent RTP sequence numbers, decides which arriving packets are new,
 * asks for the missing ones and replays sent ones. On the receive side Accept and AcceptRun lead
 * into AcceptLocked, which moves the window and leaves missing marks behind; Scan later turns
 * those marks into resend requests. On the send side Store fills slots in sending order and Resend
 * finds a packet by its distance from the newest. Both sides share head_, tail_, sequences_ and
 * flags_ but read tail_ differently, so one object must serve one direction. Init comes first:
 * until then packets are refused.
 */
#include "media/engine/transfer/CTransferBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "media/engine/rtp/ControlPayloadType.h"
#include "media/engine/rtp/TransferPacket.h"
#include "media/engine/transfer/ISendPacket.h"
#include "platform/foundation/Log.h"

using namespace transfer;

// Both locks are held because either direction may be using this state; Close and Configure take
// them in the same order, send first, so that they cannot deadlock. A second call returns 1 and
// keeps the existing ring, even when it asks for another size.
int CRTPTransferBuffer::Init(int ringSize, ISendPacket* sender) {
    platform::MutexLock sendLock(sendMutex_);
    platform::MutexLock receiveLock(receiveMutex_);
    if (initialised_) return 1;
    if (ringSize <= 0 || ringSize > 65536) return 0;
    // The packets themselves only for a send buffer, with its first one.
    ring_.clear();
    sequences_.assign(static_cast<size_t>(ringSize), 0);
    flags_.assign(static_cast<size_t>(ringSize), kSlotMissing);
    ringSize_ = ringSize;
    sender_ = sender;
    head_ = tail_ = 0;
    lastTimestamp_ = 0;
    haveTimestamp_ = false;
    highestSequence_ = 0;
    initialised_ = true;
    return 1;
}

void CRTPTransferBuffer::Close() {
    platform::MutexLock sendLock(sendMutex_);
    platform::MutexLock receiveLock(receiveMutex_);
    if (!initialised_) return;
    // From here Accept, Store, Scan, Resend and MarkOf return 0 before they index the vectors
    // emptied below.
    initialised_ = false;
    ring_.clear();
    ring_.shrink_to_fit();
    sequences_.clear();
    sequences_.shrink_to_fit();
    flags_.clear();
    flags_.shrink_to_fit();
    channelId_ = 0;
    ringSize_ = 0;
    head_ = tail_ = 0;
    mediaType_ = 0;
    terminal_ = STRU_EndpointInfo{};
}

void CRTPTransferBuffer::Configure(uint32_t channelId, uint8_t mediaType,
                                   const STRU_EndpointInfo* terminal) {
    platform::MutexLock sendLock(sendMutex_);
    platform::MutexLock receiveLock(receiveMutex_);
    channelId_ = channelId;
    mediaType_ = mediaType;
    if (terminal) terminal_ = *terminal;
}

uint16_t CRTPTransferBuffer::SequenceAt(int slot) const {
    return sequences_[static_cast<size_t>(slot)];
}

void CRTPTransferBuffer::Mark(int slot, const uint8_t* packet) {
    sequences_[static_cast<size_t>(slot)] = LoadLe16(packet + 2);
}

// The caller must have checked length against kSlotBytes and allocated ring_; neither is tested
// here.
void CRTPTransferBuffer::CopyInto(int slot, const uint8_t* packet, int length) {
    Mark(slot, packet);
    Slot& s = ring_[static_cast<size_t>(slot)];
    memcpy(s.bytes, packet, static_cast<size_t>(length));
    s.length = length;
}

int CRTPTransferBuffer::Accept(const uint8_t* packet, int length, bool* opened) {
    platform::MutexLock lock(receiveMutex_);
    return AcceptLocked(packet, length, opened);
}

void CRTPTransferBuffer::AcceptRun(const transfer::ReceivedPacket* packets, const int* indices,
                                   int count, bool* deliver, bool* opened) {
    platform::MutexLock lock(receiveMutex_);
    // Read once, so one run is delivered or withheld as a whole. The window still moves when
    // nothing is delivered, and missing packets are still requested.
    const bool delivers = deliver_;
    for (int i = 0; i < count; ++i) {
        const transfer::PacketView& p = packets[indices[i]].view;
        deliver[indices[i]] =
            AcceptLocked(p.data, static_cast<int>(p.length), opened) == 1 && delivers;
    }
}

int CRTPTransferBuffer::AcceptLocked(const uint8_t* packet, int length, bool* opened) {
    if (!initialised_ || !packet || length < static_cast<int>(kRtpHeader) || length > kSlotBytes)
        return 0;
    const uint16_t seq = LoadLe16(packet + 2);
    const uint32_t ts = LoadLe32(packet + 4);
    if (haveTimestamp_ && !AdmitJump(seq, ts)) return 0;
    // Too old by its timestamp. Compared as a modular difference, so that the
    // sender's 32-bit clock wrapping does not shut the channel.
    if (haveTimestamp_ && static_cast<int32_t>(lastTimestamp_ - ts) > 3000) return 0;
    const int R = ringSize_;
    // The slot follows from the sequence number alone: with 100 slots, 50 and 150 both land in
    // slot 50. That is why the duplicate test below compares the stored number as well as the
    // mark.
    const int slot = seq % R;
    if (head_ == tail_) {
        flags_[static_cast<size_t>(slot)] = kSlotReceived;
        Mark(slot, packet);
        head_ = slot;
        tail_ = (slot + 1) % R;
        // The first packet also starts the sequence and time references; a
        // stream that begins above 64000 would otherwise look old for ever.
        highestSequence_ = seq;
        lastTimestamp_ = ts;
        haveTimestamp_ = true;
        return 1;
    }
    if (flags_[static_cast<size_t>(slot)] == kSlotReceived && SequenceAt(slot) == seq) return 0;

    bool older = seq < highestSequence_;
    // A plain comparison fails around the 16-bit wrap. With 5 as the highest, 65530 is older
    // although larger; with 65530 as the highest, 5 is newer although smaller.
    if (seq > 64000 && highestSequence_ < 1000)
        older = true;
    else if (seq < 1000 && highestSequence_ > 64000)
        older = false;
    if (older) {
        // Only a hole inside the window can be filled; an older packet would
        // overwrite a slot that now belongs to a newer sequence number.
        const int back = static_cast<uint16_t>(highestSequence_ - seq);
        const int span = (tail_ - head_ + R) % R;
        // Example: highest 10, head_ 5, tail_ 11 give a span of 6. Sequence 5 is 5 back and fits;
        // sequence 4 is 6 back and is dropped.
        if (back >= span) return 0;
        flags_[static_cast<size_t>(slot)] = kSlotReceived;
        Mark(slot, packet);
        return 1;
    }
    // Moved by newer packets but not by the late ones above, so filling a hole never takes the
    // references backwards.
    lastTimestamp_ = ts;
    highestSequence_ = seq;
    // Steps that bring tail_ to one past this packet. With 100 slots, tail_ at 11 and sequence 13,
    // n is 3: tail_ ends at 14 and slots 11 and 12 stay missing. The next packet in order gives 1.
    const int n = (slot + R + 1 - tail_) % R;
    // Stepping over slots leaves them missing: the scans have work again.
    if (n > 1 && !holes_) {
        holes_ = true;
        holesSinceMs_ = clock_.nowMs();
        if (opened) *opened = true;
    }
    for (int i = 0; i < n; ++i) {
        tail_ = (tail_ + 1) % R;
        // Keeps five free slots from tail_ on, cleared before the window reaches them, so a slot
        // stepped over reads as missing and not as received a lap ago. With 100 slots the span is
        // cut back to 95 when it reaches 96, which drops the oldest slot.
        if (R < (tail_ - head_ + R) % R + 5) {
            const int t = (tail_ + 4) % R;
            flags_[static_cast<size_t>(t)] = kSlotMissing;
            head_ = (t + 1) % R;
        }
    }
    // Stored after the window moved, so that clearing the free margin never
    // wipes the packet that moved it.
    flags_[static_cast<size_t>(slot)] = kSlotReceived;
    Mark(slot, packet);
    return 1;
}

bool CRTPTransferBuffer::AdmitJump(uint16_t seq, uint32_t ts) {
    auto seqNear = [](uint16_t a, uint16_t b) {
        // Distances are taken modulo 65536 in both directions, so 200 and 65500 are 236 apart and
        // count as near.
        return uint16_t(a - b) <= kJumpSequences || uint16_t(b - a) <= kJumpSequences;
    };
    auto tsNear = [](uint32_t a, uint32_t b) {
        return a - b <= kJumpTimestampMs || b - a <= kJumpTimestampMs;
    };
    if (seqNear(seq, highestSequence_) && tsNear(ts, lastTimestamp_)) {
        candidateCount_ = 0;  // the stream is still here
        return true;
    }
    const int64_t now = clock_.nowMs();
    const uint16_t step = uint16_t(seq - candidateSeq_);
    // A candidate must move forward by 1 to 29 with a near timestamp. A repeated packet has step 0
    // and starts the count and the hold time again.
    if (candidateCount_ > 0 && step >= 1 && step <= 29 && tsNear(ts, candidateTs_)) {
        ++candidateCount_;
    } else {
        candidateCount_ = 1;
        candidateSince_ = now;
    }
    candidateSeq_ = seq;
    candidateTs_ = ts;
    // Both conditions must hold. At one packet per 20 ms the sixteenth comes after 300 ms, but the
    // hold ends with the fifty-first, at 1000 ms. Packets refused meanwhile are not kept.
    if (candidateCount_ < kRestartPackets || now - candidateSince_ < kRestartHoldMs) return false;
    RC_LOGI("CRTPTransferBuffer::Accept channel %u: the stream restarted at %u", channelId_,
            unsigned(seq));
    // Start again as with the first packet.
    std::fill(flags_.begin(), flags_.end(), uint8_t(kSlotMissing));
    head_ = tail_ = 0;
    candidateCount_ = 0;
    return true;
}

bool CRTPTransferBuffer::Holes(int64_t* sinceMs) {
    platform::MutexLock lock(receiveMutex_);
    if (holes_ && sinceMs) *sinceMs = holesSinceMs_;
    return holes_;
}

int CRTPTransferBuffer::Scan() {
    platform::MutexLock lock(receiveMutex_);
    // Worked out afresh by the walk below, which sets it again for each hole still being counted.
    // holesSinceMs_ stays at the time the first hole opened.
    holes_ = false;
    if (!initialised_ || head_ == tail_) return 0;
    const int R = ringSize_;
    const int count = (tail_ + R - head_) % R;
    int slot = (tail_ - 1 + R) % R;
    // The slot before tail_ holds the newest packet, so its number is valid. Missing slots hold
    // stale numbers, hence seq is counted down from here and not read from them.
    uint16_t seq = SequenceAt(slot);
    uint16_t due[64];
    int found = 0;
    int sent = 0;
    auto flush = [&] {
        // Newest were collected first: send the oldest first.
        for (int i = found - 1; i >= 0; --i) SendRequest(due[i]);
        sent += found;
        found = 0;
    };
    std::vector<uint16_t> more;
    for (int i = 0; i < count; ++i) {
        uint8_t& f = flags_[static_cast<size_t>(slot)];
        bool request = false;
        if (f == kSlotMissing) {
            f = kSlotFirstRequest;
            request = true;
        } else if (f >= kSlotFirstRequest && f < kSlotGiveUp) {
            // The mark counts scans: 0 becomes 3 with a request, then 4, 6, 8 and 10 request again
            // while the odd marks wait. A hole is thus requested five times over nine scans and
            // given up at 11.
            request = f % 2 == 0;
            ++f;
        }
        // Still counting towards its give-up: the next scan has work.
        if (f >= kSlotFirstRequest && f < kSlotGiveUp) holes_ = true;
        if (request) {
            if (found < 64)
                due[found++] = seq;
            else
                more.push_back(seq);
        }
        slot = (slot - 1 + R) % R;
        --seq;
    }
    // Beyond 64 holes (rare): the overflow holds the oldest ones.
    for (auto it = more.rbegin(); it != more.rend(); ++it) SendRequest(*it);
    sent += static_cast<int>(more.size());
    flush();
    return sent;
}

void CRTPTransferBuffer::SendRequest(uint16_t sequence) {
    // Without a port or sender nothing goes out, yet Scan has already advanced the mark and counts
    // the request as sent.
    if (terminal_.port == 0 || !sender_) return;
    uint8_t packet[kRtpHeader + 8];
    HeaderFields h;
    h.payloadType = kPayloadResendRequest;
    h.ssrc = channelId_;
    WriteHeader(packet, h);
    StoreLe32(packet + 12, channelId_);
    StoreLe16(packet + 16, sequence);
    packet[18] = packet[19] = 0;
    sender_->SendRaw(packet, sizeof packet, terminal_.address, terminal_.port, terminal_.direct);
}

int CRTPTransferBuffer::Store(const uint8_t* packet, int length) {
    platform::MutexLock lock(sendMutex_);
    if (!initialised_ || !packet || length < static_cast<int>(kRtpHeader) || length > kSlotBytes)
        return 0;
    if (ring_.empty()) {
        try {
            ring_.assign(static_cast<size_t>(ringSize_), Slot{});
        } catch (const std::bad_alloc&) {
            // ring_ is still empty, so the next Store tries the allocation again.
            return 0;
        }
    }
    // Here tail_ is the slot of the newest packet, not one past it as in a receive buffer, and
    // slots follow the order of storing, not the sequence number.
    tail_ = (tail_ + 1) % ringSize_;
    flags_[static_cast<size_t>(tail_)] = kSlotReceived;
    CopyInto(tail_, packet, length);
    return 1;
}

int CRTPTransferBuffer::Resend(uint16_t sequence, const char* address, uint16_t port,
                               uint16_t direct) {
    platform::MutexLock lock(sendMutex_);
    if (!initialised_ || !sender_ || flags_[static_cast<size_t>(tail_)] != kSlotReceived) return 0;
    const int R = ringSize_;
    const int distance = static_cast<uint16_t>(SequenceAt(tail_) - sequence);
    // Keeps the slot index below from going negative. A sequence just ahead of the newest wraps to
    // 65535 and is normally refused here too.
    if (distance > R) return 0;
    const int slot = (tail_ + R - distance) % R;
    // The distance finds the slot only if packets were stored in consecutive order. With 100
    // slots, tail_ 3 holding 200 and a request for 195, the slot is 98; unless it really holds
    // 195, nothing is sent.
    if (flags_[static_cast<size_t>(slot)] != kSlotReceived || SequenceAt(slot) != sequence)
        return 0;
    // A receive buffer has marks but no packet bytes, so it cannot answer.
    if (ring_.empty()) return 0;
    const Slot& s = ring_[static_cast<size_t>(slot)];
    return sender_->SendRaw(s.bytes, s.length, address, port, direct);
}

uint8_t CRTPTransferBuffer::MarkOf(uint16_t sequence) {
    platform::MutexLock lock(receiveMutex_);
    // Equal to kSlotMissing, so a closed buffer reads as missing.
    if (!initialised_) return 0;
    return flags_[static_cast<size_t>(sequence % ringSize_)];
}
