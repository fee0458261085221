/*
 * Paints the badge from back to front: optional shadow, filled and outlined pill, text, gloss. The
 * measured text width sets the horizontal layout, and currentFillColor picks the fill at the
 * moment of the draw. Shadow, line and clip settings are put between save and restore, so they do
 * not leak into the next step.
 */
#include "app/widgets/UIBadgeView.h"

#include <cmath>

using gfx::Color;
using ui::Rect;

UIBadgeView::UIBadgeView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
}

void UIBadgeView::setBadgeString(const std::string& text) {
    badgeString_ = text;
    setNeedsDisplay();
}

void UIBadgeView::setShadowEnabled(bool on) {
    shadowEnabled_ = on;
    setNeedsDisplay();
}

// The cell is looked up again on each call; once it is gone, the normal colour applies.
Color UIBadgeView::currentFillColor() const {
    auto cell = parent_.lock();
    if (cell && (cell->isHighlighted() || cell->isSelected()))
        return badgeColorHighlighted_.value_or(Color::whiteColor());
    return badgeColor_.value_or(defaultBadgeColor());
}

void UIBadgeView::drawRoundedRect(const Rect& r, gfx::Context& ctx, double radius) {
    ctx.beginPath();
    // Starting in the middle of an edge gives the first arc a straight line to leave from; a start
    // on the corner itself would give it no tangent.
    ctx.moveTo(r.minX(), r.midY());
    ctx.addArcToPoint(r.minX(), r.minY(), r.midX(), r.minY(), radius);
    ctx.addArcToPoint(r.maxX(), r.minY(), r.maxX(), r.midY(), radius);
    ctx.addArcToPoint(r.maxX(), r.maxY(), r.midX(), r.maxY(), radius);
    ctx.addArcToPoint(r.minX(), r.maxY(), r.minX(), r.midY(), radius);
    ctx.closePath();
}

double UIBadgeView::textWidth() const {
    return badgeString_.empty() ? 0 : gfx::measureText(badgeString_, font_).width;
}

void UIBadgeView::drawRect(gfx::Context& ctx, const Rect&) {
    double t = textWidth();
    // For a text 8 wide, width becomes 24 and w 21: the pill's path spans x 2 to 19 and the text
    // starts at (21 - 8) / 2 + 0.5 = 7. The cast drops the fraction, so a text 8.6 wide also gives
    // 24.
    width = static_cast<unsigned>(t + 16);
    const double w = t + 13;
    const Color fill = currentFillColor();

    if (shadowEnabled_) {
        ctx.save();
        ctx.clearRect({0, 0, w, 21});
        ctx.setShadow({0, 3}, 2, Color::rgba(0, 0, 1, 1));
        ctx.setFillColor(Color::whiteColor());
        drawRoundedRect({2, 1, w - 4, 18}, ctx, 8);
        ctx.fillPath();
        ctx.restore();
    }

    ctx.save();
    ctx.setShouldAntialias(true);
    ctx.setLineWidth(2);
    ctx.setAlpha(1);
    ctx.setStrokeColor(Color::whiteColor());
    ctx.setFillColor(fill);
    // The stroke is 2 wide and centred on the path, so the outline covers y 1 to 20.
    drawRoundedRect({2, 2, w - 4, 17}, ctx, 8);
    ctx.drawPath(gfx::PathDrawingMode::FillStroke);
    ctx.restore();

    const double x0 = (w - t) * 0.5 + 0.5;
    ctx.setFillColor(Color::whiteColor());
    // The text box starts at 1 as the system's does; the fonts here set
    // figures higher in their line, so it drops a little to centre them in
    // the pill.
    constexpr double kFigureDrop = 1.25;
    ctx.drawText(badgeString_, font_, {x0, 1 + kFigureDrop, w, 21}, gfx::TextAlignment::Left,
                 gfx::LineBreakMode::Clip, 1);

    // Gloss over the upper half.
    ctx.save();
    const Rect g{2, 1, w - 4, 10.5};
    ctx.beginPath();
    ctx.moveTo(g.minX(), g.midY());
    ctx.addArcToPoint(g.minX(), g.minY(), g.midX(), g.minY(), 8);
    ctx.addArcToPoint(g.maxX(), g.minY(), g.maxX(), g.midY(), 8);
    ctx.addArcToPoint(g.maxX(), g.maxY(), g.midX(), g.maxY(), 4);
    ctx.addArcToPoint(g.minX(), g.maxY(), g.minX(), g.midY(), 4);
    ctx.closePath();
    ctx.clip();
    static const double stops[9][2] = {{1.0, 0},    {0.55, 0.1},  {0.2, 0.25},
                                       {0.2, 0.4},  {0.15, 0.45}, {0.1, 0.5},
                                       {0.1, 0.65}, {0.05, 0.75}, {0.05, 1.0}};
    std::vector<gfx::GradientStop> gradient;
    // The table holds alpha first and position second, the reverse of what a stop takes.
    for (const auto& s : stops) gradient.push_back({s[1], Color::white(1, s[0])});
    // The gradient runs down to y 42 but the clip ends at 11.5, about a quarter of the way, so the
    // alpha seen falls from 1 at the top to roughly 0.2 at the lower edge.
    ctx.drawLinearGradient(gradient, {x0, 1}, {x0, 42});
    ctx.restore();
}

void UIBadgeView::describe(std::string& out) const {
    out += " badge=\"" + badgeString_ + "\" width=" + std::to_string(width);
}
