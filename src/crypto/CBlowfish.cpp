/*
 * Enciphers and deciphers short messages with a keyed Blowfish. The constructors end in Schedule,
 * which mixes the words from KeyWords into the initial tables and expands them; after that p_ and
 * s_ are read but not changed. Encrypt and Decrypt wrap the two block functions, move bytes
 * through load32le and store32le, and handle the length envelope. The byte order and the key
 * mixing must match the other end, or messages no longer decipher.
 */
#include "crypto/CBlowfish.h"

#include <cstring>

#include "crypto/BlowfishTables.h"
#include "crypto/CryptoSettingKeys.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

namespace {

// Assembling the word from bytes gives the same result on any host and needs no alignment; the
// casts keep the top byte's shift out of signed arithmetic.
inline uint32_t load32le(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void store32le(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

}  // namespace

CBlowfish::CBlowfish(const std::string& key) {
    Schedule(key);
}

CBlowfish::CBlowfish(const platform::Settings& settings)
    : CBlowfish(settings.getString(crypto::keys::kSharedKey)) {}

CBlowfish::CBlowfish() : CBlowfish(platform::Settings::instance()) {}

std::array<uint32_t, 18> CBlowfish::KeyWords(const std::string& key) {
    std::array<uint32_t, 18> words{};
    // Leaves before the modulo by the key's size below.
    if (key.empty()) return words;
    size_t pos = 0;
    for (auto& w : words) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            // The servers' schedule: the byte is signed, ORed in, then shifted;
            // the first byte of each four lives on only through its sign.
            int32_t b = static_cast<signed char>(key[pos]);
            // The bytes 61 62 63 64 (hex) give the word 0x62636400. A byte from 0x80 up is widened
            // with ones and overwrites those before it: 61 62 63 80 gives 0xFFFF8000.
            v = (v | static_cast<uint32_t>(b)) << 8;
            pos = (pos + 1) % key.size();
        }
        w = v;
    }
    return words;
}

void CBlowfish::Schedule(const std::string& key) {
    if (key.empty()) RC_LOGE("CBlowfish::CBlowfish empty key: the cipher is unkeyed");
    platform::registerSecret(key);
    // Both tables must be filled before the first EncipherBlock, which reads them while the loops
    // below replace them.
    std::memcpy(s_, crypto::kBlowfishInitS, sizeof s_);
    const auto words = KeyWords(key);
    for (int i = 0; i < 18; ++i) p_[i] = crypto::kBlowfishInitP[i] ^ words[i];
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        EncipherBlock(l, r);
        p_[i] = l;
        p_[i + 1] = r;
    }
    // l and r carry over from the P-array loop; resetting them would change the tables.
    for (auto& box : s_) {
        for (int i = 0; i < 256; i += 2) {
            EncipherBlock(l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
}

void CBlowfish::EncipherBlock(uint32_t& l, uint32_t& r) const {
    uint32_t L = l, R = r;
    for (int i = 0; i < 16; i += 2) {
        L ^= p_[i];
        R ^= F(L);
        R ^= p_[i + 1];
        L ^= F(R);
    }
    // The loop does two rounds per pass without swapping halves, so the halves cross here,
    // together with the last two key words.
    l = R ^ p_[17];
    r = L ^ p_[16];
}

void CBlowfish::DecipherBlock(uint32_t& l, uint32_t& r) const {
    uint32_t L = l, R = r;
    // Same rounds with the key words taken backwards, from 17 down to 2, then 0 and 1.
    for (int i = 17; i > 1; i -= 2) {
        L ^= p_[i];
        R ^= F(L);
        R ^= p_[i - 1];
        L ^= F(R);
    }
    l = R ^ p_[0];
    r = L ^ p_[1];
}

unsigned short CBlowfish::EncryptedLength(unsigned short length) {
    // Computed in 32 bits so that the sum cannot wrap: 6 gives 8, 7 gives 16, and 65527 gives
    // 65536, which is reported as 0.
    const uint32_t n = (uint32_t(length) + 2 + 7) & ~uint32_t(7);
    return n > 0xFFFF ? 0 : static_cast<unsigned short>(n);
}

int CBlowfish::Encrypt(const unsigned char* data, unsigned short length, unsigned char* out,
                       unsigned short* outLength) const {
    const unsigned short n = EncryptedLength(length);
    if (n == 0 || out == nullptr || outLength == nullptr || (data == nullptr && length > 0))
        return -1;
    // Lay the envelope out in the output itself: the data first (they may
    // be the output), then the length in front and the zero padding behind.
    if (length > 0) std::memmove(out + 2, data, length);
    out[0] = uint8_t(length);
    out[1] = uint8_t(length >> 8);
    // Pads with 0 to 7 bytes; 7 data bytes make n = 16 and 7 zeros.
    std::memset(out + 2 + length, 0, n - 2 - length);
    for (unsigned char* b = out; b < out + n; b += 8) {
        uint32_t l = load32le(b), r = load32le(b + 4);
        EncipherBlock(l, r);
        store32le(b, l);
        store32le(b + 4, r);
    }
    *outLength = n;
    return 1;
}

int CBlowfish::Decrypt(const unsigned char* data, unsigned short length, unsigned char* out,
                       unsigned short* outLength) const {
    if (data == nullptr || out == nullptr || outLength == nullptr || length == 0 || length % 8 != 0)
        return -1;
    // Decipher block by block into a small buffer and copy out only the
    // payload: the output is written no further than the payload length.
    unsigned char block[8];
    uint32_t l = load32le(data), r = load32le(data + 4);
    DecipherBlock(l, r);
    store32le(block, l);
    store32le(block + 4, r);
    const size_t payload = size_t(block[0]) | size_t(block[1]) << 8;
    // Checked before the first write to out. A length of 16 allows a payload of up to 14.
    if (payload > size_t(length) - 2) {
        *outLength = 0;
        return -1;
    }
    size_t copied = std::min<size_t>(payload, 6);
    std::memcpy(out, block + 2, copied);
    // copied equals off - 2 at the top of each pass, so copied < payload keeps the reads inside
    // data. Output stays behind the input still to be read, which lets out equal data.
    for (size_t off = 8; copied < payload; off += 8) {
        l = load32le(data + off);
        r = load32le(data + off + 4);
        DecipherBlock(l, r);
        store32le(block, l);
        store32le(block + 4, r);
        const size_t take = std::min<size_t>(payload - copied, 8);
        std::memcpy(out + copied, block, take);
        copied += take;
    }
    *outLength = static_cast<unsigned short>(payload);
    return 1;
}
