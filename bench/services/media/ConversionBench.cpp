// I420 -> RGB24 of one frame: the bridge's conversion (the table walk, each
// vector path and the default choice) beside libyuv's
// I420ToRGB24 and libswscale on the same frames (speed only: the three round
// differently, and libyuv writes B, G, R top-down). Counters: ns per pixel.
#include <benchmark/benchmark.h>
#include <libyuv.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <random>
#include <vector>

#include "services/media/ColorTables.h"

namespace {

// One random I420 picture with room for its RGB24 result. The planes lie back to back without
// padding, and the offsets below hold only for even sides: at 176x144, Y takes 25344 bytes, U
// starts there and V starts at 31680.
struct Frame {
    int w, h;
    std::vector<uint8_t> i420, rgb;
    Frame(int width, int height) : w(width), h(height) {
        i420.resize(services::media::i420Size(w, h));
        rgb.resize(size_t(w * h * 3));
        // Seeding with the pixel count gives each benchmark of one size the same bytes, so the
        // converters are compared on equal input.
        std::mt19937 rng(uint32_t(w * h));
        for (auto& b : i420) b = uint8_t(rng());
    }
    const uint8_t* y() const { return i420.data(); }
    const uint8_t* u() const { return i420.data() + w * h; }
    const uint8_t* v() const { return u() + (w / 2) * (h / 2); }
};

// The count is in units of 1e9 pixels; kIsRate divides it by the measured seconds and kInvert
// flips the result, which gives nanoseconds per pixel. 1000 frames of 176x144 make 0.025344, so a
// run of 0.012672 s reads as 0.5.
void perPixel(benchmark::State& state, const Frame& f) {
    state.counters["ns_per_pixel"] =
        benchmark::Counter(double(state.iterations()) * f.w * f.h * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The bridge on one path (the default call takes the best one).
void bridge(benchmark::State& state, services::media::ConversionPath path) {
    // An unavailable path is reported as skipped, not timed. The return is needed because
    // SkipWithError does not leave the function.
    if (!services::media::conversionPathAvailable(path)) {
        state.SkipWithError("this processor lacks the instructions");
        return;
    }
    Frame f(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        services::media::convertI420ToRgb24BottomUpWith(path, f.i420.data(), f.w, f.h,
                                                        f.rgb.data());
        benchmark::DoNotOptimize(f.rgb.data());
    }
    perPixel(state, f);
}

void BM_BridgeTables(benchmark::State& state) {
    bridge(state, services::media::ConversionPath::Tables);
}
void BM_BridgeSse41(benchmark::State& state) {
    bridge(state, services::media::ConversionPath::Sse41);
}
void BM_BridgeAvx2(benchmark::State& state) {
    bridge(state, services::media::ConversionPath::Avx2);
}

void BM_BridgeDefault(benchmark::State& state) {
    Frame f(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        services::media::convertI420ToRgb24BottomUp(f.i420.data(), f.w, f.h, f.rgb.data());
        benchmark::DoNotOptimize(f.rgb.data());
    }
    perPixel(state, f);
}

void BM_LibyuvI420ToRGB24(benchmark::State& state) {
    Frame f(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        libyuv::I420ToRGB24(f.y(), f.w, f.u(), f.w / 2, f.v(), f.w / 2, f.rgb.data(), f.w * 3, f.w,
                            f.h);
        benchmark::DoNotOptimize(f.rgb.data());
    }
    perPixel(state, f);
}

void BM_Swscale(benchmark::State& state) {
    Frame f(int(state.range(0)), int(state.range(1)));
    // Made once, ahead of the timed loop, so its setup stays out of the figure. Source and
    // destination sizes are equal, so only the pixel format changes.
    SwsContext* ctx = sws_getContext(f.w, f.h, AV_PIX_FMT_YUV420P, f.w, f.h, AV_PIX_FMT_RGB24,
                                     SWS_POINT, nullptr, nullptr, nullptr);
    const uint8_t* src[3] = {f.y(), f.u(), f.v()};
    const int srcStride[3] = {f.w, f.w / 2, f.w / 2};
    // Bottom-up like the bridge: start at the last row, negative stride.
    uint8_t* dst[1] = {f.rgb.data() + size_t((f.h - 1) * f.w * 3)};
    // At 176x144 a row is 528 bytes: the first picture row is written at offset 75504, each later
    // one 528 bytes lower, and the 144th at offset 0.
    const int dstStride[1] = {-f.w * 3};
    for (auto _ : state) {
        sws_scale(ctx, src, srcStride, 0, f.h, dst, dstStride);
        benchmark::DoNotOptimize(f.rgb.data());
    }
    sws_freeContext(ctx);
    perPixel(state, f);
}

// Width, then height, read back as range(0) and range(1). Both are even in each pair, as Frame's
// chroma offsets need.
#define SIZES ->Args({176, 144})->Args({352, 288})->Args({576, 432})
BENCHMARK(BM_BridgeTables) SIZES;
BENCHMARK(BM_BridgeSse41) SIZES;
BENCHMARK(BM_BridgeAvx2) SIZES;
BENCHMARK(BM_BridgeDefault) SIZES;
BENCHMARK(BM_LibyuvI420ToRGB24) SIZES;
BENCHMARK(BM_Swscale) SIZES;

}  // namespace

BENCHMARK_MAIN();
