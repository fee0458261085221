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

}  // namespace platform
