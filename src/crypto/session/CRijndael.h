// The Rijndael block cipher (AES when the block is 16 bytes) with keys and
// blocks of 16, 24 or 32 bytes, table driven. The room key agreement uses
// AES-128 in ECB mode to read enciphered inner messages.
//
// Not thread-safe: one user thread at a time (the room task thread).
#pragma once

#include <cstddef>
#include <cstdint>

class CRijndael {
  public:
    enum { ECB = 0, CBC = 1, CFB = 2 };
    static constexpr int kMaxRounds = 14;
    static constexpr int kMaxBlockWords = 8;

    CRijndael();
    ~CRijndael();

    // Sets the key and the chain block (blockLength bytes; null = zeros).
    // 1, or 0 with nothing set unless both lengths are 16, 24 or 32.
    int MakeKey(const uint8_t* key, const uint8_t* chain, int keyLength, int blockLength);
    bool IsKeySet() const { return keySet_; }
    int BlockSize() const { return blockBytes_; }
    // Puts the chain block back to the one given with the key.
    void ResetChain();

    // One block; 0 before a key is set.
    int EncryptBlock(const uint8_t* in, uint8_t* out) const;
    int DecryptBlock(const uint8_t* in, uint8_t* out) const;
    // A run of whole blocks in ECB, CBC or CFB (full-block feedback); the
    // chained modes carry the chain block over from call to call. 0 (nothing
    // done) before a key is set, for a length that is not a multiple of the
    // block length or an unknown mode; in and out may be the same buffer.
    int Decrypt(const uint8_t* in, uint8_t* out, size_t n, int mode);

  private:
    void Wipe();

    bool keySet_ = false;
    int rounds_ = 0;
    int blockWords_ = 4;
    int blockBytes_ = 16;
    uint32_t ek_[(kMaxRounds + 1) * kMaxBlockWords];  // encryption round keys
    uint32_t dk_[(kMaxRounds + 1) *
                 kMaxBlockWords];  // decryption round keys (equivalent inverse cipher)
    uint8_t chain0_[4 * kMaxBlockWords];
    uint8_t chain_[4 * kMaxBlockWords];
};
