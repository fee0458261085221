// The relay's frame: 01 02 03, u16 N, 1, u16 sequence, N enciphered bytes
// (the message in the cipher's envelope), 04 05 06, u16 N; integers
// little-endian. The codec also keeps the received stream between reads.
//
// Threads: append and read come from the receive thread, write frame from
// any sender; the stream buffer and the sequence number are guarded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/ThreadAnnotations.h"

class CBlowfish;

class CRelayFrameCodec {
  public:
    static constexpr size_t kCapacity = 65535;
    static constexpr int kFrameOverhead = 13;

    enum Result : int {
        kOk = 1,
        kIncomplete = -1,
        kTooShort = -2,
        kNoStartMarker = -3,
        kNoEndMarker = -5,
        kTrailingLength = -6,
        kDecipherFailed = -7,
        kMessageTooLarge = -8,  // the message does not fit the caller's buffer
        kEmptyFrame = -9,       // a frame with no message, taken off the stream
    };

    // cipher: null for the shared-key cipher of the process.
    explicit CRelayFrameCodec(const CBlowfish* cipher = nullptr);

    // out needs FrameLength(length) bytes. 1, or -1 when the message is too
    // long or the cipher fails.
    int WriteFrame(const uint8_t* message, int length, uint8_t* out, int* outLength);
    static int FrameLength(int messageLength);
    // 1, or -1 for a null pointer or when the stream would reach 65536 bytes
    // (the buffered bytes are then dropped).
    int Append(const uint8_t* data, int length);
    // One result code of Result; with kOk the message and its sequence.
    int ReadFrame(uint8_t* message, int capacity, int* messageLength, uint16_t* sequence);

    void SetSequence(uint16_t s);
    size_t Buffered();
    // Hands out (and forgets) the bytes buffered behind the frames read so far.
    std::vector<uint8_t> TakeBuffered();

  private:
    const CBlowfish& cipher_;
    platform::Mutex mutex_;
    std::vector<uint8_t> stream_ GUARDED_BY(mutex_);
    uint16_t sequence_ GUARDED_BY(mutex_);
};

// The cipher keyed with the shared key, made once for the process.
const CBlowfish& SharedRelayCipher();
