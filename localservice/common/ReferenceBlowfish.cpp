/*
 * Encrypts and decrypts length-prefixed messages with OpenSSL's Blowfish, each 8-byte block on its
 * own. The constructor derives the key schedule once, and both directions pass through apply(),
 * which converts the byte order around the library call.
 */
#include "localservice/common/ReferenceBlowfish.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace ls {

std::string ReferenceBlowfish::derivedKey(const std::string& key) {
    if (key.size() != 8) throw std::invalid_argument("reference cipher: key must be 8 bytes");
    for (unsigned char c : key)
        if (c >= 0x80) throw std::invalid_argument("reference cipher: key byte >= 0x80");
    return std::string{key[1], key[2], key[3], '\0', key[5], key[6], key[7], '\0'};
}

ReferenceBlowfish::ReferenceBlowfish(const std::string& key) {
    const std::string k = derivedKey(key);
    BF_set_key(&key_, int(k.size()), reinterpret_cast<const unsigned char*>(k.data()));
}

void ReferenceBlowfish::apply(const uint8_t in[8], uint8_t out[8], int mode) const {
    // Swap each half to the big-endian order standard Blowfish reads.
    uint8_t b[8] = {in[3], in[2], in[1], in[0], in[7], in[6], in[5], in[4]};
    // The result is built in locals, so in and out may be the same block, as encrypt() relies on.
    uint8_t c[8];
    BF_ecb_encrypt(b, c, &key_, mode);
    const uint8_t swapped[8] = {c[3], c[2], c[1], c[0], c[7], c[6], c[5], c[4]};
    for (int i = 0; i < 8; ++i) out[i] = swapped[i];
}

void ReferenceBlowfish::encryptBlock(const uint8_t in[8], uint8_t out[8]) const {
    apply(in, out, BF_ENCRYPT);
}

void ReferenceBlowfish::decryptBlock(const uint8_t in[8], uint8_t out[8]) const {
    apply(in, out, BF_DECRYPT);
}

std::vector<uint8_t> ReferenceBlowfish::encrypt(const std::vector<uint8_t>& data) const {
    // Two length bytes plus data, rounded up to 8: no data gives 8, 6 bytes give 8, 7 bytes give
    // 16.
    const size_t n = (data.size() + 2 + 7) / 8 * 8;
    if (n > 0xFFFF) throw std::length_error("reference cipher: message too long");
    std::vector<uint8_t> buf(n, 0);
    buf[0] = uint8_t(data.size());
    buf[1] = uint8_t(data.size() >> 8);
    std::copy(data.begin(), data.end(), buf.begin() + 2);
    for (size_t i = 0; i < n; i += 8) encryptBlock(&buf[i], &buf[i]);
    return buf;
}

std::optional<std::vector<uint8_t>> ReferenceBlowfish::decrypt(
    const std::vector<uint8_t>& data) const {
    if (data.empty() || data.size() % 8 != 0) return std::nullopt;
    std::vector<uint8_t> buf(data.size());
    for (size_t i = 0; i < data.size(); i += 8) decryptBlock(&data[i], &buf[i]);
    const size_t len = size_t(buf[0]) | size_t(buf[1]) << 8;
    // The buffer holds at least 8 bytes here, so the subtraction cannot wrap. A wrong key usually
    // shows up as a length that fails this test, but it can pass by chance.
    if (len > buf.size() - 2) return std::nullopt;
    return std::vector<uint8_t>(buf.begin() + 2, buf.begin() + 2 + std::ptrdiff_t(len));
}

}  // namespace ls
