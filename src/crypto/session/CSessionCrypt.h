// The room key agreement: a 128-bit prime modulus p made once per process,
// a Diffie-Hellman answer with generator 5 to the server's number, and the
// AES-128 key it yields for enciphered inner messages.
//
// Threads: MakePrimeModulus runs once on the room core's key thread; every
// other call runs on the room task thread, after the key thread was joined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "crypto/session/CRijndael.h"
#include "crypto/session/MyCryptLib.h"

class CSessionCrypt {
  public:
    static constexpr size_t kWords = 4;
    static constexpr size_t kBytes = 16;
    static constexpr uint32_t kGenerator = 5;

    // Draws the secret exponent x (kWords words) for the modulus p. The
    // default draws uniformly from [2, p - 2] with the system's secure random
    // source; tests put a fixed x in its place.
    using ExponentSource = std::function<void(uint32_t x[kWords], const uint32_t p[kWords])>;

    CSessionCrypt();
    ~CSessionCrypt();
    CSessionCrypt(const CSessionCrypt&) = delete;
    CSessionCrypt& operator=(const CSessionCrypt&) = delete;

    // Makes p and copies its words out; the bit length (128), or -1.
    int MakePrimeModulus(uint32_t out[kWords]);
    // Takes a known modulus instead (tests); 1, or 0 when it is even or has
    // not its top bit set.
    int SetPrimeModulus(const uint32_t p[kWords]);
    bool HasPrime() const { return hasPrime_; }
    void SetExponentSource(ExponentSource source) { exponent_ = std::move(source); }

    // From the server's number B (16 bytes: four little-endian words, least
    // significant first): draws x, keys AES with K = B^x mod p and writes
    // A = 5^x mod p in the same form. 1, or 0 without a modulus.
    int AnswerServer(const uint8_t serverNumber[kBytes], uint8_t answer[kBytes]);
    bool HasKey() const { return aes_.IsKeySet(); }

    // AES-128 ECB decipherment of n bytes (a multiple of 16); 1, or 0 when
    // no key was agreed yet or n is not a whole number of blocks.
    int Decrypt(const uint8_t* in, uint8_t* out, size_t n);

    static void DefaultExponent(uint32_t x[kWords], const uint32_t p[kWords]);
    static void WordsFromBytes(uint32_t w[kWords], const uint8_t b[kBytes]);
    static void BytesFromWords(uint8_t b[kBytes], const uint32_t w[kWords]);

  private:
    MyCryptLib lib_;
    CRijndael aes_;
    SHA1_STATETYPE sha_;
    uint32_t p_[kWords] = {};
    bool hasPrime_ = false;
    ExponentSource exponent_;
};
