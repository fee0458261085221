/*
 * Times are taken as differences between clock readings at a turn's start and after its present,
 * then written to two parallel rings sharing one write index. Statistics copy the filled part of
 * each ring and sort the copies, so recording stays cheap and the rings keep their order.
 */
#include "platform/host_sdl/FrameTimes.h"

#include <time.h>

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

double clockMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace

FrameTimes::FrameTimes() : cpuMs_(kCapacity), wallMs_(kCapacity) {}

void FrameTimes::beginTurn() {
    if (inTurn_) return;
    inTurn_ = true;
    turnWallMs_ = clockMs(CLOCK_MONOTONIC);
    turnCpuMs_ = clockMs(CLOCK_THREAD_CPUTIME_ID);
}

void FrameTimes::framePresented() {
    if (!inTurn_) return;
    // Read in the reverse order of beginTurn, so the CPU span lies inside the wall span.
    const double cpu = clockMs(CLOCK_THREAD_CPUTIME_ID);
    const double wall = clockMs(CLOCK_MONOTONIC);
    add(cpu - turnCpuMs_, wall - turnWallMs_);
    inTurn_ = false;
}

void FrameTimes::add(double cpuMs, double wallMs) {
    cpuMs_[next_] = float(cpuMs);
    wallMs_[next_] = float(wallMs);
    next_ = (next_ + 1) % kCapacity;
    ++frames_;
}

// The old values stay in the rings, unread because summary goes by frames_; a turn under way keeps
// its start.
void FrameTimes::restart() {
    next_ = 0;
    frames_ = 0;
}

double FrameTimes::percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Of five values, p 0.5 gives index 2, the middle one; p 1.0 gives 5, which the min brings
    // back to 4, the largest.
    const size_t i = std::min(values.size() - 1, size_t(p * double(values.size())));
    return values[i];
}

FrameTimes::Summary FrameTimes::summary() const {
    Summary s;
    s.frames = frames_;
    s.kept = size_t(std::min<int64_t>(frames_, int64_t(kCapacity)));
    // Until the ring wraps, the filled slots are the first ones; afterwards every slot counts, and
    // sorting makes their order irrelevant.
    const std::vector<double> cpu(cpuMs_.begin(), cpuMs_.begin() + ptrdiff_t(s.kept));
    const std::vector<double> wall(wallMs_.begin(), wallMs_.begin() + ptrdiff_t(s.kept));
    s.cpuP50Ms = percentile(cpu, 0.5);
    s.cpuP99Ms = percentile(cpu, 0.99);
    s.cpuMaxMs = percentile(cpu, 1.0);
    s.wallP50Ms = percentile(wall, 0.5);
    s.wallP99Ms = percentile(wall, 0.99);
    s.wallMaxMs = percentile(wall, 1.0);
    return s;
}

std::string FrameTimes::line() const {
    const Summary s = summary();
    char kept[48] = "";
    if (int64_t(s.kept) < s.frames)
        std::snprintf(kept, sizeof kept, " (figures of the last %zu)", s.kept);
    char out[256];
    std::snprintf(out, sizeof out,
                  "%lld frames%s, CPU ms p50 %.2f p99 %.2f max %.2f, wall ms from the turn's "
                  "start p50 %.2f p99 %.2f max %.2f",
                  static_cast<long long>(s.frames), kept, s.cpuP50Ms, s.cpuP99Ms, s.cpuMaxMs,
                  s.wallP50Ms, s.wallP99Ms, s.wallMaxMs);
    return out;
}

}  // namespace host
