// Per-thread figures of a process from /proc, and pinning to cores.
//
// CPU time comes from each thread's schedstat (nanoseconds on a core), not
// from stat's clock ticks: a thread that takes 5% of a core over 6 s runs
// 300 ms, 30 ticks, too coarse to tell 3%. Wake-ups are the voluntary
// context switches (a thread going to sleep); the involuntary ones are
// preemptions, which grow with the machine's load.
//
// Pinning: RC_BENCH_CPUS ("7", "6,7", "4-7") names the cores the measured
// code runs on, RC_BENCH_STANDIN_CPUS those of a stand-in process; unset, the
// last allowed core and the one before it.
#pragma once

#include <dirent.h>
#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace benchsupport {

struct ThreadSample {
    std::string name;
    int64_t cpuNs = 0;
    long voluntary = 0;
    long involuntary = 0;
};

// Every thread of a process (0: this one), by thread id.
inline std::map<int, ThreadSample> SampleThreads(pid_t pid = 0) {
    std::map<int, ThreadSample> out;
    const std::string base =
        pid == 0 ? std::string("/proc/self/task") : "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(base.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string dir = base + "/" + e->d_name;
        ThreadSample s;
        {
            std::ifstream in(dir + "/schedstat");
            long long ns = 0;
            if (!(in >> ns)) continue;  // the thread has gone
            s.cpuNs = ns;
        }
        {
            std::ifstream in(dir + "/status");
            std::string line;
            while (std::getline(in, line)) {
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                    s.voluntary = std::atol(line.c_str() + 24);
                else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                    s.involuntary = std::atol(line.c_str() + 27);
            }
        }
        std::ifstream comm(dir + "/comm");
        std::getline(comm, s.name);
        out[std::atoi(e->d_name)] = s;
    }
    closedir(d);
    return out;
}

// What the threads did between two samples (threads present in `end`; one
// that started meanwhile counts from zero).
struct ThreadDelta {
    std::string name;
    double cpuSeconds = 0;
    long voluntary = 0;
    long involuntary = 0;
};

inline std::map<int, ThreadDelta> Delta(const std::map<int, ThreadSample>& start,
                                        const std::map<int, ThreadSample>& end,
                                        const std::set<int>& skip = {}) {
    std::map<int, ThreadDelta> out;
    for (const auto& [tid, e] : end) {
        if (skip.count(tid)) continue;
        auto it = start.find(tid);
        const ThreadSample s = it == start.end() ? ThreadSample{} : it->second;
        ThreadDelta d;
        d.name = e.name;
        d.cpuSeconds = double(e.cpuNs - s.cpuNs) / 1e9;
        d.voluntary = e.voluntary - s.voluntary;
        d.involuntary = e.involuntary - s.involuntary;
        out[tid] = d;
    }
    return out;
}

inline int64_t ResidentKb(pid_t pid = 0) {
    std::ifstream in(pid == 0 ? std::string("/proc/self/status")
                              : "/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
    return 0;
}

// "7", "6,7", "4-7": the cores named; empty when the text names none.
inline std::vector<int> ParseCpus(const char* text) {
    std::vector<int> out;
    if (!text) return out;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        const auto dash = part.find('-');
        char* end = nullptr;
        const long a = std::strtol(part.c_str(), &end, 10);
        if (end == part.c_str()) continue;
        const long b =
            dash == std::string::npos ? a : std::strtol(part.c_str() + dash + 1, nullptr, 10);
        for (long c = a; c <= b && c < CPU_SETSIZE; ++c)
            if (c >= 0) out.push_back(int(c));
    }
    return out;
}

// The cores this process may run on, in order.
inline std::vector<int> AllowedCpus() {
    std::vector<int> out;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return out;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) out.push_back(c);
    return out;
}

// The measured code's cores: RC_BENCH_CPUS, else the last allowed one.
inline std::vector<int> BenchCpus() {
    std::vector<int> cpus = ParseCpus(std::getenv("RC_BENCH_CPUS"));
    if (cpus.empty()) {
        const auto allowed = AllowedCpus();
        if (!allowed.empty()) cpus.push_back(allowed.back());
    }
    return cpus;
}

// A stand-in's cores: RC_BENCH_STANDIN_CPUS, else the allowed one before the
// last.
inline std::vector<int> StandInCpus() {
    std::vector<int> cpus = ParseCpus(std::getenv("RC_BENCH_STANDIN_CPUS"));
    if (cpus.empty()) {
        const auto allowed = AllowedCpus();
        if (allowed.size() >= 2) cpus.push_back(allowed[allowed.size() - 2]);
    }
    return cpus;
}

// Pins the calling thread (and the threads it starts later) to the cores.
inline bool PinTo(const std::vector<int>& cpus) {
    if (cpus.empty()) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

inline std::string CpuList(const std::vector<int>& cpus) {
    std::string out;
    for (int c : cpus) out += (out.empty() ? "" : ",") + std::to_string(c);
    return out.empty() ? "unpinned" : out;
}

// The machine's load: the 1-minute load average and the core count, for the
// header of a run's figures.
inline std::string MachineLoad() {
    std::ifstream in("/proc/loadavg");
    double one = 0, five = 0;
    in >> one >> five;
    char text[96];
    std::snprintf(text, sizeof text, "load %.1f (1 min), %.1f (5 min) on %ld cores", one, five,
                  sysconf(_SC_NPROCESSORS_ONLN));
    return text;
}

}  // namespace benchsupport
