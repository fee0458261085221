/*
 * Lays out, draws and hit-tests runs of text that may start in the middle of a line and wrap over
 * several. setFrameValue takes the start point and line state from the parent piece, cuts the text
 * into first, middle and end segments by measuring prefixes, and leaves the end point and line
 * state for the next piece. Drawing and hit testing work purely from the stored segments, so both
 * need a layout first. Boxes reuse that layout and add a fill and underlines beneath the text. The
 * prefix search mode is shared by all text pieces.
 */
#include "app/room/richtext/TQTextStyle.h"

#include <cmath>
#include <functional>
#include <string_view>

#include "app/room/richtext/TQStringCategory.h"
#include "app/room/richtext/TQTextStyleEnvironment.h"

namespace {

// The wide character whose width tells whether a line has room left, and
// the width it is measured in.
constexpr const char* kWideProbe = "我";
constexpr double kWideProbeWidth = 100;
// A measured height this much above one line means a wrap.
constexpr double kOneLineSlack = 1;
// Fonts left unset in a piece and in its label.
constexpr double kFallbackFontSize = 12;
// The stroke width of an underline (the context's default).
constexpr double kUnderlineWidth = 1;

TQTextStyle::PrefixSearch searchMode = TQTextStyle::PrefixSearch::Bisection;

// The largest k in [0, n] for which fits(k) holds, given that fits(0) holds
// and fits never turns true again once false.
size_t longestFitting(size_t n, const std::function<bool(size_t)>& fits) {
    // Linear tries k + 1 next and stops at the first failure, so it costs one measurement per code
    // point of the result, plus the failing one.
    if (searchMode == TQTextStyle::PrefixSearch::Linear) {
        size_t k = 0;
        while (k < n && fits(k + 1)) ++k;
        return k;
    }
    size_t lo = 0, hi = n;
    while (lo < hi) {
        // Rounding up keeps the loop moving: with lo = 0 and hi = 1, rounding down would give mid
        // = 0 and lo would stay there forever. For n = 8 and a limit of 5, mid runs 4, 6, 5 and
        // the result is 5.
        const size_t mid = lo + (hi - lo + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

std::string rectText(const gfx::Rect& r) {
    return gfx::toString(r);
}

std::string segmentText(const char* name, const std::optional<TQTextStyle::Segment>& s, int tag) {
    if (!s) return {};
    return std::string(" ") + name + "=\"" + s->text + "\"" + rectText(s->rect) + "#" +
           std::to_string(tag);
}

void strokeLine(gfx::Context& ctx, double x0, double x1, double y) {
    ctx.beginPath();
    ctx.moveTo(x0, y);
    ctx.lineTo(x1, y);
    ctx.strokePath();
}

}  // namespace

TQTextStyle::TQTextStyle(std::string text, std::optional<gfx::Font> font,
                         std::optional<gfx::Color> textColor)
    : text(std::move(text)), font(font), textColor(textColor) {}

void TQTextStyle::setPrefixSearch(PrefixSearch mode) {
    searchMode = mode;
}

TQTextStyle::PrefixSearch TQTextStyle::prefixSearch() {
    return searchMode;
}

// Call this before setFrameValue if it is to affect the layout: an unset font is measured as the
// fallback, whereas drawing reads the font again.
void TQTextStyle::setFont(const gfx::Font& f, const gfx::Color& c) {
    if (!font) font = f;
    if (!textColor) textColor = c;
}

gfx::Font TQTextStyle::effectiveFont() const {
    return font.value_or(gfx::Font::systemFont(kFallbackFontSize));
}

void TQTextStyle::setFrameValue(const gfx::Rect& frame, TQTextStyleEnvironment& env) {
    beginLayout();
    TQTextMeasurer& m = env.measurer();
    const gfx::Font f = effectiveFont();
    const double W = frame.width();
    double x = startPoint.x, y = startPoint.y;
    // Segments of an earlier layout have to go, because a new one sets just those it needs and a
    // leftover would still be drawn and touched.
    firstText.reset();
    middleText.reset();
    endText.reset();

    lastLineWidht = parentLastLineWidht();
    firstLineTag = middleLineTag = endLineTag = lineTag = parentLineTag();
    // h is one more than a measured line, for example 18 against 17, so the comparisons below
    // leave room for that difference.
    const double h = m.ttLineHeight(f);
    // An exact fit counts as no room: with a probe 14 wide and W = 100, a piece starting at x = 86
    // already drops to x = 0.
    const double cw = m.measure(kWideProbe, f, kWideProbeWidth).width;
    if (h > parentLastLineHeight()) {
        lastLineHeight = h;
        // Pieces already placed on this line take over the greater height; lineTag must hold the
        // parent's line by now, since the walk matches on it.
        resetLastLineHeight(*this);
    } else {
        lastLineHeight = parentLastLineHeight();
    }
    // Not even one wide character fits in the rest of the line.
    if (cw >= W - x) {
        x = 0;
        y += lastLineHeight;
    }

    double s = 0;  // width of the last segment
    const std::string_view all = text;
    // One line measures 17 against h = 18 and stays whole; two lines measure 34, which is 16 above
    // h, and the text is cut.
    const double t = m.measure(all, f, W - x).height;
    if (t - h > kOneLineSlack) {
        lastLineWidht = W;
        // The first line: the longest prefix that stays on one line.
        const std::vector<size_t> cuts = richtext::codePointBoundaries(all);
        const double firstWidth = W - x;
        const size_t k = longestFitting(cuts.size() - 1, [&](size_t n) {
            return m.measure(all.substr(0, cuts[n]), f, firstWidth).height - h < kOneLineSlack;
        });
        // When not even one code point fits there is no first segment, and the whole text goes on
        // to the next line.
        if (k > 0) {
            const std::string_view prefix = all.substr(0, cuts[k]);
            firstText = Segment{
                std::string(prefix), {{x, y}, m.measure(prefix, f, firstWidth)}, firstWidth};
        }
        std::string_view rest = all.substr(cuts[k]);
        x = 0;
        // This is the height of the starting line, which may come from a tall picture before this
        // piece, so the next line begins below that picture.
        y += lastLineHeight;
        middleLineTag = firstLineTag + 1;

        const double K = m.measure(rest, f, W).height;
        if (K - h > kOneLineSlack) {
            // The whole lines: the longest prefix of the rest that needs at
            // least one line less than the rest.
            const std::vector<size_t> restCuts = richtext::codePointBoundaries(rest);
            const size_t n = restCuts.size() - 1;
            // The search stops at n - 1, so at least one code point is left for the end segment.
            // With K = 34, a prefix on one line measures 17 and passes, while one that needs both
            // lines measures 34 and fails.
            const size_t j = longestFitting(n - 1, [&](size_t len) {
                return K - m.measure(rest.substr(0, restCuts[len]), f, W).height >= kOneLineSlack;
            });
            const std::string_view middle = rest.substr(0, restCuts[j]);
            const gfx::Size size = m.measure(middle, f, W);
            if (!middle.empty()) middleText = Segment{std::string(middle), {{x, y}, size}, W};
            rest = rest.substr(restCuts[j]);
            x = 0;
            // The middle advances by its measured height, because it may span several lines.
            y += size.height;
            endLineTag = middleLineTag + 1;
            lineTag = endLineTag;
        } else {
            lineTag = middleLineTag;
        }
        if (!rest.empty()) {
            // x is 0 here, so the end is measured in the full width.
            endText = Segment{std::string(rest), {{x, y}, m.measure(rest, f, W - x)}, W - x};
            s = endText->rect.width();
        }
        // The piece now ends on a line of its own, so the starting line's height no longer
        // applies. This must come after y was advanced by the old value.
        lastLineHeight = h;
    } else if (!all.empty()) {
        firstText = Segment{text, {{x, y}, m.measure(all, f, W - x)}, W - x};
        s = firstText->rect.width();
    }
    // A width already at W marks an earlier wrap and is kept. An empty text has s = 0 and hands on
    // its start position.
    if (lastLineWidht < W) lastLineWidht = x + s;
    endPoint = {x + s, y};
}

void TQTextStyle::drawSegments(gfx::Context& ctx) {
    ctx.setFillColor(textColor.value_or(gfx::Color::blackColor()));
    const gfx::Font f = effectiveFont();
    for (const auto* s : {&firstText, &middleText, &endText}) {
        if (!*s) continue;
        const gfx::Rect& r = (*s)->rect;
        // Wrapping in the measured width rather than in the narrower rectangle keeps the line
        // breaks where layout found them.
        const double w = (*s)->wrapWidth > 0 ? (*s)->wrapWidth : r.width();
        ctx.drawText(richtext::hidePlaceholders((*s)->text), f, {r.x(), r.y(), w, r.height()});
    }
}

void TQTextStyle::drawInRect(gfx::Context& ctx, const gfx::Rect&, TQTextStyleEnvironment&) {
    drawSegments(ctx);
}

std::string TQTextStyle::describe() const {
    return "text" + segmentText("first", firstText, firstLineTag) +
           segmentText("middle", middleText, middleLineTag) +
           segmentText("end", endText, endLineTag) + " line=" + std::to_string(lineTag) +
           " h=" + gfx::formatNumber(lastLineHeight) + " w=" + gfx::formatNumber(lastLineWidht) +
           " end=" + gfx::toString(endPoint);
}

TQBoxTextStyle::TQBoxTextStyle(std::string text, std::optional<gfx::Font> font,
                               std::optional<gfx::Color> textColor,
                               std::optional<gfx::Color> backgroundColor,
                               std::optional<gfx::Color> highLightColor, int64_t tag)
    : TQTextStyle(std::move(text), font, textColor),
      backgroundColor(backgroundColor),
      highLightColor(highLightColor),
      tag(tag) {}

void TQBoxTextStyle::drawInRect(gfx::Context& ctx, const gfx::Rect& rect,
                                TQTextStyleEnvironment& env) {
    // While pressed, an unset highlight colour means no fill at all; the background colour does
    // not step in.
    const std::optional<gfx::Color>& fill = shouldHighLight ? highLightColor : backgroundColor;
    const gfx::Color line = textColor.value_or(gfx::Color::blackColor());
    // The pitch of the middle block's underlines: one line of the first
    // segment; without one, one line of the font.
    const double pitch =
        firstText ? firstText->rect.height() : env.measurer().ttLineHeight(effectiveFont()) - 1;
    ctx.setLineWidth(kUnderlineWidth);
    for (const auto* s : {&firstText, &middleText, &endText}) {
        if (!*s) continue;
        const gfx::Rect& r = (*s)->rect;
        if (fill) {
            ctx.setFillColor(*fill);
            ctx.fillRect(r);
        }
        ctx.setStrokeColor(line);
        // First and end segments are one line high, so a single line along the bottom edge is
        // enough.
        if (s != &middleText) {
            strokeLine(ctx, r.x(), r.x() + r.width(), r.y() + r.height());
            continue;
        }
        // A middle 34 high with a pitch of 17 gets two underlines, 17 and 34 below its top. The
        // lower bound of 1 gives even a block shorter than the pitch an underline.
        const int n = pitch > 0 ? std::max(1, int(std::floor(r.height() / pitch))) : 1;
        for (int i = 1; i <= n; ++i) strokeLine(ctx, r.x(), r.x() + r.width(), r.y() + i * pitch);
    }
    // The text comes last so that the fills do not cover it.
    drawSegments(ctx);
}

bool TQBoxTextStyle::isTouch(gfx::Point p) const {
    // The point must be in the layout's coordinates. Testing the segments one by one leaves out
    // the blank space beside a short last line, and before any layout the answer is false.
    return (firstText && firstText->rect.contains(p)) ||
           (middleText && middleText->rect.contains(p)) || (endText && endText->rect.contains(p));
}

std::string TQBoxTextStyle::describe() const {
    return "box tag=" + std::to_string(tag) + (shouldHighLight ? " pressed" : "") + " " +
           TQTextStyle::describe();
}
