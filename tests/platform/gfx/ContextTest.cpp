/*
 * Checks drawing by looking at the pixels it leaves, and the call log of a recording context by
 * its text. Most pixel tests draw inside a block, so the context is gone before the image is read.
 * A second group guards the drawings kept for decoded pictures: the same pixels are drawn once
 * from a decoded picture and once from a picture that keeps nothing, and the two results are
 * compared channel by channel. Two further tests ask the picture directly for its kept surfaces
 * and check when they are reused, replaced or refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx/CairoContext.h"
#include "platform/gfx/RecordingContext.h"

using namespace gfx;

TEST(CairoContext, FillsClearsAndRespectsAlpha) {
    auto image = Image::create(20, 10);
    {
        CairoContext ctx(image);
        ctx.setFillColor(Color::redColor());
        ctx.fillRect({0, 0, 20, 10});
        // Clearing makes the pixels transparent again whatever the fill colour, so x 0 to 5 ends
        // with alpha 0.
        ctx.clearRect({0, 0, 5, 10});
        ctx.setAlpha(0.5);
        ctx.setFillColor(Color::blueColor());
        // Blue at alpha 0.5 over opaque red gives about half of each, which is checked at x 15.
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
        // The square covers y 5 to 15, so its unblurred shadow covers y 15 to 25. Pixel (10, 20)
        // lies in the shadow alone, and (30, 20) is the matching place under the second square.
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
        // Pixel (13, 20) lies just outside the square, whose left edge is at x 15, so what it
        // shows is blur: some shadow, but not all of it. Pixel (2, 2) is too far away to get any.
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
        // Alpha runs from 1 at y 10 to 0.2 at y 30. The centre of pixel 29 is at 29.5, which is
        // 0.975 of the way, so its alpha is 1 - 0.8 * 0.975 = 0.22. Rows 5 and 35 lie outside the
        // ends and stay empty.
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
        // With radius 8 the left edge is straight from y 8 to 12, so pixel (1, 10) is filled while
        // the corner pixels are not.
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
    // A row is 9 bytes, three pixels of three bytes. The left cap keeps its one pixel, so the
    // green band starts at x 1 and pixel 2 must be pure green.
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
        // The left cap ends at 3.33 + 10 = 13.33, inside pixel 13. Two slices that each covered
        // part of that pixel with soft edges would let the white background show through there.
        ctx.drawImage(*stretched, {10.0 / 3, 0.4, 440.0 / 3, 37.5});
    }
    const std::string inside = image->pixel(80, 20).hex();
    // The loop stays inside the drawn area, which runs from x 3.33 to 150, because its outer edge
    // pixels may mix with the background.
    for (int x = 5; x < 148; ++x)
        for (int y : {5, 11, 20, 30}) ASSERT_EQ(image->pixel(x, y).hex(), inside) << x << "," << y;
}

namespace {

// A picture with detail in every pixel and some transparency, decoded from
// its PNG (as pictures from files and the network are).
ImagePtr detailedPicture() {
    // The factors 7 and 5 share no divisor with 37 and 23, so red and green jump between
    // neighbours and sampling a little off shows in the result. Every ninth column is half
    // transparent.
    auto drawn = Image::create(37, 23);
    {
        cairo_t* cr = cairo_create(drawn->surface());
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) {
                cairo_set_source_rgba(cr, (x * 7 % 37) / 37.0, (y * 5 % 23) / 23.0,
                                      ((x + y) % 5) / 5.0, x % 9 == 0 ? 0.5 : 1.0);
                cairo_rectangle(cr, x, y, 1, 1);
                cairo_fill(cr);
            }
        cairo_destroy(cr);
    }
    // Going through PNG bytes yields a picture that counts as decoded, which the tests of kept
    // drawings need; the one drawn into does not.
    return Image::fromData(drawn->pngBytes());
}

std::vector<uint32_t> pixelsOf(const Image& image) {
    // Cairo asks for a flush before the pixel memory is read directly, so that pending drawing has
    // reached it.
    cairo_surface_flush(image.surface());
    const auto* data = cairo_image_surface_get_data(image.surface());
    // Rows are found by the stride, because Cairo may pad a row beyond width times four bytes.
    const int stride = cairo_image_surface_get_stride(image.surface());
    std::vector<uint32_t> out;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            out.push_back(reinterpret_cast<const uint32_t*>(data + size_t(y) * stride)[x]);
    return out;
}

struct ScaledDraw {
    const char* name;
    Rect dest;
    double alpha;
    Point move;  // the context's translation
};

class ScaledPicture : public ::testing::TestWithParam<ScaledDraw> {};

// Two pictures with the same pixels are drawn alike. The decoded one may be served from a scaled
// copy it keeps, the plain one is scaled on each draw, and the pixels must agree within a small
// tolerance.
TEST_P(ScaledPicture, DrawnFromItsScaledCopyGivesWhatAScaledDrawGives) {
    const ScaledDraw& c = GetParam();
    ImagePtr decoded = detailedPicture();
    ASSERT_TRUE(decoded->isDecoded());
    // The same pixels in a picture that is drawn into (never cached).
    auto plain = Image::create(decoded->pixelWidth(), decoded->pixelHeight());
    {
        CairoContext ctx(plain);
        ctx.drawImage(*decoded, {0, 0, double(plain->pixelWidth()), double(plain->pixelHeight())});
    }
    ASSERT_FALSE(plain->isDecoded());
    // The background is opaque and neither white nor black, so differences in transparency and at
    // the edges show in the colours. Both pictures are drawn twice, which keeps the results
    // comparable for the translucent case.
    auto draw = [&](const Image& picture) {
        auto out = Image::create(160, 120);
        CairoContext ctx(out);
        ctx.setFillColor(Color::rgba(0.2, 0.6, 0.3));
        ctx.fillRect({0, 0, 160, 120});
        ctx.translate(c.move.x, c.move.y);
        ctx.setAlpha(c.alpha);
        // Twice: the second draw finds the copy made by the first.
        ctx.drawImage(picture, c.dest);
        ctx.drawImage(picture, c.dest);
        return pixelsOf(*out);
    };
    // Alike to within the fixed point's rounding of where each pixel samples:
    // the sampler weighs neighbours in 128ths, so between neighbours as far
    // apart as this picture's a sample may land a few levels off.
    const std::vector<uint32_t> cached = draw(*decoded), direct = draw(*plain);
    ASSERT_EQ(cached.size(), direct.size());
    // Holds the greatest difference found. The shifts 0, 8, 16 and 24 pick out the four channel
    // bytes of a pixel, so alpha is compared as well as colour.
    int worst = 0;
    for (size_t i = 0; i < cached.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(int((cached[i] >> shift) & 0xFF) -
                                             int((direct[i] >> shift) & 0xFF)));
    EXPECT_LE(worst, 4);
}

// The source is 37 by 23. The cases enlarge it, shrink it, leave its size alone, and place it by
// the context or at fractions of a pixel, where a copy scaled to whole pixels could go wrong.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScaledPicture,
    ::testing::Values(ScaledDraw{"Larger", {3, 4, 73, 55}, 1, {0, 0}},
                      ScaledDraw{"Smaller", {10, 10, 20, 11}, 1, {0, 0}},
                      ScaledDraw{"MovedByTheContext", {0, 0, 73, 55}, 1, {17, 29}},
                      ScaledDraw{"Translucent", {5, 5, 100, 60}, 0.6, {0, 0}},
                      ScaledDraw{"AtAFractionalPlace", {2.5, 3.25, 73, 55}, 1, {0, 0}},
                      ScaledDraw{"OfAFractionalSize", {2, 3, 72.4, 55.6}, 1, {0, 0}},
                      ScaledDraw{"AtItsOwnSize", {9, 9, 37, 23}, 1, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct StretchedDraw {
    const char* name;
    Rect dest;
    double alpha;
    double scale;  // the context's
    Point move;    // the context's translation, before its scale
    // Levels a channel may differ from the slices drawn in place: none where
    // the place falls on 64ths of a pixel; elsewhere the drawing kept for the
    // nearest 64th, shifted by less than a 128th of a pixel.
    int tolerance = 0;
};

class StretchedPicture : public ::testing::TestWithParam<StretchedDraw> {};

// The same comparison for pictures stretched with caps 12 and 8: one keeps its assembled slices,
// the other draws them in place. The allowed difference comes from each case.
TEST_P(StretchedPicture, DrawnFromItsKeptSlicesGivesWhatItsSlicesGive) {
    const StretchedDraw& c = GetParam();
    ImagePtr decoded = detailedPicture();
    ASSERT_TRUE(decoded->isDecoded());
    auto plain = Image::create(decoded->pixelWidth(), decoded->pixelHeight());
    {
        CairoContext ctx(plain);
        ctx.drawImage(*decoded, {0, 0, double(plain->pixelWidth()), double(plain->pixelHeight())});
    }
    ImagePtr kept = decoded->stretchable(12, 8), sliced = plain->stretchable(12, 8);
    auto draw = [&](const Image& picture, int times) {
        auto out = Image::create(200, 160);
        CairoContext ctx(out);
        ctx.setFillColor(Color::rgba(0.2, 0.6, 0.3));
        ctx.fillRect({0, 0, 200, 160});
        // Translating before scaling puts a point at move + scale * point. In
        // ScaledAndMovedByTheContext x is 7 + 2 * 1.5 = 10 and y is 3 + 2 * 2 = 7, both whole
        // pixels.
        ctx.translate(c.move.x, c.move.y);
        ctx.scale(c.scale, c.scale);
        ctx.setAlpha(c.alpha);
        // Drawn again over itself from what was kept.
        for (int i = 0; i < times; ++i) ctx.drawImage(picture, c.dest);
        return pixelsOf(*out);
    };
    // Drawing one, two and three times over the same place lets a small error in the kept drawing
    // add up, above all in the translucent cases.
    for (int times : {1, 2, 3}) {
        SCOPED_TRACE(times);
        const std::vector<uint32_t> fromKept = draw(*kept, times), direct = draw(*sliced, times);
        ASSERT_EQ(fromKept.size(), direct.size());
        int worst = 0;
        for (size_t i = 0; i < fromKept.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((fromKept[i] >> shift) & 0xFF) -
                                                 int((direct[i] >> shift) & 0xFF)));
        EXPECT_LE(worst, c.tolerance);
        // The same place drawn again shows the same pixels.
        EXPECT_EQ(draw(*kept, times), fromKept);
    }
}

// Places such as 2.5 and 3.25 are whole numbers of 64ths, so no difference is allowed.
// ScaledBetweenPixels starts at 36.8 + 0.4 * 1.25 = 37.3, which is 2387.2 sixty-fourths, so it
// alone has a tolerance, of 3 levels.
INSTANTIATE_TEST_SUITE_P(
    Cases, StretchedPicture,
    ::testing::Values(StretchedDraw{"Larger", {3, 4, 150, 90}, 1, 1, {0, 0}},
                      StretchedDraw{"Smaller", {10, 10, 30, 15}, 1, 1, {0, 0}},
                      StretchedDraw{"Translucent", {5, 5, 120, 70}, 0.6, 1, {0, 0}},
                      StretchedDraw{"ScaledAndMovedByTheContext", {1.5, 2, 80, 50.5}, 1, 2, {7, 3}},
                      StretchedDraw{"AtAFractionalPlace", {2.5, 3.25, 120, 70}, 1, 1, {0, 0}},
                      StretchedDraw{"OfAFractionalSize", {4, 3, 120.5, 70.25}, 0.8, 1, {0, 0}},
                      StretchedDraw{
                          "ScaledBetweenPixels", {1.25, 2, 80.3, 50}, 1, 0.4, {36.8, 9}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST(Image, KeepsTheLatestTwoDrawingsOfADecodedPicture) {
    ImagePtr decoded = detailedPicture();
    int draws = 0;
    // Asks for a drawing that varies in width and in its place within a pixel. The callback runs
    // when the picture has to be drawn anew, so draws counts the misses. The caller owns a
    // reference to the surface returned and must destroy it.
    auto ask = [&](int w, double fraction) {
        Image::DrawingKey key;
        key.width = w;
        key.height = 40;
        key.fractionX = fraction;
        key.drawnWidth = w;
        key.drawnHeight = 40;
        return decoded->keptDrawing(key, [&](cairo_t*) { ++draws; });
    };
    cairo_surface_t* a = ask(80, 0);
    cairo_surface_t* b = ask(80, 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(draws, 1);  // drawn once, on the first request
    EXPECT_EQ(cairo_image_surface_get_width(a), 80);
    // Another place within a pixel is another drawing.
    cairo_surface_t* c = ask(80, 0.5);
    // The test still holds a, so its address cannot have been reused and comparing the pointers is
    // meaningful.
    EXPECT_NE(c, a);
    EXPECT_EQ(draws, 2);
    // This request adds no drawing; it makes the one at fraction 0 the more recent, which decides
    // what the next new size pushes out.
    cairo_surface_destroy(ask(80, 0));  // drawn more lately than 0.5
    // A third: the least recently drawn, 80 wide at 0.5, goes.
    cairo_surface_destroy(ask(10, 0));
    EXPECT_EQ(draws, 3);
    cairo_surface_destroy(ask(80, 0));
    EXPECT_EQ(draws, 3);  // 80 wide at 0 stayed
    cairo_surface_destroy(ask(80, 0.5));
    EXPECT_EQ(draws, 4);  // made again
    // a and b are one surface with two references, so it is destroyed twice. c was pushed out
    // above but lived on through the reference held here.
    for (cairo_surface_t* s : {a, b, c}) cairo_surface_destroy(s);
    // A width of 0 gives no surface.
    EXPECT_EQ(ask(0, 0), nullptr);
    Image::DrawingKey huge;
    huge.width = 1100;
    huge.height = 800;  // larger than the window
    EXPECT_EQ(decoded->keptDrawing(huge, [&](cairo_t*) { ++draws; }), nullptr);
    Image::DrawingKey key;
    key.width = key.height = 10;
    EXPECT_EQ(Image::create(37, 23)->keptDrawing(key, [&](cairo_t*) { ++draws; }),
              nullptr);  // drawn into: never
    // None of the three refused requests ran its callback.
    EXPECT_EQ(draws, 4);
}

// Unlike the kept drawings above, a scaled copy is known by its whole-pixel size alone.
TEST(Image, KeepsOneScaledCopyAndOnlyOfADecodedPicture) {
    ImagePtr decoded = detailedPicture();
    cairo_surface_t* a = decoded->scaledSurface(73, 55);
    cairo_surface_t* b = decoded->scaledSurface(73, 55);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);  // made once
    cairo_surface_t* c = decoded->scaledSurface(50, 40);
    ASSERT_TRUE(c);
    // Holding a keeps its address taken, so a different pointer proves a different copy.
    EXPECT_NE(c, a);
    EXPECT_EQ(cairo_image_surface_get_width(c), 50);
    for (cairo_surface_t* s : {a, b, c}) cairo_surface_destroy(s);
    // An empty size gives no copy.
    EXPECT_EQ(decoded->scaledSurface(0, 10), nullptr);
    EXPECT_EQ(Image::create(37, 23)->scaledSurface(73, 55), nullptr);  // drawn into: never
}

TEST(CairoContext, TextIsDrawnInTheFillColour) {
    auto image = Image::create(60, 30);
    {
        CairoContext ctx(image);
        ctx.setFillColor(Color::blueColor());
        ctx.drawText("国国", Font::boldSystemFont(20), {0, 0, 60, 30});
    }
    // Pixels covered more than half are counted, which leaves out the faint edges of the glyphs.
    // The final count makes sure that something was drawn at all, since a blank image would pass
    // the colour check.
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
    // The rectangle spans x 2 to 27 and y 2 to 19. The path starts in the middle of the left side,
    // y 10.5, and goes round through the middles of the other sides, with one arc of radius 8 for
    // each corner.
    ctx.addRoundedRect({2, 2, 25, 17}, 8);
    ctx.drawPath(PathDrawingMode::FillStroke);
    // The name stands for the picture in the log, so the expected text does not depend on pixels.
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
