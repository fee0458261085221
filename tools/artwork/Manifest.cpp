/*
 * Turns tab-separated text into a flat list of pictures to draw, with ranges and pressed variants
 * already expanded into separate entries. readManifest loads the file and hands its text to
 * parseManifest, which splits each line into cells and checks them with the small helpers. A
 * helper signals bad input with nullopt or false; parseManifest turns that into a message carrying
 * the line number and moves on to the next line. The good lines are returned even when others
 * failed, so a caller that wants all or nothing must also look at the error list.
 */
#include "tools/artwork/Manifest.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace artwork {

namespace {

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t')) out.push_back(cell);
    // getline yields no last cell when the line ends in a tab, so it is added here: "a\t" counts
    // as two cells, not one.
    if (!line.empty() && line.back() == '\t') out.emplace_back();
    return out;
}

std::optional<Kind> kindFrom(const std::string& s) {
    static const std::pair<const char*, Kind> kinds[] = {
        {"panel", Kind::Panel},   {"button", Kind::Button}, {"icon", Kind::Icon},
        {"badge", Kind::Badge},   {"glyph", Kind::Glyph},   {"line", Kind::Line},
        {"scene", Kind::Scene},   {"face", Kind::Face},     {"gift", Kind::Gift},
        {"flower", Kind::Flower}, {"egg", Kind::Egg},       {"photo", Kind::Photo},
        {"logo", Kind::Logo}};
    for (auto& [n, k] : kinds)
        if (s == n) return k;
    return std::nullopt;
}

// "<digits>" of 1 to 4 digits, or nothing.
std::optional<int> number4(const std::string& s) {
    // The limit of four digits keeps the value within 0 to 9999, so stoi can neither throw nor
    // overflow. Signs and spaces are refused too.
    if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(s);
}

// "A<sep>B" with two numbers.
std::optional<std::pair<int, int>> numberPair(const std::string& s, char sep) {
    // Splits at the first separator; a second one ends up in the right half and fails the digit
    // check, so "48x48" gives 48 and 48 but "4x8x2" gives nothing.
    size_t at = s.find(sep);
    if (at == std::string::npos) return std::nullopt;
    auto a = number4(s.substr(0, at)), b = number4(s.substr(at + 1));
    if (!a || !b) return std::nullopt;
    return std::make_pair(*a, *b);
}

// Letters, digits, "_" and "-" (not first): a file name with no path in it.
bool plainName(const std::string& s) {
    // The cast matters because isalnum is undefined for negative char values, which bytes above
    // 127 can be.
    return !s.empty() && s[0] != '-' && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not expanded again. The pattern must not be empty, as an empty one matches everywhere.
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
        // Blank and comment lines are counted as well, so the number in a message matches what an
        // editor shows.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto cells = splitTabs(line);
        // Only the first line whose first cell is "name" is taken as the header; a later one is
        // parsed as a picture.
        if (!header && !cells.empty() && cells[0] == "name") {
            header = true;
            continue;
        }
        if (cells.size() < 5 || cells.size() > 7) {
            fail("expected 5 to 7 columns");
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
        // "-" leaves the picture unstretchable, while "0/0" makes it stretchable with no caps. A
        // left cap of 10 needs a width of at least 21.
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
        std::string motif = cells.size() > 6 ? cells[6] : "";
        std::string name = cells[0];
        bool pressed = false;
        // "+s" is removed before ".jpg", so a pressed JPEG is written "x.jpg+s". In "x+s.jpg" the
        // plus sign stays in the name and plainName refuses it.
        if (name.size() > 2 && name.ends_with("+s")) {
            pressed = true;
            name.resize(name.size() - 2);
        }
        if (name.size() > 4 && name.ends_with(".jpg")) {
            e.format = Format::Jpeg;
            name.resize(name.size() - 4);
        }
        // One entry, and its pressed twin for "+s".
        auto add = [&](Entry one) {
            out.push_back(one);
            if (pressed) {
                one.name += "_selected";
                one.selected = true;
                out.push_back(one);
            }
        };
        size_t open = name.find('{'), close = name.find('}');
        if (open != std::string::npos && close != std::string::npos && close > open) {
            std::string head = name.substr(0, open), tail = name.substr(close + 1);
            auto range = numberPair(name.substr(open + 1, close - open - 1), '-');
            // The "x" stands in for the number, so "{1-3}" with nothing around it passes, while a
            // head that starts with "-" is still refused.
            if (!range || range->first > range->second || !plainName(head + "x" + tail)) {
                fail("bad range " + name);
                continue;
            }
            for (int n = range->first; n <= range->second; ++n) {
                Entry one = e;
                // The number is written without padding: "a{01-03}" gives a1, a2 and a3. Only
                // ranges replace "{n}" in label and motif.
                one.name = head + std::to_string(n) + tail;
                one.label = replaceAll(label, "{n}", std::to_string(n));
                one.motif = replaceAll(motif, "{n}", std::to_string(n));
                add(one);
            }
        } else if (plainName(name)) {
            e.name = name;
            e.label = label;
            e.motif = motif;
            add(e);
        } else {
            fail("bad name " + cells[0]);
        }
    }
    return out;
}

std::optional<std::vector<Entry>> readManifest(const std::string& path,
                                               std::vector<std::string>* errors) {
    std::ifstream in(path);
    // nullopt means the file could not be opened; an empty file gives an empty list instead.
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return parseManifest(text.str(), errors);
}

}  // namespace artwork
