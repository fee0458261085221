// The system's secure random source (getrandom), for generator seeds and
// secret exponents.
#pragma once

#include <cstddef>

namespace crypto_session {

// Fills n bytes. A source that cannot answer is a broken system: the process
// aborts rather than hand out predictable secrets.
void SecureRandomBytes(void* out, size_t n);

}  // namespace crypto_session
