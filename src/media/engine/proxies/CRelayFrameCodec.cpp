/*
 * Wraps messages into enciphered, marked relay frames and finds such frames again in a received
 * byte stream. Sending goes through WriteFrame alone; receiving means Append for each arrival,
 * then ReadFrame until it reports that more bytes are needed. The lock covers the stream and the
 * sequence number but not the cipher work, so senders and the receiver do not wait for each
 * other's ciphering.
 */
#include "media/engine/proxies/CRelayFrameCodec.h"

#include <cstdlib>
#include <cstring>

#include "crypto/CBlowfish.h"
#include "platform/foundation/ByteOrder.h"
#include "platform/foundation/Random.h"

const CBlowfish& SharedRelayCipher() {
    static const CBlowfish cipher;
    return cipher;
}

namespace {

using platform::LoadLe16;
using platform::StoreLe16;

uint16_t RandomSequence() {
    return uint16_t(platform::processRandom().next());
}

}  // namespace

// A cipher passed in is held by reference and must outlive the codec.
CRelayFrameCodec::CRelayFrameCodec(const CBlowfish* cipher)
    : cipher_(cipher ? *cipher : SharedRelayCipher()), sequence_(RandomSequence()) {
    stream_.reserve(4096);
}

int CRelayFrameCodec::FrameLength(int messageLength) {
    // Rounds the message plus 2 up to whole 8-byte blocks: 10 bytes give 16, and with the 13 bytes
    // around them 29.
    return ((messageLength + 2 + 7) / 8) * 8 + kFrameOverhead;
}

void CRelayFrameCodec::SetSequence(uint16_t s) {
    platform::MutexLock lock(mutex_);
    // The next frame carries s + 1, because WriteFrame counts up before use.
    sequence_ = s;
}

size_t CRelayFrameCodec::Buffered() {
    platform::MutexLock lock(mutex_);
    return stream_.size();
}

std::vector<uint8_t> CRelayFrameCodec::TakeBuffered() {
    platform::MutexLock lock(mutex_);
    std::vector<uint8_t> rest;
    rest.swap(stream_);
    return rest;
}

int CRelayFrameCodec::WriteFrame(const uint8_t* message, int length, uint8_t* out, int* outLength) {
    if (!message || !out || !outLength || length < 0) return -1;
    const int filler = 8 - ((length + 2) % 8);
    if (length + filler >= 65534) return -1;
    unsigned short n = 0;
    if (cipher_.Encrypt(message, uint16_t(length), out + 8, &n) != 1) return -1;
    uint16_t sequence;
    {
        platform::MutexLock lock(mutex_);
        // Drawn after the cipher has succeeded, so a failed message uses up no number. After 65535
        // it wraps to 0.
        sequence = ++sequence_;
    }
    out[0] = 1;
    out[1] = 2;
    out[2] = 3;
    StoreLe16(out + 3, n);
    out[5] = 1;
    StoreLe16(out + 6, sequence);
    out[8 + n] = 4;
    out[9 + n] = 5;
    out[10 + n] = 6;
    StoreLe16(out + 11 + n, n);
    *outLength = n + kFrameOverhead;
    return 1;
}

int CRelayFrameCodec::Append(const uint8_t* data, int length) {
    if (!data || length < 0) return -1;
    platform::MutexLock lock(mutex_);
    if (stream_.size() + size_t(length) >= 65536) {
        stream_.clear();
        return -1;
    }
    stream_.insert(stream_.end(), data, data + length);
    return 1;
}

int CRelayFrameCodec::ReadFrame(uint8_t* message, int capacity, int* messageLength,
                                uint16_t* sequence) {
    std::vector<uint8_t> frame;
    uint16_t n = 0;
    {
        platform::MutexLock lock(mutex_);
        const size_t fill = stream_.size();
        if (fill < size_t(kFrameOverhead)) return kTooShort;
        int failure = kNoStartMarker;
        bool found = false;
        // Where a frame may begin that has not fully arrived: kept, with
        // everything behind it, when nothing can be read now.
        size_t pending = fill;
        for (size_t i = 0; i + 3 <= fill; ++i) {
            const uint8_t* p = stream_.data() + i;
            if (p[0] != 1 || p[1] != 2 || p[2] != 3) continue;
            if (i + 5 > fill) {
                pending = i;
                break;
            }
            n = LoadLe16(p + 3);
            // The stream stays below 65536 bytes, so a frame ending past 65535 could not arrive in
            // full at this place.
            if (i + size_t(n) + kFrameOverhead > kCapacity) continue;  // cannot be a frame
            // Returns with the stream untouched, so the next read scans again from its start.
            if (fill - i < size_t(n) + kFrameOverhead) return kIncomplete;
            if (p[8 + n] != 4 || p[9 + n] != 5 || p[10 + n] != 6) {
                failure = kNoEndMarker;
                // The scan goes on one byte later, not behind the supposed frame, because a real
                // frame may begin inside it.
                continue;
            }
            if (LoadLe16(p + 11 + n) != n) {
                failure = kTrailingLength;
                continue;
            }
            frame.assign(p, p + n + kFrameOverhead);
            // Junk before the frame goes with it. From here on the frame is consumed, even if
            // deciphering fails or the message does not fit.
            stream_.erase(stream_.begin(), stream_.begin() + long(i + n + kFrameOverhead));
            found = true;
            break;
        }
        if (!found) {
            // Nothing usable: drop it, keeping a frame that has only begun
            // or a tail that may begin a marker.
            if (pending == fill) {
                // A marker split between two arrivals must survive, so a tail of 1, or of 1 2, is
                // kept for the next Append to complete.
                if (fill >= 1 && stream_[fill - 1] == 1) pending = fill - 1;
                if (fill >= 2 && stream_[fill - 2] == 1 && stream_[fill - 1] == 2)
                    pending = fill - 2;
            }
            stream_.erase(stream_.begin(), stream_.begin() + long(pending));
            return failure;
        }
    }
    if (sequence) *sequence = LoadLe16(frame.data() + 6);
    if (n == 0) return kEmptyFrame;  // consumed alone; the frames behind it follow
    std::vector<uint8_t> plain(n);
    unsigned short plainLength = 0;
    if (cipher_.Decrypt(frame.data() + 8, n, plain.data(), &plainLength) != 1)
        return kDecipherFailed;
    if (!message || !messageLength || plainLength > capacity) return kMessageTooLarge;
    std::memcpy(message, plain.data(), plainLength);
    *messageLength = plainLength;
    return kOk;
}
