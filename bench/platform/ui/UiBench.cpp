// Rendering and text measuring of the UI layer. The reference in each pair is
// measured in the same run: a bare Cairo fill of the same window (the floor of
// any render) and measuring with the layout cache off.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gfx/CairoContext.h"
#include "platform/gfx/TextEngine.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tools/gallery/BoxScreen.h"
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

// A drag across the box-grid screen: each frame a 40-point knob moves 6
// points. The full render redraws the whole window (what the host did before
// it kept dirty regions); the dirty render redraws where the knob was and is
// into the kept frame. Pixels drawn per frame are reported as a counter.
std::shared_ptr<ui::View> dragScene(gallery::BoxScreen& s) {
    s = gallery::makeBoxScreen();
    auto knob = std::make_shared<ui::View>(ui::Rect{100, 620, 40, 40});
    knob->setBackgroundColor(gfx::Color::rgba(0.2, 0.5, 0.9));
    knob->setCornerRadius(20);
    s.window->addSubview(knob);
    return knob;
}

void moveKnob(ui::View& knob, int64_t i) {
    knob.setCenter({120 + double(i % 120) * 6, 640});
}

void BM_DragFrameFullRender(benchmark::State& state) {
    gallery::BoxScreen s;
    auto knob = dragScene(s);
    s.window->renderImage();
    int64_t i = 0;
    for (auto _ : state) {
        moveKnob(*knob, ++i);
        benchmark::DoNotOptimize(s.window->renderImage());
    }
    state.counters["pixels/frame"] = 1024 * 768;
}
BENCHMARK(BM_DragFrameFullRender)->Unit(benchmark::kMillisecond);

void BM_DragFrameDirtyRender(benchmark::State& state) {
    gallery::BoxScreen s;
    auto knob = dragScene(s);
    auto frame = gfx::Image::create(1024, 768);
    s.window->renderDirty(frame);
    int64_t i = 0;
    double pixels = 0;
    for (auto _ : state) {
        moveKnob(*knob, ++i);
        for (const ui::Rect& r : s.window->renderDirty(frame)) pixels += r.width() * r.height();
    }
    state.counters["pixels/frame"] = pixels / double(std::max<int64_t>(1, i));
}
BENCHMARK(BM_DragFrameDirtyRender)->Unit(benchmark::kMillisecond);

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

// A table of N subtitle rows, each with its own title and detail, scrolled
// by 13 points a frame and rendered: the work of a frame is the visible rows'
// (tiling, the cells that come in, drawing them), whatever N is. Range(0):
// the number of rows.
struct ScrollRows : ui::TableViewDataSource {
    int rows = 0;
    int numberOfRowsInSection(ui::TableView&, int) override { return rows; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& t,
                                                             const ui::IndexPath& p) override {
        auto cell = t.dequeueReusableCellWithIdentifier("Row");
        if (!cell)
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, "Row");
        cell->textLabel()->setText("房间 " + std::to_string(p.row) + " Room");
        cell->detailTextLabel()->setText("在线 " + std::to_string(p.row % 97) + " 人");
        return cell;
    }
};

void BM_ScrollTableFrame(benchmark::State& state) {
    auto window = std::make_shared<ui::Window>();
    auto rows = std::make_shared<ScrollRows>();
    rows->rows = int(state.range(0));
    auto table = std::make_shared<ui::TableView>(ui::Rect{100, 50, 600, 660});
    table->setDataSource(rows);
    window->addSubview(table);
    table->reloadData();
    window->renderImage();
    double range = std::max(1.0, table->contentSize().height - 660);
    double y = 0;
    for (auto _ : state) {
        y += 13;
        if (y > range) y = 0;
        table->setContentOffset({0, y});
        benchmark::DoNotOptimize(window->renderImage());
    }
    state.counters["cells_made"] = double(table->cellRequests() - table->reuses());
}
BENCHMARK(BM_ScrollTableFrame)
    ->Arg(20)
    ->Arg(200)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// Typing in a text field that holds N characters: each keystroke (a letter,
// then a backspace, in turn) and the field's dirty region drawn. The
// reference lays the whole N-character line out once with the text engine,
// the least a keystroke costs that measures the whole text again.
std::string fieldText(int64_t chars) {
    std::string s;
    for (int64_t i = 0; i < chars / 10; ++i) s += "聊天chat 12 ";  // ten characters
    return s;
}

void BM_FieldKeystroke(benchmark::State& state) {
    testkit::HeadlessApp app;
    auto field = std::make_shared<ui::TextField>(ui::Rect{100, 100, 300, 30});
    field->setFont(gfx::Font::systemFont(15));
    app.show(field);
    field->becomeFirstResponder();
    field->setText(fieldText(state.range(0)));
    auto frame = gfx::Image::create(1024, 768);
    app.window()->renderDirty(frame);
    bool letter = true;
    const uint64_t before = field->shownLine().measuredChars();
    for (auto _ : state) {
        if (letter)
            app.typeText("x");
        else
            app.pressKey(ui::Key::Backspace);
        letter = !letter;
        benchmark::DoNotOptimize(app.window()->renderDirty(frame));
    }
    state.counters["chars_laid_out/key"] =
        double(field->shownLine().measuredChars() - before) / double(state.iterations());
}
BENCHMARK(BM_FieldKeystroke)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReferenceWholeLineLayout(benchmark::State& state) {
    gfx::TextEngine& engine = gfx::TextEngine::shared();
    engine.setCacheEnabled(false);
    std::string text = fieldText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(gfx::measureText(text, gfx::Font::systemFont(15)));
    engine.setCacheEnabled(true);
}
BENCHMARK(BM_ReferenceWholeLineLayout)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
