/*
 * Checks how text is measured, when a finished layout is reused, and where centred text lands in
 * an image. Sizes are compared with each other or with loose bounds, since exact figures depend on
 * the installed fonts. The cache tests share one TextEngine, whose cache and counters outlive each
 * test, so they clear the cache first. Those that count hits or misses compare differences from a
 * starting value. The test that turns caching off must turn it on again for those that follow.
 */
#include <gtest/gtest.h>

#include "platform/gfx/CairoContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextEngine.h"

using namespace gfx;

TEST(Text, PinnedFamilyIsInstalled) {
    EXPECT_TRUE(TextEngine::shared().familyAvailable());
}

TEST(Text, MeasuresGrowWithTextAndSize) {
    Size one = measureText("好", Font::systemFont(14));
    Size two = measureText("好好", Font::systemFont(14));
    Size big = measureText("好", Font::systemFont(28));
    EXPECT_GT(one.width, 10);
    // The same character twice advances twice as far; half a point leaves room for rounding.
    EXPECT_NEAR(two.width, 2 * one.width, 0.5);
    EXPECT_NEAR(big.width, 2 * one.width, 0.5);
    // The 0.01 lets a bold face exactly as wide as the regular one pass.
    EXPECT_GT(measureText("Bold", Font::boldSystemFont(14)).width,
              measureText("Bold", Font::systemFont(14)).width - 0.01);
    // Empty text has no height either, not the height of one blank line.
    EXPECT_EQ(measureText("", Font::systemFont(14)), Size{});
}

TEST(Text, WrapsWithinWidthAndLimitsLines) {
    Font f = Font::systemFont(14);
    std::string text = "one two three four five six seven eight nine ten eleven twelve";
    Size line = measureText(text, f);
    // A line limit of 0 means no limit, so the text runs on past three lines.
    Size wrapped = measureText(text, f, 100, 0);
    Size two = measureText(text, f, 100, 2, LineBreakMode::TruncateTail);
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GT(wrapped.height, 3 * line.height - 1);
    EXPECT_NEAR(two.height, 2 * line.height, 2);
}

TEST(Text, InvalidUtf8IsMeasuredNotRejected) {
    // The bytes 0xff and 0xfe never occur in UTF-8, while "ab" before them is valid.
    EXPECT_GT(measureText(std::string("ab\xff\xfe"), Font::systemFont(14)).width, 0);
}

TEST(Text, LayoutCacheHitsForTheSameParameters) {
    TextEngine& engine = TextEngine::shared();
    engine.setCacheEnabled(true);
    engine.clearCache();
    uint64_t hits = engine.cacheHits(), misses = engine.cacheMisses();
    Size a = measureText("缓存 cache", Font::systemFont(15));
    Size b = measureText("缓存 cache", Font::systemFont(15));
    measureText("缓存 cache", Font::systemFont(16));         // other font
    measureText("缓存 cache", Font::systemFont(15), 40, 0);  // other width
    EXPECT_EQ(a, b);
    // Of the four calls the first misses, the second hits, and the new size and the new width
    // miss: one hit, three misses.
    EXPECT_EQ(engine.cacheHits() - hits, 1u);
    EXPECT_EQ(engine.cacheMisses() - misses, 3u);
    engine.setCacheEnabled(false);
    // Without the cache the text must measure the same, and the layouts stored above must be gone.
    EXPECT_EQ(measureText("缓存 cache", Font::systemFont(15)), a);
    EXPECT_EQ(engine.cacheSize(), 0u);
    // CacheStaysBounded fills the cache without enabling it itself, so leaving it off here would
    // break that test.
    engine.setCacheEnabled(true);
}

// Clipping and word wrapping lay a text out alike, as does any mode without
// a width; the modes that wrap or shorten otherwise have layouts of their own.
TEST(Text, ModesThatLayOutAlikeShareALayout) {
    TextEngine& engine = TextEngine::shared();
    engine.setCacheEnabled(true);
    engine.clearCache();
    const std::string text = "alice: line 7 hello 大家好 a longer line that wraps";
    const Font f = Font::systemFont(15);
    auto misses = [&] { return engine.cacheMisses(); };
    const uint64_t start = misses();
    const Size clipped = measureText(text, f, 120, 0, LineBreakMode::Clip);
    const Size wrapped = measureText(text, f, 120, 0, LineBreakMode::WordWrap);
    EXPECT_EQ(misses() - start, 1u);
    EXPECT_EQ(clipped, wrapped);
    measureText(text, f, 0, 0, LineBreakMode::TruncateTail);  // no width: as wrapped
    measureText(text, f, 0, 0, LineBreakMode::Clip);
    // Width 0 differs from 120, so this pair adds one miss between them.
    EXPECT_EQ(misses() - start, 2u);
    const Size chars = measureText(text, f, 120, 0, LineBreakMode::CharacterWrap);
    const Size tail = measureText(text, f, 120, 1, LineBreakMode::TruncateTail);
    // Character wrapping and tail truncation at a real width each add a miss: 2 + 2 = 4.
    EXPECT_EQ(misses() - start, 4u);
    EXPECT_LT(tail.height, wrapped.height);
    EXPECT_GT(chars.height, 0);
}

// A layout is shared exactly where Pango would lay the text out alike: the
// width as Pango takes it (in its units), every other parameter as given.
TEST(Text, LayoutsAreSharedOnlyWhereTheyLayOutAlike) {
    struct Case {
        const char* what;
        std::string text;
        Font font;
        double width;
        bool shared;
    };
    const std::string text = "共享 share";
    const Font f = Font::systemFont(15);
    const std::optional<Font> named = Font::named("Helvetica", 15);
    ASSERT_TRUE(named.has_value());
    // Pango counts 1024 units to the point: 100 is 102400 units, and 3e-4 more adds about 0.3 of a
    // unit, while half a point adds 512. The last text needs its explicit length, as a key cut at
    // the NUL would wrongly match the plain text.
    const Case cases[] = {
        {"a width within one Pango unit", text, f, 100 + 3e-4, true},
        {"half a point wider", text, f, 100.5, false},
        {"no width", text, f, 0, false},
        {"bold", text, Font::boldSystemFont(15), 100, false},
        {"a fraction of a point larger", text, Font::systemFont(15.001), 100, false},
        {"another family", text, *named, 100, false},
        {"the text with a NUL and more", text + std::string("\0x", 2), f, 100, false},
    };
    TextEngine& engine = TextEngine::shared();
    engine.setCacheEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that no layout left by an earlier one can answer this one.
        engine.clearCache();
        measureText(text, f, 100, 0);
        // Read after the reference layout is stored, so its own miss is not counted.
        const uint64_t misses = engine.cacheMisses();
        measureText(c.text, c.font, c.width, 0);
        EXPECT_EQ(engine.cacheMisses() - misses, c.shared ? 0u : 1u);
    }
}

TEST(Text, CacheStaysBounded) {
    TextEngine& engine = TextEngine::shared();
    engine.clearCache();
    for (size_t i = 0; i < TextEngine::kCacheCapacity + 10; ++i)
        measureText(std::to_string(i), Font::systemFont(12));
    // Ten texts more than fit: the cache must be exactly full, neither over the limit nor emptied.
    EXPECT_EQ(engine.cacheSize(), TextEngine::kCacheCapacity);
}

namespace {

// Scans [x0, x1) by [y0, y1) column by column and returns the offset from x0, or -1 if nothing is
// found. It goes by alpha, not colour, so it needs a transparent background.
int firstDarkColumn(const gfx::Image& image, int x0, int x1, int y0, int y1) {
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            if (image.pixel(x, y).a > 0.5) return x - x0;
    return -1;
}

}  // namespace

TEST(TextDrawing, CentredTextDrawnTwiceStaysCentred) {
    auto image = gfx::Image::create(200, 80);
    {
        gfx::CairoContext ctx(image);
        ctx.setFillColor(gfx::Color::blackColor());
        for (int i = 0; i < 2; ++i)
            ctx.drawText("12", gfx::Font::boldSystemFont(16), {0, i * 40.0, 73, 30},
                         gfx::TextAlignment::Center, gfx::LineBreakMode::TruncateTail, 1);
    }
    int first = firstDarkColumn(*image, 0, 73, 0, 30);
    // Text set to the left would start near 0. This also rules out -1, which would let the next
    // comparison pass with nothing drawn.
    EXPECT_GT(first, 20);
    EXPECT_EQ(firstDarkColumn(*image, 0, 73, 40, 70), first);
}
