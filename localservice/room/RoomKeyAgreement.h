// The server's side of the room key agreement, with OpenSSL big numbers and
// AES: checks the client's 128-bit prime, answers 5^y mod p, derives the
// AES-128 key from the client's 5^x, and enciphers inner messages with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "localservice/common/Bytes.h"

namespace ls::room {

class RoomKeyAgreement {
  public:
    // p as 16 bytes of little-endian words (least significant first). Empty
    // text when it is acceptable, else why not.
    static std::string checkPrime(const Bytes& p);

    // Takes the client's p; draws y (or uses the fixed one) and returns
    // B = 5^y mod p in the same 16-byte form.
    Bytes start(const Bytes& p, std::optional<Bytes> fixedY = std::nullopt);
    // A server re-key: a new y for the same p; the new B, empty before start.
    Bytes restart(std::optional<Bytes> fixedY = std::nullopt);
    // Takes A from the client: the key K = A^y mod p, 16 little-endian bytes.
    Bytes finish(const Bytes& a);

    bool agreed() const { return !key_.empty(); }
    const Bytes& key() const { return key_; }

    // AES-128 ECB under the key, the message zero-padded to whole blocks.
    static Bytes encipher(const Bytes& key, const Bytes& plain);

  private:
    Bytes p_, y_, key_;
};

}  // namespace ls::room
