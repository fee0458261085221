// The one source of non-cryptographic random numbers: starting sequence
// numbers, channel ids, port picks, coin tosses. Secrets and keys never come
// from here (crypto/ draws those from the system). Thread-safe.
#pragma once

#include <cstdint>

#include "platform/foundation/Mutex.h"

namespace platform {

class Random {
  public:
    // The same seed gives the same sequence (tests); processRandom() is
    // seeded from the system.
    explicit Random(uint64_t seed);
    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    // 32 uniform bits.
    uint32_t next();
    // Uniform in 0..bound-1; 0 when bound is 0.
    uint32_t below(uint32_t bound);

  private:
    Mutex mutex_;
    uint64_t state_[4] GUARDED_BY(mutex_);
};

// The process's generator, seeded once from the system's entropy.
Random& processRandom();

}  // namespace platform
