// Drawing the manifest's pictures so that each looks like what its name says:
// backgrounds as scenes, buttons as raised plates with room for a title,
// icons as symbols, faces as faces, eggs as eggs. Symbols are drawn in a
// 24-unit box and scaled; everything is plain Cairo paths, deterministic.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include "platform/gfx/CairoContext.h"
#include "tools/artwork/Manifest.h"

namespace artwork {

namespace {

using gfx::Color;
constexpr double kPi = 3.14159265358979323846;

// Straight-line blend of the four channels, alpha included: k = 0 gives a, k = 1 gives b, and k is
// not clamped, so a value outside 0 to 1 runs past the end colours. For a channel of 0.2 in a and
// 1.0 in b, k = 0.25 gives 0.4.
Color mix(const Color& a, const Color& b, double k) {
    return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k,
            a.a + (b.a - a.a) * k};
}
Color lighter(const Color& c, double k) {
    return mix(c, Color::whiteColor(), k);
}
// The black target carries c's own alpha, so darkening scales the colour channels by 1 - k and
// leaves the transparency as it was. With k = 0.25 a channel of 0.8 becomes 0.6.
Color darker(const Color& c, double k) {
    return mix(c, Color{0, 0, 0, c.a}, k);
}
// The weights add up to 1, so a grey comes back as its own level and results lie between 0 and 1
// for channels in that range. Alpha plays no part. The drawing functions compare the result with
// limits from 0.6 to 0.7 to pick dark or light text.
double luminance(const Color& c) {
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// The extra alpha multiplies the colour's own, so a half-transparent colour at alpha 0.6 paints at
// 0.3. The source stays set on the context until something replaces it, and several drawing
// functions rely on that to paint two shapes in a row.
void source(cairo_t* cr, const Color& c, double alpha = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha);
}

// Adds a closed rounded rectangle to the path without painting it, so callers can fill, stroke,
// clip or gather several before one fill. Cairo joins the four corner arcs with straight edges by
// itself.
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // The radius is held to half the shorter side so that opposite corners cannot overlap, and to
    // no less than zero. A 10 by 4 box asked for radius 6 gets 2; with 0 the arcs shrink to points
    // and the corners are square.
    r = std::max(0.0, std::min({r, w / 2, h / 2}));
    // Without a new sub-path, a current point left by an earlier shape would be joined to the
    // first corner by a stray line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Sets the source only; the caller still has to fill or paint. The two heights are read in the
// coordinate system in force at the call, so any scaling meant for the shape alone must be undone
// first. Beyond y0 and y1 Cairo extends the end colours.
void verticalGradient(cairo_t* cr, double y0, double y1, const Color& top, const Color& bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, p);
    // The context took its own reference in cairo_set_source, so dropping this one leaves the
    // gradient usable for the caller's fill.
    cairo_pattern_destroy(p);
}

// Paints at once, unlike verticalGradient. The path must be empty on entry, because the arc would
// otherwise join what is there and be filled with it. The strength comes from alpha and c.a is
// ignored. The glow remains the source afterwards, so callers set a new colour before drawing on.
void radialGlow(cairo_t* cr, double x, double y, double r, const Color& c, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Centred text, shrunk to fit the width.
void label(gfx::CairoContext& ctx, const std::string& text, const gfx::Rect& r, double size,
           bool bold, const Color& colour, bool shadow = false) {
    // Callers pass an entry's label without testing it, so an empty one has to be a quiet no-op. A
    // box under 2 units either way is skipped as well.
    if (text.empty() || r.width() < 2 || r.height() < 2) return;
    gfx::Font font = bold ? gfx::Font::boldSystemFont(size) : gfx::Font::systemFont(size);
    // Steps down one point at a time until the text fits with a unit to spare at both sides. Only
    // width is tested, not height. The test stops at 5 points, so a 5.4 point font can still drop
    // to 4.4, and text that remains too wide is left to the Clip mode below.
    while (font.pointSize > 5 && gfx::measureText(text, font).width > r.width() - 2)
        font = font.withSize(font.pointSize - 1);
    gfx::Size s = gfx::measureText(text, font);
    // The box is as tall as the measured text and centred on r, which centres the line vertically;
    // text taller than r overhangs it equally above and below.
    gfx::Rect box{r.x(), r.y() + (r.height() - s.height) / 2, r.width(), s.height};
    // The shadow and the fill colour are set between save and restore so that they do not carry
    // over to whatever the caller draws next.
    ctx.save();
    if (shadow) ctx.setShadow({0, 1}, 0, Color::white(0, 0.45));
    ctx.setFillColor(colour);
    ctx.drawText(text, font, box, gfx::TextAlignment::Center, gfx::LineBreakMode::Clip, 1);
    ctx.restore();
}

// --- symbols, in a 24-unit box ---

void star(cairo_t* cr, double cx, double cy, double outer, double inner, int points = 5) {
    // Corners alternate between the outer and inner radius, starting straight up because y grows
    // downwards and the first angle is -90 degrees. Five points make ten corners 36 degrees apart.
    // The path is left for the caller, so several stars can share one fill.
    cairo_new_sub_path(cr);
    for (int i = 0; i < 2 * points; ++i) {
        double a = -kPi / 2 + i * kPi / points;
        double r = i % 2 ? inner : outer;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

// Path only, so that a pair can be filled together as the eyes of the "love" face. The tip lies
// 0.9 s below cy and the notch 0.35 s above it: with cy = 9.8 and s = 4 they fall at 13.4 and 8.4.
void heart(cairo_t* cr, double cx, double cy, double s) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy + 0.9 * s);
    cairo_curve_to(cr, cx - 1.3 * s, cy + 0.1 * s, cx - 1.0 * s, cy - 0.9 * s, cx, cy - 0.35 * s);
    cairo_curve_to(cr, cx + 1.0 * s, cy - 0.9 * s, cx + 1.3 * s, cy + 0.1 * s, cx, cy + 0.9 * s);
    cairo_close_path(cr);
}

void roseFlower(cairo_t* cr, double cx, double cy, double r, const Color& petal) {
    // Stem and leaf first, the bloom over them.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    source(cr, Color{0.18, 0.55, 0.22, 1});
    cairo_set_line_width(cr, r * 0.28);
    cairo_move_to(cr, cx, cy + r * 0.6);
    cairo_curve_to(cr, cx - r * 0.1, cy + r * 1.2, cx + r * 0.1, cy + r * 1.6, cx, cy + r * 2.0);
    cairo_stroke(cr);
    cairo_move_to(cr, cx, cy + r * 1.45);
    cairo_curve_to(cr, cx + r * 0.5, cy + r * 1.0, cx + r * 1.0, cy + r * 1.2, cx + r * 0.9,
                   cy + r * 1.5);
    cairo_curve_to(cr, cx + r * 0.6, cy + r * 1.7, cx + r * 0.2, cy + r * 1.6, cx, cy + r * 1.45);
    cairo_fill(cr);
    // Five overlapping discs, 72 degrees apart, form the ring of petals; the lighter disc drawn
    // after them covers the middle where they meet.
    for (int i = 0; i < 5; ++i) {
        double a = -kPi / 2 + i * 2 * kPi / 5;
        source(cr, darker(petal, 0.1));
        cairo_arc(cr, cx + r * 0.5 * std::cos(a), cy + r * 0.5 * std::sin(a), r * 0.55, 0, 2 * kPi);
        cairo_fill(cr);
    }
    source(cr, lighter(petal, 0.15));
    cairo_arc(cr, cx, cy, r * 0.55, 0, 2 * kPi);
    cairo_fill(cr);
    source(cr, darker(petal, 0.35));
    cairo_set_line_width(cr, r * 0.12);
    // The arc stops well short of a full turn, from 0.3 to 5.2 radians, so it reads as a curled
    // petal rather than a ring.
    cairo_arc(cr, cx, cy, r * 0.28, 0.3, 5.2);
    cairo_stroke(cr);
}

// Layers run from back to front: box, lid, ribbon, bow. The box is inset 6% at both sides so that
// the lid overhangs it, and the lid slab reaches from 0.45 to 1.2 times lid, overlapping the box
// so no gap opens between them.
void giftBox(cairo_t* cr, double x, double y, double w, double h, const Color& c) {
    Color ribbon{0.98, 0.82, 0.2, 1};
    double lid = h * 0.28;
    source(cr, c);
    cairo_rectangle(cr, x + w * 0.06, y + lid, w * 0.88, h - lid);
    cairo_fill(cr);
    source(cr, lighter(c, 0.15));
    cairo_rectangle(cr, x, y + lid * 0.45, w, lid * 0.75);
    cairo_fill(cr);
    source(cr, ribbon);
    cairo_rectangle(cr, x + w * 0.43, y + lid * 0.45, w * 0.14, h - lid * 0.45);
    cairo_fill(cr);
    // The bow: two loops over the lid.
    cairo_set_line_width(cr, std::max(1.0, w * 0.08));
    cairo_move_to(cr, x + w * 0.5, y + lid * 0.5);
    cairo_curve_to(cr, x + w * 0.15, y - lid * 0.4, x + w * 0.1, y + lid * 0.6, x + w * 0.5,
                   y + lid * 0.5);
    cairo_move_to(cr, x + w * 0.5, y + lid * 0.5);
    cairo_curve_to(cr, x + w * 0.85, y - lid * 0.4, x + w * 0.9, y + lid * 0.6, x + w * 0.5,
                   y + lid * 0.5);
    cairo_stroke(cr);
}

// w places the control points, not the outline: the curves bulge to about 0.42 w at either side,
// so w = 15 draws an egg some 12.6 wide. The height is exact, from cy - h / 2 to cy + h / 2. Path
// only, which lets drawEgg use the same outline for filling, clipping and dimming.
void eggShape(cairo_t* cr, double cx, double cy, double w, double h) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy - h / 2);
    cairo_curve_to(cr, cx + w * 0.62, cy - h / 2, cx + w / 2, cy + h / 2, cx, cy + h / 2);
    cairo_curve_to(cr, cx - w / 2, cy + h / 2, cx - w * 0.62, cy - h / 2, cx, cy - h / 2);
    cairo_close_path(cr);
}

void person(cairo_t* cr, double cx, double top, double s) {
    cairo_arc(cr, cx, top + s * 0.28, s * 0.2, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, top + s * 1.02, s * 0.42, kPi, 2 * kPi);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// A symbol in colour c filling the square (x, y, s).
void symbol(gfx::CairoContext& ctx, const std::string& m, double x, double y, double s,
            const Color& c) {
    cairo_t* cr = ctx.cairo();
    // The matching restore undoes the scale, line style and source, but Cairo does not keep the
    // path in the saved state. A branch must therefore end by filling or stroking, or its outline
    // would leak into the caller's next shape.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // From here on coordinates and line widths are in 24ths of the square: the default stroke of
    // 2.4 comes out 4.8 wide when s is 48. s must not be zero, as Cairo rejects a scale that
    // cannot be inverted.
    cairo_scale(cr, s / 24, s / 24);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 2.4);
    source(cr, c);
    auto stroke = [&] { cairo_stroke(cr); };
    auto fill = [&] { cairo_fill(cr); };
    if (m == "more") {
        // The comma puts the fill inside the loop, so the dots are painted singly and no line
        // joins one to the next.
        for (double cx : {6.0, 12.0, 18.0}) cairo_arc(cr, cx, 12, 2.3, 0, 2 * kPi), fill();
    } else if (m == "gear") {
        // Eight teeth, 45 degrees apart. Points are transformed when they are added, so restoring
        // the matrix keeps a tooth where it was turned to, while the next one starts from an
        // unrotated frame.
        for (int i = 0; i < 8; ++i) {
            cairo_save(cr);
            cairo_translate(cr, 12, 12);
            cairo_rotate(cr, i * kPi / 4);
            cairo_rectangle(cr, -2, -10, 4, 5);
            cairo_restore(cr);
        }
        cairo_new_sub_path(cr);
        cairo_arc(cr, 12, 12, 7, 0, 2 * kPi);
        cairo_new_sub_path(cr);
        // The hub hole is traced backwards. Under the winding rule it cancels the body's turn and
        // leaves the middle empty, while the teeth, which run the same way as the body, merge with
        // it where they overlap.
        cairo_arc_negative(cr, 12, 12, 3, 2 * kPi, 0);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        fill();
    } else if (m == "star" || m == "starfilled") {
        // The centre sits below 12 because a five-pointed star reaches farther up than down: with
        // radius 10 it spans about 2.8 to 20.9, which is close to the middle of the box.
        star(cr, 12, 12.8, 10, 4.2);
        if (m == "star") {
            cairo_set_line_width(cr, 2);
            stroke();
        } else {
            fill();
        }
    } else if (m == "lock") {
        roundRect(cr, 5, 11, 14, 10, 2);
        fill();
        cairo_arc(cr, 12, 10, 4.5, kPi, 2 * kPi);
        cairo_move_to(cr, 7.5, 10);
        cairo_line_to(cr, 7.5, 12);
        cairo_move_to(cr, 16.5, 10);
        cairo_line_to(cr, 16.5, 12);
        stroke();
    } else if (m == "person") {
        person(cr, 12, 1.5, 22);
    } else if (m == "female") {
        cairo_arc(cr, 12, 8.5, 5.5, 0, 2 * kPi);
        cairo_move_to(cr, 12, 14);
        cairo_line_to(cr, 12, 22);
        cairo_move_to(cr, 8, 18.5);
        cairo_line_to(cr, 16, 18.5);
        stroke();
    } else if (m == "male") {
        cairo_arc(cr, 9.5, 14.5, 6, 0, 2 * kPi);
        cairo_move_to(cr, 14, 10);
        cairo_line_to(cr, 21, 3);
        cairo_move_to(cr, 15, 3);
        cairo_line_to(cr, 21, 3);
        cairo_line_to(cr, 21, 9);
        stroke();
    } else if (m == "camera") {
        roundRect(cr, 2, 7, 20, 14, 3);
        cairo_rectangle(cr, 8, 4, 8, 4);
        fill();
        // The lens is a darker shade of the symbol's own colour, so it stays visible whatever
        // colour the caller chose, as long as that is not already black.
        source(cr, darker(c, 0.55));
        cairo_arc(cr, 12, 14, 4, 0, 2 * kPi);
        fill();
    } else if (m == "videooff" || m == "video") {
        roundRect(cr, 2, 7, 14, 11, 2);
        fill();
        cairo_move_to(cr, 16, 11);
        cairo_line_to(cr, 22, 7.5);
        cairo_line_to(cr, 22, 17.5);
        cairo_line_to(cr, 16, 14);
        fill();
        // Both names share the camera; the red stroke is added on top for the "off" state and
        // keeps its fixed colour whatever c is.
        if (m == "videooff") {
            source(cr, Color{0.9, 0.2, 0.2, 1});
            cairo_set_line_width(cr, 2.6);
            cairo_move_to(cr, 3, 3);
            cairo_line_to(cr, 21, 21);
            stroke();
        }
    } else if (m == "speaker") {
        cairo_move_to(cr, 3, 9);
        cairo_line_to(cr, 7, 9);
        cairo_line_to(cr, 12, 4);
        cairo_line_to(cr, 12, 20);
        cairo_line_to(cr, 7, 15);
        cairo_line_to(cr, 3, 15);
        cairo_close_path(cr);
        fill();
        cairo_set_line_width(cr, 2);
        cairo_arc(cr, 12, 12, 4.5, -0.8, 0.8);
        stroke();
        cairo_arc(cr, 12, 12, 8.5, -0.8, 0.8);
        stroke();
    } else if (m == "chat" || m == "switch0" || m == "switch1") {
        // The rear bubble goes first and at 60% strength, then the full colour returns for the
        // front one, which covers part of it.
        if (m == "switch0") {  // two bubbles: everybody's chat
            roundRect(cr, 9, 2, 13, 10, 3);
            source(cr, c, 0.6);
            fill();
            source(cr, c);
        }
        roundRect(cr, 2, m == "switch0" ? 7 : 4, m == "switch0" ? 15 : 20, 12, 4);
        cairo_move_to(cr, 6, m == "switch0" ? 18 : 15);
        cairo_line_to(cr, 5, 22);
        cairo_line_to(cr, 11, m == "switch0" ? 18 : 15);
        fill();
        source(cr, darker(c, 0.6));
        if (m == "switch1") {  // a private chat: a heart in the bubble
            heart(cr, 12, 9.8, 4);
            fill();
        } else {
            // Three dots 4 units apart. For "switch0" they fall at 5.5, 9.5 and 13.5, the middle
            // one on the centre of a bubble that runs from 2 to 17.
            double cy = m == "switch0" ? 13 : 10;
            double x0 = m == "switch0" ? 5.5 : 7;
            for (int i = 0; i < 3; ++i) cairo_arc(cr, x0 + i * 4, cy, 1.4, 0, 2 * kPi), fill();
        }
    } else if (m == "switch2" || m == "setting2" || m == "people") {
        // The rear figure is smaller, fainter and painted first, so the front one overlaps it and
        // the two remain distinguishable in a single colour.
        source(cr, c, 0.65);
        person(cr, 16.5, 2, 15);
        source(cr, c);
        person(cr, 9, 4, 19);
    } else if (m == "switch3" || m == "action3" || m == "grid") {
        // The remainder picks the column and the quotient the row: i = 3 lands at (13, 13). The
        // tiles are separate sub-paths, so one fill paints the four.
        for (int i = 0; i < 4; ++i) roundRect(cr, 3 + (i % 2) * 10, 3 + (i / 2) * 10, 8, 8, 2);
        fill();
    } else if (m == "list") {
        for (int i = 0; i < 3; ++i) {
            cairo_arc(cr, 5, 6 + i * 6, 1.6, 0, 2 * kPi);
            fill();
            cairo_move_to(cr, 9, 6 + i * 6);
            cairo_line_to(cr, 21, 6 + i * 6);
            stroke();
        }
    } else if (m == "gift") {
        giftBox(cr, 3, 4, 18, 17, c);
    } else if (m == "rose") {
        roseFlower(cr, 12, 8, 7, c);
    } else if (m == "smile") {
        cairo_arc(cr, 12, 12, 10, 0, 2 * kPi);
        fill();
        source(cr, Color{0.3, 0.2, 0.05, 1});
        cairo_arc(cr, 8.5, 9.5, 1.6, 0, 2 * kPi), fill();
        cairo_arc(cr, 15.5, 9.5, 1.6, 0, 2 * kPi), fill();
        cairo_set_line_width(cr, 1.8);
        // Angles between 0 and pi lie below the centre because y grows downwards, so this arc is a
        // smile.
        cairo_arc(cr, 12, 12.5, 5.5, 0.35, kPi - 0.35);
        stroke();
    } else if (m == "keyboard") {
        cairo_set_line_width(cr, 1.8);
        roundRect(cr, 1.5, 5.5, 21, 13, 2);
        stroke();
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 5; ++k) cairo_rectangle(cr, 4 + k * 3.4, 8 + r * 3.2, 2, 2);
        cairo_rectangle(cr, 7, 14.6, 10, 1.8);
        fill();
    } else if (m == "search") {
        cairo_set_line_width(cr, 2.6);
        cairo_arc(cr, 10, 10, 6, 0, 2 * kPi);
        stroke();
        cairo_set_line_width(cr, 3.4);
        cairo_move_to(cr, 14.5, 14.5);
        cairo_line_to(cr, 20.5, 20.5);
        stroke();
    } else if (m == "play") {
        cairo_move_to(cr, 8, 5);
        cairo_line_to(cr, 19, 12);
        cairo_line_to(cr, 8, 19);
        cairo_close_path(cr);
        fill();
    } else if (m == "pause") {
        roundRect(cr, 6.5, 5, 4, 14, 1), fill();
        roundRect(cr, 13.5, 5, 4, 14, 1), fill();
    } else if (m == "share") {
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, 8, 9);
        cairo_line_to(cr, 4, 9);
        cairo_line_to(cr, 4, 21);
        cairo_line_to(cr, 20, 21);
        cairo_line_to(cr, 20, 9);
        cairo_line_to(cr, 16, 9);
        stroke();
        cairo_move_to(cr, 12, 15);
        cairo_line_to(cr, 12, 3);
        cairo_move_to(cr, 8, 6.5);
        cairo_line_to(cr, 12, 2.5);
        cairo_line_to(cr, 16, 6.5);
        stroke();
    } else if (m == "flag") {
        cairo_move_to(cr, 5, 22);
        cairo_line_to(cr, 5, 3);
        stroke();
        cairo_move_to(cr, 6, 3.5);
        cairo_curve_to(cr, 11, 1.5, 13, 6.5, 20, 4);
        cairo_line_to(cr, 20, 13);
        cairo_curve_to(cr, 13, 15.5, 11, 10.5, 6, 12.5);
        cairo_close_path(cr);
        fill();
    } else if (m == "check") {
        cairo_set_line_width(cr, 3.2);
        cairo_move_to(cr, 4, 12.5);
        cairo_line_to(cr, 10, 18.5);
        cairo_line_to(cr, 20.5, 5.5);
        stroke();
    } else if (m == "checkcircle") {
        cairo_arc(cr, 12, 12, 10.5, 0, 2 * kPi);
        fill();
        source(cr, Color::whiteColor());
        cairo_set_line_width(cr, 2.8);
        cairo_move_to(cr, 6.5, 12.5);
        cairo_line_to(cr, 10.5, 16.5);
        cairo_line_to(cr, 17.5, 8);
        stroke();
    } else if (m == "close") {
        cairo_set_line_width(cr, 2.8);
        cairo_move_to(cr, 6, 6);
        cairo_line_to(cr, 18, 18);
        cairo_move_to(cr, 18, 6);
        cairo_line_to(cr, 6, 18);
        stroke();
    } else if (m == "info" || m == "question") {
        cairo_set_line_width(cr, 2);
        cairo_arc(cr, 12, 12, 10, 0, 2 * kPi);
        stroke();
        if (m == "info") {
            cairo_arc(cr, 12, 7, 1.6, 0, 2 * kPi);
            fill();
            cairo_set_line_width(cr, 2.8);
            cairo_move_to(cr, 12, 11);
            cairo_line_to(cr, 12, 18);
            stroke();
        } else {
            cairo_set_line_width(cr, 2.6);
            // The hook sweeps from 189 to 423 degrees, over the top and round to the lower right;
            // the line that follows runs from there back to the middle and forms the stem.
            cairo_arc(cr, 12, 9, 3.6, kPi * 1.05, kPi * 2.35);
            cairo_line_to(cr, 12, 14.5);
            stroke();
            cairo_arc(cr, 12, 18.5, 1.5, 0, 2 * kPi);
            fill();
        }
    } else if (m == "warning") {
        cairo_move_to(cr, 12, 2.5);
        cairo_line_to(cr, 22.5, 21);
        cairo_line_to(cr, 1.5, 21);
        cairo_close_path(cr);
        fill();
        source(cr, Color::whiteColor());
        cairo_set_line_width(cr, 2.6);
        cairo_move_to(cr, 12, 9);
        cairo_line_to(cr, 12, 14.5);
        stroke();
        cairo_arc(cr, 12, 18, 1.4, 0, 2 * kPi);
        fill();
    } else if (m == "nonet") {
        cairo_set_line_width(cr, 2.2);
        // Three arcs of about 100 degrees open upwards from a common centre at (12, 20). They are
        // stroked one by one, as a shared path would link the end of one to the start of the next.
        for (double r : {4.0, 8.5, 13.0}) {
            cairo_arc(cr, 12, 20, r, -kPi * 0.78, -kPi * 0.22);
            stroke();
        }
        cairo_arc(cr, 12, 20, 1.8, 0, 2 * kPi);
        fill();
        source(cr, Color{0.9, 0.25, 0.2, 1});
        cairo_set_line_width(cr, 2.6);
        cairo_move_to(cr, 4, 3);
        cairo_line_to(cr, 20, 22);
        stroke();
    } else if (m == "megaphone") {
        cairo_move_to(cr, 3, 9);
        cairo_line_to(cr, 9, 9);
        cairo_line_to(cr, 19, 3);
        cairo_line_to(cr, 19, 21);
        cairo_line_to(cr, 9, 15);
        cairo_line_to(cr, 3, 15);
        cairo_close_path(cr);
        fill();
    } else if (m == "triangleleft" || m == "triangleright" || m == "triangleup") {
        if (m == "triangleleft") {
            cairo_move_to(cr, 17, 3), cairo_line_to(cr, 5, 12), cairo_line_to(cr, 17, 21);
        } else if (m == "triangleright") {
            cairo_move_to(cr, 7, 3), cairo_line_to(cr, 19, 12), cairo_line_to(cr, 7, 21);
        } else {
            cairo_move_to(cr, 2, 20), cairo_line_to(cr, 12, 4), cairo_line_to(cr, 22, 20);
        }
        cairo_close_path(cr);
        fill();
    } else if (m == "arrowleft" || m == "back") {
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 15, 4);
        cairo_line_to(cr, 7, 12);
        cairo_line_to(cr, 15, 20);
        stroke();
    } else if (m == "arrowright" || m == "chevron") {
        // A chevron is the same shape as the right arrow in a thinner stroke.
        cairo_set_line_width(cr, m == "chevron" ? 2.4 : 3);
        cairo_move_to(cr, 9, 4);
        cairo_line_to(cr, 17, 12);
        cairo_line_to(cr, 9, 20);
        stroke();
    } else if (m == "dot") {
        cairo_arc(cr, 12, 12, 11, 0, 2 * kPi);
        fill();
    } else if (m == "egg") {
        eggShape(cr, 12, 12.5, 15, 20);
        fill();
        source(cr, darker(c, 0.45));
        cairo_set_line_width(cr, 1.4);
        cairo_move_to(cr, 5.5, 11);
        cairo_line_to(cr, 8.5, 13.5);
        cairo_line_to(cr, 11, 10.5);
        cairo_line_to(cr, 14, 13.5);
        cairo_line_to(cr, 16.5, 10.5);
        cairo_line_to(cr, 18.5, 12.5);
        stroke();
    } else if (m == "coin" || m == "action2") {
        cairo_arc(cr, 12, 12, 10, 0, 2 * kPi);
        fill();
        source(cr, darker(c, 0.5));
        cairo_set_line_width(cr, 1.6);
        cairo_arc(cr, 12, 12, 7.5, 0, 2 * kPi);
        stroke();
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, 8.5, 6.5), cairo_line_to(cr, 12, 11), cairo_line_to(cr, 15.5, 6.5);
        cairo_move_to(cr, 12, 11), cairo_line_to(cr, 12, 18);
        cairo_move_to(cr, 8.5, 12), cairo_line_to(cr, 15.5, 12);
        cairo_move_to(cr, 8.5, 15), cairo_line_to(cr, 15.5, 15);
        stroke();
    } else if (m == "bag") {
        roundRect(cr, 4, 8, 16, 14, 3);
        fill();
        cairo_set_line_width(cr, 2);
        cairo_arc(cr, 12, 8, 4, kPi, 2 * kPi);
        stroke();
        source(cr, darker(c, 0.45));
        cairo_rectangle(cr, 8, 13, 8, 3);
        fill();
    } else if (m == "wallet" || m == "setting1") {
        roundRect(cr, 2, 6, 20, 15, 3);
        fill();
        source(cr, darker(c, 0.45));
        roundRect(cr, 13, 11, 9, 5, 2);
        fill();
        // This lighter shade paints both the stud on the clasp and the strip that sticks out above
        // the wallet.
        source(cr, lighter(c, 0.6));
        cairo_arc(cr, 16, 13.5, 1.2, 0, 2 * kPi);
        fill();
        cairo_rectangle(cr, 5, 3, 12, 3);
        fill();
    } else if (m == "setting0") {  // the profile: an id card
        roundRect(cr, 2, 5, 20, 15, 2.5);
        fill();
        source(cr, darker(c, 0.5));
        person(cr, 8, 7.5, 10);
        cairo_set_line_width(cr, 1.8);
        cairo_move_to(cr, 13, 10), cairo_line_to(cr, 19, 10);
        cairo_move_to(cr, 13, 14), cairo_line_to(cr, 19, 14);
        stroke();
    } else if (m == "action0") {  // my rooms: a house
        cairo_move_to(cr, 2, 12), cairo_line_to(cr, 12, 3), cairo_line_to(cr, 22, 12);
        cairo_line_to(cr, 19, 12), cairo_line_to(cr, 19, 21), cairo_line_to(cr, 5, 21);
        cairo_line_to(cr, 5, 12);
        cairo_close_path(cr);
        fill();
        source(cr, darker(c, 0.5));
        cairo_rectangle(cr, 10, 14, 4, 7);
        fill();
    } else if (m == "action1") {  // activities: a trophy
        cairo_move_to(cr, 6, 3), cairo_line_to(cr, 18, 3);
        cairo_curve_to(cr, 18, 12, 15, 14, 12, 14);
        cairo_curve_to(cr, 9, 14, 6, 12, 6, 3);
        fill();
        cairo_set_line_width(cr, 2);
        cairo_arc(cr, 6, 7, 3, kPi / 2, 3 * kPi / 2);
        stroke();
        // The right handle needs the negative direction: going down from 90 to -90 degrees passes
        // through 0 and bulges right, whereas cairo_arc would add a full turn to the end angle and
        // draw the left half instead.
        cairo_arc_negative(cr, 18, 7, 3, kPi / 2, -kPi / 2);
        stroke();
        cairo_rectangle(cr, 10.5, 14, 3, 4);
        cairo_rectangle(cr, 7, 18, 10, 3);
        fill();
    } else if (m == "shelf") {
        cairo_rectangle(cr, 0, 8, 24, 8);
        fill();
    } else {
        // A motif that matches no name above becomes a plain disc, so a misspelt name in the
        // manifest shows up as a dot and not as an error.
        cairo_arc(cr, 12, 12, 8, 0, 2 * kPi);
        fill();
    }
    cairo_restore(cr);
}

// --- kinds ---

// A raised, rounded plate with a soft top light (buttons and icon plates).
void plate(cairo_t* cr, double x, double y, double w, double h, double r, const Color& c,
           bool pressed) {
    // The light is reversed for a pressed plate: its top is the darker end, which makes it look
    // sunk. A resting plate goes from a lighter top to a darker foot.
    Color top = pressed ? darker(c, 0.25) : lighter(c, 0.25);
    Color bottom = pressed ? darker(c, 0.05) : darker(c, 0.18);
    // Half a unit of inset puts the 1-unit border exactly on the outermost row of units, from 0 to
    // 1, instead of cutting it off at the image's edge.
    roundRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, r);
    verticalGradient(cr, y, y + h, top, bottom);
    // The path is kept so that the border below follows the very same outline.
    cairo_fill_preserve(cr);
    source(cr, darker(c, 0.45));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (!pressed) {  // the shine over the top half
        // The shine sits inside the border and covers 45% of the height, with a smaller radius to
        // follow the inner curve. It is the same colour throughout and fades by alpha alone, from
        // 0.35 to 0.05.
        roundRect(cr, x + 2, y + 1.5, w - 4, h * 0.45, std::max(0.0, r - 1.5));
        verticalGradient(cr, y, y + h * 0.5, Color::white(1, 0.35), Color::white(1, 0.05));
        cairo_fill(cr);
    }
}

// Paging arrows are a separate, simpler picture; other motifs get a plate with the entry's label,
// and the motif itself is not drawn for them.
void drawButton(gfx::CairoContext& ctx, const Entry& e, double w, double h) {
    cairo_t* cr = ctx.cairo();
    // This branch ignores the entry's colour and label. Selection merely deepens the veil from 0.4
    // to 0.6, and the arrow takes a centred square of 80% of the shorter side.
    if (e.motif == "arrowleft" || e.motif == "arrowright") {  // the hall's paging arrows
        roundRect(cr, 0.5, 0.5, w - 1, h - 1, 6);
        source(cr, Color::white(0, e.selected ? 0.6 : 0.4));
        cairo_fill(cr);
        double s = std::min(w, h) * 0.8;
        symbol(ctx, e.motif, (w - s) / 2, (h - s) / 2, s, Color::whiteColor());
        return;
    }
    // The thirds keep a flat stretch between the corners of small buttons: at 60 by 18 the radius
    // is 6, not 8.
    double r = std::min({8.0, h / 3, w / 3});
    // A stretchable image keeps its caps unstretched, so the curve of a corner must end inside
    // them. With a left cap of 5 the radius falls from 8 to 5; a cap of zero sets no limit.
    if (e.stretchable) {
        if (e.leftCap > 0) r = std::min(r, double(e.leftCap));
        if (e.topCap > 0) r = std::min(r, double(e.topCap));
    }
    plate(cr, 0, 0, w, h, r, e.colour, e.selected);
    // Light plates get dark lettering and the rest white, so the title stays readable on whichever
    // colour the manifest gives.
    Color text = luminance(e.colour) > 0.65 ? Color::white(0.15) : Color::whiteColor();
    // The title aims at 42% of the height between 8 and 24 points: 16.8 for a height of 40, and 24
    // for a height of 80 where the share would be 33.6. label may shrink it further to fit the
    // width less 4 units at either side.
    label(ctx, e.label, {4, 0, w - 8, h}, std::clamp(h * 0.42, 8.0, 24.0), true, text, true);
}

// Picks a background by motif and then puts the label over it. "fade" is the exception: it returns
// early and carries no label. An unlisted motif gets the plain bordered plate.
void drawPanel(gfx::CairoContext& ctx, const Entry& e, double w, double h) {
    cairo_t* cr = ctx.cairo();
    const Color& c = e.colour;
    double r = std::min({6.0, w / 4, h / 4});
    if (e.stretchable) {
        // One unit less than in drawButton, which keeps the end of the curve clear of the part
        // that stretches. A cap of 1 gives square corners.
        if (e.leftCap > 0) r = std::min(r, double(e.leftCap) - 1);
        if (e.topCap > 0) r = std::min(r, double(e.topCap) - 1);
        r = std::max(r, 0.0);
    }
    const std::string& m = e.motif;
    if (m == "fade") {
        // A soft veil of the page's colour where a list runs out under it:
        // clear at the top, deepest a little below the middle, clear again
        // at the bottom and at the sides, so that no edge of it shows.
        cairo_pattern_t* v = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgba(v, 0, c.r, c.g, c.b, 0);
        cairo_pattern_add_color_stop_rgba(v, 0.62, c.r, c.g, c.b, 0.9);
        cairo_pattern_add_color_stop_rgba(v, 1, c.r, c.g, c.b, 0);
        // This gradient serves as a mask, where alpha alone counts, so its colour is irrelevant.
        // The two alphas multiply: at a tenth of the width and 0.62 of the height the veil has 0.5
        // x 0.9 = 0.45.
        cairo_pattern_t* sides = cairo_pattern_create_linear(0, 0, w, 0);
        cairo_pattern_add_color_stop_rgba(sides, 0, 0, 0, 0, 0);
        cairo_pattern_add_color_stop_rgba(sides, 0.2, 0, 0, 0, 1);
        cairo_pattern_add_color_stop_rgba(sides, 0.8, 0, 0, 0, 1);
        cairo_pattern_add_color_stop_rgba(sides, 1, 0, 0, 0, 0);
        cairo_set_source(cr, v);
        cairo_mask(cr, sides);
        cairo_pattern_destroy(sides);
        cairo_pattern_destroy(v);
        return;
    }
    if (m == "dark") {  // a translucent dark plate with a warm edge
        roundRect(cr, 0.5, 0.5, w - 1, h - 1, r);
        // The alphas given here replace the entry's own, so the plate is see-through even for an
        // opaque colour. darker keeps the 0.9 while deepening the foot.
        verticalGradient(cr, 0, h, Color{c.r, c.g, c.b, 0.82},
                         darker(Color{c.r, c.g, c.b, 0.9}, 0.3));
        cairo_fill_preserve(cr);
        source(cr, Color{0.79, 0.64, 0.36, 0.8});
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    } else if (m == "bar") {  // a bar across the screen
        // Paint covers the whole image with no rounded corners or side border, so a bar can meet
        // the screen's edges; one-unit light and dark lines mark its top and bottom.
        verticalGradient(cr, 0, h, lighter(c, 0.18), darker(c, 0.2));
        cairo_paint(cr);
        source(cr, Color::white(1, 0.18));
        cairo_rectangle(cr, 0, 0, w, 1);
        cairo_fill(cr);
        source(cr, Color::white(0, 0.5));
        cairo_rectangle(cr, 0, h - 1, w, 1);
        cairo_fill(cr);
    } else if (m == "field" || m == "search") {  // a text box, inset
        roundRect(cr, 0.5, 0.5, w - 1, h - 1, std::min(r + 4, h / 2));
        // Darker at the top than at the foot, the reverse of a raised plate, so the box looks
        // hollow.
        verticalGradient(cr, 0, h, darker(c, 0.08), c);
        cairo_fill_preserve(cr);
        source(cr, darker(c, 0.35));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // The magnifier takes a square of h - 8 with a margin of 4 above, below and at the right.
        // In a 200 by 30 field it is 22 wide and runs from x = 174 to 196. The height must be over
        // 8 for it to have a size.
        if (m == "search") symbol(ctx, "search", w - h + 4, 4, h - 8, darker(c, 0.5));
    } else if (m == "checkbox") {
        roundRect(cr, 1.5, 1.5, w - 3, h - 3, 3);
        source(cr, c);
        cairo_fill_preserve(cr);
        source(cr, Color::white(0.55));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    } else if (m == "frame") {  // a picture frame: border, open middle
        // The 6-unit stroke is centred 1 unit in, so it reaches from -2 to 4 and the image's edge
        // trims it to 4 visible units. The thin gold line then covers its inner rim. Nothing fills
        // the middle, which leaves the picture underneath visible.
        roundRect(cr, 1, 1, w - 2, h - 2, 8);
        source(cr, c);
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
        roundRect(cr, 4, 4, w - 8, h - 8, 6);
        source(cr, Color{0.86, 0.7, 0.4, 1});
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    } else if (m == "time") {  // the time badge of a chat row
        roundRect(cr, 0.5, 0.5, w - 1, h - 1, h / 2);
        source(cr, Color::white(0, 0.45));
        cairo_fill(cr);
    } else if (m == "glow") {  // a chosen gift's highlight
        roundRect(cr, 1, 1, w - 2, h - 2, 8);
        // The glow uses fixed amber tones and takes nothing from the entry's colour; its partial
        // alpha lets the gift behind it show.
        verticalGradient(cr, 0, h, Color{0.95, 0.7, 0.3, 0.55}, Color{0.75, 0.45, 0.15, 0.55});
        cairo_fill_preserve(cr);
        source(cr, Color{1, 0.85, 0.4, 1});
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    } else if (m == "shelf") {  // a wooden shelf board
        verticalGradient(cr, 0, h, lighter(c, 0.2), darker(c, 0.3));
        roundRect(cr, 0, 0, w, h, 3);
        cairo_fill(cr);
        source(cr, darker(c, 0.5));
        cairo_rectangle(cr, 0, h - 2, w, 2);
        cairo_fill(cr);
    } else if (m == "ribbon") {  // a banner with notched ends
        // The outline runs clockwise and cuts a notch 0.35 h deep into both ends, 14 units for a
        // ribbon 40 high.
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, w, 0);
        cairo_line_to(cr, w - h * 0.35, h / 2);
        cairo_line_to(cr, w, h);
        cairo_line_to(cr, 0, h);
        cairo_line_to(cr, h * 0.35, h / 2);
        cairo_close_path(cr);
        verticalGradient(cr, 0, h, lighter(c, 0.2), darker(c, 0.25));
        cairo_fill_preserve(cr);
        source(cr, Color{0.96, 0.78, 0.3, 1});
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    } else if (m == "plaque" || m == "picker") {  // a golden plaque / a drop-down box
        roundRect(cr, 0.5, 0.5, w - 1, h - 1, h / 2);
        verticalGradient(cr, 0, h, lighter(c, 0.3), darker(c, 0.15));
        cairo_fill_preserve(cr);
        source(cr, darker(c, 0.45));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        if (m == "picker") symbol(ctx, "triangleright", w - h - 2, 2, h - 4, darker(c, 0.6));
    } else if (m == "side" || m == "receipt" || m == "tile" || m == "other") {
        roundRect(cr, 0.5, 0.5, w - 1, h - 1, m == "side" ? 0 : 8);
        source(cr, c);
        cairo_fill_preserve(cr);
        // Selection shows as a border 4 units wide in a much darker shade, in place of a faint
        // single unit.
        source(cr, darker(c, e.selected ? 0.5 : 0.18));
        cairo_set_line_width(cr, e.selected ? 4 : 1);
        cairo_stroke(cr);
        if (m == "receipt") {  // dotted tear line and a stamp corner
            source(cr, darker(c, 0.25));
            // Dashes 4 wide, one per 8 units, gathered into one fill. With w = 100 they start at x
            // = 20, 28 and so on up to 76, eight in all.
            for (double x = 20; x < w - 20; x += 8) cairo_rectangle(cr, x, h / 2, 4, 1);
            cairo_fill(cr);
        }
        if (m == "tile" && e.selected) {
            symbol(ctx, "checkcircle", w - 30, 6, 24, Color{0.15, 0.68, 0.38, 1});
        }
        if (m == "other") {  // "other accounts": a row of round sign-in marks (the
                             // screens draw the title over it)
            const Color marks[] = {Color::fromHex("#1296db"), Color::fromHex("#e6162d"),
                                   Color::fromHex("#1da1f2"), Color::fromHex("#3b5998")};
            for (int i = 0; i < 4; ++i) {
                // Positions are fixed and not scaled: the centres are at x = 70, 157, 244 and 331,
                // so the row needs an image at least 357 wide and 126 high.
                cairo_arc(cr, 70 + i * 87.0, 100, 26, 0, 2 * kPi);
                source(cr, marks[i], 0.25);
                cairo_fill(cr);
            }
        }
    } else {  // a plain plate with a soft gradient and a fine border
        roundRect(cr, 0.5, 0.5, w - 1, h - 1, r);
        verticalGradient(cr, 0, h, lighter(c, 0.12), darker(c, 0.06));
        cairo_fill_preserve(cr);
        source(cr, darker(c, 0.25));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    // Shared by the branches above that did not return; an entry without a label draws nothing
    // here. Half the height is the target size, so a 30-unit panel starts at 15 points.
    label(ctx, e.label, {0, 0, w, h}, std::clamp(h * 0.5, 8.0, 22.0), true,
          luminance(c) > 0.6 ? Color::white(0.25) : Color::whiteColor());
}

// Draws within the largest centred square, so an oblong entry keeps empty margins. The base is a
// disc or a plate, and on it goes either the label or the symbol, not both.
void drawIcon(gfx::CairoContext& ctx, const Entry& e, double w, double h) {
    cairo_t* cr = ctx.cairo();
    double s = std::min(w, h);
    double x = (w - s) / 2, y = (h - s) / 2;
    bool round = e.motif == "round";
    if (round) {
        cairo_arc(cr, w / 2, h / 2, s / 2 - 1, 0, 2 * kPi);
        verticalGradient(cr, y, y + s, lighter(e.colour, 0.2),
                         darker(e.colour, e.selected ? 0.35 : 0.15));
        cairo_fill_preserve(cr);
        source(cr, Color::white(1, 0.8));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    } else {
        plate(cr, x, y, s, s, s * 0.22, e.colour, e.selected);
    }
    // A label takes the symbol's place, so an entry that has both shows its text.
    if (!e.label.empty()) {
        label(ctx, e.label, {x, y, s, s}, s * 0.42, true, Color::whiteColor(), true);
        return;
    }
    // A fifth is left free at each side, giving the symbol 60% of the plate: on a 50-unit icon it
    // is 30 wide and starts 10 in.
    double inset = s * 0.2;
    Color glyphColour = luminance(e.colour) > 0.7 ? Color::white(0.2) : Color::whiteColor();
    // Eggs and coins are gold whatever the plate's brightness, so this overrides the light or dark
    // choice above.
    if (e.motif == "egg" || e.motif == "coin") glyphColour = Color{1, 0.86, 0.35, 1};
    symbol(ctx, e.motif, x + inset, y + inset, s - 2 * inset, glyphColour);
    // A wide plate (the hall's list switch) carries the symbol's meaning below it.
    (void)h;
}

// The star is finished on its own; the other shapes merely lay down a path, which the common fill
// and border below then paint. Motifs without a shape of their own, the megaphone among them, use
// the rounded plate.
void drawBadge(gfx::CairoContext& ctx, const Entry& e, double w, double h) {
    cairo_t* cr = ctx.cairo();
    const Color& c = e.colour;
    if (e.motif == "star") {
        // Both radii come from the width, so a star badge needs to be about as high as it is wide.
        star(cr, w / 2, h / 2 + 0.5, w / 2, w / 4.2);
        verticalGradient(cr, 0, h, lighter(c, 0.3), darker(c, 0.2));
        cairo_fill(cr);
        label(ctx, e.label, {0, 1, w, h - 1}, h * 0.55, true, Color::whiteColor());
        return;
    }
    if (e.motif == "shield") {
        cairo_move_to(cr, w / 2, 0.5);
        cairo_line_to(cr, w - 1, 3);
        cairo_curve_to(cr, w - 1, h * 0.65, w * 0.7, h * 0.85, w / 2, h - 0.5);
        cairo_curve_to(cr, w * 0.3, h * 0.85, 1, h * 0.65, 1, 3);
        cairo_close_path(cr);
    } else if (e.motif == "diamond") {
        cairo_move_to(cr, w / 2, 0.5);
        cairo_line_to(cr, w - 0.5, h / 2);
        cairo_line_to(cr, w / 2, h - 0.5);
        cairo_line_to(cr, 0.5, h / 2);
        cairo_close_path(cr);
    } else {
        roundRect(cr, 0.5, 0.5, w - 1, h - 1, std::min(w, h) / 3);
    }
    verticalGradient(cr, 0, h, lighter(c, 0.25), darker(c, 0.2));
    cairo_fill_preserve(cr);
    source(cr, darker(c, 0.45));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    double textX = 0;
    // The symbol takes 10 units at the left and the label's box begins at 11, so the number is
    // centred in what remains and does not run across the horn.
    if (e.motif == "megaphone") {
        symbol(ctx, "megaphone", 1.5, (h - 10) / 2, 10, Color::whiteColor());
        textX = 11;
    }
    // The smaller of the two shares wins: a 30 by 14 badge gives 10.08 from its height, not 18
    // from its width, and label shrinks that if the text is long.
    label(ctx, e.label, {textX, 0, w - textX, h}, std::min(h * 0.72, w * 0.6), true,
          Color::whiteColor());
}

// A chat face by its name.
void drawFace(gfx::CairoContext& ctx, const Entry& e, double w, double h) {
    cairo_t* cr = ctx.cairo();
    const std::string& m = e.motif;
    // Features are placed as fractions of r, so a face scales as a whole. The 1 taken off leaves
    // room at the rim for the outline.
    double s = std::min(w, h), cx = w / 2, cy = h / 2, r = s / 2 - 1;
    Color ink{0.35, 0.2, 0.05, 1};
    // The rose, the heart and the placeholder are complete pictures and return early. Other motifs
    // share the round head, then receive an expression, and lastly a hand if the name calls for
    // one.
    if (m == "rose") {
        roseFlower(cr, cx, cy - r * 0.35, r * 0.55, e.colour);
        return;
    }
    if (m == "heart") {
        heart(cr, cx, cy, r * 0.85);
        verticalGradient(cr, 0, h, lighter(e.colour, 0.25), darker(e.colour, 0.2));
        cairo_fill(cr);
        source(cr, Color::white(1, 0.6));
        cairo_arc(cr, cx - r * 0.4, cy - r * 0.3, r * 0.12, 0, 2 * kPi);
        cairo_fill(cr);
        return;
    }
    if (m == "pending") {  // the placeholder while a face downloads
        cairo_set_line_width(cr, 1.5);
        double dashes[] = {2.5, 2};
        cairo_set_dash(cr, dashes, 2, 0);
        source(cr, darker(e.colour, 0.2));
        cairo_arc(cr, cx, cy, r - 1, 0, 2 * kPi);
        cairo_stroke(cr);
        // The dash pattern is cleared before the mouth, which would otherwise be dotted like the
        // rim.
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_arc(cr, cx - r * 0.35, cy - r * 0.15, r * 0.12, 0, 2 * kPi);
        cairo_arc(cr, cx + r * 0.35, cy - r * 0.15, r * 0.12, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_arc(cr, cx, cy + r * 0.1, r * 0.4, 0.4, kPi - 0.4);
        cairo_stroke(cr);
        return;
    }
    // The round face.
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    // The inner circle is moved up and left of the centre, which places the highlight there and
    // makes the disc look like a ball.
    cairo_pattern_t* p =
        cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.35, r * 0.1, cx, cy, r);
    Color c = e.colour;
    // Anger brings its own orange-red in place of the entry's colour; the outline drawn from c
    // follows it.
    if (m == "angry") c = Color{0.93, 0.45, 0.23, 1};
    cairo_pattern_add_color_stop_rgb(p, 0, lighter(c, 0.45).r, lighter(c, 0.45).g,
                                     lighter(c, 0.45).b);
    cairo_pattern_add_color_stop_rgb(p, 1, darker(c, 0.12).r, darker(c, 0.12).g, darker(c, 0.12).b);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    source(cr, darker(c, 0.35));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // ex is how far an eye lies from the middle line, ey the height of both and er their radius.
    // The expressions below build on these three, so a change here moves brows, tears and glasses
    // too.
    double ex = r * 0.36, ey = cy - r * 0.18, er = r * 0.11;
    auto eyeDots = [&] {
        source(cr, ink);
        cairo_arc(cr, cx - ex, ey, er, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_arc(cr, cx + ex, ey, er, 0, 2 * kPi);
        cairo_fill(cr);
    };
    auto arcEye = [&](double x, bool up) {  // a closed, curved eye
        source(cr, ink);
        cairo_set_line_width(cr, r * 0.1);
        // The angles choose the upper half of a circle for a merry eye and the lower half for a
        // sad or sleeping one. Shifting the centre by er the other way keeps both kinds near the
        // height of the dot eyes.
        if (up)
            cairo_arc(cr, x, ey + er, er * 1.6, kPi * 1.15, kPi * 1.85);
        else
            cairo_arc(cr, x, ey - er, er * 1.6, kPi * 0.15, kPi * 0.85);
        cairo_stroke(cr);
    };
    // A positive bend pulls the middle down into a smile, a negative one lifts it into a frown and
    // zero gives a straight line. The curve covers three quarters of bend: with r = 10 the usual
    // smile has a bend of 3.5 and dips about 2.6.
    auto mouth = [&](double y, double half, double bend) {
        source(cr, ink);
        cairo_set_line_width(cr, r * 0.1);
        cairo_move_to(cr, cx - half, y);
        cairo_curve_to(cr, cx - half / 2, y + bend, cx + half / 2, y + bend, cx + half, y);
        cairo_stroke(cr);
    };
    auto blush = [&] {
        source(cr, Color{0.95, 0.4, 0.45, 0.55});
        cairo_arc(cr, cx - r * 0.58, cy + r * 0.18, r * 0.16, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_arc(cr, cx + r * 0.58, cy + r * 0.18, r * 0.16, 0, 2 * kPi);
        cairo_fill(cr);
    };
    // The four gestures use the plain smile here and get their hands further down.
    if (m == "smile" || m == "clap" || m == "thumb" || m == "bye" || m == "ok") {
        eyeDots();
        mouth(cy + r * 0.28, r * 0.42, r * 0.35);
    } else if (m == "laugh") {
        arcEye(cx - ex, true);
        arcEye(cx + ex, true);
        source(cr, Color{0.55, 0.12, 0.1, 1});
        cairo_move_to(cr, cx - r * 0.5, cy + r * 0.15);
        cairo_curve_to(cr, cx - r * 0.4, cy + r * 0.8, cx + r * 0.4, cy + r * 0.8, cx + r * 0.5,
                       cy + r * 0.15);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (m == "wink") {
        source(cr, ink);
        cairo_arc(cr, cx - ex, ey, er, 0, 2 * kPi);
        cairo_fill(cr);
        arcEye(cx + ex, true);
        mouth(cy + r * 0.28, r * 0.38, r * 0.3);
    } else if (m == "cry") {
        arcEye(cx - ex, false);
        arcEye(cx + ex, false);
        mouth(cy + r * 0.45, r * 0.3, -r * 0.25);
        source(cr, Color{0.3, 0.6, 0.95, 0.9});
        for (double sx : {-1.0, 1.0}) {
            double tx = cx + sx * ex, ty = ey + r * 0.2;
            cairo_move_to(cr, tx, ty);
            cairo_curve_to(cr, tx - r * 0.15, ty + r * 0.3, tx + r * 0.15, ty + r * 0.3, tx, ty);
            cairo_arc(cr, tx, ty + r * 0.3, r * 0.11, 0, 2 * kPi);
            cairo_fill(cr);
        }
    } else if (m == "angry") {
        eyeDots();
        source(cr, ink);
        cairo_set_line_width(cr, r * 0.1);
        // The inner end of a brow is lower than the outer one, er * 1.2 above the eye against er *
        // 3, and that slant makes the frown.
        cairo_move_to(cr, cx - ex - er * 2, ey - er * 3);
        cairo_line_to(cr, cx - ex + er * 1.5, ey - er * 1.2);
        cairo_move_to(cr, cx + ex + er * 2, ey - er * 3);
        cairo_line_to(cr, cx + ex - er * 1.5, ey - er * 1.2);
        cairo_stroke(cr);
        mouth(cy + r * 0.5, r * 0.35, -r * 0.28);
    } else if (m == "shy") {
        arcEye(cx - ex, true);
        arcEye(cx + ex, true);
        blush();
        mouth(cy + r * 0.35, r * 0.2, r * 0.12);
    } else if (m == "cool") {
        source(cr, Color{0.1, 0.1, 0.12, 1});
        // The lenses stand in for the eyes, so eyeDots is not called. Their inner edges are at 0.1
        // r either side of the middle, just where the bridge starts and ends.
        roundRect(cr, cx - r * 0.72, ey - er * 2.2, r * 0.62, er * 4, er * 1.5);
        roundRect(cr, cx + r * 0.1, ey - er * 2.2, r * 0.62, er * 4, er * 1.5);
        cairo_fill(cr);
        cairo_set_line_width(cr, r * 0.07);
        cairo_move_to(cr, cx - r * 0.1, ey - er);
        cairo_line_to(cr, cx + r * 0.1, ey - er);
        cairo_stroke(cr);
        mouth(cy + r * 0.35, r * 0.32, r * 0.18);
    } else if (m == "sleep") {
        arcEye(cx - ex, false);
        arcEye(cx + ex, false);
        source(cr, ink);
        cairo_arc(cr, cx, cy + r * 0.42, r * 0.1, 0, 2 * kPi);
        cairo_fill(cr);
        // The letter goes through label, which draws nothing in a box under 2 units, so a face
        // with r below about 3.4 sleeps without its "z".
        label(ctx, "z", {cx + r * 0.35, cy - r * 1.0, r * 0.6, r * 0.6}, r * 0.5, true,
              Color{0.2, 0.35, 0.7, 1});
    } else if (m == "surprise") {
        source(cr, ink);
        cairo_arc(cr, cx - ex, ey, er * 1.4, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_arc(cr, cx + ex, ey, er * 1.4, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_arc(cr, cx, cy + r * 0.42, r * 0.2, 0, 2 * kPi);
        cairo_fill(cr);
    } else if (m == "love") {
        source(cr, Color{0.9, 0.15, 0.25, 1});
        heart(cr, cx - ex, ey, er * 2.2);
        heart(cr, cx + ex, ey, er * 2.2);
        cairo_fill(cr);
        mouth(cy + r * 0.35, r * 0.38, r * 0.3);
    } else if (m == "kiss") {
        eyeDots();
        source(cr, Color{0.85, 0.15, 0.25, 1});
        heart(cr, cx + r * 0.05, cy + r * 0.42, r * 0.2);
        cairo_fill(cr);
        blush();
    } else if (m == "think") {
        eyeDots();
        mouth(cy + r * 0.42, r * 0.25, 0);
        // The pale disc is the thought bubble and has to come before the dots that are written on
        // it.
        source(cr, Color::white(1, 0.95));
        cairo_arc(cr, cx + r * 0.6, cy - r * 0.75, r * 0.28, 0, 2 * kPi);
        cairo_fill(cr);
        label(ctx, "…", {cx + r * 0.3, cy - r * 1.05, r * 0.6, r * 0.6}, r * 0.4, true, ink);
    } else if (m == "sweat") {
        arcEye(cx - ex, false);
        arcEye(cx + ex, false);
        mouth(cy + r * 0.4, r * 0.3, 0);
        source(cr, Color{0.35, 0.65, 0.95, 1});
        cairo_move_to(cr, cx + r * 0.62, cy - r * 0.75);
        cairo_curve_to(cr, cx + r * 0.4, cy - r * 0.35, cx + r * 0.84, cy - r * 0.35, cx + r * 0.62,
                       cy - r * 0.75);
        cairo_arc(cr, cx + r * 0.62, cy - r * 0.42, r * 0.14, 0, 2 * kPi);
        cairo_fill(cr);
    } else if (m == "question") {
        eyeDots();
        mouth(cy + r * 0.42, r * 0.25, -r * 0.05);
        label(ctx, "?", {cx + r * 0.3, cy - r * 1.1, r * 0.7, r * 0.8}, r * 0.7, true,
              Color{0.2, 0.35, 0.75, 1});
    } else {
        // An unknown face name falls back to the ordinary smile, with the same numbers as the
        // "smile" branch.
        eyeDots();
        mouth(cy + r * 0.28, r * 0.42, r * 0.35);
    }
    // Hands: clapping, thumb up, waving, "OK" ring, over the lower face.
    Color hand{1, 0.82, 0.55, 1};
    // Hands come last because they overlap the chin and the mouth.
    if (m == "clap") {
        for (double sx : {-1.0, 1.0}) {
            cairo_save(cr);
            // The frame is moved to the palm and tilted about 20 degrees, mirrored by the sign of
            // sx; save and restore keep the second hand from inheriting the first one's turn.
            cairo_translate(cr, cx + sx * r * 0.2, cy + r * 0.65);
            cairo_rotate(cr, sx * 0.35);
            roundRect(cr, -r * 0.18, -r * 0.3, r * 0.36, r * 0.6, r * 0.15);
            source(cr, hand);
            cairo_fill_preserve(cr);
            source(cr, darker(hand, 0.35));
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
    } else if (m == "thumb" || m == "ok" || m == "bye") {
        // The palm for these three gestures sits at the lower right. The thumb and fingers start
        // above it and run down into it, so they look attached; for "ok" a ring is added instead.
        double hx = cx + r * 0.55, hy = cy + r * 0.55;
        source(cr, hand);
        roundRect(cr, hx - r * 0.3, hy - r * 0.2, r * 0.55, r * 0.5, r * 0.15);
        cairo_fill(cr);
        if (m == "thumb") {
            roundRect(cr, hx - r * 0.22, hy - r * 0.65, r * 0.2, r * 0.55, r * 0.1);
            cairo_fill(cr);
        } else if (m == "ok") {
            cairo_set_line_width(cr, r * 0.12);
            cairo_arc(cr, hx - r * 0.05, hy - r * 0.35, r * 0.16, 0, 2 * kPi);
            cairo_stroke(cr);
        } else {
            for (int f = 0; f < 3; ++f) {
                roundRect(cr, hx - r * 0.28 + f * r * 0.17, hy - r * 0.6, r * 0.13, r * 0.5,
                          r * 0.06);
                cairo_fill(cr);
            }
        }
    }
}

// A strip of flowers (the flower line of the chat), a different bouquet each.
// A gift as its name says: a rose, a bottle of champagne, a sports car; any
// other motif is a wrapped box.
void drawGift(gfx::CairoContext& ctx, const Entry& e, double w, double h) {
    cairo_t* cr = ctx.cairo();
    const std::string& m = e.motif;
    const double s = std::min(w, h);
    if (m == "rose") {
        // The bloom is placed high because roseFlower hangs its stem far below the centre: in a
        // 100-unit square it reaches from about 5 to 81.
        roseFlower(cr, w / 2, h * 0.3, s * 0.24, e.colour);
    } else if (m == "champagne") {
        // A green bottle leaning right, its gold foil, and the cork's spray.
        cairo_save(cr);
        // The bottle is drawn upright around its own origin and the whole frame is tilted 20
        // degrees clockwise. From top to bottom it has the foil, the neck with its shoulders, the
        // body and a pale label on the body.
        cairo_translate(cr, w * 0.42, h * 0.58);
        cairo_rotate(cr, 0.35);
        const double bw = s * 0.26, bh = s * 0.5;
        source(cr, e.colour);
        cairo_rectangle(cr, -bw / 2, -bh * 0.15, bw, bh * 0.75);
        cairo_fill(cr);
        cairo_move_to(cr, -bw / 2, -bh * 0.15);
        cairo_curve_to(cr, -bw / 2, -bh * 0.45, -bw * 0.18, -bh * 0.45, -bw * 0.18, -bh * 0.6);
        cairo_line_to(cr, bw * 0.18, -bh * 0.6);
        cairo_curve_to(cr, bw * 0.18, -bh * 0.45, bw / 2, -bh * 0.45, bw / 2, -bh * 0.15);
        cairo_close_path(cr);
        cairo_fill(cr);
        source(cr, Color{0.95, 0.78, 0.25, 1});
        cairo_rectangle(cr, -bw * 0.2, -bh * 0.78, bw * 0.4, bh * 0.24);
        cairo_fill(cr);
        source(cr, Color{0.98, 0.96, 0.88, 1});
        cairo_rectangle(cr, -bw / 2, bh * 0.05, bw, bh * 0.22);
        cairo_fill(cr);
        // The tilt ends here, since the bubbles are placed by fractions of the upright image.
        cairo_restore(cr);
        // Bubbles above the neck.
        source(cr, Color{1.0, 0.88, 0.4, 1});
        // Per bubble: x as a share of the width, y as a share of the height, and the radius as a
        // share of the shorter side, which keeps it round in an oblong image.
        const double bubbles[][3] = {{0.62, 0.2, 0.05},
                                     {0.72, 0.1, 0.035},
                                     {0.8, 0.24, 0.04},
                                     {0.55, 0.08, 0.03},
                                     {0.86, 0.12, 0.025}};
        for (const auto& b : bubbles) {
            cairo_arc(cr, w * b[0], h * b[1], s * b[2], 0, 2 * kPi);
            cairo_fill(cr);
        }
    } else if (m == "car") {
        // A low red sports car: body, cabin, windows and two wheels.
        const double y = h * 0.58, x0 = w * 0.06, x1 = w * 0.94;
        source(cr, e.colour);
        cairo_move_to(cr, x0, y + s * 0.12);
        cairo_line_to(cr, x0, y - s * 0.02);
        cairo_curve_to(cr, x0 + s * 0.1, y - s * 0.08, w * 0.3, y - s * 0.08, w * 0.34,
                       y - s * 0.1);
        cairo_curve_to(cr, w * 0.42, y - s * 0.28, w * 0.62, y - s * 0.28, w * 0.7, y - s * 0.1);
        cairo_curve_to(cr, w * 0.8, y - s * 0.08, x1, y - s * 0.06, x1, y + s * 0.04);
        cairo_line_to(cr, x1, y + s * 0.12);
        cairo_close_path(cr);
        cairo_fill(cr);
        source(cr, Color{0.75, 0.88, 0.97, 1});
        cairo_move_to(cr, w * 0.4, y - s * 0.1);
        cairo_curve_to(cr, w * 0.45, y - s * 0.22, w * 0.6, y - s * 0.22, w * 0.65, y - s * 0.1);
        cairo_close_path(cr);
        cairo_fill(cr);
        // The wheels are centred on the lower edge of the body, y + 0.12 s, so half of a wheel
        // shows beneath it. They are painted after the body to cover its edge.
        for (double cx : {w * 0.27, w * 0.75}) {
            source(cr, Color{0.12, 0.12, 0.14, 1});
            cairo_arc(cr, cx, y + s * 0.12, s * 0.1, 0, 2 * kPi);
            cairo_fill(cr);
            source(cr, Color{0.75, 0.75, 0.78, 1});
            cairo_arc(cr, cx, y + s * 0.12, s * 0.045, 0, 2 * kPi);
            cairo_fill(cr);
        }
        source(cr, Color{1.0, 0.9, 0.4, 1});
        cairo_arc(cr, x1 - s * 0.04, y - s * 0.01, s * 0.025, 0, 2 * kPi);
        cairo_fill(cr);
    } else {
        // A small margin keeps the box off the image's edges; the entry's motif has no further
        // effect here.
        giftBox(cr, 1, 2, w - 2, h - 3, e.colour);
    }
}

void drawFlowers(gfx::CairoContext& ctx, const Entry& e, double w, double h) {
    cairo_t* cr = ctx.cairo();
    // The motif is expected to be a number; atoi turns text without one into 0. It must not be
    // negative, as it also goes into the subscript that picks the petals.
    int index = std::atoi(e.motif.c_str());
    const Color petals[] = {Color::fromHex("#e53950"), Color::fromHex("#ff7eb3"),
                            Color::fromHex("#f5a623"), Color::fromHex("#b05cd6"),
                            Color::fromHex("#ff5a36")};
    // A higher index brings more flowers, more tightly set, and shifts the colour order. Index 3
    // over a width of 320 gives 16 flowers 20 units apart, beginning with the fourth colour.
    int count = 10 + index * 2;
    double step = w / count;
    // A flower is painted in full, stem then petals then centre, before the next one, so where
    // neighbours touch the right-hand one lies on top.
    for (int i = 0; i < count; ++i) {
        double cx = step * (i + 0.5);
        Color c = petals[(i + index) % 5];
        double r = h * 0.36;
        source(cr, Color{0.18, 0.55, 0.22, 1});
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, cx, h * 0.45);
        cairo_line_to(cr, cx, h - 1);
        cairo_stroke(cr);
        for (int k = 0; k < 5; ++k) {
            double a = -kPi / 2 + k * 2 * kPi / 5;
            source(cr, c);
            cairo_arc(cr, cx + r * 0.6 * std::cos(a), h * 0.38 + r * 0.6 * std::sin(a), r * 0.55, 0,
                      2 * kPi);
            cairo_fill(cr);
        }
        source(cr, Color{1, 0.9, 0.4, 1});
        cairo_arc(cr, cx, h * 0.38, r * 0.35, 0, 2 * kPi);
        cairo_fill(cr);
    }
}

// The golden rooster of the game's highest grade, standing on the egg's
// shadow, facing left: fanned tail, body and wing, neck and head with comb,
// wattle and beak, two legs. Gold shaded from a warm highlight.
void drawRooster(cairo_t* cr, double w, double h) {
    // The bird is built from back to front, so the order of the blocks is what hides the joints:
    // the neck covers the body's outline, the wing covers the body, and the head covers the top of
    // the neck.
    const Color gold = Color::fromHex("#f5c518"), deep = Color::fromHex("#c98a0c");
    const Color outline = Color::fromHex("#8a5a06");
    // Sets a diagonal gold gradient from a pale highlight to a deep shade, without painting. The
    // points are in the rooster's own units, so it has to be called after a part's temporary
    // scaling has been restored.
    auto goldFill = [&](double x0, double y0, double x1, double y1) {
        cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
        Color hi = lighter(gold, 0.55);
        cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
        cairo_pattern_add_color_stop_rgb(p, 0.55, gold.r, gold.g, gold.b);
        cairo_pattern_add_color_stop_rgb(p, 1, deep.r, deep.g, deep.b);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
    };
    auto stroke = [&](double width) {
        source(cr, outline);
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
    };
    // The figure is designed for 190 by 220 units around the origin. The smaller ratio makes it
    // fit both ways: a 380 by 330 image gives min(2, 1.5) = 1.5.
    const double s = std::min(w / 190, h / 220);
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    cairo_scale(cr, s, s);
    // Shadow under the feet.
    cairo_save(cr);
    cairo_translate(cr, 0, 96);
    // An ellipse is made by scaling a unit circle. The path keeps its shape after the restore, so
    // the fill that follows works in ordinary units.
    cairo_scale(cr, 62, 7);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    source(cr, Color::white(0, 0.25));
    cairo_fill(cr);
    radialGlow(cr, 0, 0, 100, Color{1, 0.9, 0.45, 1}, 0.45);
    // Tail: sickle feathers fanned up and back, dark gold to orange.
    const Color tails[] = {Color::fromHex("#e07b10"), Color::fromHex("#f0a020"),
                           Color::fromHex("#d4a017"), Color::fromHex("#f5c518")};
    for (int k = 0; k < 4; ++k) {
        // The angles go from -0.35 to -1.31 radians; negative values turn anticlockwise on screen,
        // which fans the feathers from behind the bird up towards the vertical. Later feathers lie
        // over earlier ones.
        const double a = -0.35 - k * 0.32;  // from back to up
        cairo_save(cr);
        cairo_translate(cr, 38, 18);
        cairo_rotate(cr, a);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, -6);
        cairo_curve_to(cr, 30, -26, 62, -18, 74, 6);
        cairo_curve_to(cr, 56, -4, 30, -2, 0, 8);
        cairo_close_path(cr);
        source(cr, tails[k]);
        cairo_fill_preserve(cr);
        stroke(1.5);
        cairo_restore(cr);
    }
    // Legs and feet.
    source(cr, Color::fromHex("#e08a00"));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 5);
    for (double x : {-12.0, 12.0}) {
        cairo_move_to(cr, x, 48);
        cairo_line_to(cr, x - 2, 92);
        cairo_stroke(cr);
        // Toes are thinner than the leg, so the width is dropped for them and put back to 5 at the
        // end of the pass for the second leg.
        cairo_set_line_width(cr, 3.5);
        for (double dx : {-11.0, 0.0, 10.0}) {
            cairo_move_to(cr, x - 2, 92);
            cairo_line_to(cr, x - 2 + dx, 97);
        }
        cairo_stroke(cr);
        cairo_set_line_width(cr, 5);
    }
    // Body: a plump oval, breast forward.
    cairo_save(cr);
    cairo_translate(cr, 2, 22);
    cairo_scale(cr, 52, 38);
    cairo_new_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    // The scale must be undone before the outline is stroked, or the 2-unit pen would be stretched
    // 52 times one way and 38 times the other.
    cairo_restore(cr);
    goldFill(-50, -20, 50, 62);
    cairo_fill_preserve(cr);
    stroke(2);
    // Neck up to the head.
    cairo_new_path(cr);
    cairo_move_to(cr, -44, 14);
    cairo_curve_to(cr, -52, -10, -46, -40, -34, -56);
    cairo_line_to(cr, -10, -50);
    cairo_curve_to(cr, -14, -24, -8, -4, 4, 8);
    cairo_close_path(cr);
    goldFill(-50, -60, 0, 20);
    cairo_fill_preserve(cr);
    stroke(2);
    // Neck hackles: a few pointed feathers.
    source(cr, Color::fromHex("#e0a010"));
    for (int k = 0; k < 4; ++k) {
        const double y = -36 + k * 11;
        cairo_move_to(cr, -40 + k * 2, y);
        cairo_line_to(cr, -18 + k * 4, y + 6);
        cairo_line_to(cr, -38 + k * 2, y + 10);
        cairo_close_path(cr);
    }
    cairo_fill(cr);
    // Wing, folded on the body.
    cairo_new_path(cr);
    cairo_move_to(cr, -16, 14);
    cairo_curve_to(cr, 4, 2, 34, 6, 44, 26);
    cairo_curve_to(cr, 26, 44, -2, 46, -16, 14);
    cairo_close_path(cr);
    source(cr, deep);
    cairo_fill_preserve(cr);
    stroke(1.5);
    source(cr, lighter(gold, 0.3));
    cairo_set_line_width(cr, 1.5);
    for (int k = 0; k < 3; ++k) {
        cairo_move_to(cr, -6 + k * 12, 20 + k * 2);
        cairo_curve_to(cr, 4 + k * 12, 30, 14 + k * 10, 34, 20 + k * 8, 36);
    }
    cairo_stroke(cr);
    // Head.
    cairo_new_path(cr);
    cairo_arc(cr, -26, -62, 17, 0, 2 * kPi);
    goldFill(-40, -78, -10, -46);
    cairo_fill_preserve(cr);
    stroke(2);
    // Comb: three red lobes on the crown.
    source(cr, Color::fromHex("#e53935"));
    for (int k = 0; k < 3; ++k) {
        cairo_new_sub_path(cr);
        // The middle lobe stands 3 units higher than its neighbours: the y values are -77, -80 and
        // -77. Separate sub-paths keep connecting lines out of the outline.
        cairo_arc(cr, -36 + k * 10, -80 + std::abs(k - 1) * 3, 6.5, 0, 2 * kPi);
    }
    cairo_fill_preserve(cr);
    source(cr, Color::fromHex("#9e1b1b"));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    // Beak, pointing left.
    cairo_move_to(cr, -41, -66);
    cairo_line_to(cr, -58, -60);
    cairo_line_to(cr, -41, -55);
    cairo_close_path(cr);
    source(cr, Color::fromHex("#ff9800"));
    cairo_fill_preserve(cr);
    stroke(1.2);
    // Wattle under the beak.
    cairo_save(cr);
    cairo_translate(cr, -38, -47);
    cairo_scale(cr, 5, 8);
    cairo_new_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    source(cr, Color::fromHex("#e53935"));
    cairo_fill(cr);
    // Eye.
    cairo_new_path(cr);
    cairo_arc(cr, -30, -65, 3.2, 0, 2 * kPi);
    source(cr, Color::white(0.1));
    cairo_fill(cr);
    cairo_arc(cr, -31, -66, 1.1, 0, 2 * kPi);
    source(cr, Color::whiteColor());
    cairo_fill(cr);
    // Sparkles around it.
    source(cr, Color{1, 1, 0.8, 1});
    star(cr, 58, -70, 9, 3, 4);
    star(cr, -70, 6, 7, 2.5, 4);
    star(cr, 66, 58, 6, 2, 4);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The prize game's eggs: the grade's egg, its rise (glow and sparkles), its
// fall (dimming), its breaking (cracks, then halves), and the golden chicken.
void drawEgg(gfx::CairoContext& ctx, const Entry& e, double w, double h) {
    // The hammer and the rooster are drawn apart and return early. For an egg the motif's prefix
    // chooses the state, the state sets the shell colour, and the layers follow: shadow, glow,
    // shell, pattern, then the signs of rising, falling or cracking. A broken egg leaves after the
    // second of these layers.
    cairo_t* cr = ctx.cairo();
    const std::string& m = e.motif;
    double cx = w / 2, cy = h * 0.54, ew = w * 0.62, eh = h * 0.74;
    if (m == "hammer") {
        cairo_save(cr);
        source(cr, Color{0.55, 0.35, 0.16, 1});
        roundRect(cr, w * 0.42, h * 0.22, w * 0.16, h * 0.76, 4);
        cairo_fill(cr);
        roundRect(cr, w * 0.04, h * 0.02, w * 0.92, h * 0.24, 6);
        verticalGradient(cr, 0, h * 0.26, Color{0.85, 0.85, 0.9, 1}, Color{0.45, 0.45, 0.5, 1});
        cairo_fill(cr);
        source(cr, Color::white(0.3));
        cairo_rectangle(cr, w * 0.04, h * 0.1, w * 0.1, h * 0.08);
        cairo_rectangle(cr, w * 0.86, h * 0.1, w * 0.1, h * 0.08);
        cairo_fill(cr);
        cairo_restore(cr);
        return;
    }
    // Reads the number after a prefix, or gives -1 if the motif starts differently: "grade7"
    // yields 7 for grade and -1 for the rest. A bare prefix counts as 0. No prefix here begins
    // another, so a motif matches at most one of them.
    auto number = [&](const std::string& prefix) {
        return m.rfind(prefix, 0) == 0 ? std::atoi(m.c_str() + prefix.size()) : -1;
    };
    int grade = number("grade"), up = number("up"), down = number("down"), over = number("over");
    int chicken = number("chicken");
    // This test must come before the chicken line, which sets grade to 10 as well. In the opposite
    // order the frames of the chicken rising from its egg would all turn into the standing
    // rooster.
    if (grade == 10) return drawRooster(cr, w, h);
    if (chicken >= 0) grade = 10;
    // Grades 0 to 10: white, patterned, wood, china, copper, silver, gold,
    // luck, wealth, long life, the golden chicken.
    const Color shells[] = {
        Color::fromHex("#f4efe6"), Color::fromHex("#e8dcc8"), Color::fromHex("#b07a45"),
        Color::fromHex("#e9f1f7"), Color::fromHex("#c8743a"), Color::fromHex("#c9ced6"),
        Color::fromHex("#f2c230"), Color::fromHex("#e84a3c"), Color::fromHex("#2f9e5e"),
        Color::fromHex("#8e44ad"), Color::fromHex("#f5c518")};
    // Grades above 10 use the last colour, which keeps the subscript inside the table. Motifs
    // without a grade start from the entry's colour, though the three lines below replace it for
    // rising, falling, cracking and broken eggs.
    Color shell = grade >= 0 ? shells[std::min(grade, 10)] : e.colour;
    if (up >= 0) shell = shells[6];
    // A falling egg fades from gold to grey in 20 steps: at 10 it is halfway, at 20 fully grey.
    if (down >= 0) shell = mix(shells[6], Color::white(0.55), up < 0 ? down / 20.0 : 0);
    if (over >= 0 || m == "broken") shell = shells[0];
    // Shadow on the floor.
    source(cr, Color::white(0, 0.25));
    cairo_save(cr);
    cairo_translate(cr, cx, cy + eh / 2 + 2);
    cairo_scale(cr, ew * 0.6, 6);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_fill(cr);
    if (up >= 0)
        radialGlow(cr, cx, cy, w * (0.35 + up * 0.012), Color{1, 0.9, 0.4, 1}, 0.35 + up * 0.02);
    // From step 9 the cracking sequence shows the same open egg as "broken", so the crack drawing
    // further down sees steps 0 to 8 at most.
    if (m == "broken" || over >= 9) {  // two halves apart, yolk between
        source(cr, Color{1, 0.78, 0.1, 1});
        cairo_save(cr);
        cairo_translate(cr, cx, cy + eh * 0.32);
        cairo_scale(cr, ew * 0.35, eh * 0.1);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(cr);
        cairo_fill(cr);
        // Step 9 is the moment of parting, with the halves still close; later steps and "broken"
        // itself use the wider gap.
        double apart = over == 9 ? 0.2 : 0.32;
        for (double sx : {-1.0, 1.0}) {
            cairo_save(cr);
            cairo_translate(cr, cx + sx * ew * apart, cy + eh * 0.12);
            cairo_rotate(cr, sx * 0.5);
            cairo_new_sub_path(cr);
            // The arc from 0 to pi is the round lower side of a half. The broken rim then runs
            // back from left to right through five points spaced a fifth of the width apart,
            // alternately 6 below and 8 above the edge.
            cairo_arc(cr, 0, 0, ew * 0.33, 0, kPi);
            cairo_line_to(cr, -ew * 0.33, 0);
            for (int k = 0; k < 5; ++k)
                cairo_line_to(cr, -ew * 0.33 + (k + 0.5) * ew * 0.132, k % 2 ? -8 : 6);
            cairo_close_path(cr);
            source(cr, shell);
            cairo_fill_preserve(cr);
            source(cr, darker(shell, 0.4));
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        return;
    }
    eggShape(cr, cx, cy, ew, eh);
    // The highlight lies up and to the left of the centre, as on the round faces, and the shade
    // deepens towards the rim.
    cairo_pattern_t* p =
        cairo_pattern_create_radial(cx - ew * 0.2, cy - eh * 0.25, ew * 0.05, cx, cy, eh * 0.62);
    Color hi = lighter(shell, 0.6), lo = darker(shell, 0.25);
    cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    source(cr, darker(shell, 0.4));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // The grade's pattern.
    cairo_save(cr);
    // The stroke used up the outline, so it is laid again as a clip. The patterns may then run
    // past the shell, as the bands do from cx - ew to cx + ew, and still end at its edge.
    eggShape(cr, cx, cy, ew, eh);
    cairo_clip(cr);
    // Grades 0, 4 and 5 stay plain. So do rising, falling and cracking eggs, for which grade is
    // -1.
    if (grade == 1 || grade == 3) {  // bands / blue china flowers
        source(cr, grade == 1 ? Color{0.7, 0.55, 0.4, 0.6} : Color{0.2, 0.35, 0.75, 0.8});
        cairo_set_line_width(cr, 4);
        for (int k = -2; k <= 2; ++k) {
            cairo_move_to(cr, cx - ew, cy + k * eh * 0.16);
            cairo_curve_to(cr, cx - ew / 3, cy + k * eh * 0.16 - 10, cx + ew / 3,
                           cy + k * eh * 0.16 + 10, cx + ew, cy + k * eh * 0.16);
        }
        cairo_stroke(cr);
    } else if (grade == 2) {  // wood grain
        source(cr, Color{0.45, 0.28, 0.12, 0.5});
        cairo_set_line_width(cr, 2);
        for (int k = 0; k < 7; ++k) {
            cairo_move_to(cr, cx - ew / 2 + k * ew / 6, cy - eh / 2);
            cairo_curve_to(cr, cx - ew / 2 + k * ew / 6 + 8, cy, cx - ew / 2 + k * ew / 6 - 8, cy,
                           cx - ew / 2 + k * ew / 6, cy + eh / 2);
        }
        cairo_stroke(cr);
    } else if (grade >= 6) {  // precious eggs: stars and the grade's character
        source(cr, Color::white(1, 0.7));
        star(cr, cx - ew * 0.22, cy - eh * 0.2, 7, 3);
        star(cr, cx + ew * 0.25, cy + eh * 0.05, 5, 2.2);
        cairo_fill(cr);
        const char* words[] = {"金", "福", "禄", "寿", "鸡"};
        // The five characters belong to grades 6 to 10, so the subscript is grade - 6. The upper
        // limit protects the table: a higher grade keeps its stars but gets no character.
        if (grade >= 6 && grade <= 10)
            label(ctx, words[grade - 6], {cx - ew * 0.3, cy - eh * 0.05, ew * 0.6, eh * 0.3},
                  eh * 0.2, true,
                  grade == 6 || grade == 10 ? Color{0.75, 0.3, 0.05, 1} : Color{1, 0.95, 0.7, 1});
    }
    cairo_restore(cr);
    // This comes after the clip is lifted, since the head stands above the shell's top edge.
    if (chicken >= 0) {  // the golden chicken's head peeking out, rising frame by frame
        // Frames 0 to 9 map onto 0 to 1, which moves the head from 0.45 eh to 0.6 eh above the
        // egg's centre.
        double t = chicken / 9.0;
        double hy = cy - eh * 0.45 - t * eh * 0.15;
        source(cr, Color{1, 0.84, 0.2, 1});
        cairo_arc(cr, cx, hy, ew * 0.22, 0, 2 * kPi);
        cairo_fill(cr);
        source(cr, Color{0.9, 0.2, 0.15, 1});
        for (int k = -1; k <= 1; ++k) cairo_arc(cr, cx + k * 6, hy - ew * 0.22, 4, 0, 2 * kPi);
        cairo_fill(cr);
        source(cr, Color{1, 0.55, 0.1, 1});
        cairo_move_to(cr, cx + ew * 0.18, hy);
        cairo_line_to(cr, cx + ew * 0.32, hy + 4);
        cairo_line_to(cr, cx + ew * 0.18, hy + 8);
        cairo_fill(cr);
        source(cr, Color::white(0.1));
        cairo_arc(cr, cx + ew * 0.06, hy - 3, 2.5, 0, 2 * kPi);
        cairo_fill(cr);
    }
    if (up >= 0) {  // sparkles that multiply as the egg rises
        source(cr, Color{1, 1, 0.75, 1});
        // Integer division adds a sparkle per three steps: two at the start, four at step 7. The
        // angle also shifts with the step, so the sparkles wander round the egg from frame to
        // frame, at 0.3, 0.4 or 0.5 of the width from its centre.
        for (int k = 0; k < 2 + up / 3; ++k) {
            double a = k * 2.4 + up * 0.31;
            double rr = w * (0.3 + 0.1 * ((k * 7) % 3));
            star(cr, cx + rr * std::cos(a), cy + rr * std::sin(a) * 0.9, 6, 2, 4);
        }
        cairo_fill(cr);
        // An upward arrow.
        source(cr, Color{0.15, 0.7, 0.3, 0.9});
        // The arrow climbs 0.8 units a step; the downward one below sinks at the same pace.
        double ay = h * 0.18 - up * 0.8;
        cairo_move_to(cr, w * 0.86, ay);
        cairo_line_to(cr, w * 0.96, ay + 14);
        cairo_line_to(cr, w * 0.76, ay + 14);
        cairo_fill(cr);
    }
    if (down >= 0) {  // a grey cloud and a downward arrow
        // The dimming is laid over the finished shell in the shape of the egg and thickens with
        // the step, from alpha 0.2 at 0 to 0.4 at 10.
        source(cr, Color::white(0.35, 0.2 + down * 0.02));
        eggShape(cr, cx, cy, ew, eh);
        cairo_fill(cr);
        source(cr, Color{0.8, 0.2, 0.2, 0.9});
        double ay = h * 0.1 + down * 0.8;
        cairo_move_to(cr, w * 0.86, ay + 14);
        cairo_line_to(cr, w * 0.96, ay);
        cairo_line_to(cr, w * 0.76, ay);
        cairo_fill(cr);
    }
    if (over >= 0 || down >= 10) {  // cracks spreading over the shell
        // A cracking egg shows as many cracks as its step. A falling one starts later: integer
        // division gives none at 10 and 11, one at 12 and three at 18.
        int cracks = over >= 0 ? over : (down - 9) / 3;
        source(cr, Color::white(0.25));
        cairo_set_line_width(cr, 2);
        for (int k = 0; k < cracks; ++k) {
            double a = k * 1.9;
            double sx = cx + std::cos(a) * ew * 0.15, sy = cy - eh * 0.1 + std::sin(a) * eh * 0.15;
            cairo_move_to(cr, sx, sy);
            // A crack has four segments whose ends lie 6, 12, 18 and 24 units out, scaled by the
            // cosine and sine factors. The direction turns by one radian a segment, which makes it
            // jagged yet identical on every run.
            for (int j = 1; j <= 4; ++j)
                cairo_line_to(cr, sx + std::cos(a + j) * j * 6, sy + std::sin(a * 1.3 + j) * j * 6);
        }
        cairo_stroke(cr);
    }
}

// Photos and pictures: a user's silhouette, an anchor's framed portrait, a
// room's stage, the no-network picture, an app icon.
void drawPhoto(gfx::CairoContext& ctx, const Entry& e, double w, double h) {
    cairo_t* cr = ctx.cairo();
    const Color& c = e.colour;
    const std::string& m = e.motif;
    if (m == "anchor" || m == "anchorselected") {
        bool chosen = m == "anchorselected";
        roundRect(cr, 1, 1, w - 2, h - 2, 8);
        source(cr, chosen ? Color{0.1, 0.76, 1, 1} : Color{0.62, 0.56, 0.5, 1});
        cairo_set_line_width(cr, chosen ? 4 : 2);
        cairo_stroke(cr);
        // The portrait area leaves 8 units at the top and sides and 26 at the foot, so the image
        // has to be higher than 34.
        roundRect(cr, 8, 8, w - 16, h - 34, 4);
        verticalGradient(cr, 8, h - 26, lighter(c, 0.4), darker(c, 0.1));
        cairo_fill(cr);
        source(cr, Color::white(1, 0.85));
        cairo_save(cr);
        // The clip cuts the silhouette off flush with the portrait: for h = 140 the shoulders
        // would end at about 116, while the area ends at 114. In a narrow frame it trims the
        // shoulders at the sides as well.
        roundRect(cr, 8, 8, w - 16, h - 34, 4);
        cairo_clip(cr);
        person(cr, w / 2, 14, h - 40);
        cairo_restore(cr);
        return;
    }
    if (m == "room") {  // a little stage with a microphone
        verticalGradient(cr, 0, h, lighter(c, 0.2), darker(c, 0.35));
        cairo_paint(cr);
        radialGlow(cr, w / 2, h * 0.3, h * 0.6, Color{1, 0.9, 0.6, 1}, 0.5);
        source(cr, Color{0.6, 0.1, 0.15, 1});
        cairo_rectangle(cr, 0, 0, w * 0.16, h);
        cairo_rectangle(cr, w * 0.84, 0, w * 0.16, h);
        cairo_fill(cr);
        double s = h * 0.7;
        source(cr, Color::white(0.2));
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, w / 2, h * 0.45);
        cairo_line_to(cr, w / 2, h - 3);
        cairo_stroke(cr);
        roundRect(cr, w / 2 - s * 0.12, h * 0.14, s * 0.24, s * 0.42, s * 0.12);
        source(cr, Color::white(0.85));
        cairo_fill(cr);
        return;
    }
    if (m == "nonet") {  // a sad cloud over a broken signal
        source(cr, c);
        double cy = h * 0.4;
        // The cloud is three overlapping discs on a rounded base. x and the radius are shares of
        // the width, y a share of the height measured from cy. The first tuple is spelled out so
        // that the type of the list can be deduced from it.
        for (auto [x, y, r] :
             {std::tuple{0.32, 0.05, 0.2}, {0.55, -0.02, 0.25}, {0.74, 0.08, 0.17}})
            cairo_arc(cr, w * x, cy + h * y, w * r, 0, 2 * kPi), cairo_fill(cr);
        roundRect(cr, w * 0.12, cy, w * 0.76, h * 0.2, h * 0.1);
        cairo_fill(cr);
        symbol(ctx, "nonet", w * 0.3, h * 0.6, w * 0.4, darker(c, 0.4));
        source(cr, Color::white(0.2));
        cairo_arc(cr, w * 0.42, cy + h * 0.06, 3, 0, 2 * kPi);
        cairo_arc(cr, w * 0.58, cy + h * 0.06, 3, 0, 2 * kPi);
        cairo_fill(cr);
        return;
    }
    if (m == "app") {
        roundRect(cr, 1, 1, w - 2, h - 2, w * 0.22);
        verticalGradient(cr, 0, h, lighter(c, 0.3), darker(c, 0.2));
        cairo_fill(cr);
        symbol(ctx, "star", w * 0.2, h * 0.18, w * 0.6, Color::whiteColor());
        return;
    }
    // A person's silhouette on a soft round backdrop (the default photo).
    verticalGradient(cr, 0, h, lighter(c, 0.35), darker(c, 0.05));
    cairo_paint(cr);
    source(cr, Color::white(1, 0.92));
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    // The figure is deliberately larger than the picture: its base falls at about 1.09 h, so the
    // shoulders run off the bottom edge rather than ending above it.
    person(cr, w / 2, h * 0.12, h * 0.95);
    cairo_restore(cr);
}

void drawScene(gfx::CairoContext& ctx, const Entry& e, double w, double h) {
    cairo_t* cr = ctx.cairo();
    const Color& c = e.colour;
    const std::string& m = e.motif;
    // The motifs tested here are whole pictures that return when done; a scene with any other
    // motif drops through to the paper background at the end.
    if (m == "stage") {  // the room: a dark stage, curtains, spotlights
        verticalGradient(cr, 0, h, lighter(c, 0.1), darker(c, 0.5));
        cairo_paint(cr);
        for (double x : {0.2, 0.5, 0.8})
            radialGlow(cr, w * x, h * 0.05, h * 0.55, Color{0.9, 0.6, 1, 1}, 0.18);
        for (int side = 0; side < 2; ++side) {
            for (int k = 0; k < 6; ++k) {
                // Six strips of 18 units make a curtain of 108 at either side whatever the width.
                // The right one is laid from the edge inwards, and a dark band 4 wide on every
                // strip suggests the folds.
                double x0 = side ? w - (k + 1) * 18.0 : k * 18.0;
                cairo_rectangle(cr, x0, 0, 18, h);
                verticalGradient(cr, 0, h, Color{0.55, 0.08, 0.14, 1}, Color{0.3, 0.03, 0.07, 1});
                cairo_fill(cr);
                source(cr, Color::white(0, 0.25));
                cairo_rectangle(cr, x0 + 14, 0, 4, h);
                cairo_fill(cr);
            }
        }
        // The valance over the stage.
        for (int k = 0; k < int(w / 64) + 1; ++k) {
            cairo_arc(cr, k * 64 + 32, 0, 36, 0, kPi);
            source(cr, Color{0.5, 0.06, 0.12, 1});
            cairo_fill(cr);
        }
        source(cr, Color{0.85, 0.65, 0.3, 1});
        cairo_rectangle(cr, 0, 0, w, 4);
        cairo_fill(cr);
        return;
    }
    if (m == "hall") {  // the hall: a deep gradient with soft lights
        verticalGradient(cr, 0, h, lighter(c, 0.15), darker(c, 0.45));
        cairo_paint(cr);
        // Centre x and y are shares of the image, but the third value is a radius in plain units,
        // so the lights do not grow with a larger hall.
        const double lights[][3] = {{0.12, 0.2, 90},  {0.35, 0.7, 140}, {0.62, 0.25, 110},
                                    {0.85, 0.6, 160}, {0.5, 0.45, 70},  {0.95, 0.1, 80}};
        for (const auto& l : lights)
            radialGlow(cr, w * l[0], h * l[1], l[2], Color{1, 0.75, 0.9, 1}, 0.16);
        return;
    }
    if (m == "login") {  // a night sky over a city skyline
        verticalGradient(cr, 0, h, darker(c, 0.3), lighter(c, 0.35));
        cairo_paint(cr);
        source(cr, Color::white(1, 0.8));
        // Multiplying by uneven steps and wrapping scatters 40 stars over the upper half in the
        // same places on every run. Odd ones have radius 2, even ones 1.
        for (int k = 0; k < 40; ++k)
            cairo_arc(cr, std::fmod(k * 131.7, w), std::fmod(k * 57.3, h * 0.5), 1 + k % 2, 0,
                      2 * kPi),
                cairo_fill(cr);
        source(cr, darker(c, 0.6));
        double x = 0;
        int k = 0;
        while (x < w) {
            // Remainders stand in for random sizes: widths from 30 to 79 and heights from 0.12 to
            // 0.31 of the image. The second building, k = 1, is 67 wide and 0.25 h high. The last
            // one may run past the right edge.
            double bw = 30 + (k * 37) % 50, bh = h * (0.12 + ((k * 53) % 20) / 100.0);
            cairo_rectangle(cr, x, h - bh, bw, bh);
            x += bw + 4;
            ++k;
        }
        cairo_fill(cr);
        return;
    }
    if (m == "header") {  // the my page's header: a band with curves
        verticalGradient(cr, 0, h, lighter(c, 0.2), darker(c, 0.2));
        cairo_paint(cr);
        source(cr, Color::white(1, 0.12));
        // Three sheets at 12% are laid over one another, each filled down to the bottom, so the
        // band grows lighter where they overlap.
        for (int k = 0; k < 3; ++k) {
            cairo_move_to(cr, 0, h * (0.5 + k * 0.15));
            cairo_curve_to(cr, w * 0.3, h * (0.2 + k * 0.15), w * 0.7, h * (0.9 + k * 0.1), w,
                           h * (0.45 + k * 0.15));
            cairo_line_to(cr, w, h);
            cairo_line_to(cr, 0, h);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        return;
    }
    if (m == "eggroom") {  // the prize game: red rays and a golden pedestal
        verticalGradient(cr, 0, h, lighter(c, 0.2), darker(c, 0.4));
        cairo_paint(cr);
        for (int k = 0; k < 16; ++k) {
            // A ray covers half of its 22.5 degree step, so 16 rays alternate with equal gaps of
            // background.
            double a0 = k * kPi / 8, a1 = a0 + kPi / 16;
            cairo_move_to(cr, w / 2, h * 0.52);
            cairo_line_to(cr, w / 2 + std::cos(a0) * h, h * 0.52 + std::sin(a0) * h);
            cairo_line_to(cr, w / 2 + std::cos(a1) * h, h * 0.52 + std::sin(a1) * h);
            cairo_close_path(cr);
            source(cr, Color{1, 0.8, 0.4, 0.12});
            cairo_fill(cr);
        }
        cairo_save(cr);
        cairo_translate(cr, w / 2, h * 0.77);
        cairo_scale(cr, w * 0.36, 18);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        // The ellipse's scale has to go before the gradient is set, because the heights 0.72 h and
        // 0.82 h are meant in image units.
        cairo_restore(cr);
        verticalGradient(cr, h * 0.72, h * 0.82, Color{1, 0.85, 0.4, 1}, Color{0.7, 0.45, 0.1, 1});
        cairo_fill(cr);
        // A cream band along the foot for the page's red hint line.
        const double band = h * 0.905;
        verticalGradient(cr, band, h, Color::fromHex("#fff4dc"), Color::fromHex("#f1dcae"));
        cairo_rectangle(cr, 0, band, w, h - band);
        cairo_fill(cr);
        source(cr, Color{0.85, 0.65, 0.3, 1});
        cairo_rectangle(cr, 0, band, w, 1.5);
        cairo_fill(cr);
        return;
    }
    if (m == "video") {  // an empty video tile: dark, a small camera mark in its corner
        // (the middle is where the tile's spinner and state icons go)
        verticalGradient(cr, 0, h, lighter(c, 0.1), darker(c, 0.3));
        cairo_paint(cr);
        // The mark is 9% of the shorter side and stays 0.6 of its own size away from the right and
        // bottom edges.
        double s = std::min(w, h) * 0.09;
        symbol(ctx, "video", w - s - s * 0.6, h - s - s * 0.6, s, Color::white(1, 0.22));
        return;
    }
    if (m == "tip") {  // a first-run tip page: a phone with a pointing hand
        verticalGradient(cr, 0, h, lighter(c, 0.3), c);
        cairo_paint(cr);
        roundRect(cr, w * 0.2, h * 0.2, w * 0.6, h * 0.5, 16);
        source(cr, Color::white(0.15));
        cairo_fill(cr);
        roundRect(cr, w * 0.24, h * 0.24, w * 0.52, h * 0.42, 6);
        source(cr, Color::white(0.95));
        cairo_fill(cr);
        label(ctx, e.label, {0, h * 0.76, w, 40}, 24, true, Color::whiteColor(), true);
        return;
    }
    // Paper: the base screens' warm background with a faint weave.
    source(cr, c);
    cairo_paint(cr);
    source(cr, darker(c, 0.035));
    // One-unit lines every 6 units, gathered in a single fill and just 3.5% darker than the paper,
    // so the weave stays faint behind text.
    for (double y = 0; y < h; y += 6) cairo_rectangle(cr, 0, y, w, 1);
    cairo_fill(cr);
}

void drawLogo(gfx::CairoContext& ctx, const Entry& e, double w, double h) {
    cairo_t* cr = ctx.cairo();
    double s = h * 0.9;
    cairo_arc(cr, s / 2 + 2, h / 2, s / 2 - 1, 0, 2 * kPi);
    verticalGradient(cr, 0, h, lighter(e.colour, 0.3), darker(e.colour, 0.25));
    cairo_fill(cr);
    // The symbol's square is 0.56 s wide and starts 0.22 s in, which puts its centre on the centre
    // of the disc. The name then fills the rest of the width, from s + 6 to 2 units before the
    // right edge.
    symbol(ctx, "play", s * 0.22 + 2, h / 2 - s * 0.28, s * 0.56, Color::whiteColor());
    label(ctx, e.label, {s + 6, 0, w - s - 8, h}, h * 0.62, true, e.colour, true);
}

void drawLine(gfx::CairoContext& ctx, const Entry& e, double w, double h) {
    cairo_t* cr = ctx.cairo();
    // Only an image at least 4 high and more than four times as wide becomes a fading divider, a
    // 2-unit line in its middle. Thinner or upright ones, such as 320 by 2, are painted solid from
    // edge to edge.
    if (h >= 4 && w > h * 4) {  // a horizontal divider, fading at both ends
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
        const Color& c = e.colour;
        cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0);
        cairo_pattern_add_color_stop_rgba(p, 0.15, c.r, c.g, c.b, 1);
        cairo_pattern_add_color_stop_rgba(p, 0.85, c.r, c.g, c.b, 1);
        cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
        cairo_set_source(cr, p);
        cairo_rectangle(cr, 0, h / 2 - 1, w, 2);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        return;
    }
    source(cr, e.colour);
    cairo_paint(cr);
}

}  // namespace

// Creates an image of the entry's size, draws into it through a context and hands it back. The
// entry's kind selects the drawing function, and within that function the motif selects the
// picture. There is no default case, so a kind added to the enum needs its own line here or its
// image gets no drawing.
std::shared_ptr<gfx::Image> drawEntry(const Entry& e) {
    auto image = gfx::Image::create(e.width, e.height);
    image->setName(e.name);
    gfx::CairoContext ctx(image);
    const double w = e.width, h = e.height;
    cairo_t* cr = ctx.cairo();
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    switch (e.kind) {
        case Kind::Scene:
            drawScene(ctx, e, w, h);
            break;
        case Kind::Panel:
            drawPanel(ctx, e, w, h);
            break;
        case Kind::Button:
            drawButton(ctx, e, w, h);
            break;
        case Kind::Icon:
            drawIcon(ctx, e, w, h);
            break;
        case Kind::Glyph:
            // Dots are handled here and not by symbol because they carry a darker border. The
            // radius stops half a unit short of the edge, so the 1-unit stroke ends exactly on it.
            if (e.motif.empty() || e.motif == "dot") {
                cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2 - 0.5, 0, 2 * kPi);
                source(cr, e.colour);
                cairo_fill_preserve(cr);
                source(cr, darker(e.colour, 0.35));
                cairo_set_line_width(cr, 1);
                cairo_stroke(cr);
            } else {
                double s = std::min(w, h);
                // A glyph takes the entry's colour directly, with no plate behind it, unlike the
                // light or dark symbol on an icon.
                symbol(ctx, e.motif, (w - s) / 2, (h - s) / 2, s, e.colour);
            }
            break;
        case Kind::Badge:
            drawBadge(ctx, e, w, h);
            break;
        case Kind::Line:
            drawLine(ctx, e, w, h);
            break;
        case Kind::Face:
            drawFace(ctx, e, w, h);
            break;
        case Kind::Gift:
            drawGift(ctx, e, w, h);
            break;
        case Kind::Flower:
            drawFlowers(ctx, e, w, h);
            break;
        case Kind::Egg:
            drawEgg(ctx, e, w, h);
            break;
        case Kind::Photo:
            drawPhoto(ctx, e, w, h);
            break;
        case Kind::Logo:
            drawLogo(ctx, e, w, h);
            break;
    }
    return image;
}

namespace {

// mgr has to remain the first member: libjpeg hands back a pointer to it, and jpegFail casts that
// pointer to the whole struct to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Replaces libjpeg's standard handler, which ends the process. An error_exit handler must not
// return to the library, so it jumps back to the setjmp in jpegBytes.
void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

}  // namespace

// Flattens the image onto white, since JPEG has no alpha, and compresses it in memory. An empty
// vector means that libjpeg reported an error, which includes an image with no width or height.
std::vector<uint8_t> jpegBytes(const gfx::Image& image, int quality) {
    int w = image.pixelWidth(), h = image.pixelHeight();
    // Widening the first factor makes the whole product size_t, so a large picture does not
    // overflow int; the index below does the same.
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color c = image.pixel(x, y);
            // Over white, as a picture without alpha shows it.
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            // The colour is weighted by alpha and white fills the remainder: black at alpha 0.5
            // gives 127.5, rounded to 128, and a fully clear pixel gives 255. The channels must
            // lie within 0 to 1 for the result to fit a byte.
            p[0] = uint8_t(std::lround(255 * (c.r * c.a + (1 - c.a))));
            p[1] = uint8_t(std::lround(255 * (c.g * c.a + (1 - c.a))));
            p[2] = uint8_t(std::lround(255 * (c.b * c.a + (1 - c.a))));
        }
    jpeg_compress_struct info;
    JpegError err;
    // The handler is installed before the compressor is created, because creating it can already
    // report an error through info.err.
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    // A null pointer and a zero size tell jpeg_mem_dest to allocate the output buffer itself and
    // let it grow as needed.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Declared ahead of setjmp so that the jump does not skip over the construction or destruction
    // of a C++ object.
    std::vector<uint8_t> bytes;
    // The first pass returns 0 and carries on below. When jpegFail jumps, control comes back here
    // with 1 and the function gives up with an empty result.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(out);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it has to be set first; the quality comes after
    // them because they would reset it. TRUE keeps the quantisation tables within the baseline
    // format.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline itself, so the loop has no counter of its own
    // and the row address follows the library's position.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[size_t(info.next_scanline) * w * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing writes out the last data and settles out and size, so they are read after this
    // call and not before.
    jpeg_finish_compress(&info);
    bytes.assign(out, out + size);
    jpeg_destroy_compress(&info);
    // The buffer came from libjpeg's malloc and is not released by jpeg_destroy_compress, so it is
    // freed here once its contents are copied.
    std::free(out);
    return bytes;
}

}  // namespace artwork
