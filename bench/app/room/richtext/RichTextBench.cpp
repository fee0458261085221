// The rich-text label on 1,000 typical public chat lines (badges, two
// touchable names, the joining words and a content of 4 to 90 characters
// with chat faces, one in five wrapping at the chat's 715 points): laying
// them out, and laying them out and drawing them, beside Pango laying out
// (and drawing) the same plain text at the same width in the same run.
//
// Layout first: every line seen for the first time (the measurement memo and
// the engine's layout cache emptied before each pass). Layout again: the
// rows rebuilt, as a table reload does (memo warm). Layout walk: the longest
// prefix found one code point at a time, without the memo (the cost the
// bisection and the memo take away).
//
// The summary prints milliseconds per line and the ratio to Pango's plain
// layout of the same text.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/room/richtext/TQStringCategory.h"
#include "app/room/richtext/TQTextStyle.h"
#include "app/room/richtext/TQTextStyleLabel.h"
#include "bench/support/RateReporter.h"
#include "platform/foundation/TextCodec.h"
#include "platform/gfx/CairoContext.h"
#include "platform/gfx/TextEngine.h"

namespace {

constexpr int kLines = 1000;
constexpr double kWidth = 715;
// Used both for the label's font and for Pango's, so both sides set text of the same size.
constexpr double kFontSize = 15;
constexpr double kFace = 20;

struct Line {
    // The text holds a \x02 placeholder wherever an image goes; control lists the faces among them
    // by position and is empty when there are none.
    std::string text;
    std::string control;
    // Both lengths count UTF-16 units, the unit of the label's ranges. toLength is filled in even
    // when toSomeone is false, and build reads it only when that is true.
    uint32_t fromLength = 0, toLength = 0;
    bool toSomeone = false;
};

// A fixed set of lines: the same on every run.
std::vector<Line> chatLines() {
    // The names mix scripts so that bytes, code points and UTF-16 units differ: the name with two
    // blossoms has 4 code points but 6 units, since each blossom takes a surrogate pair.
    const std::vector<std::string> names = {"Alice", "小明",   "快乐的小鸟", "Bob_2013",
                                            "星星",  "夜猫子", "DJ阿杰",     "🌸花花🌸"};
    const std::vector<std::string> words = {
        "大家好",     "欢迎",     "今天",   "聊点什么", "哈哈",   "这首歌真好听", "主播加油",
        "来了",       "晚上好",   "hello",  "nice",     "666",    "送你一朵花",   "😀",
        "👍",          "谢谢",     "在吗",   "𠀀",       "我觉得", "还不错",       "明天见",
        "good night", "再来一首", "有人吗", "路过"};
    // The standard fixes the sequence mt19937 gives for a seed, and the values are reduced with %
    // instead of a distribution, whose results may differ between libraries. Adding, removing or
    // reordering a draw below changes all the lines after it.
    std::mt19937 random(54);
    std::vector<Line> out;
    for (int i = 0; i < kLines; ++i) {
        Line l;
        const std::string& from = names[random() % names.size()];
        const std::string& to = names[random() % names.size()];
        l.toSomeone = random() % 2 == 0;
        l.fromLength = uint32_t(platform::utf16Length(from));
        l.toLength = uint32_t(platform::utf16Length(to));
        // Three placeholders stand before each name, so the sender's name always starts at unit 3.
        // build relies on this layout and on the exact joining words; changing them means changing
        // its offsets.
        std::string head = "\x02\x02\x02" + from + " ";
        if (l.toSomeone) head += "对 \x02\x02\x02" + to + " ";
        head += "说：";
        // Face positions count from the start of the whole text, so the head's length is added to
        // each. For "Alice" speaking to nobody it is 3 + 5 + 3 = 11.
        const size_t headLength = platform::utf16Length(head);
        // One in five lines is long enough to wrap.
        const int count = random() % 5 == 0 ? 14 + int(random() % 10) : 1 + int(random() % 6);
        std::string content;
        std::string faces;
        for (int w = 0; w < count; ++w) {
            if (random() % 6 == 0) {
                char part[64];
                // The position is written in upper-case hex and taken before the placeholder is
                // appended, so it is that placeholder's own index. A face opening the content
                // after a head of 11 units gives "|B:face_smile.gif"; later faces are joined with
                // ";".
                std::snprintf(part, sizeof part, "%s%zX:face_smile.gif", faces.empty() ? "|" : ";",
                              headLength + platform::utf16Length(content));
                faces += part;
                content += "\x02";
            }
            content += words[random() % words.size()];
        }
        l.text = head + content;
        l.control = faces.empty() ? "" : "ff:,B,0,0" + faces;
        out.push_back(l);
    }
    return out;
}

// The set is built on the first call and kept, so all label and Pango passes work on the same
// lines.
const std::vector<Line>& lines() {
    static const std::vector<Line> l = chatLines();
    return l;
}

// The public chat's label for a line.
void build(TQTextStyleLabel& label, const Line& l) {
    const gfx::Font font = gfx::Font::systemFont(kFontSize);
    const gfx::Color white = gfx::Color::whiteColor();
    // The label is reused from line to line, so the frame is put back to its starting height
    // before each one.
    label.setFrame({0, 0, kWidth, 20});
    label.startAddAttribution();
    label.text = l.text;
    label.control = l.control;
    label.textColor = gfx::Color::rgba(242 / 255.0, 242 / 255.0, 121 / 255.0);
    label.textParseType = TQTextStyleLabel::kParseControl;
    // Images go on placeholders 1 and 2; index 0 gets none.
    label.setAttributionImage("Icon_peer3.png", "png", {}, {}, 1, {kFace, kFace});
    label.setAttributionImage("Icon_user_power2.png", "png", {}, {}, 2, {kFace, kFace});
    label.setAttributionBoxText({3, l.fromLength}, font, white, gfx::Color::clear(),
                                gfx::Color::grayColor(), 10001);
    // The three units after the sender's name are either a space, 对 and a space, or a space, 说 and
    // the colon, so one range fits both kinds of line.
    label.setAttributionText(font, white, {3 + l.fromLength, 3});
    if (l.toSomeone) {
        // The second name comes 6 units after the end of the first: the three joining units and
        // three more placeholders. With "Alice" it starts at 3 + 5 + 6 = 14, and the badge at 14 -
        // 2 = 12 sits on the middle placeholder of 11 to 13.
        const uint32_t at = 3 + l.fromLength + 6;
        label.setAttributionImage("Icon_vip12.png", "png", {}, {}, at - 2, {kFace, kFace});
        label.setAttributionBoxText({at, l.toLength}, font, white, gfx::Color::clear(),
                                    gfx::Color::grayColor(), 10002);
        label.setAttributionText(font, white, {at + l.toLength, 3});
    }
    label.endAddAttribution();
}

std::shared_ptr<TQTextStyleLabel> makeLabel() {
    auto label = TQTextStyleLabel::init();
    label->imageSize = {kFace, kFace};
    label->font = gfx::Font::systemFont(kFontSize);
    label->isAutoAdjustHeight = true;
    return label;
}

// The cast is unchecked, so the shared environment must hold a TQPangoMeasurer when this is
// called.
TQPangoMeasurer& measurer() {
    return static_cast<TQPangoMeasurer&>(TQTextStyleEnvironment::shared()->measurer());
}

// Both stores are shared and outlive a benchmark. Clearing only one would let the other still
// answer for lines seen in an earlier pass.
void forgetMeasurements() {
    measurer().clearMemo();
    gfx::TextEngine::shared().clearCache();
}

// First and Walk both start every pass with emptied caches. Walk also searches linearly and has
// the memo off, so the gap between them is what those two save.
enum class Pass { First, Again, Walk };

void layOutLines(benchmark::State& state, Pass pass, bool draw) {
    auto label = makeLabel();
    // The search mode and the memo switch are shared state, not the label's own. Each run sets
    // both before doing any work, so its result does not depend on which benchmark ran before it.
    TQTextStyle::setPrefixSearch(pass == Pass::Walk ? TQTextStyle::PrefixSearch::Linear
                                                    : TQTextStyle::PrefixSearch::Bisection);
    measurer().setMemoEnabled(pass != Pass::Walk);
    // Every line is built once before the timed loop, where the cost is not counted, so the timed
    // passes only rebuild lines already seen.
    if (pass == Pass::Again)
        for (const Line& l : lines()) build(*label, l);
    auto surface = gfx::Image::create(int(kWidth), 120);
    double height = 0;
    for (auto _ : state) {
        if (pass != Pass::Again) {
            // Emptying the caches is kept out of the time. One pause covers a pass of 1000 lines,
            // which keeps the cost of stopping and starting the timer small per line.
            state.PauseTiming();
            forgetMeasurements();
            state.ResumeTiming();
        }
        for (const Line& l : lines()) {
            build(*label, l);
            height += label->contentHeight();
            if (draw) {
                // Each line gets its own context on the one surface, and making it is part of the
                // drawing time. Nothing is cleared between lines, so they paint over each other.
                gfx::CairoContext ctx(surface);
                label->drawRect(ctx, label->bounds());
            }
        }
    }
    benchmark::DoNotOptimize(height);
    // Counting lines rather than passes yields the items_per_second rate that main turns into
    // milliseconds per line.
    state.SetItemsProcessed(state.iterations() * kLines);
    // Leaves bisection and the memo on for whatever uses the label next, also after a Walk run.
    TQTextStyle::setPrefixSearch(TQTextStyle::PrefixSearch::Bisection);
    measurer().setMemoEnabled(true);
}

void BM_LabelLayoutFirst(benchmark::State& s) {
    layOutLines(s, Pass::First, false);
}
void BM_LabelLayoutAgain(benchmark::State& s) {
    layOutLines(s, Pass::Again, false);
}
void BM_LabelLayoutWalk(benchmark::State& s) {
    layOutLines(s, Pass::Walk, false);
}
void BM_LabelLayoutDrawFirst(benchmark::State& s) {
    layOutLines(s, Pass::First, true);
}
void BM_LabelLayoutDrawAgain(benchmark::State& s) {
    layOutLines(s, Pass::Again, true);
}
BENCHMARK(BM_LabelLayoutFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelLayoutAgain)->Unit(benchmark::kMillisecond);
// A single pass is enough for the slow walk, as it already covers 1000 lines. Fixing the count
// adds a suffix to the reported name, so main looks names up by prefix.
BENCHMARK(BM_LabelLayoutWalk)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LabelLayoutDrawFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelLayoutDrawAgain)->Unit(benchmark::kMillisecond);

// Pango on its own: one layout of the line's plain text at the chat's width
// (wrapping by word and character), measured, and drawn.
void pangoLines(benchmark::State& state, bool draw) {
    auto surface = gfx::Image::create(int(kWidth), 120);
    cairo_t* cr = cairo_create(surface->surface());
    // A font map of its own keeps this baseline apart from the fonts and caches of Pango's default
    // map.
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    pango_cairo_context_set_resolution(context, 72);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, gfx::kFontFamily);
    // Pango measures in units of 1/1024, so 15 becomes 15360. An absolute size is in device units
    // and is not scaled by the resolution.
    pango_font_description_set_absolute_size(desc, kFontSize * PANGO_SCALE);
    std::vector<std::string> texts;
    // The texts are prepared before the loop, so only Pango's work on them is timed.
    for (const Line& l : lines()) texts.push_back(richtext::hidePlaceholders(l.text));
    int height = 0;
    for (auto _ : state) {
        for (const std::string& t : texts) {
            // A new layout for each line means no finished layout is carried over to the next
            // pass.
            PangoLayout* layout = pango_layout_new(context);
            pango_layout_set_font_description(layout, desc);
            pango_layout_set_width(layout, int(kWidth * PANGO_SCALE));
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            pango_layout_set_text(layout, t.data(), int(t.size()));
            int w = 0, h = 0;
            // Pango lays text out lazily; asking for the size forces the work even when nothing is
            // drawn.
            pango_layout_get_pixel_size(layout, &w, &h);
            height += h;
            if (draw) {
                // The layout is drawn with its top left corner at the current point, so the point
                // is set to the origin for each line.
                cairo_move_to(cr, 0, 0);
                pango_cairo_show_layout(cr, layout);
            }
            g_object_unref(layout);
        }
    }
    benchmark::DoNotOptimize(height);
    state.SetItemsProcessed(state.iterations() * kLines);
    // The description, context and font map were all created here and are owned by this function,
    // so each is released once, after the last layout is gone.
    pango_font_description_free(desc);
    g_object_unref(context);
    g_object_unref(map);
    cairo_destroy(cr);
}

void BM_PangoPlainLayout(benchmark::State& s) {
    pangoLines(s, false);
}
void BM_PangoPlainLayoutDraw(benchmark::State& s) {
    pangoLines(s, true);
}
BENCHMARK(BM_PangoPlainLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PangoPlainLayoutDraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchsupport::WithRatioDefaults args(argc, argv);
    if (!args.initialize()) return 1;
    benchsupport::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A rate of 50000 lines a second becomes 1000 / 50000 = 0.02 ms per line. A rate of zero gives
    // 0, which the table below treats as no result.
    auto msPerLine = [&](const std::string& name) {
        const double rate = reporter.value(name, "items_per_second");
        return rate > 0 ? 1000.0 / rate : 0.0;
    };
    // Iterations(1) benchmarks carry their count in the name.
    auto find = [&](const std::string& prefix) {
        for (const std::string& n : reporter.names())
            if (n.rfind(prefix, 0) == 0) return msPerLine(n);
        return 0.0;
    };
    const double pango = find("BM_PangoPlainLayout"), pangoDraw = find("BM_PangoPlainLayoutDraw");
    std::printf("\n%d chat lines at %g points, ms per line:\n", kLines, kWidth);
    const char* rows[][2] = {{"BM_LabelLayoutFirst", "label layout, first time"},
                             {"BM_LabelLayoutAgain", "label layout, rebuilt (memo warm)"},
                             {"BM_LabelLayoutWalk", "label layout, one-by-one walk, no memo"},
                             {"BM_LabelLayoutDrawFirst", "label layout + draw, first time"},
                             {"BM_LabelLayoutDrawAgain", "label layout + draw, rebuilt"}};
    for (auto& [name, what] : rows) {
        const double ms = find(name);
        // The name alone picks the reference: rows with "Draw" in it are set against Pango's
        // layout with drawing, the others against layout only. A new drawing benchmark needs that
        // word in its name.
        const bool drawn = std::string(name).find("Draw") != std::string::npos;
        const double ref = drawn ? pangoDraw : pango;
        // A row is left out when it or its reference has no result, for example under a benchmark
        // filter, which also avoids dividing by zero. With 0.06 ms against 0.02 ms the line shows
        // x3.0.
        if (ms > 0 && ref > 0)
            std::printf("  %-42s %8.4f ms  (x%.1f Pango plain %s %.4f ms)\n", what, ms, ms / ref,
                        drawn ? "layout + draw" : "layout", ref);
    }
    benchmark::Shutdown();
    return 0;
}
