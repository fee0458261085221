#include "app/shell/LRStopSignals.h"

#include <pthread.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadName.h"

sigset_t LRStopSignals::stopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void LRStopSignals::block() {
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

LRStopSignals::LRStopSignals(platform::RunLoop& loop, std::function<void(int)> onStop) {
    // The waiter starts with the set blocked, or the wake-up signal of the
    // destructor would end the process.
    block();
    waiter_ = std::thread([this, &loop, onStop = std::move(onStop)] {
        platform::NameThisThread("StopSignals");
        const sigset_t set = stopSet();
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0) return;
            // The destructor wakes this thread with a signal of the set.
            if (ending_.load()) return;
            RC_LOGI("LRStopSignals: signal %d: the application ends", signal);
            loop.post([onStop, signal] { onStop(signal); });
        }
    });
}

LRStopSignals::~LRStopSignals() {
    ending_.store(true);
    pthread_kill(waiter_.native_handle(), SIGTERM);
    waiter_.join();
}
