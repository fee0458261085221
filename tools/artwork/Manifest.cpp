#include "tools/artwork/Manifest.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/gfx/CairoContext.h"

namespace artwork {

namespace {

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t')) out.push_back(cell);
    if (!line.empty() && line.back() == '\t') out.emplace_back();
    return out;
}

std::optional<Kind> kindFrom(const std::string& s) {
    static const std::pair<const char*, Kind> kinds[] = {
        {"panel", Kind::Panel}, {"button", Kind::Button}, {"icon", Kind::Icon},
        {"badge", Kind::Badge}, {"glyph", Kind::Glyph},   {"line", Kind::Line}};
    for (auto& [n, k] : kinds)
        if (s == n) return k;
    return std::nullopt;
}

// "<digits>" of 1 to 4 digits, or nothing.
std::optional<int> number4(const std::string& s) {
    if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(s);
}

// "A<sep>B" with two numbers.
std::optional<std::pair<int, int>> numberPair(const std::string& s, char sep) {
    size_t at = s.find(sep);
    if (at == std::string::npos) return std::nullopt;
    auto a = number4(s.substr(0, at)), b = number4(s.substr(at + 1));
    if (!a || !b) return std::nullopt;
    return std::make_pair(*a, *b);
}

bool plainName(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

}  // namespace

std::vector<Entry> parseManifest(const std::string& text, std::vector<std::string>* errors) {
    std::vector<Entry> out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool header = false;
    auto fail = [&](const std::string& why) {
        if (errors) errors->push_back("line " + std::to_string(number) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto cells = splitTabs(line);
        if (!header && !cells.empty() && cells[0] == "name") {
            header = true;
            continue;
        }
        if (cells.size() < 5 || cells.size() > 6) {
            fail("expected 5 or 6 columns");
            continue;
        }
        Entry e;
        auto size = numberPair(cells[1], 'x');
        if (!size) {
            fail("bad size " + cells[1]);
            continue;
        }
        e.width = size->first;
        e.height = size->second;
        auto kind = kindFrom(cells[2]);
        if (!kind || e.width < 1 || e.height < 1) {
            fail("bad kind or size");
            continue;
        }
        e.kind = *kind;
        e.colour = gfx::Color::fromHex(cells[3]);
        if (cells[4] != "-") {
            auto caps = numberPair(cells[4], '/');
            if (!caps) {
                fail("bad caps " + cells[4]);
                continue;
            }
            e.leftCap = caps->first;
            e.topCap = caps->second;
            e.stretchable = true;
            // A cap needs its 1-pixel band and the far cap inside the picture.
            if (e.width < 2 * e.leftCap + 1 || e.height < 2 * e.topCap + 1) {
                fail("picture too small for its caps: " + cells[0]);
                continue;
            }
        }
        std::string label = cells.size() > 5 ? cells[5] : "";
        const std::string& name = cells[0];
        size_t open = name.find('{'), close = name.find('}');
        if (open != std::string::npos && close != std::string::npos && close > open) {
            std::string head = name.substr(0, open), tail = name.substr(close + 1);
            auto range = numberPair(name.substr(open + 1, close - open - 1), '-');
            if (!range || range->first > range->second || !plainName(head + "x" + tail)) {
                fail("bad range " + name);
                continue;
            }
            for (int n = range->first; n <= range->second; ++n) {
                Entry one = e;
                one.name = head + std::to_string(n) + tail;
                one.label = replaceAll(label, "{n}", std::to_string(n));
                out.push_back(one);
            }
        } else if (plainName(name)) {
            e.name = cells[0];
            e.label = label;
            out.push_back(e);
        } else {
            fail("bad name " + cells[0]);
        }
    }
    return out;
}

std::optional<std::vector<Entry>> readManifest(const std::string& path,
                                               std::vector<std::string>* errors) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return parseManifest(text.str(), errors);
}

std::shared_ptr<gfx::Image> drawEntry(const Entry& e) {
    auto image = gfx::Image::create(e.width, e.height);
    image->setName(e.name);
    gfx::CairoContext ctx(image);
    const gfx::Rect all{0, 0, double(e.width), double(e.height)};
    gfx::Color border{e.colour.r * 0.6, e.colour.g * 0.6, e.colour.b * 0.6, 1};
    ctx.setShouldAntialias(true);
    switch (e.kind) {
        case Kind::Line:
            ctx.setFillColor(e.colour);
            ctx.fillRect(all);
            break;
        case Kind::Glyph:
            ctx.setFillColor(e.colour);
            ctx.setStrokeColor(border);
            ctx.setLineWidth(1);
            ctx.beginPath();
            ctx.addRoundedRect(all.inset(0.5, 0.5), std::min(e.width, e.height) / 2.0);
            ctx.drawPath(gfx::PathDrawingMode::FillStroke);
            break;
        case Kind::Badge:
        case Kind::Button: {
            double r = e.kind == Kind::Badge ? std::min(e.width, e.height) / 4.0
                                             : std::min({6.0, e.width / 4.0, e.height / 4.0});
            if (e.stretchable) r = std::min(r, double(std::max(1, std::min(e.leftCap, e.width))));
            ctx.setFillColor(e.colour);
            ctx.setStrokeColor(border);
            ctx.setLineWidth(1);
            ctx.beginPath();
            ctx.addRoundedRect(all.inset(0.5, 0.5), r);
            ctx.drawPath(gfx::PathDrawingMode::FillStroke);
            break;
        }
        case Kind::Panel:
        case Kind::Icon:
            ctx.setFillColor(e.colour);
            ctx.fillRect(all);
            ctx.setStrokeColor(border);
            ctx.setLineWidth(1);
            ctx.beginPath();
            ctx.addRect(all.inset(0.5, 0.5));
            ctx.strokePath();
            break;
    }
    if (!e.label.empty()) {
        double lum = 0.299 * e.colour.r + 0.587 * e.colour.g + 0.114 * e.colour.b;
        gfx::Font font = gfx::Font::boldSystemFont(std::clamp(e.height * 0.55, 6.0, 28.0));
        while (font.pointSize > 6 && gfx::measureText(e.label, font).width > e.width - 2)
            font = font.withSize(font.pointSize - 1);
        gfx::Size s = gfx::measureText(e.label, font);
        ctx.setFillColor(lum > 0.6 ? gfx::Color::blackColor() : gfx::Color::whiteColor());
        ctx.drawText(e.label, font, {0, (e.height - s.height) / 2, double(e.width), s.height},
                     gfx::TextAlignment::Center, gfx::LineBreakMode::Clip, 1);
    }
    return image;
}

}  // namespace artwork
