// Deciphers arbitrary bytes into a buffer of exactly length - 2 bytes (the
// documented room); any payload that comes out must survive a round trip.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "crypto/CBlowfish.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFF) return 0;
    static const CBlowfish bf("Tk7pQ2zM");
    const auto length = static_cast<unsigned short>(size);
    std::vector<uint8_t> out(size >= 2 ? size - 2 : 0);
    unsigned short n = 0;
    if (bf.Decrypt(size ? data : nullptr, length, out.data(), &n) != 1) return 0;
    if (size == 0 || size % 8 != 0 || n > size - 2) std::abort();
    std::vector<uint8_t> again(CBlowfish::EncryptedLength(n));
    unsigned short m = 0;
    if (bf.Encrypt(out.data(), n, again.data(), &m) != 1) std::abort();
    std::vector<uint8_t> back(m);
    unsigned short k = 0;
    if (bf.Decrypt(again.data(), m, back.data(), &k) != 1 || k != n ||
        std::memcmp(back.data(), out.data(), n) != 0)
        std::abort();
    return 0;
}
