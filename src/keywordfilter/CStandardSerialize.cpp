/*
 * Moves integers, byte blocks and enciphered strings between the caller and one buffer, with the
 * mode choosing the direction. A transfer first asks fits() for room, then copies, then advances
 * the position, so a refused one leaves the cursor where it was and sets the failed flag, which
 * stays set. An enciphered string is built from the smaller transfers: a 16-bit byte count, then
 * that many cipher bytes.
 */
#include "keywordfilter/CStandardSerialize.h"

#include <cstring>
#include <vector>

#include "crypto/CBlowfish.h"
#include "platform/foundation/ByteOrder.h"

namespace kwc {

int64_t CStandardSerialize::Serialize(uint8_t& v) {
    if (!fits(1)) return -1;
    if (mode_ == kRead)
        v = buffer_[position_];
    else
        buffer_[position_] = v;
    position_ += 1;
    return v;
}

// The answer is zero-extended, so a stored FF FF comes back as 65535 and cannot be mistaken for
// -1.
int64_t CStandardSerialize::Serialize(uint16_t& v) {
    if (!fits(2)) return -1;
    unsigned char* p = buffer_ + position_;
    if (mode_ == kRead) {
        v = platform::LoadLe16(p);
    } else {
        platform::StoreLe16(p, v);
    }
    position_ += 2;
    return v;
}

// A stored -1 and a failure give the same answer here; failed() tells them apart.
int64_t CStandardSerialize::Serialize(int32_t& v) {
    if (!fits(4)) return -1;
    unsigned char* p = buffer_ + position_;
    if (mode_ == kRead) {
        v = static_cast<int32_t>(platform::LoadLe32(p));
    } else {
        platform::StoreLe32(p, static_cast<uint32_t>(v));
    }
    position_ += 4;
    return v;
}

int64_t CStandardSerialize::SerializeBytes(unsigned char* bytes, uint32_t count,
                                           uint32_t capacity) {
    // Tested before the buffer, so a count read from the data cannot overrun the caller's array.
    if (capacity < count) return fail();
    if (!fits(count)) return -1;
    // memcpy must not be given null even for zero bytes, so an empty block skips it.
    if (count) {
        if (mode_ == kRead)
            std::memcpy(bytes, buffer_ + position_, count);
        else
            std::memcpy(buffer_ + position_, bytes, count);
    }
    position_ += count;
    return count;
}

namespace {

// Bytes 01, FF and 80 add up to 1 - 1 - 128 = -128.
int64_t signedSum(const unsigned char* p, size_t n) {
    int64_t s = 0;
    for (size_t i = 0; i < n; ++i) s += static_cast<signed char>(p[i]);
    return s;
}

}  // namespace

int64_t CStandardSerialize::SerializeEncryptedString(std::string& text, const CBlowfish& cipher) {
    if (mode_ == kRead) {
        uint16_t length = 0;
        if (Serialize(length) < 0) return -1;
        std::vector<unsigned char> bytes(length ? length : 1);
        if (SerializeBytes(bytes.data(), length, length) < 0) return -1;
        int64_t sum = signedSum(bytes.data(), length);
        // The cipher works in 8-byte blocks, and this test also keeps length - 2 below from going
        // under zero. A refused length leaves the cursor after the string's bytes.
        if (length < 8 || length % 8 != 0) return fail();
        std::vector<unsigned char> plain(length - 2u);
        unsigned short n = 0;
        if (cipher.Decrypt(bytes.data(), length, plain.data(), &n) != 1) return fail();
        text.assign(reinterpret_cast<const char*>(plain.data()), n);
        return sum;
    }
    // 65528 is the largest multiple of 8 that a 16-bit count holds; less the 2 bytes the reading
    // side also takes off, that leaves 65526 for the text.
    if (mode_ != kWrite || text.size() > 65526) return fail();
    unsigned short n = CBlowfish::EncryptedLength(static_cast<unsigned short>(text.size()));
    if (n == 0) return fail();
    std::vector<unsigned char> out(n);
    unsigned short outLength = 0;
    if (cipher.Encrypt(reinterpret_cast<const unsigned char*>(text.data()),
                       static_cast<unsigned short>(text.size()), out.data(), &outLength) != 1)
        return fail();
    uint16_t length = outLength;
    if (Serialize(length) < 0) return -1;
    if (SerializeBytes(out.data(), outLength, outLength) < 0) return -1;
    return signedSum(out.data(), outLength);
}

}  // namespace kwc
