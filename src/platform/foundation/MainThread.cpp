#include "platform/foundation/MainThread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

MainThreadRole mainThread;

bool isMainThread() {
    // The first thread's id is the process id; asked afresh each time, so a
    // forked child (a death test) sees its own.
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

}  // namespace platform
