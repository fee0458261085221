/*
 * Wraps each message in an enciphered, numbered frame and takes such frames apart again. Pack
 * checks the sizes, enciphers straight into the output and then writes marks, lengths and sequence
 * number around the body; Unpack checks the start and the length, deciphers, then checks the tail.
 * The sequence counter is shared by all callers of Pack and changes under m_mutex.
 */
#include <algorithm>
#include <cstring>

#include "RoomKernel/base/pack/CNetPack.h"
#include "crypto/CBlowfish.h"

namespace {

constexpr unsigned char kStart[3] = {0x01, 0x02, 0x03};
constexpr unsigned char kEnd[3] = {0x04, 0x05, 0x06};
// The cipher counts in 16 bits: keep every body it sees below that.
constexpr int kLargestBody = 65520;

// Keeps the limit within 0 to 65520, so the casts to unsigned short in Pack and Unpack lose
// nothing.
int ClampBody(int maxBody) {
    return std::clamp(maxBody, 0, kLargestBody);
}

void PutU16(char* p, uint16_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}

uint16_t GetU16(const char* p) {
    // Plain char may be signed: without the casts a byte of 0xFF would widen to -1 and spoil the
    // result.
    return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) |
                                 (static_cast<unsigned char>(p[1]) << 8));
}

}  // namespace

CNetPackCRS::CNetPackCRS() : CNetPackCRS(Options()) {}

CNetPackCRS::CNetPackCRS(const Options& options)
    : CNetPack(kFrameOverhead, ClampBody(options.maxBody)),
      m_sequence(options.firstSequence),
      m_blowfish(std::make_unique<CBlowfish>()) {}

CNetPackCRS::CNetPackCRS(const std::string& key) : CNetPackCRS(key, Options()) {}

CNetPackCRS::CNetPackCRS(const std::string& key, const Options& options)
    : CNetPack(kFrameOverhead, ClampBody(options.maxBody)),
      m_sequence(options.firstSequence),
      m_blowfish(std::make_unique<CBlowfish>(key)) {}

CNetPackCRS::~CNetPackCRS() = default;

uint16_t CNetPackCRS::NextSequence() const {
    CAutoLock lock(&m_mutex);
    return m_sequence;
}

int CNetPackCRS::Pack(const char* message, int length, char* out, int* capacity) {
    if (!capacity || !out || length < 0 || (!message && length > 0)) return NETPACK_TOO_LONG;
    const int64_t room = *capacity;
    if (room < length || length > m_maxBody) return NETPACK_TOO_LONG;

    const int64_t n = CBlowfish::EncryptedLength(static_cast<unsigned short>(length));
    // The enciphered body has to respect the limit as well as the message, or an Unpack with the
    // same limit would refuse it.
    if (n == 0 || n > m_maxBody) return NETPACK_TOO_LONG;
    if (n + kFrameOverhead > room) return NETPACK_NO_ROOM;

    unsigned short bodyLength = 0;
    if (m_blowfish->Encrypt(reinterpret_cast<const unsigned char*>(message),
                            static_cast<unsigned short>(length),
                            reinterpret_cast<unsigned char*>(out + 8), &bodyLength) != 1 ||
        bodyLength != n)
        return NETPACK_CIPHER_FAILED;

    std::memcpy(out, kStart, 3);
    PutU16(out + 3, bodyLength);
    out[5] = 1;
    uint16_t sequence;
    {
        // Taken only after enciphering succeeded, so a failed Pack uses up no number.
        CAutoLock lock(&m_mutex);
        sequence = m_sequence++;  // wraps from 65535 to 0
    }
    PutU16(out + 6, sequence);
    // For a 16-byte body the end mark starts at offset 24, the second length at 27, and the frame
    // is 29 bytes.
    std::memcpy(out + 8 + bodyLength, kEnd, 3);
    PutU16(out + 11 + bodyLength, bodyLength);
    *capacity = bodyLength + kFrameOverhead;
    return *capacity;
}

int CNetPackCRS::Unpack(const char* data, int available, char* out, int* outRoom, int* consumed) {
    if (!data || available < kFrameOverhead) return NETPACK_NEED_MORE;
    if (std::memcmp(data, kStart, 3) != 0) return NETPACK_BAD_START;
    if (!out || !outRoom || !consumed) return NETPACK_BAD_LENGTH;

    const int64_t n = GetU16(data + 3);
    // Tested before the wait for more bytes, so a length that cannot fit is refused at once.
    if (n > m_maxBody || n > *outRoom) return NETPACK_BAD_LENGTH;
    if (n > static_cast<int64_t>(available) - kFrameOverhead) return NETPACK_NEED_MORE;

    // Deciphering comes before the tail checks, so out may already be overwritten when an error is
    // returned; outRoom and consumed change only on success.
    unsigned short messageLength = 0;
    if (m_blowfish->Decrypt(reinterpret_cast<const unsigned char*>(data + 8),
                            static_cast<unsigned short>(n), reinterpret_cast<unsigned char*>(out),
                            &messageLength) != 1 ||
        messageLength > n)
        return NETPACK_BAD_BODY;

    if (std::memcmp(data + 8 + n, kEnd, 3) != 0) return NETPACK_BAD_END;
    if (GetU16(data + 11 + n) != n) return NETPACK_LENGTH_MISMATCH;

    *outRoom = messageLength;
    *consumed = static_cast<int>(n) + kFrameOverhead;
    return NETPACK_OK;
}
