#include "platform/gfx/TextEngine.h"

#include <cmath>
#include <cstring>

#include "platform/foundation/Log.h"

namespace gfx {

const char* const kFontFamily = "WenQuanYi Micro Hei";
const char* const kEmojiFamily = "Noto Color Emoji";
const char* const kExtensionBFamily = "HanaMinB";

namespace {

double fromPango(int units) {
    return double(units) / PANGO_SCALE;
}

}  // namespace

TextEngine& TextEngine::shared() {
    static TextEngine* engine = new TextEngine();  // lives to the end of the process
    return *engine;
}

TextEngine::TextEngine() {
    fontMap_ = pango_cairo_font_map_new();
    context_ = pango_font_map_create_context(fontMap_);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context_, 72);
    pango_context_set_round_glyph_positions(context_, FALSE);

    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(fontMap_, &families, &count);
    for (int i = 0; i < count; ++i) families_.emplace_back(pango_font_family_get_name(families[i]));
    g_free(families);
    familyAvailable_ = hasFamily(kFontFamily);
    extensionBAvailable_ = hasFamily(kExtensionBFamily);
    if (!familyAvailable_)
        RC_LOGW(
            "TextEngine font family \"%s\" is missing (install fonts-wqy-microhei); text "
            "metrics will differ",
            kFontFamily);
    if (!extensionBAvailable_)
        RC_LOGW("TextEngine font family \"%s\" is missing (install fonts-hanazono)",
                kExtensionBFamily);
    if (hasFamily(kEmojiFamily)) {
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, kEmojiFamily);
        pango_font_description_set_absolute_size(desc, 20 * PANGO_SCALE);
        emojiFont_ = pango_font_map_load_font(fontMap_, context_, desc);
        pango_font_description_free(desc);
    }
    if (!emojiFont_)
        RC_LOGW("TextEngine font family \"%s\" is missing (install fonts-noto-color-emoji)",
                kEmojiFamily);
}

bool TextEngine::hasFamily(const std::string& family) const {
    for (const std::string& f : families_)
        if (g_ascii_strcasecmp(f.c_str(), family.c_str()) == 0) return true;
    return false;
}

namespace {

constexpr gunichar kVariationText = 0xFE0E;
constexpr gunichar kVariationEmoji = 0xFE0F;
constexpr gunichar kZeroWidthJoiner = 0x200D;
constexpr gunichar kKeycap = 0x20E3;
// Below this the emoji family's characters (digits, #, *, (c), arrows) are
// text unless U+FE0F asks for the picture.
constexpr gunichar kFirstPictograph = 0x2300;

bool isEmojiModifier(gunichar c) {
    return (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || c == kKeycap ||
           c == kVariationEmoji;
}

}  // namespace

std::vector<std::pair<size_t, size_t>> TextEngine::emojiRuns(const std::string& text) const {
    std::vector<std::pair<size_t, size_t>> runs;
    if (!emojiFont_) return runs;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* p = begin;
    while (p < end) {
        gunichar c = g_utf8_get_char(p);
        const char* next = g_utf8_next_char(p);
        gunichar after = next < end ? g_utf8_get_char(next) : 0;
        bool emoji = c > 0x7F && after != kVariationText &&
                     (c >= kFirstPictograph || after == kVariationEmoji) &&
                     pango_font_has_char(emojiFont_, c);
        if (!emoji && c < 0x80 && after == kVariationEmoji)
            emoji = true;  // keycaps 1️⃣ #️⃣
        if (!emoji) {
            p = next;
            continue;
        }
        const char* runEnd = next;
        // Modifiers, keycaps, tags and joined pictographs belong to the emoji.
        while (runEnd < end) {
            gunichar m = g_utf8_get_char(runEnd);
            if (isEmojiModifier(m)) {
                runEnd = g_utf8_next_char(runEnd);
            } else if (m == kZeroWidthJoiner) {
                const char* joined = g_utf8_next_char(runEnd);
                if (joined >= end) break;
                runEnd = g_utf8_next_char(joined);
            } else {
                break;
            }
        }
        if (!runs.empty() && runs.back().second == size_t(p - begin))
            runs.back().second = size_t(runEnd - begin);
        else
            runs.emplace_back(size_t(p - begin), size_t(runEnd - begin));
        p = runEnd;
    }
    return runs;
}

TextEngine::~TextEngine() {
    clearCache();
    if (emojiFont_) g_object_unref(emojiFont_);
    if (scratch_) g_object_unref(scratch_);
    g_object_unref(context_);
    g_object_unref(fontMap_);
}

void TextEngine::setCacheEnabled(bool enabled) {
    cacheEnabled_ = enabled;
    if (!enabled) clearCache();
}

void TextEngine::clearCache() {
    for (Entry& e : entries_) g_object_unref(e.layout);
    entries_.clear();
    index_.clear();
}

PangoLayout* TextEngine::makeLayout(const std::string& text, const Font& font, double width,
                                    int numberOfLines, LineBreakMode mode) {
    PangoLayout* layout = pango_layout_new(context_);
    PangoFontDescription* desc = pango_font_description_new();
    // The font's family, then Extension B. The emoji family is asked for by
    // range (below): in the list it would take digits and spaces too, which
    // Pango treats as possible emoji.
    std::string families = font.familyName() + "," + kExtensionBFamily;
    pango_font_description_set_family(desc, families.c_str());
    pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(desc, std::max(1.0, font.pointSize) * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    // Invalid UTF-8 would make Pango warn and draw nothing useful.
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
        pango_layout_set_text(layout, text.data(), int(text.size()));
    } else {
        gchar* fixed = g_utf8_make_valid(text.data(), gssize(text.size()));
        pango_layout_set_text(layout, fixed, -1);
        g_free(fixed);
    }
    // Emoji draw in colour even where the first family has a plain glyph.
    if (auto runs = emojiRuns(pango_layout_get_text(layout)); !runs.empty()) {
        PangoAttrList* attrs = pango_attr_list_new();
        for (auto [from, to] : runs) {
            PangoAttribute* a = pango_attr_family_new(kEmojiFamily);
            a->start_index = guint(from);
            a->end_index = guint(to);
            pango_attr_list_insert(attrs, a);
        }
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    if (width > 0) {
        pango_layout_set_width(layout, int(std::lround(width * PANGO_SCALE)));
        pango_layout_set_wrap(
            layout, mode == LineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        PangoEllipsizeMode e = PANGO_ELLIPSIZE_NONE;
        if (mode == LineBreakMode::TruncateHead) e = PANGO_ELLIPSIZE_START;
        if (mode == LineBreakMode::TruncateTail) e = PANGO_ELLIPSIZE_END;
        if (mode == LineBreakMode::TruncateMiddle) e = PANGO_ELLIPSIZE_MIDDLE;
        if (numberOfLines == 1 && e == PANGO_ELLIPSIZE_NONE &&
            (mode == LineBreakMode::Clip || mode == LineBreakMode::WordWrap ||
             mode == LineBreakMode::CharacterWrap)) {
            pango_layout_set_width(layout, -1);  // one clipped line
        } else if (e != PANGO_ELLIPSIZE_NONE) {
            pango_layout_set_ellipsize(layout, e);
            if (numberOfLines > 0) pango_layout_set_height(layout, -numberOfLines);
        }
    }
    return layout;
}

PangoLayout* TextEngine::layoutFor(const std::string& text, const Font& font, double width,
                                   int numberOfLines, LineBreakMode mode) {
    RC_CHECK_THREAD(thread_);
    // Modes that make the same layout share one: without a width the mode
    // changes nothing, and within one a clipped text wraps as a word-wrapped
    // one does (a text measured clipped and drawn wrapped is laid out once).
    if (width <= 0 || mode == LineBreakMode::Clip) mode = LineBreakMode::WordWrap;
    if (!cacheEnabled_) {
        if (scratch_) g_object_unref(scratch_);
        scratch_ = makeLayout(text, font, width, numberOfLines, mode);
        ++misses_;
        return scratch_;
    }
    // The parameters as raw bytes, fixed sizes first, then the family and
    // the text, each after its length (no formatting: this runs for every
    // label drawn). The width as Pango takes it, so widths that lay out
    // alike share a layout.
    struct Fixed {
        double pointSize;
        int32_t width;  // Pango units, -1 without a width
        int32_t numberOfLines;
        uint32_t familySize, textSize;
        uint8_t bold, mode;
    } fixed;
    std::memset(&fixed, 0, sizeof fixed);  // the padding too: it is part of the key
    fixed.pointSize = font.pointSize;
    fixed.width = width > 0 ? int32_t(std::lround(width * PANGO_SCALE)) : -1;
    fixed.numberOfLines = numberOfLines;
    fixed.familySize = uint32_t(font.family.size());
    fixed.textSize = uint32_t(text.size());
    fixed.bold = font.bold ? 1 : 0;
    fixed.mode = uint8_t(mode);
    key_.assign(reinterpret_cast<const char*>(&fixed), sizeof fixed);
    key_.append(font.family);
    key_.append(text);
    auto it = index_.find(key_);
    if (it != index_.end()) {
        ++hits_;
        entries_.splice(entries_.begin(), entries_, it->second);
        return it->second->layout;
    }
    ++misses_;
    if (entries_.size() >= kCacheCapacity) {
        Entry& last = entries_.back();
        index_.erase(last.key);
        g_object_unref(last.layout);
        entries_.pop_back();
    }
    entries_.push_front({key_, makeLayout(text, font, width, numberOfLines, mode)});
    index_.emplace(key_, entries_.begin());
    return entries_.front().layout;
}

namespace {

// Height of the first n lines of a layout (all when n is 0).
double linesHeight(PangoLayout* layout, int numberOfLines) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    int count = pango_layout_get_line_count(layout);
    if (numberOfLines <= 0 || numberOfLines >= count) return fromPango(logical.height);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    double bottom = 0;
    for (int i = 0; i < numberOfLines; ++i) {
        int y0 = 0, y1 = 0;
        pango_layout_iter_get_line_yrange(iter, &y0, &y1);
        bottom = fromPango(y1);
        if (!pango_layout_iter_next_line(iter)) break;
    }
    pango_layout_iter_free(iter);
    return bottom;
}

}  // namespace

Size TextEngine::measure(const std::string& text, const Font& font, double maxWidth,
                         int numberOfLines, LineBreakMode mode) {
    if (text.empty()) return {0, 0};
    PangoLayout* layout = layoutFor(text, font, maxWidth, numberOfLines, mode);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    double w = fromPango(logical.width);
    if (maxWidth > 0) w = std::min(w, maxWidth);
    return {w, linesHeight(layout, numberOfLines)};
}

std::vector<std::pair<std::string, std::string>> TextEngine::fontRuns(const std::string& text,
                                                                      const Font& font) {
    std::vector<std::pair<std::string, std::string>> out;
    if (text.empty()) return out;
    PangoLayout* layout = layoutFor(text, font, 0, 0, LineBreakMode::WordWrap);
    const char* chars = pango_layout_get_text(layout);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (!run) continue;
        PangoFontDescription* d = pango_font_describe(run->item->analysis.font);
        out.emplace_back(std::string(chars + run->item->offset, size_t(run->item->length)),
                         pango_font_description_get_family(d));
        pango_font_description_free(d);
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return out;
}

double TextEngine::lineHeight(const Font& font) {
    PangoLayout* layout = layoutFor("M", font, 0, 1, LineBreakMode::Clip);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return fromPango(logical.height);
}

void TextEngine::draw(cairo_t* cr, const std::string& text, const Font& font, const Rect& rect,
                      TextAlignment alignment, LineBreakMode mode, int numberOfLines) {
    if (text.empty() || rect.width() <= 0 || rect.height() <= 0) return;
    PangoLayout* layout = layoutFor(text, font, rect.width(), numberOfLines, mode);
    // Layouts are cached: set this draw's alignment before reading the
    // extents, or a layout last drawn centred would be measured centred.
    bool boxed = pango_layout_get_width(layout) > 0;
    // Left and right are the box's sides, whatever direction the text
    // takes: the engine turns them round for a paragraph that reads right to
    // left (one that starts with such letters or an override), so they are
    // given turned round then.
    PangoLayoutLine* first = pango_layout_get_line_readonly(layout, 0);
    const bool turned =
        first && pango_layout_line_get_resolved_direction(first) == PANGO_DIRECTION_RTL;
    const PangoAlignment left = turned ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
    const PangoAlignment right = turned ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT;
    pango_layout_set_alignment(layout, !boxed                               ? left
                                       : alignment == TextAlignment::Center ? PANGO_ALIGN_CENTER
                                       : alignment == TextAlignment::Right  ? right
                                                                            : left);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    double w = fromPango(logical.width);
    double x = rect.x();
    if (alignment == TextAlignment::Center) x += (rect.width() - w) / 2;
    if (alignment == TextAlignment::Right) x += rect.width() - w;
    cairo_save(cr);
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(),
                    std::min(rect.height(), linesHeight(layout, numberOfLines)) + 1);
    cairo_clip(cr);
    // With a set width Pango positions lines itself within the layout box.
    if (boxed) x = rect.x() + fromPango(logical.x);
    cairo_move_to(cr, x - fromPango(logical.x), rect.y());
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
}

double Font::lineHeight() const {
    return TextEngine::shared().lineHeight(*this);
}

std::string Font::familyName() const {
    return family.empty() ? std::string(kFontFamily) : family;
}

std::string Font::description() const {
    return familyName() + (bold ? " Bold " : " ") + formatNumber(pointSize);
}

namespace {

// Names of the fonts screens ask for, by the start of the name without
// spaces, and the Debian family that stands in ("" is the system family).
struct NamedFamily {
    const char* prefix;
    const char* family;
};
constexpr NamedFamily kNamedFamilies[] = {
    {"AmericanTypewriter", "DejaVu Sans Mono"},
    {"CourierNew", "DejaVu Sans Mono"},
    {"Courier", "DejaVu Sans Mono"},
    {"Menlo", "DejaVu Sans Mono"},
    {"HelveticaNeue", "DejaVu Sans"},
    {"Helvetica", "DejaVu Sans"},
    {"Arial", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},
    {"TrebuchetMS", "DejaVu Sans"},
    {"Georgia", "DejaVu Serif"},
    {"TimesNewRoman", "DejaVu Serif"},
    {"Times", "DejaVu Serif"},
    {"Palatino", "DejaVu Serif"},
    {"Baskerville", "DejaVu Serif"},
    {"STHeiti", ""},
    {"Heiti", ""},
    {"STXihei", ""},
    {"PingFang", ""},
    {"HiraKaku", ""},
    {"HiraginoSans", ""},
    {"MicrosoftYaHei", ""},
    {"SimHei", ""},
};

bool startsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::strlen(prefix);
    return s.size() >= n && g_ascii_strncasecmp(s.c_str(), prefix, n) == 0;
}

}  // namespace

std::optional<Font> Font::named(const std::string& name, double size) {
    if (name.empty() || name.size() > 128) return std::nullopt;
    if (TextEngine::shared().hasFamily(name)) return Font{size, false, name};
    std::string compact;
    for (char c : name)
        if (c != ' ') compact.push_back(c);
    size_t dash = compact.find('-');
    std::string base = compact.substr(0, dash);
    std::string style = dash == std::string::npos ? "" : compact.substr(dash + 1);
    bool bold = false;
    for (const char* heavy : {"Bold", "Heavy", "Black", "Semibold", "Demi"})
        if (style.find(heavy) != std::string::npos) bold = true;
    for (const NamedFamily& f : kNamedFamilies)
        if (startsWithNoCase(base, f.prefix)) return Font{size, bold, f.family};
    return std::nullopt;
}

Size measureText(const std::string& text, const Font& font, double maxWidth, int numberOfLines,
                 LineBreakMode mode) {
    return TextEngine::shared().measure(text, font, maxWidth, numberOfLines, mode);
}

}  // namespace gfx

// Fontconfig and Pango keep process-lifetime caches that the leak checker
// would report at exit; they are not leaks of ours. Nor are the browser
// engine's (the web view's process-wide singletons).
#if defined(__SANITIZE_ADDRESS__)
#define RC_GFX_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RC_GFX_LSAN 1
#endif
#endif
#ifdef RC_GFX_LSAN
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
           "leak:libharfbuzz.so\nleak:libfreetype.so\nleak:libWPEWebKit-1.1.so\n"
           "leak:libgio-2.0.so\nleak:libsoup-3.0.so\nleak:libwpe-1.0.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
