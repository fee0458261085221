// Plane geometry of the UI layer: points, sizes, rectangles, insets and the
// affine transform views carry. Points are in view coordinates, y downwards.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

namespace gfx {

struct Point {
    double x = 0;
    double y = 0;
    constexpr Point() = default;
    constexpr Point(double x_, double y_) : x(x_), y(y_) {}
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    constexpr Size() = default;
    constexpr Size(double w, double h) : width(w), height(h) {}
    bool operator==(const Size&) const = default;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

// Width and height may be negative: the min and max accessors put the edges in order, while x(),
// width() and the mid points use the values as stored.
struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}
    bool operator==(const Rect&) const = default;

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    // With origin 10 and width -4, minX() is 6 and maxX() is 10.
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    // Half-open, so a point on the border between two adjoining rectangles lies in only one of
    // them: with x 0 and width 10, 0 is inside and 10 is not.
    bool contains(Point p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    // Nothing stops the size at zero: insets of 6 on both sides of a width of 10 leave -2, which
    // isEmpty() reports.
    Rect inset(const EdgeInsets& i) const {
        return {origin.x + i.left, origin.y + i.top, size.width - i.left - i.right,
                size.height - i.top - i.bottom};
    }
    Rect inset(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    Rect offset(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }
    // Works on ordered edges, so the result has no negative size. Rectangles that merely touch do
    // not overlap; the result is then the zero rectangle at (0, 0), not one at the shared edge.
    Rect intersection(const Rect& o) const {
        double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
        double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        if (x1 <= x0 || y1 <= y0) return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // An empty operand is left out wherever it lies, so a union can start from a default Rect
    // without pulling in the point (0, 0).
    Rect unionWith(const Rect& o) const {
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
        double x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
    bool intersects(const Rect& o) const { return !intersection(o).isEmpty(); }
};

// x' = a x + c y + tx, y' = b x + d y + ty (the layout Core Graphics uses).
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform makeTranslation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    // With y downwards a positive angle turns clockwise on screen: a quarter turn takes (1, 0) to
    // (0, 1).
    static AffineTransform makeRotation(double radians) {
        double c = std::cos(radians), s = std::sin(radians);
        return {c, s, -s, c, 0, 0};
    }
    bool operator==(const AffineTransform&) const = default;
    bool isIdentity() const { return *this == AffineTransform{}; }
    // This transform followed by t.
    AffineTransform concat(const AffineTransform& t) const {
        // Order matters: a move by 10 followed by a scale of 2 has tx 20, the other way round tx
        // 10.
        return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
                c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
    }
    AffineTransform inverted() const {
        double det = a * d - b * c;
        // A transform that flattens the plane, such as a scale of 0, has no inverse and comes back
        // unchanged; a caller cannot tell this from the result alone.
        if (det == 0) return *this;
        return {
            d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // A size is a difference, not a place, so tx and ty are left out. A rotation can make either
    // part negative.
    Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // The bounding box of the transformed rectangle.
    Rect apply(const Rect& r) const {
        // All four corners are needed, as a rotation can make any of them the extreme one: a 10x10
        // square turned by 45 degrees has a box about 14.14 wide.
        Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                      apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const Point& q : p) {
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

// Stable short texts for dumps and logs ("12.5" not "12.500000").
std::string formatNumber(double v);
std::string toString(Point p);
std::string toString(Size s);
std::string toString(const Rect& r);

// For test failure messages.
template <typename Stream>
Stream& operator<<(Stream& out, const Rect& r) {
    out << toString(r);
    return out;
}
template <typename Stream>
Stream& operator<<(Stream& out, const Point& p) {
    out << toString(p);
    return out;
}
template <typename Stream>
Stream& operator<<(Stream& out, const Size& s) {
    out << toString(s);
    return out;
}

}  // namespace gfx
