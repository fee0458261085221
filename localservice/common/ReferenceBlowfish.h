// An independent reference of the service's cipher for the stand-in servers,
// built on OpenSSL's standard Blowfish. For an 8-byte key k0..k7 of bytes
// below 0x80, the service's key schedule equals standard Blowfish keyed with
// {k1, k2, k3, 0, k5, k6, k7, 0}; its little-endian block halves are the
// standard big-endian ones with each 4-byte half byte-swapped. Keys with a
// byte of 0x80 or above are refused (their sign extension has no such form).
//
// Threads: immutable after construction; any thread may use it.
#pragma once

#include <openssl/blowfish.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ls {

class ReferenceBlowfish {
  public:
    // Throws std::invalid_argument unless the key is 8 bytes below 0x80.
    explicit ReferenceBlowfish(const std::string& key);

    // The derived standard key {k1, k2, k3, 0, k5, k6, k7, 0}.
    static std::string derivedKey(const std::string& key);

    // One block, in the service's byte layout.
    void encryptBlock(const uint8_t in[8], uint8_t out[8]) const;
    void decryptBlock(const uint8_t in[8], uint8_t out[8]) const;

    // The envelope: u16 little-endian length, data, zeros to a multiple of 8,
    // every block on its own. Throws std::length_error above 65526 bytes.
    std::vector<uint8_t> encrypt(const std::vector<uint8_t>& data) const;
    // The payload, or nothing when the shape is wrong (empty, not a multiple
    // of 8, or a length field above size - 2).
    std::optional<std::vector<uint8_t>> decrypt(const std::vector<uint8_t>& data) const;

  private:
    void apply(const uint8_t in[8], uint8_t out[8], int mode) const;

    BF_KEY key_;
};

}  // namespace ls
