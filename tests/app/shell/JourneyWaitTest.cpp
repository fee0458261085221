// How a journey step is waited for, on a screen of its own clock: a step
// whose check holds for a moment before the act's effect (the tile still
// holding the last picture of the session the tap closed), turns false while
// the new session loads and holds again once it plays, is held; a step that
// never holds, or whose views never move, fails at its deadline and not
// much past it; the exit step is not left to settle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "app/shell/LRJourneyWait.h"

// A namespace of its own: the shell tests compile in unity batches.
namespace journeywait {

constexpr int64_t kTimeoutMs = 20000;
constexpr int64_t kSettleMs = 700;
constexpr int64_t kTickMs = 10;
constexpr int64_t kMovingTryMs = 1500;
const std::string kLoading = "1 LRShowVideoView playing on screen";

// The screen after the act: what it lacks at each moment, and from when its
// views move (-1: never).
struct Timeline {
    const char* what;
    // Intervals [from, to) in which the step lacks kLoading.
    std::vector<std::pair<int64_t, int64_t>> lacking;
    int64_t movesFrom = 0;
    bool exits = false;
    // Expected: held, and the time it took at most.
    bool held = true;
    int64_t doneByMs = kTimeoutMs;
};

void PrintTo(const Timeline& t, std::ostream* os) {
    *os << t.what;
}

class FakeScreen {
  public:
    explicit FakeScreen(const Timeline& t) : t_(t) {}

    LRJourneyWait wait() {
        LRJourneyWait w;
        w.runUntil = [this](const std::function<bool()>& done, int64_t ms) {
            const int64_t end = now_ + ms;
            for (;;) {
                if (done()) return true;
                if (now_ >= end) return false;
                now_ += kTickMs;
            }
        };
        w.run = [this](int64_t ms) { now_ += ms; };
        w.nowMs = [this] { return now_; };
        w.misses = [this] {
            for (auto [from, to] : t_.lacking)
                if (now_ >= from && now_ < to) return std::vector<std::string>{kLoading};
            return std::vector<std::string>{};
        };
        w.moved = [this] {
            // As the headless run does: two pictures up to 1.5 s apart.
            const bool moves = t_.movesFrom >= 0 && now_ + kMovingTryMs >= t_.movesFrom;
            now_ = moves ? std::max(now_, t_.movesFrom) : now_ + kMovingTryMs;
            return moves;
        };
        w.timeoutMs = kTimeoutMs;
        w.settleMs = kSettleMs;
        return w;
    }
    int64_t now() const { return now_; }

  private:
    Timeline t_;
    int64_t now_ = 0;
};

class JourneyWait : public ::testing::TestWithParam<Timeline> {};

TEST_P(JourneyWait, HeldOnlyWhenItStillHoldsOnceSettledAndMoving) {
    const Timeline& t = GetParam();
    FakeScreen screen(t);
    LRJourneyStep step;
    step.name = "hall-local-room-previewed";
    step.moving = t.exits ? "" : "LRShowVideoView";
    step.exits = t.exits;
    const std::string failure = journeyAwaitStep(step, screen.wait());
    if (t.held) {
        EXPECT_EQ(failure, "");
    } else {
        EXPECT_FALSE(failure.empty());
    }
    EXPECT_LE(screen.now(), t.doneByMs);
    // A failure waits out the deadline; the last try may run over by one
    // settling and one moving check.
    if (!t.held) {
        EXPECT_GE(screen.now(), kTimeoutMs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JourneyWait,
    ::testing::Values(Timeline{"holds at once and moves", {}, 0, false, true, kSettleMs},
                      // The tap's effect comes 0.7 s later: the old session's last picture
                      // holds the check until then, the spinner turns until 2.5 s, then
                      // the new session plays.
                      Timeline{"a moment of the screen before the effect is waited past",
                               {{kSettleMs, 2500}},
                               2500,
                               false,
                               true,
                               2500 + kSettleMs + kTickMs},
                      Timeline{"it loads twice before it plays",
                               {{300, 1200}, {1500, 6000}},
                               6000,
                               false,
                               true,
                               6000 + kSettleMs + kTickMs},
                      Timeline{"shown but never moving fails at the deadline",
                               {},
                               -1,
                               false,
                               false,
                               kTimeoutMs + kSettleMs + kMovingTryMs},
                      Timeline{"never shown fails at the deadline",
                               {{0, 1000000}},
                               0,
                               false,
                               false,
                               kTimeoutMs + kTickMs},
                      Timeline{"the exit step is not left to settle", {}, 0, true, true, 0}),
    [](const auto& info) {
        std::string n = info.param.what;
        std::replace_if(
            n.begin(), n.end(), [](char c) { return !std::isalnum(c); }, '_');
        return n;
    });

TEST(JourneyWaitText, SaysWhatTheLastTryLacked) {
    FakeScreen never(Timeline{"", {{0, 1000000}}, 0});
    LRJourneyStep step;
    step.name = "room";
    EXPECT_EQ(journeyAwaitStep(step, never.wait()), "it lacks " + kLoading);
    FakeScreen still(Timeline{"", {}, -1});
    step.moving = "LRShowVideoView";
    EXPECT_EQ(journeyAwaitStep(step, still.wait()), "the LRShowVideoView pictures did not move");
}

}  // namespace journeywait
