// How a journey step is waited for. An act's effect may come late and pass
// through states of its own: a tap on a strip tile closes the preview at
// once and opens it again 0.7 s later, and until then the tile still holds
// the last picture of the session before, so the step's check holds for a
// moment, then the spinner turns, then the new pictures play. A step holds
// when what it must show is there, still there once the screen settled, and
// its moving views move; a check that held only for a moment is waited for
// again, until the step's deadline. The exit step is not left to settle
// (the application is ending).
//
// Thread: the caller's (the loop thread of the application it drives).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/LRJourney.h"

struct LRJourneyWait {
    // Runs the application until done() answers true or ms have passed;
    // true when done.
    std::function<bool(const std::function<bool()>& done, int64_t ms)> runUntil;
    // Runs the application for that long.
    std::function<void(int64_t ms)> run;
    // A steady clock in milliseconds.
    std::function<int64_t()> nowMs;
    // What the step still lacks now (empty: it shows what it must).
    std::function<std::vector<std::string>()> misses;
    // Whether the step's moving views move; asked only of a moving step,
    // once the rest of it holds.
    std::function<bool()> moved;
    int64_t timeoutMs = 20000;
    int64_t settleMs = 700;
};

// Empty when the step held before its deadline; else why it did not, as
// the last try saw it ("it lacks ...", "the X pictures did not move").
std::string journeyAwaitStep(const LRJourneyStep& step, const LRJourneyWait& wait);
