/*
 * Repeats wait, settle and check until a step holds or its deadline has passed, using only the
 * functions in LRJourneyWait.
 */
#include "app/shell/LRJourneyWait.h"

#include <algorithm>

namespace {

std::string lacks(const std::vector<std::string>& misses) {
    std::string s = "it lacks ";
    for (size_t i = 0; i < misses.size(); ++i) s += (i ? ", " : "") + misses[i];
    return s;
}

}  // namespace

std::string journeyAwaitStep(const LRJourneyStep& step, const LRJourneyWait& wait) {
    // Fixed once, so retries share one budget: starting at 5000 with 20000 ms ends at 25000, and a
    // try at 24800 waits at most 200.
    const int64_t deadline = wait.nowMs() + wait.timeoutMs;
    auto shows = [&] { return wait.misses().empty(); };
    for (;;) {
        const bool shown = wait.runUntil(shows, std::max<int64_t>(0, deadline - wait.nowMs()));
        std::string failure;
        if (!shown) {
            failure = lacks(wait.misses());
        } else if (step.exits) {
            return {};
        } else {
            // What the step shows must still be there once the screen settled.
            wait.run(wait.settleMs);
            if (auto m = wait.misses(); !m.empty())
                failure = lacks(m);
            else if (!step.moving.empty() && !wait.moved())
                failure = "the " + step.moving + " pictures did not move";
            else
                return {};
        }
        // Tested only after a failure, so a step that settles past the deadline still succeeds.
        if (wait.nowMs() >= deadline) return failure;
    }
}
