// The block cipher of the service's own protocols: Blowfish with the
// service's key schedule (each key byte is taken signed and ORed in before
// the shift) and little-endian block halves, wrapped in a length envelope.
// Every instance is keyed with the shared key, which the servers also use.
//
// Threads: an instance holds only its key schedule, fixed at construction;
// any number of threads may encipher and decipher with one instance at once.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {
class Settings;
}

class CBlowfish {
  public:
    // Keys with the given key (the shared key is 8 characters). An empty key
    // leaves the initial tables unkeyed; that is logged as an error.
    explicit CBlowfish(const std::string& key);
    // Keys with the setting "/crypto/sharedKey" of settings.
    explicit CBlowfish(const platform::Settings& settings);
    // Keys with the setting "/crypto/sharedKey" of the process's settings.
    CBlowfish();

    // Envelope: a u16 little-endian length, the data, zeros to a multiple of
    // 8 bytes, each 8-byte block enciphered on its own (ECB).
    // out needs EncryptedLength(length) bytes; out may equal data. Returns 1,
    // or -1 when the envelope would not fit a 16-bit length (length above
    // 65526) or an argument is missing.
    int Encrypt(const unsigned char* data, unsigned short length, unsigned char* out,
                unsigned short* outLength) const;
    // Returns 1 with the payload in out and its length in *outLength, or -1
    // when length is 0 or not a multiple of 8, or the payload length read
    // from the envelope exceeds length - 2 (then *outLength is set to 0).
    // out needs room for length - 2 bytes (at most that many are written);
    // out may equal data.
    int Decrypt(const unsigned char* data, unsigned short length, unsigned char* out,
                unsigned short* outLength) const;

    // length + 2 rounded up to a multiple of 8; 0 when that exceeds 65535.
    static unsigned short EncryptedLength(unsigned short length);

    void EncipherBlock(uint32_t& l, uint32_t& r) const;
    void DecipherBlock(uint32_t& l, uint32_t& r) const;

    // The 18 words the key schedule XORs into the initial P-array, before
    // the expansion.
    static std::array<uint32_t, 18> KeyWords(const std::string& key);
    // The expanded P-array (18 words).
    const uint32_t* PArray() const { return p_; }

  private:
    void Schedule(const std::string& key);
    uint32_t F(uint32_t x) const {
        return ((s_[0][x >> 24] + s_[1][(x >> 16) & 255]) ^ s_[2][(x >> 8) & 255]) + s_[3][x & 255];
    }

    uint32_t p_[18];
    uint32_t s_[4][256];
};
