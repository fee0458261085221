// What the rich-text pieces measure with: the size of a text wrapped in a
// width (height unbounded, the clipping line-break mode) and a font's line
// height. TQPangoMeasurer asks the text engine; TQFixedMeasurer gives fixed
// widths per character, so tests and tools can check the layout rules to the
// point.
//
// A width of 0 or less means unbounded (one line per paragraph). A line
// break at the very end of a text starts no line (as the platform measures).
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/foundation/ThreadChecker.h"
#include "platform/gfx/Font.h"

class TQTextMeasurer {
  public:
    virtual ~TQTextMeasurer() = default;
    // The platform's measurement of the text in the font, wrapped in width
    // (sizeWithWidth:font:); (0, 0) for an empty text.
    virtual gfx::Size measure(std::string_view text, const gfx::Font& font, double width) = 0;
    // The font's ascender - descender + 1 (ttLineHeight).
    virtual double ttLineHeight(const gfx::Font& font) = 0;
};

// Through gfx::TextEngine. Results are kept in a memo keyed by (text, font,
// width): a measurement never changes for the same key, and the pieces ask
// for the same prefixes again whenever a row is rebuilt.
class TQPangoMeasurer : public TQTextMeasurer {
  public:
    static constexpr size_t kMemoCapacity = 8192;

    gfx::Size measure(std::string_view text, const gfx::Font& font, double width) override;
    double ttLineHeight(const gfx::Font& font) override;

    void setMemoEnabled(bool on);
    void clearMemo() { memo_.clear(); }
    uint64_t memoHits() const { return hits_; }
    uint64_t memoMisses() const { return misses_; }

  private:
    platform::ThreadChecker thread_;
    bool memoEnabled_ = true;
    std::unordered_map<std::string, gfx::Size> memo_;
    std::string key_;  // reused for lookups
    uint64_t hits_ = 0;
    uint64_t misses_ = 0;
};

// Fixed widths: a code point below U+0080 is half the font size wide, every
// other one the font size; lines break between code points (a line holds at
// least one) and at "\n"; the placeholder U+0002 takes no room; a line is
// (size + kLinePitchExtra) high and ttLineHeight is one more. "我" in a 14-point font is 14 wide, a
// line 17 high, ttLineHeight 18.
class TQFixedMeasurer : public TQTextMeasurer {
  public:
    static constexpr double kLinePitchExtra = 3;
    static constexpr char32_t kPlaceholderCodePoint = 0x02;

    gfx::Size measure(std::string_view text, const gfx::Font& font, double width) override;
    double ttLineHeight(const gfx::Font& font) override;

    static double linePitch(const gfx::Font& font) { return font.pointSize + kLinePitchExtra; }
    static double advance(char32_t cp, const gfx::Font& font) {
        return cp < 0x80 ? font.pointSize / 2 : font.pointSize;
    }
    // How many times measure() ran.
    uint64_t calls() const { return calls_; }

  private:
    uint64_t calls_ = 0;
};
