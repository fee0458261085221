/*
 * Turns a string with font tags into styled runs and paints them side by side on one line. Setting
 * the text parses it at once and keeps both the raw markup and the runs; drawing, the plain text
 * and the description work from those runs and don't parse again. The parser is static and holds
 * no state, so it can be called without a label.
 */
#include "app/hall/my/LRFontMarkupLabel.h"

#include <cstdlib>
#include <optional>

#include "platform/gfx/Context.h"

namespace {

constexpr std::string_view kOpen = "<font";
constexpr std::string_view kClose = "</font>";

// Nothing comes back for an unknown name, and the caller then keeps its default. "#3366CC" splits
// into 0x33, 0x66 and 0xCC, which gives 0.2, 0.4 and 0.8.
std::optional<gfx::Color> colourNamed(const std::string& name) {
    if (name == "red") return gfx::Color::redColor();
    if (name == "white") return gfx::Color::whiteColor();
    if (name == "black") return gfx::Color::blackColor();
    if (name == "gray") return gfx::Color::grayColor();
    if (name == "blue") return gfx::Color::blueColor();
    if (name == "green") return gfx::Color::rgba(0, 1, 0);
    if (name.size() == 7 && name[0] == '#') {
        char* end = nullptr;
        unsigned long v = std::strtoul(name.c_str() + 1, &end, 16);
        // Parsing stops at the first character that isn't a hex digit, so "#12G456" leaves end on
        // the G and is refused.
        if (end && *end == '\0')
            return gfx::Color::rgba(((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0,
                                    (v & 0xFF) / 255.0);
    }
    return std::nullopt;
}

// The value of name=... inside a tag's attributes (up to a blank), quotes
// taken off.
std::optional<std::string> attribute(std::string_view attrs, std::string_view name) {
    for (size_t at = attrs.find(name); at != std::string_view::npos;
         at = attrs.find(name, at + 1)) {
        // The name must begin the attributes or follow a blank, and '=' must come right after it;
        // otherwise the search goes on one character later. In "size=20 color='red'" the name
        // color is found at 8, '=' is at 13 and the value is red.
        bool starts = at == 0 || attrs[at - 1] == ' ';
        size_t eq = at + name.size();
        if (!starts || eq >= attrs.size() || attrs[eq] != '=') continue;
        size_t end = attrs.find(' ', eq + 1);
        std::string value(attrs.substr(eq + 1, end == std::string_view::npos ? end : end - eq - 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

}  // namespace

LRFontMarkupLabel::LRFontMarkupLabel(const ui::Rect& frame) : ui::View(frame) {}

std::vector<LRFontMarkupLabel::Run> LRFontMarkupLabel::parse(const std::string& markup,
                                                             const gfx::Font& font,
                                                             const gfx::Color& color) {
    std::vector<Run> runs;
    std::string_view rest = markup;
    while (!rest.empty()) {
        // Each search runs only if the one before found something, so one npos at the end covers a
        // missing tag, '>' or closing tag. For "Hi <font size=20>5</font>!" the positions are 3,
        // 16 and 18; the runs are "Hi ", "5" and "!".
        size_t open = rest.find(kOpen);
        size_t tagEnd = open == std::string_view::npos ? open : rest.find('>', open);
        size_t close = tagEnd == std::string_view::npos ? tagEnd : rest.find(kClose, tagEnd);
        if (close == std::string_view::npos) {
            // No complete markup left: the rest is plain text.
            runs.push_back({std::string(rest), font, color});
            break;
        }
        if (open > 0) runs.push_back({std::string(rest.substr(0, open)), font, color});
        std::string_view attrs = rest.substr(open + kOpen.size(), tagEnd - open - kOpen.size());
        while (!attrs.empty() && attrs.front() == ' ') attrs.remove_prefix(1);
        Run run{std::string(rest.substr(tagEnd + 1, close - tagEnd - 1)), font, color};
        double size = font.pointSize;
        // The size is settled before the face because the named font is made at that size. Zero,
        // negative or unreadable sizes keep the default.
        if (auto s = attribute(attrs, "size"))
            size = std::atof(s->c_str()) > 0 ? std::atof(s->c_str()) : size;
        run.font = font.withSize(size);
        if (auto face = attribute(attrs, "face"))
            if (auto named = gfx::Font::named(*face, size)) run.font = *named;
        if (auto c = attribute(attrs, "color"))
            if (auto colour = colourNamed(*c)) run.color = *colour;
        runs.push_back(std::move(run));
        rest.remove_prefix(close + kClose.size());
    }
    return runs;
}

void LRFontMarkupLabel::setText(const std::string& markup) {
    text_ = markup;
    runs_ = parse(markup, font_, color_);
    setNeedsDisplay();
}

std::string LRFontMarkupLabel::plainText() const {
    std::string out;
    for (const Run& r : runs_) out += r.text;
    return out;
}

void LRFontMarkupLabel::drawRect(gfx::Context& ctx, const ui::Rect&) {
    double lineHeight = 0;
    // The tallest run sets the line, which is centred in the bounds. With a height of 30 and runs
    // 20 and 12 high, they start at 5 and 13 and both end at 25.
    for (const Run& r : runs_) lineHeight = std::max(lineHeight, r.font.lineHeight());
    double x = 0;
    const ui::Rect b = bounds();
    for (const Run& r : runs_) {
        gfx::Size size = gfx::measureText(r.text, r.font);
        // Runs share their bottom edge, as text on one line does.
        double y = (b.height() - lineHeight) / 2 + lineHeight - r.font.lineHeight();
        ctx.setFillColor(r.color);
        ctx.drawText(r.text, r.font, ui::Rect{x, y, size.width + 1, r.font.lineHeight()},
                     gfx::TextAlignment::Left, gfx::LineBreakMode::Clip, 1);
        x += size.width;
        if (x >= b.width()) break;
    }
}

void LRFontMarkupLabel::describe(std::string& out) const {
    out += " text=\"" + plainText() + "\"";
}
