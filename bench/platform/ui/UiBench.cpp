// Rendering and text measuring of the UI layer. The reference in each pair is
// measured in the same run: a bare Cairo fill of the same window (the floor of
// any render) and measuring with the layout cache off.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/gfx/CairoContext.h"
#include "platform/gfx/TextEngine.h"
#include "tools/gallery/Gallery.h"

namespace {

// The full gallery screen: labels in two scripts, stretched buttons, badges,
// page controls, panels; every view rendered each frame.
void BM_RenderGalleryWindow(benchmark::State& state) {
    auto window = gallery::makeGalleryWindow();
    window->renderImage();  // first display pass and layout outside the loop
    for (auto _ : state) benchmark::DoNotOptimize(window->renderImage());
}
BENCHMARK(BM_RenderGalleryWindow)->Unit(benchmark::kMillisecond);

void BM_ReferenceBareFill1024x768(benchmark::State& state) {
    for (auto _ : state) {
        auto image = gfx::Image::create(1024, 768);
        gfx::CairoContext ctx(image);
        ctx.setFillColor(gfx::Color::white(0.9));
        ctx.fillRect({0, 0, 1024, 768});
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ReferenceBareFill1024x768)->Unit(benchmark::kMillisecond);

std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (int i = 0; i < 40; ++i) out.push_back("房间 " + std::to_string(i) + " Room title 聊天");
    return out;
}

void measureAll(benchmark::State& state, bool cached) {
    gfx::TextEngine& engine = gfx::TextEngine::shared();
    engine.setCacheEnabled(cached);
    auto texts = titles();
    for (auto _ : state)
        for (const std::string& t : texts)
            benchmark::DoNotOptimize(gfx::measureText(t, gfx::Font::systemFont(14)));
    state.SetItemsProcessed(state.iterations() * int64_t(texts.size()));
    engine.setCacheEnabled(true);
}

void BM_MeasureWithLayoutCache(benchmark::State& state) {
    measureAll(state, true);
}
void BM_MeasureWithoutLayoutCache(benchmark::State& state) {
    measureAll(state, false);
}
BENCHMARK(BM_MeasureWithLayoutCache);
BENCHMARK(BM_MeasureWithoutLayoutCache);

}  // namespace

BENCHMARK_MAIN();
