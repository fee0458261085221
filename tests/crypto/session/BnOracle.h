// OpenSSL big numbers as the reference for the word-array arithmetic.
#pragma once

#include <openssl/bn.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace bntest {

// Lets Bn free its number even when a failed ASSERT leaves the test early.
struct BnFree {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Word 0 is the least significant. Shifting out the bytes keeps the result independent of the
// host's byte order.
inline Bn fromWords(const uint32_t* w, size_t n) {
    std::vector<uint8_t> le(4 * n);
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k) le[4 * i + k] = static_cast<uint8_t>(w[i] >> (8 * k));
    return Bn(BN_lebin2bn(le.data(), static_cast<int>(le.size()), nullptr));
}

// n must be large enough to hold b; a shorter value is padded with zero words at the top.
inline std::vector<uint32_t> toWords(const BIGNUM* b, size_t n) {
    std::vector<uint8_t> le(4 * n);
    BN_bn2lebinpad(b, le.data(), static_cast<int>(le.size()));
    std::vector<uint32_t> w(n);
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k) w[i] |= uint32_t(le[4 * i + k]) << (8 * k);
    return w;
}

}  // namespace bntest
