/*
 * Checks a badge that draws its text on a rounded pill with a gloss and an optional shadow.
 * Geometry and drawing order are read from a recording context, with the text width fixed so that
 * the sums don't depend on a font; finished pixels are read from a rendered window. The fill
 * colour comes from the badge itself unless a parent cell is highlighted or selected. It is looked
 * up when the badge draws, so a new colour needs a redraw to become visible.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/widgets/UIBadgeView.h"
#include "platform/gfx/RecordingContext.h"
#include "platform/ui/TreeDump.h"
#include "platform/ui/Window.h"

using gfx::Color;
using ui::Rect;

namespace {

// A badge whose text measures a given width, for the width rules.
class FixedWidthBadge : public UIBadgeView {
  public:
    explicit FixedWidthBadge(double w) : UIBadgeView(Rect{0, 0, 60, 24}), w_(w) {}

  protected:
    // The pill is sized from this virtual call, so replacing it fixes every derived coordinate
    // whatever the string or font.
    double textWidth() const override { return w_; }

  private:
    double w_;
};

// The rectangle of the n-th rounded rectangle drawn (from its moveTo and its
// second and third arcs).
Rect roundedRectAt(const gfx::RecordingContext& ctx, size_t n) {
    // Each rounded rectangle records one moveTo and four arcs, starting at the top left corner, so
    // shape n owns arcs 4n to 4n + 3. The moveTo lies halfway down the left side (2, 10.5 for a
    // pill from 2 to 19), so it gives only the left edge; the top has to come from an arc's corner
    // point.
    auto moves = ctx.callsNamed("moveTo");
    auto arcs = ctx.callsNamed("addArcToPoint");
    const auto& m = moves.at(n);
    const auto& topRight = arcs.at(n * 4 + 1);
    const auto& bottomRight = arcs.at(n * 4 + 2);
    double x = m.args[0], y = topRight.args[1];
    return {x, y, topRight.args[0] - x, bottomRight.args[1] - y};
}

}  // namespace

// The reported width is the text plus 16, cut to a whole number, while the pill is the text plus 9
// and keeps its fraction. For 20.5 that gives 36 from 36.5, and 29.5.
struct WidthCase {
    double textWidth;
    unsigned width;
    double pill;
};

class BadgeWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(BadgeWidth, ReportsAndDraws) {
    FixedWidthBadge badge(GetParam().textWidth);
    gfx::RecordingContext ctx;
    badge.drawLayerInto(ctx);
    EXPECT_EQ(badge.width, GetParam().width);
    Rect pill = roundedRectAt(ctx, 0);
    EXPECT_EQ(pill, Rect(2, 2, GetParam().pill, 17));
}

INSTANTIATE_TEST_SUITE_P(Widths, BadgeWidth,
                         ::testing::Values(WidthCase{0, 16, 9}, WidthCase{20, 36, 29},
                                           WidthCase{20.5, 36, 29.5}, WidthCase{7.2, 23, 16.2}));

TEST(UIBadgeView, DefaultsAfterInit) {
    UIBadgeView badge(Rect{30, 0, 40, 20});
    EXPECT_EQ(badge.font(), gfx::Font::boldSystemFont(14));
    // The colour is dereferenced on the next line, so its absence has to stop the test here.
    ASSERT_TRUE(badge.backgroundColor());
    EXPECT_TRUE(badge.backgroundColor()->isClear());
    EXPECT_EQ(badge.currentFillColor(), Color::rgba(31 / 255.0, 41 / 255.0, 1, 1));
}

TEST(UIBadgeView, DrawsThePillTextAndGlossInOrder) {
    FixedWidthBadge badge(20);
    badge.setBadgeString("12");
    gfx::RecordingContext ctx;
    badge.drawLayerInto(ctx);
    std::string log = ctx.text();
    // Pill: white stroke 2 over the fill colour, one draw.
    EXPECT_NE(log.find("setLineWidth 2\nsetAlpha 1\nsetStrokeColor #ffffffff\nsetFillColor "
                       "#1f29ffff\nbeginPath\nmoveTo 2 10.5\n"),
              std::string::npos);
    EXPECT_NE(log.find("drawPath fillStroke"), std::string::npos);
    auto text = ctx.callsNamed("drawText");
    ASSERT_EQ(text.size(), 1u);
    // The text box at 1, dropped 1.25 so that this font's figures sit in the
    // middle of the pill.
    EXPECT_EQ(text[0].args, (std::vector<double>{7, 2.25, 33, 21, 14, 0}));
    // Gloss: radius 8 above, 4 below, gradient from (7, 1) to (7, 42), nine stops.
    auto arcs = ctx.callsNamed("addArcToPoint");
    // Two shapes of four arcs each, the pill and then the gloss, so the gloss starts at arc 4. A
    // shadow pill would add four more and shift these indices.
    ASSERT_EQ(arcs.size(), 8u);
    EXPECT_EQ(arcs[4].args, (std::vector<double>{2, 1, 16.5, 1, 8}));
    EXPECT_EQ(arcs[6].args, (std::vector<double>{31, 11.5, 16.5, 11.5, 4}));
    auto gradient = ctx.callsNamed("drawLinearGradient");
    ASSERT_EQ(gradient.size(), 1u);
    EXPECT_EQ(gradient[0].args.size(), 4u + 9u);
    // The gloss ends at 11.5 but its gradient runs on to 42, twice the height of 21, so the gloss
    // spans only about the first quarter of it.
    EXPECT_EQ(std::vector<double>(gradient[0].args.begin(), gradient[0].args.begin() + 4),
              (std::vector<double>{7, 1, 7, 42}));
    EXPECT_EQ(ctx.callsNamed("setShadow").size(), 0u);
}

TEST(UIBadgeView, ShadowPillComesFirstWhenEnabled) {
    FixedWidthBadge badge(20);
    badge.setShadowEnabled(true);
    gfx::RecordingContext ctx;
    badge.drawLayerInto(ctx);
    auto clear = ctx.callsNamed("clearRect");
    ASSERT_EQ(clear.size(), 1u);
    EXPECT_EQ(clear[0].args, (std::vector<double>{0, 0, 33, 21}));
    auto shadow = ctx.callsNamed("setShadow");
    ASSERT_EQ(shadow.size(), 1u);
    EXPECT_EQ(shadow[0].args, (std::vector<double>{0, 3, 2}));
    EXPECT_EQ(shadow[0].text, "#0000ffff");
    // The shadow pill starts one point higher than the real one and ends at the same 19 (1 + 18
    // and 2 + 17). Being shape 0, it lies underneath.
    EXPECT_EQ(roundedRectAt(ctx, 0), Rect(2, 1, 29, 18));
    EXPECT_EQ(roundedRectAt(ctx, 1), Rect(2, 2, 29, 17));
}

// withCell says whether the cell is attached at all. In "noCell" the cell is both highlighted and
// selected but never becomes the parent, so its state must not count. Without a highlight colour
// of its own the badge turns white.
struct BadgeColourCase {
    const char* name;
    bool cellHighlighted, cellSelected, withCell;
    std::optional<Color> highlightColour;
    Color expected;
};

class BadgeColour : public ::testing::TestWithParam<BadgeColourCase> {};

TEST_P(BadgeColour, FollowsTheParentCell) {
    const BadgeColourCase& c = GetParam();
    UIBadgeView badge;
    badge.setBadgeColor(Color::redColor());
    badge.setBadgeColorHighlighted(c.highlightColour);
    auto cell = std::make_shared<ui::TableViewCell>();
    cell->setHighlighted(c.cellHighlighted);
    cell->setSelected(c.cellSelected);
    if (c.withCell) badge.setParent(cell);
    EXPECT_EQ(badge.currentFillColor(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, BadgeColour,
    ::testing::Values(
        BadgeColourCase{"noCell", true, true, false, std::nullopt, Color::redColor()},
        BadgeColourCase{"plainCell", false, false, true, std::nullopt, Color::redColor()},
        BadgeColourCase{"selectedWhite", false, true, true, std::nullopt, Color::whiteColor()},
        BadgeColourCase{"highlightedWhite", true, false, true, std::nullopt, Color::whiteColor()},
        BadgeColourCase{"highlightedColour", true, false, true, Color::blueColor(),
                        Color::blueColor()}),
    [](const auto& info) { return std::string(info.param.name); });

// The badge does not keep its parent cell alive. Once the cell is destroyed, parent() is null and
// the badge falls back to its own colour, here the default.
TEST(UIBadgeView, GoneParentCellIsForgotten) {
    UIBadgeView badge;
    {
        auto cell = std::make_shared<ui::TableViewCell>();
        cell->setSelected(true);
        badge.setParent(cell);
    }
    EXPECT_EQ(badge.parent(), nullptr);
    EXPECT_EQ(badge.currentFillColor(), UIBadgeView::defaultBadgeColor());
}

TEST(UIBadgeView, ColourChangeWaitsForTheNextDraw) {
    auto window = std::make_shared<ui::Window>(Rect{0, 0, 100, 40});
    auto badge = std::make_shared<UIBadgeView>(Rect{0, 0, 60, 24});
    badge->setBadgeString("5");
    window->addSubview(badge);
    window->runPasses();
    ASSERT_EQ(badge->displayCount(), 1);
    gfx::Color before = window->renderImage()->pixel(5, 12);
    // Setting a colour does not ask for a redraw, so the display count stays at 1 and the old
    // pixel remains. Code that changes only the colour of a visible badge will see no effect until
    // something else, such as a new string, makes it draw.
    badge->setBadgeColor(Color::redColor());  // stores only
    window->runPasses();
    EXPECT_EQ(badge->displayCount(), 1);
    EXPECT_EQ(window->renderImage()->pixel(5, 12), before);
    badge->setBadgeString("6");  // redraws, now red
    window->runPasses();
    EXPECT_EQ(badge->displayCount(), 2);
    gfx::Color after = window->renderImage()->pixel(5, 12);
    EXPECT_GT(after.r, 0.9);
    EXPECT_LT(after.b, 0.5);
}

TEST(UIBadgeView, SelectedParentGivesAWhitePill) {
    auto window = std::make_shared<ui::Window>(Rect{0, 0, 100, 40});
    // Black behind the badge ensures that a white pixel can only come from the pill.
    window->setBackgroundColor(Color::blackColor());
    auto cell = std::make_shared<ui::TableViewCell>(Rect{0, 0, 100, 40});
    cell->setSelected(true);
    auto badge = std::make_shared<UIBadgeView>(Rect{0, 0, 60, 24});
    // The parent for the colour is set on its own, apart from adding the badge to the cell's
    // subviews.
    badge->setParent(cell);
    cell->addSubview(badge);
    window->addSubview(cell);
    gfx::Color fill = window->renderImage()->pixel(5, 14);  // left of the text, below the gloss
    EXPECT_GT(fill.r, 0.95);
    EXPECT_GT(fill.g, 0.95);
    EXPECT_GT(fill.b, 0.95);
}

TEST(UIBadgeView, PillGrowsWithItsTextAndCastsItsShadow) {
    // Against this light grey the blue shadow shows as a drop in red, which is the channel
    // compared below.
    const gfx::Color background = Color::white(0.9);
    const char* texts[] = {"", "7", "99", "..."};
    for (int shadow = 0; shadow < 2; ++shadow)
        for (const char* t : texts) {
            SCOPED_TRACE(std::string(t) + (shadow ? " shadow" : ""));
            auto window = std::make_shared<ui::Window>(Rect{0, 0, 80, 28});
            window->setBackgroundColor(background);
            auto badge = std::make_shared<UIBadgeView>(Rect{4, 2, 70, 24});
            badge->setBadgeString(t);
            badge->setShadowEnabled(shadow);
            window->addSubview(badge);
            gfx::ImagePtr image = window->renderImage();
            EXPECT_NE(ui::dumpTree(*window).find(std::string("badge=\"") + t + "\""),
                      std::string::npos);
            // On a row below the gloss the fill spans the pill, which is
            // the text and 13 points more wide (less its rounded ends and
            // white rim); past it the window shows.
            const double w = (*t ? gfx::measureText(t, badge->font()).width : 0) + 13;
            const gfx::Color fill = badge->currentFillColor();
            int first = -1, last = -1;
            for (int x = 0; x < 80; ++x) {
                // The badge sits at (4, 2), so this is its row 14, between the gloss, which ends
                // at 11.5, and the pill's bottom at 19. Glyph pixels that miss the colour do no
                // harm, as only the first and last match count.
                const gfx::Color c = image->pixel(x, 2 + 14);
                if (std::abs(c.r - fill.r) < 0.1 && std::abs(c.g - fill.g) < 0.1 &&
                    std::abs(c.b - fill.b) < 0.1) {
                    if (first < 0) first = x;
                    last = x;
                }
            }
            ASSERT_GE(first, 0);
            EXPECT_LE(first, 4 + 6);
            // The pill's right edge is at w - 2 in the badge, which gives the upper bound; the
            // lower one leaves 5 points for the rounded end and the rim. Text 20 wide makes w 33,
            // so the last match must lie from 30 to 35.
            EXPECT_GE(last, 4 + int(w) - 7);
            EXPECT_LE(last, 4 + int(w) - 2);
            EXPECT_NEAR(image->pixel(4 + int(w) + 3, 2 + 16).r, background.r, 0.02);
            // The shadow falls below the pill, darker than the window.
            const gfx::Color below = image->pixel(4 + int(w / 2), 2 + 21);
            if (shadow) {
                EXPECT_LT(below.r, background.r - 0.05);
            } else {
                EXPECT_NEAR(below.r, background.r, 0.02);
            }
        }
}
