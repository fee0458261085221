/*
 * Checks the widgets in three ways: by asking a view for its own state and geometry, by rendering
 * it into a context that records draw calls, and by drawing it in a window and reading back pixels
 * and a text dump of the view tree. The pixel tests share show(), which takes the picture and the
 * dump once, so a view must be fully set up before it is passed in. They then count pixels by
 * colour class over chosen areas. The table test runs in a headless app to get drags and passing
 * time, and the last test compares pictures with reference files in a scratch directory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/gfx/RecordingContext.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/testkit/Snapshot.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TreeDump.h"
#include "platform/ui/Window.h"
#include "tests/support/ScratchDir.h"

using namespace ui;

namespace {

// A view alone in a window, drawn: its picture and the window's tree dump.
struct Shown {
    std::shared_ptr<Window> window;
    gfx::ImagePtr image;
    std::string dump;
};

// The view must already be owned by a shared_ptr, since shared_from_this() throws for an object on
// the stack. The window reaches 10 points past the view's far corner, so a view placed at (10, 10)
// has backdrop on all four sides. Braced initialisers run left to right, so the picture is
// rendered before the tree is dumped.
Shown show(View& v) {
    auto window =
        std::make_shared<Window>(Rect{0, 0, v.frame().maxX() + 10, v.frame().maxY() + 10});
    window->setBackgroundColor(Color::white(0.9));
    window->addSubview(v.shared_from_this());
    return {window, window->renderImage(), dumpTree(*window)};
}

// Pixels of the area (x0 <= x < x1, y0 <= y < y1) that pass the test.
template <class Test>
int countPixels(const gfx::Image& image, int x0, int y0, int x1, int y1, Test test) {
    int n = 0;
    // Half-open bounds let two areas share an edge coordinate without counting a pixel twice. An
    // area with x1 <= x0 or y1 <= y0 counts 0.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// Every channel must be low, so a half-covered edge pixel of black text on white, about 0.5, is
// not counted as ink.
bool dark(const Color& c) {
    return c.r < 0.3 && c.g < 0.3 && c.b < 0.3;
}
bool white(const Color& c) {
    return c.r > 0.9 && c.g > 0.9 && c.b > 0.9;
}
// The tolerance of 0.02 is about five steps of an 8-bit channel (0.02 x 255 = 5.1), enough to
// absorb rounding of values such as 0.9.
bool near(const Color& c, double r, double g, double b) {
    return std::abs(c.r - r) < 0.02 && std::abs(c.g - g) < 0.02 && std::abs(c.b - b) < 0.02;
}

}  // namespace

TEST(Label, CentresItsTextVerticallyAndSizesToFit) {
    auto l = std::make_shared<Label>(Rect{0, 0, 200, 40});
    l->setText("标签 Label");
    l->setFont(Font::systemFont(14));
    Size s = gfx::measureText("标签 Label", Font::systemFont(14));
    Rect r = l->textRect();
    EXPECT_NEAR(r.y(), (40 - s.height) / 2, 1e-9);
    l->sizeToFit();
    EXPECT_EQ(l->frame().size, s);
    EXPECT_FALSE(l->isUserInteractionEnabled());
}

TEST(Label, ShrinksToFitWidthDownToTheMinimum) {
    auto l = std::make_shared<Label>(Rect{0, 0, 60, 20});
    l->setText("a rather long title");
    l->setFont(Font::systemFont(18));
    l->setAdjustsFontSizeToFitWidth(true);
    l->setMinimumFontSize(10);
    Font f = l->fittedFont();
    EXPECT_LT(f.pointSize, 18);
    EXPECT_GE(f.pointSize, 10);
    l->setNumberOfLines(2);  // shrinking is for one line only
    EXPECT_EQ(l->fittedFont().pointSize, 18);
}

// The label can live on the stack here because it is rendered straight into the context, without
// show() or a window.
TEST(Label, RecordsTextCall) {
    Label l(Rect{0, 0, 100, 30});
    l.setText("x");
    l.setFont(Font::boldSystemFont(12));
    l.setTextAlignment(TextAlignment::Center);
    gfx::RecordingContext ctx;
    l.render(ctx);
    auto calls = ctx.callsNamed("drawText");
    // Stops the test before calls[0] is read from an empty list.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "x");
    EXPECT_EQ(calls[0].args[4], 12);
    EXPECT_EQ(calls[0].args[5], 1);
}

TEST(ActivityIndicator, HidesWhenStoppedUnlessToldNot) {
    ActivityIndicatorView a(ActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(a.frame().size, Size(37, 37));
    EXPECT_TRUE(a.isHidden());
    a.startAnimating();
    EXPECT_TRUE(a.isAnimating());
    EXPECT_FALSE(a.isHidden());
    a.stopAnimating();
    EXPECT_TRUE(a.isHidden());
    // Changing the setting while the indicator is stopped takes effect at once, with no further
    // start or stop.
    a.setHidesWhenStopped(false);
    EXPECT_FALSE(a.isHidden());
    EXPECT_EQ(ActivityIndicatorView(ActivityIndicatorViewStyle::Gray).frame().size, Size(20, 20));
}

TEST(ImageView, ContentModesPlaceThePicture) {
    // A 20x20 picture in a 100x50 area. Fit takes the smaller scale, min(100/20, 50/20) = 2.5,
    // giving 50x50 at x = (100 - 50) / 2 = 25. Fill takes the larger, 5, giving 100x100 at y = (50
    // - 100) / 2 = -25, so it overhangs above and below. The other modes keep 20x20: centred it
    // lies at (80 / 2, 30 / 2) = (40, 15).
    struct Case {
        ContentMode mode;
        Rect expected;
    } cases[] = {{ContentMode::ScaleToFill, {0, 0, 100, 50}},
                 {ContentMode::ScaleAspectFit, {25, 0, 50, 50}},
                 {ContentMode::ScaleAspectFill, {0, -25, 100, 100}},
                 {ContentMode::Center, {40, 15, 20, 20}},
                 {ContentMode::TopLeft, {0, 0, 20, 20}},
                 {ContentMode::BottomRight, {80, 30, 20, 20}}};
    for (const Case& c : cases)
        EXPECT_EQ(contentRect(c.mode, {0, 0, 100, 50}, {20, 20}), c.expected) << int(c.mode);
    ImageView iv(gfx::Image::create(20, 30)->named("pic"));
    EXPECT_EQ(iv.frame(), Rect(0, 0, 20, 30));
    EXPECT_FALSE(iv.isUserInteractionEnabled());
    gfx::RecordingContext ctx;
    iv.render(ctx);
    EXPECT_NE(ctx.text().find("drawImage 0 0 20 30 pic"), std::string::npos);
}

TEST(TableView, CellsFromTheDataSourceAndADragScrolls) {
    struct Rows : TableViewDataSource {
        int numberOfSectionsInTableView(TableView&) override { return 2; }
        int numberOfRowsInSection(TableView&, int section) override { return section ? 3 : 7; }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&,
                                                             const IndexPath& p) override {
            if (p.section == 1 && p.row == 1) return nullptr;  // a row without a cell
            auto c = std::make_shared<TableViewCell>();
            // Numbers the cells by place, starting from 1: row 2 of section 1 gets 103.
            c->setTag(100 * p.section + p.row + 1);
            return c;
        }
    };
    testkit::HeadlessApp app;
    auto rows = std::make_shared<Rows>();
    auto t = std::make_shared<TableView>(Rect{0, 0, 300, 200});
    t->setDataSource(rows);
    t->reloadData();
    app.show(t);
    // Seven rows and three rows of 44 points each: 10 x 44 = 440.
    EXPECT_EQ(t->ScrollView::contentSize(), (Size{300, 440}));
    // Only the rows the bounds meet have cells: 0 to 4 of section 0.
    EXPECT_EQ(t->subviews().size(), 5u);
    // This row starts at 7 x 44 = 308, below the visible 200 points, so it has no cell yet.
    EXPECT_EQ(t->cellForRowAtIndexPath({1, 0}), nullptr);
    t->reloadData();  // the cells are made again, not added twice
    EXPECT_EQ(t->subviews().size(), 5u);
    // 440 - 200 = 240 is the furthest offset; it shows the content from 240 to 440, which takes in
    // the row at 308.
    t->setContentOffset({0, 240});
    ASSERT_NE(t->cellForRowAtIndexPath({1, 0}), nullptr);
    EXPECT_EQ(t->cellForRowAtIndexPath({1, 0})->frame(), (Rect{0, 308, 300, 44}));
    // The row at 352 is in view, but the data source gave no cell for it, and the table leaves the
    // gap.
    EXPECT_EQ(t->cellForRowAtIndexPath({1, 1}), nullptr);
    t->setContentOffset({0, 0});
    // Moving up by 100 points scrolls the content forwards. The checks accept a range, because the
    // offset is read after two more seconds in which it may still move, but it must not end past
    // 240.
    app.drag({150, 180}, {150, 80}, 0.5, 10);
    app.advance(2);
    EXPECT_GT(t->contentOffset().y, 50);
    EXPECT_LE(t->contentOffset().y, 240);
}

TEST(TableView, ScrollsARowToTheBottom) {
    struct Rows : TableViewDataSource {
        int numberOfRowsInSection(TableView&, int) override { return 10; }
    };
    auto rows = std::make_shared<Rows>();
    TableView t(Rect{0, 0, 100, 200});
    t.setDataSource(rows);
    EXPECT_EQ(t.contentSize().height, 440);
    t.scrollToRowAtIndexPath({0, 9}, TableViewScrollPosition::Bottom, true);
    // Row 9 ends at 440, so putting it at the bottom of 200 points gives 240. The offset holds its
    // final value at once, even for an animated scroll.
    EXPECT_EQ(t.contentOffset().y, 240);
    EXPECT_TRUE(t.lastScrollAnimated());
    // Rows run from 0 to 9. The refused call must not count as a scroll, so the count stays at 1.
    t.scrollToRowAtIndexPath({0, 10}, TableViewScrollPosition::Bottom, false);  // no such row
    EXPECT_EQ(t.scrollCount(), 1);
}

// Each state as the tree dump says it and as a few pixels show it. Text is
// drawn by the pinned font, so no whole picture is compared.
TEST(WidgetStates, LabelDrawsEveryGlyphOnItsBackground) {
    auto label = std::make_shared<Label>(Rect{10, 10, 220, 30});
    label->setText("中文 Latin 123");
    label->setFont(Font::boldSystemFont(16));
    label->setBackgroundColor(Color::whiteColor());
    Shown s = show(*label);
    EXPECT_NE(
        s.dump.find("Label frame=(10,10,220,30) bg=#ffffffff text=\"中文 Latin 123\" font=16b"),
        std::string::npos)
        << s.dump;
    EXPECT_TRUE(near(s.image->pixel(3, 3), 0.9, 0.9, 0.9));  // the window
    EXPECT_TRUE(white(s.image->pixel(225, 12)));             // the label, past the text
    const double width = gfx::measureText("中文 Latin 123", Font::boldSystemFont(16)).width;
    ASSERT_GT(width, 60);
    // Text narrower than 215 ends before x = 10 + 215 = 225, which keeps the pixel checked above
    // clear of it and leaves columns for the last count, which stops at 230.
    ASSERT_LT(width, 215);
    // Ink in the two CJK glyphs (the first 32 points), in the Latin words
    // and in the digits (the last 30 points), and none past the text.
    EXPECT_GT(countPixels(*s.image, 10, 10, 42, 40, dark), 20);
    // For a width of 120, the Latin area is x 50 to 100, the digits 102 to 131, and the empty area
    // starts at 132.
    EXPECT_GT(countPixels(*s.image, 50, 10, 10 + int(width) - 30, 40, dark), 20);
    EXPECT_GT(countPixels(*s.image, 10 + int(width) - 28, 10, 10 + int(width) + 1, 40, dark), 10);
    EXPECT_EQ(countPixels(*s.image, 12 + int(width), 10, 230, 40, dark), 0);
}

TEST(WidgetStates, ButtonStatesShowTheirTitlesOnTheStretchedImage) {
    uint8_t rgb[27];
    // Only the centre pixel, index 4 of the 3x3 picture, has blue 250; the eight around it have
    // 60. Blue therefore tells the stretched middle from the caps.
    for (int i = 0; i < 9; ++i)
        rgb[i * 3] = 40, rgb[i * 3 + 1] = 120, rgb[i * 3 + 2] = i == 4 ? 250 : 60;
    gfx::ImagePtr bg = gfx::Image::fromRGB24(rgb, sizeof rgb, 3, 3, false)->stretchable(1, 1);
    struct Row {
        const char* title;
        const char* titleColor;
        bool whiteInk;
    } rows[3] = {{"按钮 Button", "#ffffffff", true},
                 {"按下 Pressed", "#ffffffff", true},
                 {"按钮 Button", "#808080ff", false}};
    // The index picks both the button's state and its expected row: 0 normal, 1 highlighted, 2
    // disabled.
    for (int state = 0; state < 3; ++state) {
        SCOPED_TRACE(state);
        auto b = std::make_shared<Button>(Rect{10, 10, 160, 40});
        // The image is set for the normal state alone, yet the pixel checks below run in all three
        // states, so the other two must fall back to it. The disabled button likewise falls back
        // to the normal title.
        b->setBackgroundImage(bg, ControlStateNormal);
        b->setTitle(std::string("按钮 Button"), ControlStateNormal);
        b->setTitle(std::string("按下 Pressed"), ControlStateHighlighted);
        b->setTitleColor(Color::grayColor(), ControlStateDisabled);
        if (state == 1) b->setHighlighted(true);
        if (state == 2) b->setEnabled(false);
        Shown s = show(*b);
        EXPECT_NE(s.dump.find(std::string("title=\"") + rows[state].title + "\""),
                  std::string::npos)
            << s.dump;
        EXPECT_NE(s.dump.find(std::string("color=") + rows[state].titleColor), std::string::npos)
            << s.dump;
        // The one-point caps keep the edge colour; the middle stretches.
        EXPECT_TRUE(near(s.image->pixel(10, 30), 40 / 255.0, 120 / 255.0, 60 / 255.0));
        EXPECT_TRUE(near(s.image->pixel(14, 30), 40 / 255.0, 120 / 255.0, 250 / 255.0));
        // The button ends at (170, 50), so its far caps are column 169 and row 49, and this is the
        // last pixel of the middle.
        EXPECT_TRUE(near(s.image->pixel(168, 48), 40 / 255.0, 120 / 255.0, 250 / 255.0));
        const int whiteInk = countPixels(*s.image, 10, 10, 170, 50, white);
        // Neither background colour passes: its red is 40 / 255 = 0.16, below 0.35. The disabled
        // title's grey, 128 / 255 = 0.5 in each channel, does.
        const int greyInk = countPixels(*s.image, 10, 10, 170, 50, [](const Color& c) {
            return c.r > 0.35 && c.r < 0.65 && std::abs(c.r - c.b) < 0.1;
        });
        if (rows[state].whiteInk) {
            EXPECT_GT(whiteInk, 40);
        } else {
            EXPECT_EQ(whiteInk, 0);
            EXPECT_GT(greyInk, 40);
        }
    }
}

TEST(WidgetStates, ASpinningIndicatorDrawsItsSpokes) {
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
    spinner->setFrame({10, 10, 20, 20});
    // Must come before show(), because a stopped indicator is hidden by default and would draw
    // nothing.
    spinner->startAnimating();
    Shown s = show(*spinner);
    EXPECT_NE(s.dump.find("ActivityIndicatorView frame=(10,10,20,20)"), std::string::npos)
        << s.dump;
    EXPECT_NE(s.dump.find(" animating"), std::string::npos) << s.dump;
    auto drawn = [](const Color& c) { return !near(c, 0.9, 0.9, 0.9); };
    EXPECT_GT(countPixels(*s.image, 10, 10, 30, 30, drawn), 30);
    EXPECT_EQ(countPixels(*s.image, 0, 0, 40, 9, drawn), 0);   // nothing outside its frame
    EXPECT_TRUE(near(s.image->pixel(20, 20), 0.9, 0.9, 0.9));  // the hub stays empty
}

TEST(Snapshots, AMissingReferenceFailsAndADifferentPictureDoesNotMatch) {
    rctest::ScratchDir references;
    testkit::SnapshotStore s(references.file("refs"), references.file("out"));
    uint8_t black[48] = {};
    auto a = gfx::Image::fromRGB24(black, sizeof black, 4, 4, false);
    // No reference: the check fails and keeps the picture for a person.
    auto missing = s.check("square", *a);
    EXPECT_FALSE(missing.matched);
    EXPECT_FALSE(missing.recorded);
    EXPECT_NE(missing.message.find("no reference"), std::string::npos) << missing.message;
    EXPECT_TRUE(std::filesystem::exists(references.file("out/square.actual.png")));
    // A failed check must not record its picture as the new reference, or the next run would match
    // it.
    EXPECT_FALSE(std::filesystem::exists(references.file("refs/square.png")));

    std::filesystem::create_directories(references.file("refs"));
    ASSERT_TRUE(a->writePng(references.file("refs/square.png")));
    EXPECT_TRUE(s.check("square", *a).matched);
    uint8_t px[48] = {};
    // One byte changes, so one pixel of the sixteen differs; the difference is counted in pixels.
    px[0] = 255;
    auto changed = gfx::Image::fromRGB24(px, sizeof px, 4, 4, false);
    auto miss = s.check("square", *changed);
    EXPECT_FALSE(miss.matched);
    EXPECT_EQ(miss.diff.differingPixels, 1);
}
