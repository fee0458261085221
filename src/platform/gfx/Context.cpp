/*
 * Builds a rounded rectangle out of the virtual path calls, so a back end gets it from its own
 * addArcToPoint, and works out the arc tangent to two lines as plain numbers.
 */
#include "platform/gfx/Context.h"

#include <algorithm>
#include <cmath>

namespace gfx {

void Context::addRoundedRect(const Rect& r, double radius) {
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    if (radius <= 0) {
        addRect(r);
        return;
    }
    // The radius is at most half a side, so mid-edge is never past the first tangent point; the
    // corners then run clockwise on screen.
    moveTo(r.minX(), r.midY());
    addArcToPoint(r.minX(), r.minY(), r.midX(), r.minY(), radius);
    addArcToPoint(r.maxX(), r.minY(), r.maxX(), r.midY(), radius);
    addArcToPoint(r.maxX(), r.maxY(), r.midX(), r.maxY(), radius);
    addArcToPoint(r.minX(), r.maxY(), r.minX(), r.midY(), radius);
    closePath();
}

std::optional<TangentArc> tangentArc(Point p0, Point p1, Point p2, double radius) {
    double ux = p0.x - p1.x, uy = p0.y - p1.y;
    double vx = p2.x - p1.x, vy = p2.y - p1.y;
    double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    if (radius <= 0 || lu == 0 || lv == 0) return std::nullopt;
    ux /= lu, uy /= lu, vx /= lv, vy /= lv;
    double cross = ux * vy - uy * vx;
    if (std::abs(cross) < 1e-12) return std::nullopt;
    double cosTheta = std::clamp(ux * vx + uy * vy, -1.0, 1.0);
    double theta = std::acos(cosTheta);  // angle at p1 between the two lines
    // At a right angle tan(45°) is 1, so radius 5 puts both tangent points 5 from p1.
    double dist = radius / std::tan(theta / 2);
    TangentArc arc;
    arc.start = {p1.x + ux * dist, p1.y + uy * dist};
    arc.end = {p1.x + vx * dist, p1.y + vy * dist};
    double bx = ux + vx, by = uy + vy, lb = std::hypot(bx, by);
    // The centre lies on the bisector; at that right angle h is 5 / sin(45°), about 7.07.
    double h = radius / std::sin(theta / 2);
    arc.centre = {p1.x + bx / lb * h, p1.y + by / lb * h};
    arc.angle0 = std::atan2(arc.start.y - arc.centre.y, arc.start.x - arc.centre.x);
    arc.angle1 = std::atan2(arc.end.y - arc.centre.y, arc.end.x - arc.centre.x);
    // The arc runs the short way round, the sense given by the turn at p1.
    arc.negative = cross > 0;
    return arc;
}

}  // namespace gfx
