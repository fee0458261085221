// Chat lines per second through the filter with a 2000-word list, beside a
// plain substring scan of the same list (the reference of the same run).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "crypto/CBlowfish.h"
#include "keywordfilter/CCheckIllegalWord.h"

namespace {

// The number suffix keeps all 2000 entries distinct although there are only eight stems: i = 0
// gives "违规词0", i = 9 gives "刷钻词9".
std::vector<std::string> words() {
    std::vector<std::string> w;
    const char* parts[] = {"违规", "刷钻", "外挂", "代充", "诈骗", "赌博", "私服", "盗号"};
    for (int i = 0; i < 2000; ++i)
        w.push_back(std::string(parts[i % 8]) + "词" + std::to_string(i));
    return w;
}

// None of these lines contains "词", which every listed word has, so the plain scan finds no hit
// and searches each line for all 2000 words. Adding a matching line would shorten its average
// work.
const std::vector<std::string> kLines = {
    "大家好，今天的节目很精彩，欢迎新朋友来到直播间！", "hello everyone, nice to meet you all",
    "主播唱得真好听，再来一首吧", "送你一朵花 /mg /mg", "明天晚上八点不见不散哦"};

void BM_Filter(benchmark::State& state) {
    static CBlowfish bf("Tk7pQ2zM");
    CCheckIllegalWord core(bf);
    auto w = words();
    std::vector<const char*> ptrs;
    // The pointers borrow the strings' buffers, so they are taken once w is complete; growing w
    // afterwards could move the strings.
    for (auto& s : w) ptrs.push_back(s.c_str());
    core.LoadWordTable(ptrs.data(), static_cast<int>(ptrs.size()));
    size_t i = 0;
    // Setup stays above this loop because only the loop is timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(core.CheckIllegalWordInMem(kLines[i++ % kLines.size()].c_str()));
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainSubstringScan(benchmark::State& state) {
    auto w = words();
    size_t i = 0;
    for (auto _ : state) {
        const std::string& line = kLines[i++ % kLines.size()];
        bool hit = false;
        for (auto& word : w)
            if (line.find(word) != std::string::npos) {
                hit = true;
                break;
            }
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_Filter);
BENCHMARK(BM_PlainSubstringScan);
BENCHMARK_MAIN();
