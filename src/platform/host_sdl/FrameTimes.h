// The window host's record of its frames' times: for each frame put on the
// screen, the main thread's CPU time (CLOCK_THREAD_CPUTIME_ID) and the wall
// time (the steady clock) from the start of its turn, before its events are
// taken, to the end of its present. The latest kCapacity frames are kept in
// a ring sized once, so a frame costs a few clock reads and two stores; the
// statistics are worked out only when asked (at exit, or over the control
// channel).
//
// Percentiles are taken as the scroll bench takes them: of n values sorted,
// the one at min(n - 1, floor(p n)).
//
// Thread: the host's (the main thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class FrameTimes {
  public:
    static constexpr size_t kCapacity = 8192;

    struct Summary {
        int64_t frames = 0;  // since the record began, kept or not
        size_t kept = 0;     // those the figures are of
        double cpuP50Ms = 0, cpuP99Ms = 0, cpuMaxMs = 0;
        double wallP50Ms = 0, wallP99Ms = 0, wallMaxMs = 0;
    };

    FrameTimes();

    // A turn begins: its clocks are read, unless a turn has begun already
    // and not ended (the host's run begins one when its wait ends, before
    // the event it woke for).
    void beginTurn();
    // The turn put a frame on the screen: its times are kept, and the turn
    // ends.
    void framePresented();
    // The turn ends without a frame.
    void endTurn() { inTurn_ = false; }

    // One frame's times, kept as framePresented keeps them.
    void add(double cpuMs, double wallMs);
    // Forgets the frames so far.
    void restart();

    // Frames since the record began, kept or not.
    int64_t frames() const { return frames_; }
    Summary summary() const;
    // The summary in one line: "N frames, CPU ms p50 A p99 B max C, wall ms
    // from the turn's start p50 D p99 E max F" (with "the last K of" when
    // fewer were kept).
    std::string line() const;

    static double percentile(std::vector<double> values, double p);

  private:
    std::vector<float> cpuMs_, wallMs_;  // rings of kCapacity
    size_t next_ = 0;
    int64_t frames_ = 0;
    bool inTurn_ = false;
    double turnCpuMs_ = 0, turnWallMs_ = 0;
};

}  // namespace host
