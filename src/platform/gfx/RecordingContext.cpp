/*
 * Filters the log, prints it, and records the two calls whose enum or list argument must be turned
 * into an entry's numbers and text.
 */
#include "platform/gfx/RecordingContext.h"

namespace gfx {

std::vector<DrawCall> RecordingContext::callsNamed(const std::string& op) const {
    std::vector<DrawCall> out;
    for (const DrawCall& c : calls_)
        if (c.op == op) out.push_back(c);
    return out;
}

std::string RecordingContext::text() const {
    std::string out;
    for (const DrawCall& c : calls_) {
        out += c.op;
        for (double v : c.args) out += " " + formatNumber(v);
        // An entry without text ends after its numbers, with no trailing space.
        if (!c.text.empty()) out += " " + c.text;
        out += "\n";
    }
    return out;
}

void RecordingContext::drawPath(PathDrawingMode mode) {
    static const char* names[] = {"fill", "stroke", "fillStroke"};
    // The mode indexes the table, so the names must keep the enumerators' order, counted from 0.
    add("drawPath", {}, names[int(mode)]);
}

void RecordingContext::drawLinearGradient(const std::vector<GradientStop>& stops, Point start,
                                          Point end) {
    std::vector<double> args{start.x, start.y, end.x, end.y};
    std::string colours;
    for (const GradientStop& s : stops) {
        args.push_back(s.location);
        // Locations follow the four coordinates in stop order, so args[4 + i] belongs to the i-th
        // colour.
        colours += (colours.empty() ? "" : ",") + s.color.hex();
    }
    add("drawLinearGradient", args, colours);
}

}  // namespace gfx
