// The Pango side of text: one font map and context for the pinned family,
// and a cache of laid-out texts keyed by (text, font, width, lines, mode),
// since screens measure the same titles on every layout pass.
//
// Thread: the main thread (Pango contexts are not shared across threads).
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/ThreadChecker.h"
#include "platform/gfx/Font.h"

namespace gfx {

class TextEngine {
  public:
    static TextEngine& shared();
    TextEngine();
    ~TextEngine();
    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    Size measure(const std::string& text, const Font& font, double maxWidth, int numberOfLines,
                 LineBreakMode mode);
    // Draws the text from the top of rect, aligned in its width, clipped to it.
    void draw(cairo_t* cr, const std::string& text, const Font& font, const Rect& rect,
              TextAlignment alignment, LineBreakMode mode, int numberOfLines);
    double lineHeight(const Font& font);

    // True when the pinned family was found (else Pango's fallback draws).
    bool familyAvailable() const { return familyAvailable_; }
    // The fallback families were found.
    bool emojiAvailable() const { return emojiFont_ != nullptr; }
    bool extensionBAvailable() const { return extensionBAvailable_; }
    bool hasFamily(const std::string& family) const;
    // Where in the text (byte ranges) the colour emoji family is asked for:
    // characters it has that are emoji by default or by a following U+FE0F,
    // with their modifiers and joined sequences.
    std::vector<std::pair<size_t, size_t>> emojiRuns(const std::string& text) const;
    // The family Pango draws each run of the text in (tests, the text page).
    std::vector<std::pair<std::string, std::string>> fontRuns(const std::string& text,
                                                              const Font& font);

    void setCacheEnabled(bool enabled);
    void clearCache();
    uint64_t cacheHits() const { return hits_; }
    uint64_t cacheMisses() const { return misses_; }
    size_t cacheSize() const { return entries_.size(); }
    static constexpr size_t kCacheCapacity = 2048;

  private:
    struct Entry {
        std::string key;
        PangoLayout* layout;
    };
    // The layout for the parameters, owned by the cache (or the scratch slot
    // when the cache is off). Valid until the next call.
    PangoLayout* layoutFor(const std::string& text, const Font& font, double width,
                           int numberOfLines, LineBreakMode mode);
    PangoLayout* makeLayout(const std::string& text, const Font& font, double width,
                            int numberOfLines, LineBreakMode mode);

    platform::ThreadChecker thread_;
    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
    bool familyAvailable_ = false;
    bool extensionBAvailable_ = false;
    PangoFont* emojiFont_ = nullptr;
    std::vector<std::string> families_;
    bool cacheEnabled_ = true;
    std::list<Entry> entries_;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::string key_;  // the key being looked up, kept for its storage
    PangoLayout* scratch_ = nullptr;
    uint64_t hits_ = 0;
    uint64_t misses_ = 0;
};

}  // namespace gfx
