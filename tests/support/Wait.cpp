/*
 * Polls a caller's condition on the calling thread, sleeping about 200 microseconds between looks,
 * until it holds or a steady-clock deadline passes.
 */
#include "tests/support/Wait.h"

#include <thread>

namespace rctest {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // One last look, for a change during the final sleep.
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace rctest
