/*
 * Draws paths, pictures, gradients and text into an Image through a cairo context. Part of the
 * graphics state lives in cairo (transform, clip, line width) and part in state_ (colours,
 * opacity, shadow, clip boxes), so save and restore move both together. Opacity and colour reach
 * cairo only at the moment of painting, and a shadow is painted before the shape that casts it.
 * Pictures go through drawImage, which prefers a drawing kept by the Image and otherwise paints
 * slice by slice. Clip boxes are tracked in device pixels beside cairo's own clip, as a superset
 * of it.
 */
#include "platform/gfx/CairoContext.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/gfx/TextEngine.h"

namespace gfx {

// cr_ is created from target_'s surface, so target_ has to be declared before cr_ in the class.
CairoContext::CairoContext(std::shared_ptr<Image> target)
    : target_(std::move(target)), cr_(cairo_create(target_->surface())) {}

// Layers still open are composited first, since their content would otherwise be lost with the
// context. The flush comes last, so that code reading the surface's memory directly finds the
// finished drawing.
CairoContext::~CairoContext() {
    while (!layerAlphas_.empty()) endTransparencyLayer();
    cairo_destroy(cr_);
    cairo_surface_flush(target_->surface());
}

void CairoContext::save() {
    cairo_save(cr_);
    stack_.push_back(state_);
}

// A restore without a save is ignored: cairo would answer it by putting the context into a lasting
// error state, after which nothing more is drawn.
void CairoContext::restore() {
    if (stack_.empty()) return;
    cairo_restore(cr_);
    state_ = stack_.back();
    stack_.pop_back();
}

void CairoContext::translate(double dx, double dy) {
    cairo_translate(cr_, dx, dy);
}
void CairoContext::scale(double sx, double sy) {
    cairo_scale(cr_, sx, sy);
}
void CairoContext::concat(const AffineTransform& t) {
    // cairo's fields run xx, yx, xy, yy, x0, y0, which is the order a, b, c, d, tx, ty. The new
    // transform applies to coordinates before the one already in force.
    cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_transform(cr_, &m);
}

// Kept here rather than given to cairo; the painting methods multiply it into their colours or
// pass it to cairo as they paint, so a change affects only what is drawn afterwards.
void CairoContext::setAlpha(double alpha) {
    state_.alpha = std::clamp(alpha, 0.0, 1.0);
}
void CairoContext::setShouldAntialias(bool on) {
    state_.antialias = on;
    cairo_set_antialias(cr_, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}
void CairoContext::setFillColor(const Color& c) {
    state_.fill = c;
}
void CairoContext::setStrokeColor(const Color& c) {
    state_.stroke = c;
}
void CairoContext::setLineWidth(double width) {
    cairo_set_line_width(cr_, width);
}
// A negative blur counts as 0, and a missing colour switches the shadow off through hasShadow.
void CairoContext::setShadow(Size offset, double blur, std::optional<Color> color) {
    state_.shadowOffset = offset;
    state_.shadowBlur = std::max(0.0, blur);
    state_.shadowColor = color;
}

void CairoContext::beginPath() {
    cairo_new_path(cr_);
}
void CairoContext::moveTo(double x, double y) {
    cairo_move_to(cr_, x, y);
}
void CairoContext::lineTo(double x, double y) {
    cairo_line_to(cr_, x, y);
}

// Rounds the corner at (x1, y1): a line to the point where the arc begins, then the arc itself,
// which ends on the side towards (x2, y2). Without a current point the path starts at the corner.
// When tangentArc gives no arc, the corner stays sharp and the path simply runs to it.
void CairoContext::addArcToPoint(double x1, double y1, double x2, double y2, double radius) {
    double x0 = x1, y0 = y1;
    if (cairo_has_current_point(cr_))
        cairo_get_current_point(cr_, &x0, &y0);
    else
        cairo_move_to(cr_, x1, y1);
    auto arc = tangentArc({x0, y0}, {x1, y1}, {x2, y2}, radius);
    if (!arc) {
        cairo_line_to(cr_, x1, y1);
        return;
    }
    cairo_line_to(cr_, arc->start.x, arc->start.y);
    if (arc->negative)
        cairo_arc_negative(cr_, arc->centre.x, arc->centre.y, radius, arc->angle0, arc->angle1);
    else
        cairo_arc(cr_, arc->centre.x, arc->centre.y, radius, arc->angle0, arc->angle1);
}

void CairoContext::addRect(const Rect& r) {
    cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
}
void CairoContext::closePath() {
    cairo_close_path(cr_);
}

void CairoContext::setSource(const Color& c) {
    // Both opacities multiply: a colour of alpha 0.5 under a context alpha of 0.5 is painted at
    // 0.25.
    cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a * state_.alpha);
}

// A shadow with neither blur nor offset would lie exactly under its shape, so it is not worth a
// mask.
bool CairoContext::hasShadow() const {
    return state_.shadowColor && state_.shadowColor->a > 0 &&
           (state_.shadowBlur > 0 || state_.shadowOffset.width != 0 ||
            state_.shadowOffset.height != 0);
}

// Paints the shape as coverage into a mask of its own, blurs that, then lays the shadow colour
// through it onto the target. The extents are in device pixels, while paintShape draws in user
// coordinates, because the mask gets the same transform. The current path of cr_ is left
// untouched, which drawPath relies on.
template <typename PaintShape>
void CairoContext::drawShadow(const Rect& deviceExtents, PaintShape paintShape) {
    int margin = int(std::ceil(state_.shadowBlur)) + 2;
    int x0 = int(std::floor(deviceExtents.minX())) - margin;
    int y0 = int(std::floor(deviceExtents.minY())) - margin;
    // The extents are rounded outwards before the margin is added. For 10.2 to 20.7 with a blur of
    // 4, the margin is 6, x0 is 10 - 6 = 4 and the width is 21 + 6 - 4 = 23.
    int w = int(std::ceil(deviceExtents.maxX())) + margin - x0;
    int h = int(std::ceil(deviceExtents.maxY())) + margin - y0;
    // An empty or oversized mask means no shadow; the caller still paints the shape itself.
    if (w <= 0 || h <= 0 || w > 4 * Image::kMaxSide || h > 4 * Image::kMaxSide) return;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* m = cairo_create(mask);
    cairo_matrix_t ctm;
    cairo_get_matrix(cr_, &ctm);
    // The shift has to come before the transform: user coordinates then go through the transform
    // first and are moved in whole device pixels after it, so device pixel (x0, y0) becomes the
    // mask's (0, 0).
    cairo_translate(m, -x0, -y0);
    cairo_transform(m, &ctm);
    cairo_set_antialias(m, state_.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    paintShape(m);
    cairo_destroy(m);
    // Core Graphics' blur value is about twice the Gaussian's deviation.
    blurAlphaSurface(mask, int(std::lround(state_.shadowBlur / 2)));
    cairo_save(cr_);
    // With the identity matrix the shadow's offset counts in device pixels, whatever scale or
    // rotation is in force. The clip still applies.
    cairo_identity_matrix(cr_);
    const Color& c = *state_.shadowColor;
    cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a * state_.alpha);
    cairo_mask_surface(cr_, mask, x0 + state_.shadowOffset.width, y0 + state_.shadowOffset.height);
    cairo_restore(cr_);
    cairo_surface_destroy(mask);
}

// Paints the current path and uses it up. The order is shadow, fill, stroke, so that the stroke's
// inner half covers the edge of the fill.
void CairoContext::drawPath(PathDrawingMode mode) {
    painted_ = true;
    bool fill = mode != PathDrawingMode::Stroke, stroke = mode != PathDrawingMode::Fill;
    if (hasShadow()) {
        // The copy is in user coordinates and is replayed under the same transform, so the mask
        // gets the same outline. The line width is carried over by hand because the mask's context
        // starts with cairo's default.
        cairo_path_t* path = cairo_copy_path(cr_);
        double lw = cairo_get_line_width(cr_);
        double ux0, uy0, ux1, uy1;
        if (stroke)
            cairo_stroke_extents(cr_, &ux0, &uy0, &ux1, &uy1);
        else
            cairo_fill_extents(cr_, &ux0, &uy0, &ux1, &uy1);
        cairo_user_to_device(cr_, &ux0, &uy0);
        cairo_user_to_device(cr_, &ux1, &uy1);
        Rect ext{std::min(ux0, ux1), std::min(uy0, uy1), std::abs(ux1 - ux0), std::abs(uy1 - uy0)};
        drawShadow(ext, [&](cairo_t* m) {
            cairo_append_path(m, path);
            cairo_set_line_width(m, lw);
            if (fill) cairo_fill_preserve(m);
            if (stroke) cairo_stroke_preserve(m);
        });
        cairo_path_destroy(path);
    }
    if (fill) {
        setSource(state_.fill);
        // cairo_fill clears the path, so the preserving form is needed when a stroke still has to
        // follow.
        stroke ? cairo_fill_preserve(cr_) : cairo_fill(cr_);
    }
    if (stroke) {
        setSource(state_.stroke);
        cairo_stroke(cr_);
    }
}

namespace {

// Beyond this many boxes the clip is kept as their bounding box.
constexpr size_t kMaxClipBoxes = 32;

// The list must not be empty, since the union starts from its first box.
Rect boundsOf(const std::vector<Rect>& boxes) {
    Rect all = boxes.front();
    for (const Rect& b : boxes) all = all.unionWith(b);
    return all;
}

}  // namespace

// Has to run before cairo_clip, which clears the path these boxes are taken from. The list is
// replaced and not edited, because states saved on stack_ may share it and need the old boxes back
// on restore.
void CairoContext::narrowClipBoxes() {
    // The first clip keeps a box per sub-path (the window's dirty
    // rectangles); later ones narrow the boxes to the bounds of their path
    // (a view's rounded rectangle): still a superset of the clip, found
    // without copying the path.
    if (!state_.clipBoxes) {
        state_.clipBoxes = std::make_shared<const std::vector<Rect>>(pathDeviceBoxes());
        return;
    }
    double ux0 = 0, uy0 = 0, ux1 = 0, uy1 = 0;
    cairo_path_extents(cr_, &ux0, &uy0, &ux1, &uy1);
    double xs[4] = {ux0, ux1, ux0, ux1}, ys[4] = {uy0, uy0, uy1, uy1};
    // Each corner is mapped, since under a rotation any of them may be the outermost: a 10 by 10
    // square turned by 45 degrees spans about 14.1 each way.
    for (int k = 0; k < 4; ++k) cairo_user_to_device(cr_, &xs[k], &ys[k]);
    const double x0 = std::min({xs[0], xs[1], xs[2], xs[3]});
    const double y0 = std::min({ys[0], ys[1], ys[2], ys[3]});
    const Rect shape{x0, y0, std::max({xs[0], xs[1], xs[2], xs[3]}) - x0,
                     std::max({ys[0], ys[1], ys[2], ys[3]}) - y0};
    const std::vector<Rect>& old = *state_.clipBoxes;
    bool same = true;
    for (const Rect& b : old) same = same && b.intersection(shape) == b;
    if (same) return;  // the boxes lie inside the path's bounds: shared as they are
    std::vector<Rect> boxes;
    for (const Rect& b : old) {
        const Rect r = b.intersection(shape);
        // Boxes wholly outside the path are dropped. A list that ends up empty means that nothing
        // can be painted, unlike a null clipBoxes, which means that no clip was set.
        if (!r.isEmpty()) boxes.push_back(r);
    }
    state_.clipBoxes = std::make_shared<const std::vector<Rect>>(std::move(boxes));
}

std::vector<Rect> CairoContext::pathDeviceBoxes() const {
    // Each sub-path lies inside the hull of its points (a curve inside its
    // control points), so the device boxes of those points hold whatever
    // the path fills.
    std::vector<Rect> shape;
    cairo_path_t* path = cairo_copy_path(cr_);
    if (!path || path->status != CAIRO_STATUS_SUCCESS) {
        if (path) cairo_path_destroy(path);
        // Unknown: the whole target.
        return {Rect{0, 0, double(target_->pixelWidth()), double(target_->pixelHeight())}};
    }
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool started = false;
    auto take = [&](double x, double y) {
        cairo_user_to_device(cr_, &x, &y);
        if (!started) {
            x0 = x1 = x, y0 = y1 = y;
            started = true;
            return;
        }
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    };
    auto finish = [&] {
        // A sub-path without width or height encloses no area and adds no box.
        if (started && x1 > x0 && y1 > y0) shape.push_back({x0, y0, x1 - x0, y1 - y0});
        started = false;
    };
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& d = path->data[i];
        if (d.header.type == CAIRO_PATH_MOVE_TO) finish();
        // An element's length counts its header too, so its points sit at 1 to length - 1: one for
        // a move or a line, three for a curve, none for a close.
        for (int k = 1; k < d.header.length; ++k)
            take(path->data[i + k].point.x, path->data[i + k].point.y);
    }
    finish();
    cairo_path_destroy(path);
    // 33 dirty rectangles thus become one box around them all, which keeps later narrowing and
    // clipRects cheap at the price of a looser superset.
    if (shape.size() > kMaxClipBoxes) shape = {boundsOf(shape)};
    return shape;
}

void CairoContext::clip() {
    narrowClipBoxes();
    cairo_clip(cr_);
}

// Discards a path under construction, as the rectangle must be the only thing clipped to.
void CairoContext::clipToRect(const Rect& r) {
    cairo_new_path(cr_);
    addRect(r);
    narrowClipBoxes();
    cairo_clip(cr_);
}

// Converts the tracked device boxes to the user coordinates of the transform in force now, which
// may differ from the one at the time of clipping. No value means that no clip was set or the
// context has failed, so a caller cannot rule out any area then. An empty list means that nothing
// is visible.
std::optional<std::vector<Rect>> CairoContext::clipRects() const {
    if (!state_.clipBoxes || cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    std::vector<Rect> out;
    out.reserve(state_.clipBoxes->size());
    for (const Rect& box : *state_.clipBoxes) {
        // A device pixel more round each: the pixels its edges touch.
        const Rect b = box.inset(-1, -1);
        // Under a scale of 2, a box from 10 to 20 grows to 9 to 21 and comes out as 4.5 to 10.5.
        // Under a rotation the result is the box around the turned one, hence larger.
        double xs[4] = {b.minX(), b.maxX(), b.minX(), b.maxX()};
        double ys[4] = {b.minY(), b.minY(), b.maxY(), b.maxY()};
        for (int k = 0; k < 4; ++k) cairo_device_to_user(cr_, &xs[k], &ys[k]);
        const double ux0 = std::min({xs[0], xs[1], xs[2], xs[3]});
        const double uy0 = std::min({ys[0], ys[1], ys[2], ys[3]});
        const double ux1 = std::max({xs[0], xs[1], xs[2], xs[3]});
        const double uy1 = std::max({ys[0], ys[1], ys[2], ys[3]});
        out.push_back({ux0, uy0, ux1 - ux0, uy1 - uy0});
    }
    return out;
}

// The transform from user coordinates to device pixels, given only while no shadow is set and
// antialiasing is on. The context's opacity is not part of the answer.
std::optional<AffineTransform> CairoContext::pixelTransform() const {
    if (hasShadow() || !state_.antialias || cairo_status(cr_) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return AffineTransform{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

// In user coordinates. Without a clip, cairo answers with the extent of the surface.
std::optional<Rect> CairoContext::clipBoundingBox() const {
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

void CairoContext::fillRect(const Rect& r) {
    cairo_new_path(cr_);
    addRect(r);
    drawPath(PathDrawingMode::Fill);
}

// Makes the pixels transparent within the current clip, ignoring fill colour, opacity and shadow.
// The operator is set between save and restore, since it would otherwise turn later drawing into
// erasing.
void CairoContext::clearRect(const Rect& r) {
    cairo_save(cr_);
    cairo_new_path(cr_);
    addRect(r);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void CairoContext::drawLinearGradient(const std::vector<GradientStop>& stops, Point start,
                                      Point end) {
    if (stops.empty()) return;
    painted_ = true;
    cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    for (const GradientStop& s : stops)
        cairo_pattern_add_color_stop_rgba(p, s.location, s.color.r, s.color.g, s.color.b,
                                          s.color.a * state_.alpha);
    // Nothing is painted before the start or past the end of the gradient. Across its direction it
    // fills the whole clip, so a caller bounds it by clipping first.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
    cairo_new_path(cr_);
    cairo_set_source(cr_, p);
    cairo_paint(cr_);
    cairo_pattern_destroy(p);
}

namespace {

// One slice of a picture into dest under cr's transform.
void paintSlice(cairo_t* cr, const Image& image, const Rect& source, const Rect& dest,
                double alpha) {
    const bool whole = source.x() == 0 && source.y() == 0 && source.width() == image.pixelWidth() &&
                       source.height() == image.pixelHeight();
    cairo_save(cr);
    cairo_new_path(cr);
    // A sharp clip: neighbouring slices at fractional positions then share
    // each pixel of their edge exactly, with no seam between them.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, dest.x(), dest.y(), dest.width(), dest.height());
    cairo_clip(cr);
    cairo_translate(cr, dest.x(), dest.y());
    // Makes one unit a source pixel: a slice 10 pixels wide going into 30 units is drawn at a
    // scale of 3, with its corner at the origin.
    cairo_scale(cr, dest.width() / source.width(), dest.height() / source.height());
    // Sample only inside the slice, padding its edge pixels, so neighbours do
    // not bleed in and a stretched band repeats its own colour. A slice that
    // is the whole picture is the picture itself: Cairo pads a part of a
    // picture by copying that part first, on every draw.
    cairo_surface_t* sub =
        whole ? cairo_surface_reference(image.surface())
              : cairo_surface_create_for_rectangle(image.surface(), source.x(), source.y(),
                                                   source.width(), source.height());
    cairo_set_source_surface(cr, sub, 0, 0);
    // Filter and extend belong to the source pattern and not to the context, so they must be set
    // after cairo_set_source_surface, which installs a new one.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr, alpha);
    // Both branches above hand over a reference, so one release fits either.
    cairo_surface_destroy(sub);
    cairo_restore(cr);
}

// Where a rectangle lands in device pixels under a plain scale and move,
// when all its sides fall on whole pixels.
struct PixelPlace {
    int x, y, width, height;
};
// A rectangle's sides in device space under a plain scale and move (none
// under a rotation, skew or flip), with the scale.
struct DeviceEdges {
    double x0, y0, x1, y1, scaleX, scaleY;
};
std::optional<DeviceEdges> deviceEdges(cairo_t* cr, const Rect& r) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return std::nullopt;
    return DeviceEdges{m.xx * r.minX() + m.x0,
                       m.yy * r.minY() + m.y0,
                       m.xx * r.maxX() + m.x0,
                       m.yy * r.maxY() + m.y0,
                       m.xx,
                       m.yy};
}

std::optional<PixelPlace> wholePixels(cairo_t* cr, const Rect& r) {
    const std::optional<DeviceEdges> d = deviceEdges(cr, r);
    if (!d) return std::nullopt;
    // Allows for rounding in the matrix arithmetic: a side at 0.1 * 30 comes out as
    // 3.0000000000000004 and still counts as whole.
    constexpr double kWhole = 1e-6;
    for (double v : {d->x0, d->x1, d->y0, d->y1})
        if (std::abs(v - std::round(v)) > kWhole) return std::nullopt;
    const int px = int(std::lround(d->x0)), py = int(std::lround(d->y0));
    // The size is the difference of the rounded sides, so rectangles that share a side also share
    // its pixel column, with no gap or overlap.
    return PixelPlace{px, py, int(std::lround(d->x1)) - px, int(std::lround(d->y1)) - py};
}

}  // namespace

// True when one picture pixel covers one device pixel: a picture 32 pixels wide in a rectangle 16
// units wide under a scale of 2. The comparison is exact, so a size off by a fraction counts as
// scaled.
bool CairoContext::atOwnSize(const Image& image, const Rect& rect) const {
    const std::optional<DeviceEdges> d = deviceEdges(cr_, rect);
    return d && d->scaleX * rect.width() == image.pixelWidth() &&
           d->scaleY * rect.height() == image.pixelHeight();
}

// Copies a ready-made surface to a device position, one pixel to one, so nearest sampling loses
// nothing. The context's opacity is applied here, which lets one kept surface serve at any
// opacity.
void CairoContext::paintPixels(cairo_surface_t* pixels, int x, int y, int width, int height) {
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr_, x, y, width, height);
    cairo_clip(cr_);
    cairo_set_source_surface(cr_, pixels, x, y);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_paint_with_alpha(cr_, state_.alpha);
    cairo_restore(cr_);
}

// False means that nothing was drawn and the caller must paint by another way. A picture already
// of the right size is declined too, since it needs no scaled copy.
bool CairoContext::drawScaledCopy(const Image& image, const Rect& dest) {
    // Only a plain scale and move, onto whole device pixels, of another size.
    const std::optional<PixelPlace> at = wholePixels(cr_, dest);
    if (!at || (at->width == image.pixelWidth() && at->height == image.pixelHeight())) return false;
    cairo_surface_t* scaled = image.scaledSurface(at->width, at->height);
    if (!scaled) return false;
    paintPixels(scaled, at->x, at->y, at->width, at->height);
    cairo_surface_destroy(scaled);
    return true;
}

// Draws the sliced picture once into a surface held by the Image and from then on only copies it.
// False means that nothing was drawn, as under a rotation or flip or when the Image gives no
// surface.
bool CairoContext::drawKeptSlices(const Image& image, const Rect& rect) {
    const std::optional<DeviceEdges> d = deviceEdges(cr_, rect);
    if (!d) return false;
    const double x0 = d->x0, x1 = d->x1, y0 = d->y0, y1 = d->y1;
    // Where it lands within a pixel, in 64ths: places alike to the eye (the
    // same picture at 36.4 and at 786.4) share one drawing.
    constexpr double kSteps = 64;
    const double qx = std::round(x0 * kSteps) / kSteps, qy = std::round(y0 * kSteps) / kSteps;
    // 36.4 rounds to 2330 / 64 = 36.40625, so px is 36 and the fraction 0.40625. 786.4 gives the
    // same fraction with px 786, hence the same key.
    const int px = int(std::floor(qx)), py = int(std::floor(qy));
    Image::DrawingKey key;
    key.scaleX = d->scaleX;
    key.scaleY = d->scaleY;
    key.fractionX = qx - px;
    key.fractionY = qy - py;
    // A fraction of 0.40625 and a width of 20 need 21 pixels. The small deduction keeps a rounding
    // error from adding an empty column when the sum is really whole.
    key.width = int(std::ceil(key.fractionX + (x1 - x0) - 1e-6));
    key.height = int(std::ceil(key.fractionY + (y1 - y0) - 1e-6));
    // The size in user units belongs in the key because sliceImage lays the slices out in those
    // units.
    key.drawnWidth = rect.width();
    key.drawnHeight = rect.height();
    // Slices drawn as they would be here, the box's corner at the copy's:
    // the same device pixels, each sampled at the same place.
    const Rect local{0, 0, rect.width(), rect.height()};
    // The callback holds references to locals, so it must run before this method returns. It
    // paints at full opacity, as paintPixels applies the context's own.
    cairo_surface_t* kept = image.keptDrawing(key, [&image, &local, &key](cairo_t* cr) {
        cairo_translate(cr, key.fractionX, key.fractionY);
        cairo_scale(cr, key.scaleX, key.scaleY);
        for (const ImageSlice& s : sliceImage(image, local))
            paintSlice(cr, image, s.source, s.dest, 1);
    });
    if (!kept) return false;
    paintPixels(kept, px, py, key.width, key.height);
    cairo_surface_destroy(kept);
    return true;
}

// Empty rectangles are turned away first, since paintSlice divides by the source's size.
void CairoContext::drawImageSlice(const Image& image, const Rect& source, const Rect& dest) {
    if (source.isEmpty() || dest.isEmpty()) return;
    const bool whole = source.x() == 0 && source.y() == 0 && source.width() == image.pixelWidth() &&
                       source.height() == image.pixelHeight();
    // A decoded picture drawn whole at another size: its scaled copy, made
    // once, instead of scaling it on every draw.
    if (whole && image.isDecoded() && drawScaledCopy(image, dest)) return;
    paintSlice(cr_, image, source, dest, state_.alpha);
}

// Paints the shadow, then takes the cheapest way that fits: the kept drawing of the slices, or
// else each slice by itself, where a whole picture may still use its scaled copy.
void CairoContext::drawImage(const Image& image, const Rect& rect) {
    painted_ = true;
    if (hasShadow()) {
        Rect ext = rect;
        double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
        cairo_user_to_device(cr_, &x0, &y0);
        cairo_user_to_device(cr_, &x1, &y1);
        ext = {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
        // The mask stores only alpha, so the picture's transparent parts cast no shadow and its
        // colours do not matter.
        drawShadow(ext, [&](cairo_t* m) {
            cairo_rectangle(m, rect.x(), rect.y(), rect.width(), rect.height());
            cairo_clip(m);
            cairo_translate(m, rect.x(), rect.y());
            cairo_scale(m, rect.width() / image.pixelWidth(), rect.height() / image.pixelHeight());
            cairo_set_source_surface(m, image.surface(), 0, 0);
            cairo_paint(m);
        });
    }
    // A decoded picture stretched, or scaled between pixels: its slices as
    // drawn there before, instead of sampling each of them again. (Whole on
    // whole pixels it is its own copy, or its scaled one; at its own size
    // between pixels it is moving, as a slide moves it, or seldom drawn.)
    if (image.isDecoded() && !rect.isEmpty() &&
        (image.isStretchable() || (!wholePixels(cr_, rect) && !atOwnSize(image, rect))) &&
        drawKeptSlices(image, rect))
        return;
    for (const ImageSlice& s : sliceImage(image, rect)) drawImageSlice(image, s.source, s.dest);
}

void CairoContext::drawText(const std::string& text, const Font& font, const Rect& rect,
                            TextAlignment alignment, LineBreakMode mode, int numberOfLines) {
    if (!text.empty()) painted_ = true;
    // Drops any path left over, so that text drawing starts from a clean one.
    cairo_new_path(cr_);
    if (hasShadow() && !text.empty()) {
        // The glyphs' own coverage (colour emoji too) is the shadow's shape.
        double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
        cairo_user_to_device(cr_, &x0, &y0);
        cairo_user_to_device(cr_, &x1, &y1);
        Rect ext{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
        drawShadow(ext, [&](cairo_t* m) {
            // Opaque, because the mask should hold the plain coverage; the shadow's colour and the
            // context's opacity come in once, when drawShadow lays it down.
            cairo_set_source_rgba(m, 0, 0, 0, 1);
            TextEngine::shared().draw(m, text, font, rect, alignment, mode, numberOfLines);
        });
    }
    setSource(state_.fill);
    TextEngine::shared().draw(cr_, text, font, rect, alignment, mode, numberOfLines);
}

// Sends what follows to a temporary surface until endTransparencyLayer, so that overlapping shapes
// fade as one picture. cairo_push_group also saves cairo's state, so saves and restores made
// inside a layer must balance before it ends.
void CairoContext::beginTransparencyLayer(double alpha) {
    cairo_push_group(cr_);
    layerAlphas_.push_back(std::clamp(alpha, 0.0, 1.0));
}

// Closes the innermost layer, painting it with the opacity given at its start. A call with no
// layer open does nothing, which avoids an unmatched pop in cairo.
void CairoContext::endTransparencyLayer() {
    if (layerAlphas_.empty()) return;
    cairo_pop_group_to_source(cr_);
    cairo_paint_with_alpha(cr_, layerAlphas_.back());
    layerAlphas_.pop_back();
}

// Blurs in place with three rounds of a box average, which together come close to a Gaussian. It
// steps through the memory byte by byte, so the surface must be an A8 image. A radius of 0 or less
// leaves it unchanged.
void blurAlphaSurface(cairo_surface_t* surface, int radius) {
    if (radius <= 0) return;
    // cairo requires a flush before its memory is touched directly, and cairo_surface_mark_dirty
    // afterwards, or it may go on using stale content.
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<int> line(std::max(w, h));
    std::vector<unsigned char> out(std::max(w, h));
    int span = 2 * radius + 1;
    auto pass = [&](unsigned char* base, int count, int step) {
        // Works from a copy, because the sliding sum still has to subtract original values after
        // their places have been averaged.
        for (int i = 0; i < count; ++i) line[i] = base[size_t(i) * step];
        int sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < count) ? line[i] : 0;
        for (int i = 0; i < count; ++i) {
            // Places beyond the ends count as 0, so the shape fades out there. With radius 1, 0 0
            // 90 0 0 becomes 0 30 30 30 0, and the next round gives 10 20 30 20 10. The sum is at
            // most 255 times span, so the quotient fits a byte.
            out[i] = static_cast<unsigned char>(sum / span);
            // Moves the window one place on, so the cost per pixel stays the same however large
            // the radius is.
            int add = i + radius + 1, drop = i - radius;
            if (add < count) sum += line[add];
            if (drop >= 0) sum -= line[drop];
        }
        for (int i = 0; i < count; ++i) base[size_t(i) * step] = out[i];
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < h; ++y) pass(data + size_t(y) * stride, w, 1);
        // A column is walked by stepping a full stride, which may be wider than w because cairo
        // pads its rows.
        for (int x = 0; x < w; ++x) pass(data + x, h, stride);
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace gfx
