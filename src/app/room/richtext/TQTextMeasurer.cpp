#include "app/room/richtext/TQTextMeasurer.h"

#include <algorithm>

#include "app/room/richtext/TQStringCategory.h"
#include "platform/foundation/TextCodec.h"
#include "platform/gfx/TextEngine.h"

namespace {

// The text without the line break that ends it: the platform's measurement
// starts no line after a break at the very end (the engine's would).
std::string_view withoutClosingBreak(std::string_view text) {
    if (text.ends_with("\r\n")) return text.substr(0, text.size() - 2);
    if (text.ends_with('\n') || text.ends_with('\r')) return text.substr(0, text.size() - 1);
    return text;
}

}  // namespace

gfx::Size TQPangoMeasurer::measure(std::string_view text, const gfx::Font& font, double width) {
    RC_CHECK_THREAD(thread_);
    if (text.empty()) return {0, 0};
    const double w = width > 0 ? width : 0;
    auto measureNow = [&] {
        const std::string_view laid = withoutClosingBreak(text);
        if (laid.empty())  // a break alone: one empty line
            return gfx::Size(0, gfx::TextEngine::shared().lineHeight(font));
        return gfx::TextEngine::shared().measure(richtext::hidePlaceholders(laid), font, w, 0,
                                                 gfx::LineBreakMode::Clip);
    };
    if (!memoEnabled_) {
        ++misses_;
        return measureNow();
    }
    // The text, then the font and width as raw bytes (no formatting).
    key_.assign(text);
    key_.push_back('\0');
    key_.append(reinterpret_cast<const char*>(&font.pointSize), sizeof font.pointSize);
    key_.push_back(font.bold ? 'b' : 'r');
    key_.append(reinterpret_cast<const char*>(&w), sizeof w);
    key_.append(font.family);
    if (auto it = memo_.find(key_); it != memo_.end()) {
        ++hits_;
        return it->second;
    }
    ++misses_;
    const gfx::Size size = measureNow();
    // A full memo starts again: rows measure the same few texts in bursts.
    if (memo_.size() >= kMemoCapacity) memo_.clear();
    memo_.emplace(key_, size);
    return size;
}

double TQPangoMeasurer::ttLineHeight(const gfx::Font& font) {
    // The engine's line height is the font's ascent plus descent.
    return gfx::TextEngine::shared().lineHeight(font) + 1;
}

void TQPangoMeasurer::setMemoEnabled(bool on) {
    memoEnabled_ = on;
    if (!on) memo_.clear();
}

gfx::Size TQFixedMeasurer::measure(std::string_view text, const gfx::Font& font, double width) {
    ++calls_;
    if (text.empty()) return {0, 0};
    const double pitch = linePitch(font);
    double widest = 0, line = 0;
    int lines = 1;
    for (size_t pos = 0; pos < text.size();) {
        const char32_t cp = platform::nextCodePoint(text, &pos);
        if (cp == U'\n' && pos == text.size()) break;  // a closing break starts no line
        if (cp == U'\n') {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
            continue;
        }
        if (cp == kPlaceholderCodePoint) continue;  // shows nothing
        const double a = advance(cp, font);
        if (width > 0 && line > 0 && line + a > width) {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
        }
        line += a;
    }
    widest = std::max(widest, line);
    return {widest, lines * pitch};
}

double TQFixedMeasurer::ttLineHeight(const gfx::Font& font) {
    return linePitch(font) + 1;
}
