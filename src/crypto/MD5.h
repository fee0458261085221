// MD5 message digest (RFC 1321). Used for the password proofs and digests the
// servers expect; not for anything that needs collision resistance.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace crypto {

// Incremental digest. Not thread-safe: one instance per thread.
// final() returns the digest and resets the context to its initial state, so
// the same object can digest the next message.
class Md5 {
  public:
    Md5();
    void update(const void* data, size_t n);
    std::array<uint8_t, 16> final();
    void reset();

  private:
    void block(const uint8_t* p);

    uint32_t state_[4];
    uint64_t bytes_ = 0;  // message length so far
    uint8_t buffer_[64];
    size_t buffered_ = 0;
};

std::array<uint8_t, 16> md5(const void* data, size_t n);
// 32 lower-case hexadecimal digits.
std::string md5Hex(const void* data, size_t n);
inline std::string md5Hex(std::string_view text) {
    return md5Hex(text.data(), text.size());
}
std::string toHex(const uint8_t* bytes, size_t n);

}  // namespace crypto
