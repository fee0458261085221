// What the benchmarks that print ratios share.
//
// WithRatioDefaults: each benchmark runs several times, the repetitions of
// all benchmarks in random order, and the console shows their aggregates; a
// slow spell of the shared machine then falls on both sides of a ratio
// alike. Flags given on the command line come after the defaults and win.
//
// RateReporter: the console reporter that also keeps each benchmark's
// counters, from the median of its repetitions (or its single run), for the
// ratio lines printed after the runs, and their mean and standard deviation
// for the intervals printed beside them (BenchStats.h).
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/support/BenchStats.h"

namespace benchsupport {

inline constexpr int kRepetitions = 5;

// argv with the defaults in front of the caller's flags; call Initialize
// with argc() and argv().
class WithRatioDefaults {
  public:
    WithRatioDefaults(int argc, char** argv) {
        flags_ = {"--benchmark_repetitions=" + std::to_string(kRepetitions),
                  "--benchmark_enable_random_interleaving=true",
                  "--benchmark_display_aggregates_only=true"};
        args_.push_back(argv[0]);
        for (auto& f : flags_) args_.push_back(f.data());
        for (int i = 1; i < argc; ++i) args_.push_back(argv[i]);
        argc_ = int(args_.size());
        args_.push_back(nullptr);
    }
    WithRatioDefaults(const WithRatioDefaults&) = delete;
    WithRatioDefaults& operator=(const WithRatioDefaults&) = delete;
    int* argc() { return &argc_; }
    char** argv() { return args_.data(); }
    // Initialises the library with these arguments; false when one of the
    // caller's flags is unknown (reported).
    bool initialize() {
        benchmark::Initialize(argc(), argv());
        return !benchmark::ReportUnrecognizedArguments(*argc(), argv());
    }

  private:
    std::vector<std::string> flags_;
    std::vector<char*> args_;
    int argc_ = 0;
};

class RateReporter : public benchmark::ConsoleReporter {
  public:
    RateReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate) {
                auto& to = aggregates_[name][r.aggregate_name];
                for (const auto& [counter, c] : r.counters) to[counter] = c.value;
                repetitions_[name] = int(r.repetitions);
                continue;
            }
            auto& to = singles_[name];
            for (const auto& [counter, c] : r.counters) to[counter] = c.value;
            if (!repetitions_.count(name)) repetitions_[name] = 1;
        }
    }

    // A counter of a benchmark (its full name, arguments included), 0 when
    // it did not run. Rates: "items_per_second", "bytes_per_second".
    double value(const std::string& benchmark, const std::string& counter) const {
        if (const double* v = aggregate(benchmark, "median", counter)) return *v;
        auto b = singles_.find(benchmark);
        if (b == singles_.end()) return 0;
        auto c = b->second.find(counter);
        return c == b->second.end() ? 0 : c->second;
    }
    // The mean of the repetitions with its 95% interval; a single run
    // without an interval.
    Interval interval(const std::string& benchmark, const std::string& counter) const {
        const double* mean = aggregate(benchmark, "mean", counter);
        const double* sd = aggregate(benchmark, "stddev", counter);
        if (mean && sd) return MeanInterval(*mean, *sd, repetitions(benchmark));
        Interval single;
        auto b = singles_.find(benchmark);
        if (b == singles_.end()) return single;
        auto c = b->second.find(counter);
        if (c == b->second.end()) return single;
        return MeanInterval(c->second, 0, 1);
    }
    // counterA of benchmark a over counterB of benchmark b, from their
    // means, with its interval.
    Interval ratio(const std::string& a, const std::string& counterA, const std::string& b,
                   const std::string& counterB) const {
        const Interval x = interval(a, counterA), y = interval(b, counterB);
        if (!x.valid() || !y.valid()) return {};
        return RatioInterval(x.value, Sd(a, counterA), x.n, y.value, Sd(b, counterB), y.n);
    }
    int repetitions(const std::string& benchmark) const {
        auto r = repetitions_.find(benchmark);
        return r == repetitions_.end() ? 0 : r->second;
    }
    // The names of every benchmark that ran.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& [name, counters] : singles_) out.insert(name);
        for (const auto& [name, aggregates] : aggregates_) out.insert(name);
        return out;
    }

  private:
    using Counters = std::map<std::string, double>;
    const double* aggregate(const std::string& benchmark, const std::string& which,
                            const std::string& counter) const {
        auto b = aggregates_.find(benchmark);
        if (b == aggregates_.end()) return nullptr;
        auto a = b->second.find(which);
        if (a == b->second.end()) return nullptr;
        auto c = a->second.find(counter);
        return c == a->second.end() ? nullptr : &c->second;
    }
    double Sd(const std::string& benchmark, const std::string& counter) const {
        const double* sd = aggregate(benchmark, "stddev", counter);
        return sd ? *sd : 0.0;
    }
    std::map<std::string, Counters> singles_;
    std::map<std::string, std::map<std::string, Counters>> aggregates_;
    std::map<std::string, int> repetitions_;
};

}  // namespace benchsupport
