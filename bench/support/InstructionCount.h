// Instructions beside time. Where the processor's counters can be read
// (perf_event_open), InstructionCounter counts the calling thread's user
// instructions. Where they cannot (a virtual machine without them: `perf stat
// -e instructions true` says "not supported"), the benchmarks count under
// callgrind instead: run under `valgrind --tool=callgrind --instr-atstart=no`,
// a benchmark marks the stretch to count with CallgrindSection, and each
// section is written as its own dump named after it (bench/media/instructions
// reads them).
#pragma once

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define RC_HAVE_CALLGRIND 1
#else
#define RC_HAVE_CALLGRIND 0
#endif

namespace benchsupport {

class InstructionCounter {
  public:
    InstructionCounter() {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof attr);
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_HARDWARE;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd_ = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
        if (fd_ >= 0 && Read() == kUnavailable) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~InstructionCounter() {
        if (fd_ >= 0) close(fd_);
    }
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    static constexpr uint64_t kUnavailable = UINT64_MAX;
    bool available() const { return fd_ >= 0; }
    // Instructions of this thread so far, kUnavailable without counters.
    uint64_t Read() const {
        uint64_t v = 0;
        if (fd_ < 0 || read(fd_, &v, sizeof v) != ssize_t(sizeof v)) return kUnavailable;
        return v;
    }

  private:
    int fd_ = -1;
};

inline bool OnValgrind() {
#if RC_HAVE_CALLGRIND
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

// Under callgrind: instruments from construction, counts from Begin() and
// writes the count as a dump named `name` at the end of its life.
class CallgrindSection {
  public:
    explicit CallgrindSection(std::string name) : name_(std::move(name)) {
#if RC_HAVE_CALLGRIND
        CALLGRIND_START_INSTRUMENTATION;
#endif
    }
    void Begin() {
#if RC_HAVE_CALLGRIND
        CALLGRIND_ZERO_STATS;
#endif
    }
    ~CallgrindSection() {
#if RC_HAVE_CALLGRIND
        CALLGRIND_DUMP_STATS_AT(name_.c_str());
        CALLGRIND_STOP_INSTRUMENTATION;
#endif
    }
    CallgrindSection(const CallgrindSection&) = delete;
    CallgrindSection& operator=(const CallgrindSection&) = delete;

  private:
    std::string name_;
};

}  // namespace benchsupport
