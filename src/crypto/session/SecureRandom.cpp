/*
 * Fills a buffer from the kernel's random source, asking again until the whole length has been
 * delivered.
 */
#include "crypto/session/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace crypto_session {

void SecureRandomBytes(void* out, size_t n) {
    auto* p = static_cast<uint8_t*>(out);
    while (n > 0) {
        // May deliver fewer bytes than requested or be interrupted by a signal, hence the loop.
        ssize_t got = getrandom(p, n, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "SecureRandomBytes: getrandom failed (%d)\n", errno);
            std::abort();
        }
        p += got;
        n -= static_cast<size_t>(got);
    }
}

}  // namespace crypto_session
