// What the benchmarks that print ratios share.
//
// WithRatioDefaults: each benchmark runs several times, the repetitions of
// all benchmarks in random order, and the console shows their aggregates; a
// slow spell of the shared machine then falls on both sides of a ratio
// alike. Flags given on the command line come after the defaults and win.
//
// RateReporter: the console reporter that also keeps each benchmark's
// counters, from the median of its repetitions (or its single run), for the
// ratio lines printed after the runs.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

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
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !median) continue;
            auto& to = (median ? medians_ : singles_)[r.run_name.str()];
            for (const auto& [name, counter] : r.counters) to[name] = counter.value;
        }
    }

    // A counter of a benchmark (its full name, arguments included), 0 when
    // it did not run. Rates: "items_per_second", "bytes_per_second".
    double value(const std::string& benchmark, const std::string& counter) const {
        for (const auto* from : {&medians_, &singles_}) {
            auto b = from->find(benchmark);
            if (b == from->end()) continue;
            auto c = b->second.find(counter);
            return c == b->second.end() ? 0 : c->second;
        }
        return 0;
    }
    // The names of every benchmark that ran.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto* from : {&medians_, &singles_})
            for (const auto& [name, counters] : *from) out.insert(name);
        return out;
    }

  private:
    using Counters = std::map<std::string, double>;
    std::map<std::string, Counters> medians_, singles_;
};

}  // namespace benchsupport
