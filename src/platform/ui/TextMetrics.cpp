/*
 * Lays a line out with Pango and records the x of each character boundary next to its byte offset.
 * caretStops asks one shared Measurer, which answers from a short list of recent lines or measures
 * anew. The lookups in CaretStops then work on the two parallel arrays alone, without Pango.
 */
#include "platform/ui/TextMetrics.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <list>

namespace ui {

namespace {

// A Pango context set up as the graphics layer's, and the last lines asked
// for (a field redraws the same text on every frame).
class Measurer {
  public:
    static constexpr size_t kCacheSize = 32;

    Measurer() {
        fontMap_ = pango_cairo_font_map_new();
        context_ = pango_font_map_create_context(fontMap_);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context_, 72);
        // With rounding on, Pango would snap glyphs to whole units and the stops would lose their
        // fractions.
        pango_context_set_round_glyph_positions(context_, FALSE);
    }
    ~Measurer() {
        g_object_unref(context_);
        g_object_unref(fontMap_);
    }

    // The list runs from the most to the least recently used line. A hit is spliced to the front,
    // which copies nothing; a miss drops the last entry once 32 are held. The reference returned
    // is good until its entry is dropped, so caretStops hands out a copy.
    const CaretStops& stops(const std::string& text, const Font& font) {
        for (auto it = cache_.begin(); it != cache_.end(); ++it) {
            if (it->text == text && it->font == font) {
                cache_.splice(cache_.begin(), cache_, it);
                return cache_.front().stops;
            }
        }
        if (cache_.size() >= kCacheSize) cache_.pop_back();
        cache_.push_front({text, font, measure(text, font)});
        return cache_.front().stops;
    }

  private:
    struct Entry {
        std::string text;
        Font font;
        CaretStops stops;
    };

    CaretStops measure(const std::string& raw, const Font& font) {
        CaretStops out;
        // The pair (0, 0) comes first even for empty text, so a measured result is never without a
        // stop; TextLine counts on this when it subtracts one.
        out.bytes.push_back(0);
        out.x.push_back(0);
        if (raw.empty()) return out;
        // Pango needs valid UTF-8 and would break at line feeds.
        std::string text = raw;
        // With a length given, validation also rejects zero bytes, and the repair replaces them,
        // so the loop below that stops at a zero byte reaches the true end.
        if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
            gchar* fixed = g_utf8_make_valid(text.data(), gssize(text.size()));
            text = fixed;
            g_free(fixed);
        }
        // One byte is swapped for one byte, so offsets are not disturbed.
        std::replace(text.begin(), text.end(), '\n', ' ');
        std::replace(text.begin(), text.end(), '\r', ' ');
        PangoLayout* layout = pango_layout_new(context_);
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, gfx::kFontFamily);
        pango_font_description_set_weight(desc,
                                          font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        // Pango counts in 1/1024 units, so 17 points become 17408. A size below 1 is measured as
        // 1.
        pango_font_description_set_absolute_size(desc, std::max(1.0, font.pointSize) * PANGO_SCALE);
        pango_layout_set_font_description(layout, desc);
        pango_font_description_free(desc);
        pango_layout_set_text(layout, text.data(), int(text.size()));
        const char* start = text.data();
        // For "aé" the first pass stores offset 1 with the leading edge of "é"; the second finds
        // nothing after it and stores offset 3 with its trailing edge. Together with the opening 0
        // that makes bytes {0, 1, 3}.
        for (const char* p = start; *p;) {
            const char* next = g_utf8_next_char(p);
            const int index = int(next - start);
            PangoRectangle pos;
            // The leading edge of the next character is the end of this one;
            // past the last, the trailing edge of the last.
            if (*next) {
                pango_layout_index_to_pos(layout, index, &pos);
                out.x.push_back(double(pos.x) / PANGO_SCALE);
            } else {
                pango_layout_index_to_pos(layout, int(p - start), &pos);
                out.x.push_back(double(pos.x + pos.width) / PANGO_SCALE);
            }
            out.bytes.push_back(size_t(index));
            p = next;
        }
        g_object_unref(layout);
        // Made-valid text may differ in length from what was asked: map the
        // ends onto the original bytes.
        if (text.size() != raw.size()) {
            out.bytes.back() = raw.size();
        }
        return out;
    }

    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
    std::list<Entry> cache_;
};

Measurer& measurer() {
    static Measurer* m = new Measurer();  // lives as long as the process
    return *m;
}

}  // namespace

double CaretStops::xAt(size_t b) const {
    // Takes the last stop not beyond b: with bytes {0, 1, 3}, offset 2 lies inside the second
    // character and gives the x of offset 1. An offset past the end gives the last x.
    auto it = std::upper_bound(bytes.begin(), bytes.end(), b);
    if (it == bytes.begin()) return 0;
    return x[size_t(it - bytes.begin()) - 1];
}

size_t CaretStops::nearest(double px) const {
    size_t best = 0;
    double bestDistance = INFINITY;
    // Looks at all the stops, so it does not need x to rise steadily. The strict comparison keeps
    // the earlier of two equally near: with stops at 0 and 10, an x of 5 picks the first.
    for (size_t i = 0; i < x.size(); ++i) {
        const double d = std::abs(x[i] - px);
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return bytes.empty() ? 0 : bytes[best];
}

CaretStops caretStops(const std::string& line, const Font& font) {
    return measurer().stops(line, font);
}

}  // namespace ui
