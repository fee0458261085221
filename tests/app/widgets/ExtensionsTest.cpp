/*
 * Checks the static helpers the widgets build on: colours from text, fonts, label setup, table
 * scrolling, picture resizing and skin pictures. Helpers whose result follows from numbers run
 * through parameterised suites, in which a small case struct carries the input and the expected
 * value and one test body calls the helper. The other tests keep their cases inline. No fixture
 * object is shared, but the skin picture tests read through the bundle path of LRImageCategory, a
 * static setting that one test changes and puts back before it ends.
 */
#include <gtest/gtest.h>

#include "app/widgets/LRColorCategory.h"
#include "app/widgets/LRFontCategory.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRTableViewCategory.h"
#include "app/widgets/LabelAdditions.h"
#include "app/widgets/UIImageAdditions.h"
#include "platform/foundation/Log.h"

using gfx::Color;
using gfx::Rect;
using gfx::Size;

struct ColourCase {
    const char* text;
    // Listed as red, green, blue, alpha from 0 to 1, the reverse of the order in which the pairs
    // stand in the text.
    Color expected;
};

class ColourText : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourText, IsBlueGreenRed) {
    EXPECT_EQ(LRColorCategory::getColorFromRGBString(GetParam().text), GetParam().expected);
}

// 336699 splits into blue 0x33, green 0x66 and red 0x99, hence the order 0x99, 0x66, 0x33 in the
// expected value. When all three components come out as 255 the result is black instead of white.
// A lone FF runs into the same rule, because its two missing pairs are filled with 255, while 0000
// fills in just the red one and stays a real red.
INSTANTIATE_TEST_SUITE_P(
    Texts, ColourText,
    ::testing::Values(ColourCase{"FFFFFF", {0, 0, 0, 1}},  // white reads as black
                      ColourCase{"0000FF", {1, 0, 0, 1}},  // the last pair is red
                      ColourCase{"FF", {0, 0, 0, 1}},      // missing pairs count as 255
                      ColourCase{"", {0, 0, 0, 1}}, ColourCase{"FF0000", {0, 0, 1, 1}},
                      ColourCase{"00FF00", {0, 1, 0, 1}},
                      ColourCase{"336699", {0x99 / 255.0, 0x66 / 255.0, 0x33 / 255.0, 1}},
                      ColourCase{"0000", {1, 0, 0, 1}},      // red missing: 255, not all three
                      ColourCase{"zz00FF", {1, 0, 0, 1}}));  // a bad digit counts 0

// Plain and bold step down alike through 16, 14, 12 and 10, so a size changed in one family but
// not in the other fails here.
TEST(LRFontCategory, Sizes) {
    EXPECT_EQ(LRFontCategory::maxFont(), gfx::Font::systemFont(16));
    EXPECT_EQ(LRFontCategory::middleFont(), gfx::Font::systemFont(14));
    EXPECT_EQ(LRFontCategory::minFont(), gfx::Font::systemFont(12));
    EXPECT_EQ(LRFontCategory::minMinFont(), gfx::Font::systemFont(10));
    EXPECT_EQ(LRFontCategory::maxBoldFont(), gfx::Font::boldSystemFont(16));
    EXPECT_EQ(LRFontCategory::middleBoldFont(), gfx::Font::boldSystemFont(14));
    EXPECT_EQ(LRFontCategory::minBoldFont(), gfx::Font::boldSystemFont(12));
    EXPECT_EQ(LRFontCategory::minMinBoldFont(), gfx::Font::boldSystemFont(10));
}

TEST(LabelAdditions, SetsOnlyWhatIsGiven) {
    // An untouched label supplies the defaults to compare with, so the checks hold whatever
    // default font and text colour ui::Label has.
    ui::Label plain;
    auto a = LabelAdditions::initWithFrame({1, 2, 3, 4}, std::nullopt, std::nullopt,
                                           gfx::TextAlignment::Left);
    EXPECT_EQ(a->frame(), Rect(1, 2, 3, 4));
    // The background is optional, so the test stops here if it is absent instead of dereferencing
    // it on the next line.
    ASSERT_TRUE(a->backgroundColor());
    EXPECT_TRUE(a->backgroundColor()->isClear());
    EXPECT_EQ(a->font(), plain.font());
    EXPECT_EQ(a->textColor(), plain.textColor());
    auto b = LabelAdditions::initWithFrame({}, LRFontCategory::minFont(), Color::redColor(),
                                           gfx::TextAlignment::Center);
    EXPECT_EQ(b->font(), LRFontCategory::minFont());
    EXPECT_EQ(b->textColor(), Color::redColor());
    EXPECT_EQ(b->textAlignment(), gfx::TextAlignment::Center);
    // The short overload passes a text colour and no font, so the font has to stay at the label's
    // default.
    auto c = LabelAdditions::initWithFrame({}, Color::blueColor());
    EXPECT_EQ(c->textColor(), Color::blueColor());
    EXPECT_EQ(c->font(), plain.font());
    // The line count 0 has to be stored as given, not raised to a minimum of 1.
    LabelAdditions::setNumberOfLines(*c, 0, gfx::LineBreakMode::CharacterWrap);
    EXPECT_EQ(c->numberOfLines(), 0);
    EXPECT_EQ(c->lineBreakMode(), gfx::LineBreakMode::CharacterWrap);
}

namespace {
struct Rows : ui::TableViewDataSource {
    int rows;
    explicit Rows(int n) : rows(n) {}
    int numberOfRowsInSection(ui::TableView&, int section) override {
        // Rows exist in section 0 alone, so the last row of the table is row n - 1 of that
        // section.
        return section == 0 ? rows : 0;
    }
};
}  // namespace

struct ScrollCase {
    const char* name;
    int rows;
    bool animated;
    int scrolls;
    // Expected vertical offset: rows x 40 less the frame height of 200, or 0 where the rows fit.
    double offset;
};

class TableBottom : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(TableBottom, ScrollsOnlyWhenRowsOverflow) {
    const ScrollCase& c = GetParam();
    // Declared before the table, so the data source is destroyed after it however the table holds
    // on to it.
    auto rows = std::make_shared<Rows>(c.rows);
    ui::TableView table(Rect{0, 0, 300, 200});
    table.setRowHeight(40);
    table.setDataSource(rows);
    LRTableViewCategory::tableScrollPositionBottom(table, c.animated);
    // The count tells no scroll at all from a scroll that ends at offset 0, which the offset alone
    // could not.
    EXPECT_EQ(table.scrollCount(), c.scrolls);
    EXPECT_EQ(table.contentOffset().y, c.offset);
    // The animated flag says something about a call just where a scroll took place.
    if (c.scrolls) {
        EXPECT_EQ(table.lastScrollAnimated(), c.animated);
    }
}

// Twelve rows make 480, and 480 - 200 = 280; six make 240, which leaves 40. With exactly 200 there
// is nothing to scroll, so the comparison has to be strict.
INSTANTIATE_TEST_SUITE_P(Rows, TableBottom,
                         ::testing::Values(ScrollCase{"empty", 0, false, 0, 0},
                                           ScrollCase{"allFit", 4, false, 0, 0},
                                           ScrollCase{"exactFit", 5, false, 0, 0},  // 5 x 40 = 200
                                           ScrollCase{"overflow", 12, false, 1, 280},
                                           ScrollCase{"animated", 6, true, 1, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LRTableViewCategory, UsesRowHeight) {
    auto rows = std::make_shared<Rows>(6);
    ui::TableView table(Rect{0, 0, 300, 200});
    table.setRowHeight(40);
    table.setDataSource(rows);
    LRTableViewCategory::tableScrollPositionBottom(table, true);
    // No clock is advanced after the animated call, so the table is expected to report its target
    // offset at once: 6 x 40 - 200 = 40.
    EXPECT_EQ(table.contentOffset().y, 40);
}

struct ImageResizeCase {
    const char* name;
    UIImage_Additions::Resize mode;
    Size picture, target;
    // Where the whole picture is drawn, in the coordinates of the target. A negative origin puts
    // part of the picture outside the target, which cuts it off.
    Rect expected;
};

class Resizes : public ::testing::TestWithParam<ImageResizeCase> {};

TEST_P(Resizes, DrawRect) {
    const ImageResizeCase& c = GetParam();
    EXPECT_EQ(UIImage_Additions::resizeRect(c.mode, c.picture, c.target), c.expected);
}

using R = UIImage_Additions::Resize;
// Scale takes the smaller of the two ratios: 200x100 into 100x100 gives 0.5, so 100x50, centred at
// y = (100 - 50) / 2 = 25. Cut takes the larger one, 1, and centres the overhang: x = (100 - 200)
// / 2 = -50. TopLeft has the size of Cut but starts at the origin, and Stretch fills the target
// regardless of the aspect. The last case shows that Scale also enlarges.
INSTANTIATE_TEST_SUITE_P(
    Modes, Resizes,
    ::testing::Values(
        ImageResizeCase{"scaleWide", R::Scale, {200, 100}, {100, 100}, {0, 25, 100, 50}},
        ImageResizeCase{"cutWide", R::Cut, {200, 100}, {100, 100}, {-50, 0, 200, 100}},
        ImageResizeCase{"topLeftWide", R::TopLeft, {200, 100}, {100, 100}, {0, 0, 200, 100}},
        ImageResizeCase{"stretch", R::Stretch, {200, 100}, {100, 100}, {0, 0, 100, 100}},
        ImageResizeCase{"scaleTall", R::Scale, {100, 200}, {100, 100}, {25, 0, 50, 100}},
        ImageResizeCase{"cutTall", R::Cut, {100, 200}, {100, 100}, {0, -50, 100, 200}},
        ImageResizeCase{"topLeftTall", R::TopLeft, {100, 200}, {100, 100}, {0, 0, 100, 200}},
        ImageResizeCase{"scaleSameAspect", R::Scale, {50, 50}, {100, 100}, {0, 0, 100, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UIImageAdditions, ResizedPicturesHaveTheTargetSizeAndContent) {
    // 2x1: left red, right blue.
    uint8_t rgb[6] = {255, 0, 0, 0, 0, 255};
    // The 6 is the length of a row in bytes, 2 pixels of 3 bytes each.
    gfx::ImagePtr src = gfx::Image::fromRGB24(rgb, 6, 2, 1, false);
    gfx::ImagePtr scaled = UIImage_Additions::scaleImagetoSize(*src, {40, 40});
    EXPECT_EQ(scaled->size(), Size(40, 40));
    // 2x1 fitted into 40x40 becomes a 40x20 band from y = 10 to 30, so (20, 2) lies in the
    // transparent part and (2, 20) in the red half.
    EXPECT_EQ(scaled->pixel(20, 2).a, 0);  // above the fitted band
    EXPECT_GT(scaled->pixel(2, 20).r, 0.9);
    // Filling 40x40 takes a picture of 80x40 drawn from x = -20, so the change from red to blue
    // falls at x = 20. The sampled corners are far from it, and the bound of 0.9 leaves room for
    // blending.
    gfx::ImagePtr cut = UIImage_Additions::cutImagetoSize(*src, {40, 40});
    EXPECT_GT(cut->pixel(2, 2).r, 0.9);  // filled to the edges
    EXPECT_GT(cut->pixel(38, 38).b, 0.9);
    gfx::ImagePtr stretched = UIImage_Additions::stretchImagetoSize(*src, {10, 30});
    EXPECT_EQ(stretched->size(), Size(10, 30));
    EXPECT_EQ(UIImage_Additions::targetSize({10, 20}), Size(10, 20));  // not a 640x960 screen
}

TEST(UIImageAdditions, GrayTakesTheGreenComponent) {
    uint8_t rgb[9] = {255, 0, 0, 10, 200, 30, 0, 0, 255};
    gfx::ImagePtr grey = UIImage_Additions::grayImage(*gfx::Image::fromRGB24(rgb, 9, 3, 1, false));
    // Pure red and pure blue have a green of 0 and turn black, which a weighted brightness would
    // not give. The middle pixel has green 200, which is 0xc8.
    EXPECT_EQ(grey->pixel(0, 0).hex(), "#000000ff");
    EXPECT_EQ(grey->pixel(1, 0).hex(), "#c8c8c8ff");
    EXPECT_EQ(grey->pixel(2, 0).hex(), "#000000ff");
}

TEST(LRImageCategory, EmptyAndUnsafeNamesGiveNone) {
    // Has to exist before the first lookup, since the checks below rely on what is logged from
    // here on.
    platform::LogCapture log;
    EXPECT_FALSE(LRImageCategory::imageWithName(""));
    EXPECT_FALSE(LRImageCategory::imageWithName("BG_input", ""));
    EXPECT_FALSE(LRImageCategory::imageWithName("", "png", 1, 1));
    EXPECT_TRUE(log.lines().empty());  // without touching the bundle
    // The explicit length 4 keeps the NUL and the x behind it in the string; built from the
    // literal alone it would end after BG.
    for (const std::string& bad : std::vector<std::string>{"../BG_input", "a/b", "a\\b", "..",
                                                           ".hidden", std::string("BG\0x", 4)})
        EXPECT_FALSE(LRImageCategory::imageWithName(bad)) << bad;
    // The second argument becomes part of the file name too, so it is held to the same rule.
    EXPECT_FALSE(LRImageCategory::imageWithName("BG_input", "png/../x"));
    EXPECT_TRUE(log.contains("refused"));
    // A well-formed name that the bundle does not have gives none as well.
    EXPECT_FALSE(LRImageCategory::imageWithName("No_such_picture"));
}

TEST(LRImageCategory, NamedSkinPicturesCarryTheirCaps) {
    struct Case {
        // A plain function pointer, so each entry has to be a static getter without parameters.
        gfx::ImagePtr (*get)();
        const char* name;
        int left, top;
    } cases[] = {{LRImageCategory::imageTextFieldBG, "BG_textField", 10, 10},
                 {LRImageCategory::imageNavItemRightGray, "Nav_item_right_gray", 10, 0},
                 {LRImageCategory::imageNavItemRightRed, "Nav_item_right_gray", 10, 0},
                 {LRImageCategory::imageLock, "Icon_lock", 0, 0},
                 {LRImageCategory::imageYellowMiddle, "Btn_60_62", 10, 0},
                 {LRImageCategory::imageYellowMax, "Btn_80_82", 10, 0},
                 {LRImageCategory::imageWitheMax, "Btn_80_82_white", 10, 0},
                 {LRImageCategory::imageWitheBox40_41, "BG_white_box40_41", 10, 0},
                 {LRImageCategory::imageWitheInput, "BG_input_tableview", 20, 20},
                 {LRImageCategory::imageWitheBox, "BG_white_box", 20, 20},
                 {LRImageCategory::imageBGSendChatInput, "BG_send_chat", 15, 10},
                 {LRImageCategory::imageWithRedMAX, "BG_balance", 20, 0},
                 {LRImageCategory::imageWithInputMin, "BG_input60_62", 10, 10},
                 {LRImageCategory::imageWithBlueLineEdge, "BG_input", 30, 30},
                 {LRImageCategory::imageWithMoreBG, "BG_setting_1", 30, 50},
                 {LRImageCategory::imageWithWhiteBoxMax, "BG_setting_white", 20, 20}};
    for (const Case& c : cases) {
        gfx::ImagePtr image = c.get();
        // The lines below dereference the picture, so a missing one ends the test here and names
        // itself.
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->name(), c.name);
        EXPECT_EQ(image->leftCapWidth(), c.left) << c.name;
        EXPECT_EQ(image->topCapHeight(), c.top) << c.name;
    }
    // Grey and red are the same picture.
    auto grey = LRImageCategory::imageNavItemRightGray(),
         red = LRImageCategory::imageNavItemRightRed();
    // Both getters name the same file, and comparing the pixels also catches a tint applied to one
    // of them.
    EXPECT_EQ(gfx::compareImages(*grey, *red).differingPixels, 0);
}

TEST(LRImageCategory, ReadsTheFileEachTime) {
    gfx::ImagePtr a = LRImageCategory::imageWithName("Icon_lock");
    gfx::ImagePtr b = LRImageCategory::imageWithName("Icon_lock");
    ASSERT_TRUE(a && b);
    // Both pictures are still held here; if the first were released, its surface could be reused
    // and the two would look shared.
    EXPECT_NE(a->surface(), b->surface());
}

TEST(LRImageCategory, BundlePathCanBePointedElsewhere) {
    LRImageCategory::setBundlePath("/nonexistent-bundle");
    EXPECT_FALSE(LRImageCategory::imageWithName("Icon_lock"));
    // The path outlives this test, so it has to be put back for the tests that load pictures
    // afterwards. The check above is an EXPECT, which lets the test go on, so this line is reached
    // even when that check fails.
    LRImageCategory::setBundlePath("");
    EXPECT_TRUE(LRImageCategory::imageWithName("Icon_lock"));
}
