/*
 * Runs the server half of a Diffie-Hellman exchange with base 5 and enciphers with the resulting
 * key. start() does not call checkPrime(), so the caller checks p first. start() stores p and the
 * secret exponent, finish() needs both, and restart() draws a new exponent while keeping p.
 */
#include "localservice/room/RoomKeyAgreement.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace ls::room {
namespace {

struct BnFree {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn le(const Bytes& b) {
    return Bn(BN_lebin2bn(b.data(), static_cast<int>(b.size()), nullptr));
}

Bytes le16(const BIGNUM* b) {
    Bytes out(16);
    BN_bn2lebinpad(b, out.data(), 16);
    return out;
}

Bytes modexp(const Bytes& base, const Bytes& exp, const Bytes& mod) {
    BN_CTX* ctx = BN_CTX_new();
    Bn r(BN_new());
    Bn b = le(base), e = le(exp), m = le(mod);
    BN_mod_exp(r.get(), b.get(), e.get(), m.get(), ctx);
    BN_CTX_free(ctx);
    return le16(r.get());
}

}  // namespace

std::string RoomKeyAgreement::checkPrime(const Bytes& p) {
    if (p.size() != 16) return "length " + std::to_string(p.size());
    if ((p[0] & 1) == 0) return "even";
    if ((p[15] & 0x80) == 0) return "bit 127 clear";
    Bn b = le(p);
    if (BN_check_prime(b.get(), nullptr, nullptr) != 1) return "not prime";
    return {};
}

Bytes RoomKeyAgreement::start(const Bytes& p, std::optional<Bytes> fixedY) {
    p_ = p;
    // Dropping the old key makes agreed() false until the next finish().
    key_.clear();
    if (fixedY) {
        y_ = *fixedY;
    } else {
        y_.assign(16, 0);
        RAND_bytes(y_.data(), 16);
        // A p that passed checkPrime() has bit 127 set, so it is at least 2^127; clearing that bit
        // in y keeps y smaller.
        y_[15] &= 0x7F;  // below p
    }
    return modexp(Bytes{5}, y_, p_);
}

Bytes RoomKeyAgreement::restart(std::optional<Bytes> fixedY) {
    if (p_.empty()) return {};
    Bytes p = p_;
    return start(p, std::move(fixedY));
}

Bytes RoomKeyAgreement::finish(const Bytes& a) {
    if (p_.empty()) return {};
    key_ = modexp(a, y_, p_);
    return key_;
}

Bytes RoomKeyAgreement::encipher(const Bytes& key, const Bytes& plain) {
    Bytes in = plain;
    // Rounds up to whole blocks: 20 bytes become 32, 16 stay 16 and 0 stay 0. With EVP padding
    // off, the output has the same length.
    in.resize((in.size() + 15) / 16 * 16, 0);
    Bytes out(in.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0, m = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    EVP_EncryptFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n + m));
    return out;
}

}  // namespace ls::room
