/*
 * Checks rectangles, affine transforms, number formatting and the tangent arcs that round a
 * corner. Comparisons are exact where the arithmetic is, and carry a small tolerance where
 * inversion or trigonometry may round. Corners that have an arc share one parameterized body;
 * inputs without one are tested apart, since they leave no points to compare.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/gfx/Context.h"
#include "platform/gfx/Geometry.h"

using namespace gfx;

TEST(Geometry, RectEdgesAndInsets) {
    Rect r{10, 20, 30, 40};
    EXPECT_EQ(r.maxX(), 40);
    EXPECT_EQ(r.midY(), 40);
    // Insets run top, left, bottom, right: x is 10+2, y is 20+1, width is 30-2-4 = 24 and height
    // is 40-1-3 = 36.
    EXPECT_EQ(r.inset(EdgeInsets{1, 2, 3, 4}), Rect(12, 21, 24, 36));
    EXPECT_TRUE(r.contains({10, 20}));
    EXPECT_FALSE(r.contains({40, 20}));  // right edge is outside
    EXPECT_EQ(r.intersection({30, 50, 100, 100}), Rect(30, 50, 10, 10));
    EXPECT_TRUE(r.intersection({100, 100, 1, 1}).isEmpty());
}

TEST(Geometry, TransformConcatInvertAndBoundingBox) {
    AffineTransform s = AffineTransform::makeScale(2, 3);
    AffineTransform t = AffineTransform::makeTranslation(5, 7);
    AffineTransform st = s.concat(t);  // scale first, then translate
    // (1, 1) scales to (2, 3) and then moves to (7, 10); the opposite order would give (12, 24).
    EXPECT_EQ(st.apply(Point{1, 1}), Point(7, 10));
    Point back = st.inverted().apply(Point{7, 10});
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);
    EXPECT_EQ(s.apply(Rect{-1, -1, 2, 2}), Rect(-2, -3, 4, 6));
    // A transformed rectangle is the box around its turned corners, so a quarter turn makes 4x2
    // into 2x4.
    Rect rotated = AffineTransform::makeRotation(std::numbers::pi / 2).apply(Rect{0, 0, 4, 2});
    EXPECT_NEAR(rotated.width(), 2, 1e-9);
    EXPECT_NEAR(rotated.height(), 4, 1e-9);
}

TEST(Geometry, NumbersPrintShortAndStable) {
    EXPECT_EQ(formatNumber(12.5), "12.5");
    EXPECT_EQ(formatNumber(3), "3");
    // A value that rounds to zero must also lose its minus sign.
    EXPECT_EQ(formatNumber(-0.0000001), "0");
    EXPECT_EQ(toString(Rect{1, 2.25, 3, 4}), "(1,2.25,3,4)");
}

struct ArcCase {
    Point p0, p1, p2;
    double radius;
    Point start, end, centre;
    bool negative;
};

class TangentArcTest : public ::testing::TestWithParam<ArcCase> {};

// At a right angle both tangent points lie one radius from p1: radius 4 at (0, 0) gives (0, 4) and
// (4, 0).
TEST_P(TangentArcTest, TangentPointsAndCentre) {
    const ArcCase& c = GetParam();
    auto arc = tangentArc(c.p0, c.p1, c.p2, c.radius);
    ASSERT_TRUE(arc);
    EXPECT_NEAR(arc->start.x, c.start.x, 1e-9);
    EXPECT_NEAR(arc->start.y, c.start.y, 1e-9);
    EXPECT_NEAR(arc->end.x, c.end.x, 1e-9);
    EXPECT_NEAR(arc->end.y, c.end.y, 1e-9);
    EXPECT_NEAR(arc->centre.x, c.centre.x, 1e-9);
    EXPECT_NEAR(arc->centre.y, c.centre.y, 1e-9);
    EXPECT_EQ(arc->negative, c.negative);
}

INSTANTIATE_TEST_SUITE_P(Corners, TangentArcTest,
                         ::testing::Values(
                             // Top-left corner of a rounded rectangle walked clockwise on screen.
                             ArcCase{{0, 10}, {0, 0}, {10, 0}, 4, {0, 4}, {4, 0}, {4, 4}, false},
                             // Top-right corner.
                             ArcCase{
                                 {10, 0}, {20, 0}, {20, 10}, 4, {16, 0}, {20, 4}, {16, 4}, false},
                             // The same corner walked the other way turns the other sense.
                             ArcCase{{10, 0}, {0, 0}, {0, 10}, 4, {4, 0}, {0, 4}, {4, 4}, true},
                             // A radius larger than the sides still gives the tangent geometry.
                             ArcCase{{0, 2}, {0, 0}, {2, 0}, 8, {0, 8}, {8, 0}, {8, 8}, false}));

TEST(TangentArc, CollinearOrZeroRadiusGivesNone) {
    EXPECT_FALSE(tangentArc({0, 0}, {5, 0}, {10, 0}, 3));
    EXPECT_FALSE(tangentArc({0, 0}, {0, 5}, {5, 5}, 0));
    // With p0 equal to p1 the first side has no direction.
    EXPECT_FALSE(tangentArc({0, 0}, {0, 0}, {5, 5}, 3));
}
