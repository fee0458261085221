// The display conversion of chat lines beside one whole-text glibc iconv call
// on the same bytes, in the same run. After the benchmarks a line per pair
// gives "ratio own/iconv = x.xx" (time of ours over iconv's: below 1 is
// faster; the target is at most 5).
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <map>
#include <string>

#include "model/text/LocaleTexts.h"
#include "platform/foundation/TextCodec.h"

namespace {

// A chat line of exactly 145 characters: ideographs, Latin letters, digits
// and marks.
std::string chatLine(int n) {
    const std::string mix =
        "欢迎来到国门直播间，说话请文明hello 12345谢谢大家的支持！礼物刷起来abc";
    std::string line;
    size_t at = static_cast<size_t>(n) % 7;
    std::u16string units = platform::toUtf16(mix);
    while (platform::utf16Length(line) < 145) {
        line += platform::fromUtf16(units.substr(at % units.size(), 1));
        ++at;
    }
    return line;
}

std::string burst() {
    std::string all;
    for (int i = 0; i < 100; ++i) all += chatLine(i);
    return all;
}

model::LocaleTexts& traditional() {
    static model::LocaleTexts texts([] { return std::string("zh-Hant"); }, nullptr);
    return texts;
}

// One whole-text conversion by a converter opened once.
void iconvOnce(iconv_t cd, const std::string& in, std::string& out) {
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.resize(out.size() - dstLeft);
}

void BM_Line_Own(benchmark::State& state) {
    std::string line = chatLine(1);
    traditional().currentAppLocatiString(line);  // the character maps are built once
    for (auto _ : state) benchmark::DoNotOptimize(traditional().currentAppLocatiString(line));
}

void BM_Line_Iconv(benchmark::State& state) {
    std::string line = chatLine(1);
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    std::string out;
    for (auto _ : state) {
        iconvOnce(cd, line, out);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
}

void BM_Burst_Own(benchmark::State& state) {
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) lines.push_back(chatLine(i));
    for (auto _ : state)
        for (auto& l : lines) benchmark::DoNotOptimize(traditional().currentAppLocatiString(l));
}

void BM_Burst_Iconv(benchmark::State& state) {
    std::string all = burst();
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    std::string out;
    for (auto _ : state) {
        iconvOnce(cd, all, out);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
}

// Four threads converting at once through the one lock (no reference).
void BM_LineContended(benchmark::State& state) {
    std::string line = chatLine(2);
    for (auto _ : state) benchmark::DoNotOptimize(traditional().currentAppLocatiString(line));
}

BENCHMARK(BM_Line_Own);
BENCHMARK(BM_Line_Iconv);
BENCHMARK(BM_Burst_Own);
BENCHMARK(BM_Burst_Iconv);
BENCHMARK(BM_LineContended)->Threads(4);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, time] : times_) {
            const auto pos = name.find("_Own");
            if (pos == std::string::npos) continue;
            std::string ref = name;
            ref.replace(pos, 4, "_Iconv");
            auto it = times_.find(ref);
            if (it == times_.end() || it->second <= 0) continue;
            std::printf("%-16s %10.0f ns vs %10.0f ns  ratio own/iconv = %.2f\n", name.c_str(),
                        time, it->second, time / it->second);
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
