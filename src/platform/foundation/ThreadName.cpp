/*
 * Copies at most 15 bytes into a zeroed 16-byte buffer, so the name stays terminated when cut.
 */
#include "platform/foundation/ThreadName.h"

#include <pthread.h>

#include <cstring>

namespace platform {

void NameThisThread(const char* name) {
    if (!name) return;
    constexpr size_t kMost = 15;
    char shortName[kMost + 1] = {};
    std::strncpy(shortName, name, kMost);
    pthread_setname_np(pthread_self(), shortName);
}

}  // namespace platform
