#include "app/shell/LRStopSignals.h"

#include <errno.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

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

LRStopSignals::LRStopSignals(platform::RunLoop& loop, std::function<void(int)> onStop,
                             int graceMs) {
    // The waiter starts with the set blocked, or the wake-up signal of the
    // destructor would end the process.
    block();
    waiter_ = std::thread([this, &loop, onStop = std::move(onStop), graceMs] {
        platform::NameThisThread("StopSignals");
        const sigset_t set = stopSet();
        int signal = 0;
        if (sigwait(&set, &signal) != 0) return;
        // The destructor wakes this thread with a signal of the set.
        if (ending_.load()) return;
        RC_LOGI("LRStopSignals: signal %d: the application ends", signal);
        auto taken = taken_;
        loop.post([onStop, signal, taken] {
            taken->store(true);
            onStop(signal);
        });
        // Until the loop takes the stop, another signal or the end of the
        // grace ends the process; afterwards only another signal does.
        struct timespec grace = {graceMs / 1000, long(graceMs % 1000) * 1000000L};
        for (;;) {
            siginfo_t info = {};
            const int again =
                taken_->load() ? sigwaitinfo(&set, &info) : sigtimedwait(&set, &info, &grace);
            if (ending_.load()) return;
            if (again > 0) {
                RC_LOGW("LRStopSignals: signal %d again: the application ends now", again);
                _exit(128 + signal);
            }
            if (again < 0 && errno == EAGAIN && !taken_->load()) {
                RC_LOGW(
                    "LRStopSignals: the main loop did not take the stop in %d ms: the "
                    "application ends now",
                    graceMs);
                _exit(128 + signal);
            }
        }
    });
}

LRStopSignals::~LRStopSignals() {
    ending_.store(true);
    pthread_kill(waiter_.native_handle(), SIGTERM);
    waiter_.join();
}
