#include <gtest/gtest.h>

#include "platform/gfx/CairoContext.h"
#include "platform/gfx/RecordingContext.h"

using namespace gfx;

TEST(CairoContext, FillsClearsAndRespectsAlpha) {
    auto image = Image::create(20, 10);
    {
        CairoContext ctx(image);
        ctx.setFillColor(Color::redColor());
        ctx.fillRect({0, 0, 20, 10});
        ctx.clearRect({0, 0, 5, 10});
        ctx.setAlpha(0.5);
        ctx.setFillColor(Color::blueColor());
        ctx.fillRect({10, 0, 10, 10});
    }
    EXPECT_EQ(image->pixel(2, 5).a, 0);
    EXPECT_EQ(image->pixel(7, 5).hex(), "#ff0000ff");
    Color mix = image->pixel(15, 5);
    EXPECT_NEAR(mix.r, 0.5, 0.02);
    EXPECT_NEAR(mix.b, 0.5, 0.02);
}

TEST(CairoContext, ShadowFallsAtItsOffsetAndSaveRestoreEndsIt) {
    auto image = Image::create(40, 40);
    {
        CairoContext ctx(image);
        ctx.save();
        ctx.setShadow({0, 10}, 0, Color::blueColor());
        ctx.setFillColor(Color::redColor());
        ctx.fillRect({5, 5, 10, 10});
        ctx.restore();
        ctx.setFillColor(Color::redColor());
        ctx.fillRect({25, 5, 10, 10});
    }
    EXPECT_EQ(image->pixel(10, 10).hex(), "#ff0000ff");
    EXPECT_EQ(image->pixel(10, 20).hex(), "#0000ffff");  // below the square: its shadow
    EXPECT_EQ(image->pixel(30, 20).a, 0);                // no shadow after restore
}

TEST(CairoContext, BlurredShadowSpreadsBeyondTheShape) {
    auto image = Image::create(40, 40);
    {
        CairoContext ctx(image);
        ctx.setShadow({0, 0}, 6, Color::blackColor());
        ctx.setFillColor(Color::whiteColor());
        ctx.fillRect({15, 15, 10, 10});
    }
    EXPECT_GT(image->pixel(13, 20).a, 0.05);
    EXPECT_LT(image->pixel(13, 20).a, 0.9);
    EXPECT_EQ(image->pixel(2, 2).a, 0);
}

TEST(CairoContext, GradientPaintsOnlyBetweenItsEnds) {
    auto image = Image::create(10, 40);
    {
        CairoContext ctx(image);
        ctx.drawLinearGradient({{0, Color::white(1, 1)}, {1, Color::white(1, 0.2)}}, {5, 10},
                               {5, 30});
    }
    EXPECT_EQ(image->pixel(5, 5).a, 0);
    EXPECT_GT(image->pixel(5, 11).a, 0.9);
    EXPECT_NEAR(image->pixel(5, 29).a, 0.22, 0.05);
    EXPECT_EQ(image->pixel(5, 35).a, 0);
}

TEST(CairoContext, RoundedRectLeavesCornersEmpty) {
    auto image = Image::create(40, 20);
    {
        CairoContext ctx(image);
        ctx.setFillColor(Color::redColor());
        ctx.beginPath();
        ctx.addRoundedRect({0, 0, 40, 20}, 8);
        ctx.fillPath();
    }
    EXPECT_EQ(image->pixel(0, 0).a, 0);
    EXPECT_EQ(image->pixel(39, 19).a, 0);
    EXPECT_EQ(image->pixel(20, 10).hex(), "#ff0000ff");
    EXPECT_EQ(image->pixel(1, 10).hex(), "#ff0000ff");
}

TEST(CairoContext, StretchedPictureKeepsItsCaps) {
    // 3x1: red | green | blue, caps 1/0; drawn 30 wide the middle fills green.
    uint8_t rgb[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    ImagePtr src = Image::fromRGB24(rgb, 9, 3, 1, false)->stretchable(1, 0);
    auto image = Image::create(30, 4);
    {
        CairoContext ctx(image);
        ctx.drawImage(*src, {0, 0, 30, 4});
    }
    EXPECT_EQ(image->pixel(0, 2).hex(), "#ff0000ff");
    EXPECT_EQ(image->pixel(15, 2).hex(), "#00ff00ff");
    EXPECT_EQ(image->pixel(29, 2).hex(), "#0000ffff");
    EXPECT_EQ(image->pixel(2, 2).hex(), "#00ff00ff");  // no red bleeding into the band
}

TEST(CairoContext, StretchedPictureAtAFractionalPlaceHasNoSeams) {
    // One colour, caps 10/10, drawn 146.67 wide from x 3.33: every pixel of
    // the inside keeps the colour where two slices meet.
    auto src = Image::create(40, 40);
    {
        CairoContext ctx(src);
        ctx.setFillColor(Color::rgba(0.5, 0.25, 0.125));
        ctx.fillRect({0, 0, 40, 40});
    }
    ImagePtr stretched = src->stretchable(10, 10);
    auto image = Image::create(160, 40);
    {
        CairoContext ctx(image);
        ctx.setFillColor(Color::whiteColor());
        ctx.fillRect({0, 0, 160, 40});
        ctx.drawImage(*stretched, {10.0 / 3, 0.4, 440.0 / 3, 37.5});
    }
    const std::string inside = image->pixel(80, 20).hex();
    for (int x = 5; x < 148; ++x)
        for (int y : {5, 11, 20, 30}) ASSERT_EQ(image->pixel(x, y).hex(), inside) << x << "," << y;
}

TEST(CairoContext, TextIsDrawnInTheFillColour) {
    auto image = Image::create(60, 30);
    {
        CairoContext ctx(image);
        ctx.setFillColor(Color::blueColor());
        ctx.drawText("国国", Font::boldSystemFont(20), {0, 0, 60, 30});
    }
    int blue = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            if (image->pixel(x, y).a > 0.5) {
                ++blue;
                EXPECT_GT(image->pixel(x, y).b, 0.9);
            }
    EXPECT_GT(blue, 50);
}

TEST(RecordingContext, LogsCallsWithExactNumbers) {
    RecordingContext ctx;
    ctx.setFillColor(Color::rgba(1, 0, 0, 1));
    ctx.beginPath();
    ctx.addRoundedRect({2, 2, 25, 17}, 8);
    ctx.drawPath(PathDrawingMode::FillStroke);
    auto image = Image::create(4, 4)->named("Icon_x");
    ctx.drawImage(*image, {2.5, 2.5, 10, 10});
    EXPECT_EQ(ctx.text(),
              "setFillColor #ff0000ff\n"
              "beginPath\n"
              "moveTo 2 10.5\n"
              "addArcToPoint 2 2 14.5 2 8\n"
              "addArcToPoint 27 2 27 10.5 8\n"
              "addArcToPoint 27 19 14.5 19 8\n"
              "addArcToPoint 2 19 2 10.5 8\n"
              "closePath\n"
              "drawPath fillStroke\n"
              "drawImage 2.5 2.5 10 10 Icon_x\n");
}
