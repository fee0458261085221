// A drawing context in the manner of Core Graphics: a current path, fill and
// stroke state, a shadow and a clip, saved and restored as one state. Two back
// ends: CairoContext draws into a picture, RecordingContext logs each call
// for exact-geometry tests. y grows downwards.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace gfx {

enum class PathDrawingMode { Fill, Stroke, FillStroke };

struct GradientStop {
    double location;
    Color color;
};

class Context {
  public:
    virtual ~Context() = default;

    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(double dx, double dy) = 0;
    virtual void scale(double sx, double sy) = 0;
    virtual void concat(const AffineTransform& t) = 0;

    virtual void setAlpha(double alpha) = 0;
    virtual void setShouldAntialias(bool on) = 0;
    virtual void setFillColor(const Color& c) = 0;
    virtual void setStrokeColor(const Color& c) = 0;
    virtual void setLineWidth(double width) = 0;
    // blur 0 and no colour turn the shadow off.
    virtual void setShadow(Size offset, double blur, std::optional<Color> color) = 0;

    virtual void beginPath() = 0;
    virtual void moveTo(double x, double y) = 0;
    virtual void lineTo(double x, double y) = 0;
    // A line from the current point towards (x1, y1) and an arc of that radius
    // tangent to both (current -> p1) and (p1 -> p2).
    virtual void addArcToPoint(double x1, double y1, double x2, double y2, double radius) = 0;
    virtual void addRect(const Rect& r) = 0;
    virtual void closePath() = 0;
    virtual void drawPath(PathDrawingMode mode) = 0;
    void fillPath() { drawPath(PathDrawingMode::Fill); }
    void strokePath() { drawPath(PathDrawingMode::Stroke); }
    // Intersects the clip with the current path, which is then cleared.
    virtual void clip() = 0;
    virtual void clipToRect(const Rect& r) = 0;
    // The clip's bounding box in user space; nullopt when this context cannot
    // tell (then everything counts as inside it).
    virtual std::optional<Rect> clipBoundingBox() const { return std::nullopt; }
    // Rectangles in user space whose union holds the clip and every pixel
    // its edges touch (it may hold more: a rounded clip counts as its
    // bounding box); nullopt when this context cannot tell. What a view draws outside them is never
    // seen, so a view may prepare only what lies inside.
    virtual std::optional<std::vector<Rect>> clipRects() const { return std::nullopt; }
    // The current transform from user space to the target's pixels, when a
    // picture of what would be drawn (antialiased, without a shadow) drawn
    // there instead lands the same pixels; nullopt when this context cannot
    // tell or it would not.
    virtual std::optional<AffineTransform> pixelTransform() const { return std::nullopt; }

    virtual void fillRect(const Rect& r) = 0;
    virtual void clearRect(const Rect& r) = 0;
    // Fills the current clip with a linear gradient from start to end,
    // painting nothing beyond the two ends.
    virtual void drawLinearGradient(const std::vector<GradientStop>& stops, Point start,
                                    Point end) = 0;
    // Draws the picture into rect, in nine slices when it is stretchable.
    virtual void drawImage(const Image& image, const Rect& rect) = 0;
    // Text from the top of rect, in the fill colour.
    virtual void drawText(const std::string& text, const Font& font, const Rect& rect,
                          TextAlignment alignment = TextAlignment::Left,
                          LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0) = 0;

    // Everything drawn until the end is composited once with this alpha.
    virtual void beginTransparencyLayer(double alpha) = 0;
    virtual void endTransparencyLayer() = 0;

    // A rounded rectangle path (the view layer's corner radius).
    void addRoundedRect(const Rect& r, double radius);
};

// The tangent arc of addArcToPoint: from p0 along p0->p1 and then p1->p2.
// Nothing when the points are collinear or the radius is 0 (a straight line
// to p1 then).
struct TangentArc {
    Point start;  // first tangent point
    Point end;    // second tangent point
    Point centre;
    double angle0;
    double angle1;
    bool negative;  // decreasing angles (counter-clockwise on screen)
};
std::optional<TangentArc> tangentArc(Point p0, Point p1, Point p2, double radius);

}  // namespace gfx
