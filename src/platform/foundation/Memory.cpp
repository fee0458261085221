#include "platform/foundation/Memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

bool releaseFreeMemory() {
#if defined(__GLIBC__)
    return malloc_trim(0) == 1;
#else
    return false;
#endif
}

void keepLargeBlocksMapped() {
#if defined(__GLIBC__)
    // A fixed threshold also turns off the allocator's raising of it.
    mallopt(M_MMAP_THRESHOLD, 2 * 1024 * 1024);
#endif
}

}  // namespace platform
