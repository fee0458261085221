/*
 * Helper functions without shared state that split picture file names, find where UTF-8 text may
 * be cut, replace picture placeholders and turn fonts into names and back. TQTextStyle cuts its
 * lines at the boundaries found here.
 */
#include "app/room/richtext/TQStringCategory.h"

#include "platform/foundation/TextCodec.h"

namespace richtext {

namespace {
constexpr std::string_view kBoldSuffix = " Bold";
constexpr char kPlaceholder = '\x02';
constexpr std::string_view kWordJoiner = "\u2060";
}  // namespace

std::string hidePlaceholders(std::string_view text) {
    std::string out;
    // A placeholder grows from one byte to three, so the 8 spare bytes cover four of them before
    // the string has to grow.
    out.reserve(text.size() + 8);
    // Going byte by byte is correct because in UTF-8 the value 2 does not occur inside a longer
    // character.
    for (char c : text) {
        if (c == kPlaceholder)
            out += kWordJoiner;
        else
            out += c;
    }
    return out;
}

std::string getImageName(std::string_view fileName) {
    const size_t dot = fileName.find('.');
    return dot == std::string_view::npos ? std::string() : std::string(fileName.substr(0, dot));
}

std::string getImageType(std::string_view fileName) {
    const size_t dot = fileName.find('.');
    return dot == std::string_view::npos ? std::string() : std::string(fileName.substr(dot + 1));
}

std::string replaceImageType(std::string_view fileName, std::string_view type) {
    // The name ends at the first dot, so "a.b.c" with type "gif" gives "a.gif"; a name without a
    // dot gives just ".gif".
    return getImageName(fileName) + "." + std::string(type);
}

std::vector<size_t> codePointBoundaries(std::string_view text) {
    std::vector<size_t> out;
    out.reserve(text.size() + 1);
    // The leading 0 is there even for an empty text, so size() - 1 is the number of code points.
    // "a我" gives 0, 1, 4.
    out.push_back(0);
    for (size_t pos = 0; pos < text.size();) {
        platform::nextCodePoint(text, &pos);
        out.push_back(pos);
    }
    return out;
}

std::string fontName(const gfx::Font& font) {
    std::string name = font.familyName();
    if (font.bold) name += kBoldSuffix;
    return name;
}

std::optional<gfx::Font> fontWithName(std::string_view name, double size) {
    const std::string_view family = gfx::kFontFamily;
    if (name == family) return gfx::Font::systemFont(size);
    // The lengths are compared first, so a longer name that merely starts like the bold one goes
    // on to the named fonts.
    if (name.size() == family.size() + kBoldSuffix.size() &&
        name.substr(0, family.size()) == family && name.substr(family.size()) == kBoldSuffix)
        return gfx::Font::boldSystemFont(size);
    return gfx::Font::named(std::string(name), size);
}

}  // namespace richtext
