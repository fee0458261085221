// The web view's frame export: a 1024x704 frame the engine hands over in
// shared memory becomes the picture the tree draws (a new picture and a row
// by row copy). The reference, measured in the same run, is a bare copy of
// the same bytes into a buffer allocated once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/web/FrameCopy.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 704;
constexpr int kStride = kWidth * 4;

std::vector<uint8_t> engineFrame() {
    std::vector<uint8_t> bytes(size_t(kStride) * kHeight);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + (i >> 12));
    for (size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 0xff;
    return bytes;
}

void BM_FrameExport1024x704(benchmark::State& state) {
    const auto frame = engineFrame();
    for (auto _ : state) {
        auto image = platform::web::copyFrame(frame.data(), frame.size(), kWidth, kHeight, kStride,
                                              uint32_t(platform::web::ShmFormat::ARGB8888));
        benchmark::DoNotOptimize(image);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(frame.size()));
}
BENCHMARK(BM_FrameExport1024x704)->Unit(benchmark::kMillisecond);

void BM_FrameExportOpaque1024x704(benchmark::State& state) {
    const auto frame = engineFrame();
    for (auto _ : state) {
        auto image = platform::web::copyFrame(frame.data(), frame.size(), kWidth, kHeight, kStride,
                                              uint32_t(platform::web::ShmFormat::XRGB8888));
        benchmark::DoNotOptimize(image);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(frame.size()));
}
BENCHMARK(BM_FrameExportOpaque1024x704)->Unit(benchmark::kMillisecond);

void BM_ReferenceBareCopy1024x704(benchmark::State& state) {
    const auto frame = engineFrame();
    std::vector<uint8_t> out(frame.size());
    for (auto _ : state) {
        std::memcpy(out.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(frame.size()));
}
BENCHMARK(BM_ReferenceBareCopy1024x704)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
