// Every character of a chat line draws: emoji from the colour family (also
// the text-default ones such as the heart), CJK Extension B from HanaMinB,
// the rest in the pinned family; named fonts map to the families standing
// in for them; a text shadow lies under the glyphs.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/CairoContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextEngine.h"

using namespace gfx;

// The other tests need these families. Where one is not installed, this test says so directly
// instead of leaving wrong runs or colours to be puzzled out.
TEST(Fallback, TheFallbackFamiliesAreInstalled) {
    EXPECT_TRUE(TextEngine::shared().emojiAvailable());
    EXPECT_TRUE(TextEngine::shared().extensionBAvailable());
}

// Each run is a pair of byte offsets into the UTF-8 text, start and end, with the end not
// included: in the grinning case the emoji fills bytes 1 to 4, giving {1, 5}.
struct EmojiCase {
    const char* name;
    const char* text;
    std::vector<std::pair<size_t, size_t>> runs;
};

class EmojiRuns : public ::testing::TestWithParam<EmojiCase> {};

TEST_P(EmojiRuns, MarkTheCharactersDrawnInColour) {
    EXPECT_EQ(TextEngine::shared().emojiRuns(GetParam().text), GetParam().runs);
}

// Selectors belong to the run they turn to colour: the heart takes 3 bytes and U+FE0F another 3,
// giving {0, 6}, while U+FE0E gives no run. The keycap is 1 + 3 + 3 = 7 bytes and the joined
// family 4 + 3 + 4 + 3 + 4 = 18. Adjacent emoji share one run, and a joiner with nothing after it
// is left out. The grinning text is split in two literals because b would be read as part of the
// hex escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, EmojiRuns,
    ::testing::Values(
        EmojiCase{"plain", "中文 abc 123", {}},
        EmojiCase{"grinning",
                  "a\xF0\x9F\x98\x80"
                  "b",
                  {{1, 5}}},                                                   // 😀
        EmojiCase{"heartTextDefault", "\xE2\x9D\xA4", {{0, 3}}},               // ❤
        EmojiCase{"heartAsText", "\xE2\x9D\xA4\xEF\xB8\x8E", {}},              // ❤ U+FE0E
        EmojiCase{"heartWithSelector", "\xE2\x9D\xA4\xEF\xB8\x8F", {{0, 6}}},  // ❤️
        EmojiCase{"copyrightIsText", "\xC2\xA9", {}},                          // ©
        EmojiCase{"copyrightAsEmoji", "\xC2\xA9\xEF\xB8\x8F", {{0, 5}}},       // ©️
        EmojiCase{"starIsNoEmoji", "\xE2\x98\x85", {}},                        // ★
        EmojiCase{"keycap", "1\xEF\xB8\x8F\xE2\x83\xA3", {{0, 7}}},            // 1️⃣
        EmojiCase{"skinTone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", {{0, 8}}},   // 👍🏽
        // 👨‍👩‍👧: three people joined by U+200D make one run.
        EmojiCase{"joined",
                  "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
                  {{0, 18}}},
        EmojiCase{"neighbours", "\xF0\x9F\x91\x8D\xF0\x9F\x8E\x89 x", {{0, 8}}},  // 👍🎉
        EmojiCase{"danglingJoiner", "\xF0\x9F\x98\x80\xE2\x80\x8D", {{0, 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FamilyCase {
    const char* name;
    const char* text;
    const char* family;
};

class DrawnIn : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(DrawnIn, TheFamilyThatHasTheCharacter) {
    auto runs = TextEngine::shared().fontRuns(GetParam().text, Font::systemFont(15));
    // A single run means that no character of the text fell to another family.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].second, GetParam().family);
}

// Emoji and Extension B characters such as U+20000 both take four bytes in UTF-8, so these cases
// show that the choice depends on the character and not on its length.
INSTANTIATE_TEST_SUITE_P(
    Chars, DrawnIn,
    ::testing::Values(FamilyCase{"hanzi", "聊天", kFontFamily},
                      FamilyCase{"digits", "10001", kFontFamily},
                      FamilyCase{"kana", "カラオケ", kFontFamily},
                      FamilyCase{"hangul", "노래방", kFontFamily},
                      FamilyCase{"grinning", "\xF0\x9F\x98\x80", kEmojiFamily},
                      FamilyCase{"heart", "\xE2\x9D\xA4", kEmojiFamily},
                      FamilyCase{"thumbsUp", "\xF0\x9F\x91\x8D", kEmojiFamily},
                      FamilyCase{"party", "\xF0\x9F\x8E\x89", kEmojiFamily},
                      FamilyCase{"rose", "\xF0\x9F\x8C\xB9", kEmojiFamily},
                      FamilyCase{"extB20000", "\xF0\xA0\x80\x80", kExtensionBFamily},   // 𠀀
                      FamilyCase{"extB2A6A5", "\xF0\xAA\x9A\xA5", kExtensionBFamily},   // 𪚥
                      FamilyCase{"extB20BB7", "\xF0\xA0\xAE\xB7", kExtensionBFamily}),  // 𠮷
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// The most saturated pixel of a picture (0 grey .. 1 pure colour).
double mostSaturated(const Image& image) {
    double best = 0;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x) {
            Color c = image.pixel(x, y);
            // Pixels less than half covered are skipped, so faint glyph edges do not decide the
            // result.
            if (c.a < 0.5) continue;
            // The largest channel minus the smallest is 0 for any grey, black and white included,
            // and 1 for pure red.
            best = std::max(best, std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}));
        }
    return best;
}

// The image starts transparent and gets no background, so the pixels that count in mostSaturated
// come from the glyphs.
ImagePtr drawn(const std::string& text, const Color& fill) {
    auto image = Image::create(120, 40);
    CairoContext ctx(image);
    ctx.setFillColor(fill);
    ctx.drawText(text, Font::systemFont(24), {0, 0, 120, 40});
    return image;
}

}  // namespace

TEST(Fallback, EmojiDrawInColourWhateverTheFillColour) {
    // Black fill: only colour glyphs bring saturated pixels.
    EXPECT_GT(mostSaturated(*drawn("\xF0\x9F\x98\x80", Color::blackColor())), 0.5);  // 😀
    EXPECT_GT(mostSaturated(*drawn("\xE2\x9D\xA4", Color::blackColor())), 0.5);      // ❤
    // The same heart followed by U+FE0E is drawn as text, so it takes the black fill and shows no
    // colour.
    EXPECT_LT(mostSaturated(*drawn("\xE2\x9D\xA4\xEF\xB8\x8E", Color::blackColor())), 0.1);
    EXPECT_LT(mostSaturated(*drawn("聊天", Color::blackColor())), 0.1);
}

// The expected result of looking up a font by name; family and bold matter only when found is
// true.
struct NamedCase {
    const char* name;
    bool found;
    const char* family;
    bool bold;
};

class NamedFonts : public ::testing::TestWithParam<NamedCase> {};

TEST_P(NamedFonts, MapToTheirStandIns) {
    const NamedCase& c = GetParam();
    auto font = Font::named(c.name, 20);
    ASSERT_EQ(font.has_value(), c.found);
    // A name that is not found gives no font, so the checks below would read an empty optional.
    if (!font) return;
    EXPECT_EQ(font->family, c.family);
    EXPECT_EQ(font->bold, c.bold);
    EXPECT_EQ(font->pointSize, 20);
    // A stand-in is installed, so its text is drawn in it.
    auto runs = TextEngine::shared().fontRuns("Abc 123", *font);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].second, font->familyName());
}

INSTANTIATE_TEST_SUITE_P(
    Names, NamedFonts,
    ::testing::Values(NamedCase{"AmericanTypewriter", true, "DejaVu Sans Mono", false},
                      NamedCase{"AmericanTypewriter-Bold", true, "DejaVu Sans Mono", true},
                      NamedCase{"Helvetica", true, "DejaVu Sans", false},
                      NamedCase{"HelveticaNeue-Light", true, "DejaVu Sans", false},
                      NamedCase{"Arial-BoldMT", true, "DejaVu Sans", true},
                      NamedCase{"Georgia", true, "DejaVu Serif", false},
                      NamedCase{"STHeitiSC-Medium", true, "", false},
                      NamedCase{"DejaVu Serif", true, "DejaVu Serif", false},
                      NamedCase{"NoSuchFontAnywhere", false, "", false},
                      NamedCase{"", false, "", false}),
    [](const auto& info) {
        // GoogleTest accepts letters, digits and underscores in a parameter's name and refuses an
        // empty one. Arial-BoldMT therefore becomes ArialBoldMT, and the case without a name is
        // called empty.
        std::string n;
        // The cast to unsigned char below matters because isalnum is undefined for negative
        // values, which a plain char can hold.
        for (char c : std::string(info.param.name))
            if (std::isalnum(static_cast<unsigned char>(c))) n += c;
        return n.empty() ? std::string("empty") : n;
    });

TEST(Fallback, ANamedFontKeepsItsFamilyInDescriptionsAndTheCache) {
    Font mono = *Font::named("Courier", 14);
    EXPECT_EQ(mono.description(), "DejaVu Sans Mono 14");
    EXPECT_EQ(mono.withSize(9).family, "DejaVu Sans Mono");
    // Monospaced digits are wider than the pinned family's: the cache keeps
    // the two apart.
    EXPECT_NE(measureText("1111", mono).width, measureText("1111", Font::systemFont(14)).width);
}

TEST(TextShadow, LiesUnderTheGlyphsAtItsOffset) {
    auto image = Image::create(80, 40);
    {
        CairoContext ctx(image);
        // Mid-grey sets the background apart from both the white glyph and the black shadow.
        ctx.setFillColor(Color::white(0.5));
        ctx.fillRect({0, 0, 80, 40});
        ctx.setShadow({3, 3}, 0, Color::blackColor());
        ctx.setFillColor(Color::whiteColor());
        ctx.drawText("I", Font::boldSystemFont(30), {10, 0, 60, 40});
    }
    // The stem of the white I, and black three points right and below it.
    int stem = -1;
    // Finds the leftmost white pixel in row 20. The grey background is about 0.5 and the shadow is
    // black, so a value above 0.95 can only be the glyph.
    for (int x = 0; x < 80 && stem < 0; ++x)
        if (image->pixel(x, 20).r > 0.95) stem = x;
    ASSERT_GE(stem, 0);
    // Three pixels right and three down follow the shadow's offset from the stem's left edge; the
    // further two move from the edge into the shadow.
    Color shadow = image->pixel(stem + 3 + 2, 23);
    EXPECT_LT(shadow.r, 0.2);
}
