/*
 * Turns a label's control text into attributions that style stretches of its text or place
 * pictures in it. The text is cut at the first "|", each side is split at ";", and each part is
 * read by parseTextPart or parseImagePart, which hand their finished attribution to the label.
 * Runs carry no position: each starts where the one held in currentTextAtt ended, so their order
 * matters. Runs are read before pictures, and a run holding a link shortens the label's text.
 */
#include "app/room/richtext/TQTextStyleParse.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/room/richtext/TQStringCategory.h"
#include "app/room/richtext/TQTextStyleLabel.h"
#include "app/widgets/LRColorCategory.h"
#include "model/messages/ControlString.h"
#include "model/text/StringCategory.h"
#include "platform/foundation/TextCodec.h"

namespace {

constexpr int kHexControlType = 1;
constexpr size_t kRunFields = 5;  // later fields are ignored
// The "|" belongs to the mark, so the address itself starts one unit after the place where the
// mark is found.
constexpr std::string_view kLinkMark = "|http://";

enum RunField { kLength = 0, kFontName = 1, kSizeMark = 2, kSpare = 3, kColour = 4 };

// Each ";"-ended part in order; a trailing ";" adds no part.
void forEachPart(std::string_view section, const std::function<void(std::string_view)>& f) {
    // Empty parts in the middle are passed on: "a;;b" gives "a", "" and "b", while "a;" gives just
    // "a" and an empty section gives nothing.
    size_t b = 0;
    while (b < section.size()) {
        const size_t e = section.find(';', b);
        if (e == std::string_view::npos) {
            f(section.substr(b));
            return;
        }
        f(section.substr(b, e - b));
        b = e + 1;
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

}  // namespace

TQTextStyleParse::TQTextStyleParse(TQTextStyleLabel& label) : textStyleLabel(label) {}

std::optional<uint32_t> TQTextStyleParse::hexValue(std::string_view field) {
    uint64_t v = 0;
    // One digit a UTF-16 unit, as the platform reads it: a unit that is no
    // hexadecimal digit is a 0 digit.
    for (size_t pos = 0; pos < field.size();) {
        // nextCodePoint moves pos on, so the start of the character is kept for reading its byte
        // below.
        const size_t before = pos;
        const char32_t cp = platform::nextCodePoint(field, &pos);
        // A code point from 0x10000 up takes two UTF-16 units and so counts as two 0 digits.
        const int units = cp >= 0x10000 ? 2 : 1;
        for (int u = 0; u < units; ++u) {
            // "1F" gives 1, then 1 * 16 + 15 = 31; "1x" gives 16. An empty field never gets here
            // and reads as 0.
            v = v * 16 + (cp < 0x80 ? hexDigit(field[before]) : 0);
            // Checking after each digit keeps v below 2^32 before the next step, so the 64-bit
            // product cannot wrap however long the field is.
            if (v > UINT32_MAX) return std::nullopt;
        }
    }
    return uint32_t(v);
}

void TQTextStyleParse::parse() {
    if (!textStyleLabel.control) return;
    // The parts are views into this copy, so it has to outlive both calls below; the label's own
    // field is not read again.
    const std::string control = *textStyleLabel.control;
    const std::string_view all = control;
    const size_t bar = all.find('|');
    const std::string_view runs = bar == std::string_view::npos ? all : all.substr(0, bar);
    // Without isParseText the runs are skipped but the pictures are still read. "5:Arial|3:a.png"
    // splits into the runs "5:Arial" and the pictures "3:a.png".
    if (isParseText) parseText(runs);
    if (bar != std::string_view::npos) parseImage(all.substr(bar + 1));
}

void TQTextStyleParse::parseText(std::string_view section) {
    forEachPart(section, [this](std::string_view part) { parseTextPart(part); });
}

void TQTextStyleParse::parseImage(std::string_view section) {
    forEachPart(section, [this](std::string_view part) { parseImagePart(part); });
}

void TQTextStyleParse::parseTextPart(std::string_view part) {
    TQTextStyleLabel& label = textStyleLabel;
    uint64_t start = 0;
    // The previous run's end is this run's start: after a run of 5 units from 0, the next starts
    // at 5.
    if (currentTextAtt) {
        start = currentTextAtt->range.end();
        currentTextAtt.reset();
    }
    std::string fontName = richtext::fontName(gfx::Font::systemFont(kDefaultFontNameSize));
    // The fraction of the label's point size is dropped, so 15.5 becomes 15.
    double size = std::trunc(label.effectiveFont().pointSize);
    std::optional<gfx::Color> colour;
    uint64_t length = 0;
    bool lengthValid = true;

    if (!part.empty()) currentTextAtt = std::make_shared<TQAttributionText>();
    std::string_view rest = part;
    // "5:Arial:1::0000FF" reads as length 5, font Arial, size 14, an empty spare field and a
    // colour. An empty field keeps its default but still uses up its index.
    for (size_t index = 0; !rest.empty() && index < kRunFields; ++index) {
        size_t cut = rest.find(':');
        // A comma ends a field only once no ":" is left in the rest, so in "5,Arial:1" the first
        // field is "5,Arial".
        if (cut == std::string_view::npos) cut = rest.find(',');
        const std::string_view field = cut == std::string_view::npos ? rest : rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (field.empty()) continue;
        switch (index) {
            case kLength:
                // The control type decides the number base: "12" is 18 units as hexadecimal and 12
                // as decimal. Negative decimal lengths become 0 and the run is dropped below.
                if (label.controlType == kHexControlType) {
                    const auto v = hexValue(field);
                    lengthValid = v.has_value();
                    length = v.value_or(0);
                } else {
                    const int32_t v = model::textIntValue(field);
                    length = v > 0 ? uint64_t(v) : 0;
                }
                break;
            case kFontName:
                fontName = std::string(field);
                break;
            case kSizeMark:
                size = kMarkedFontSize;
                break;
            case kSpare:
                break;
            case kColour:
                colour = LRColorCategory::getColorFromRGBString(field);
                break;
        }
    }
    if (!lengthValid || length < 1) return;
    const std::string text = label.text.value_or("");
    const uint64_t textLength = platform::utf16Length(text);
    if (start > textLength) return;
    // A run reaching past the end is cut to fit: start 8 and length 10 in a text of 12 units
    // leaves 4.
    if (start + length > textLength) length = textLength - start;

    const TQRange range{uint32_t(start), uint32_t(length)};
    const std::optional<gfx::Font> font = richtext::fontWithName(fontName, size);
    const std::optional<gfx::Color> runColour = colour ? colour : label.textColor;
    currentTextAtt->range = range;
    currentTextAtt->font = font;
    currentTextAtt->textColor = runColour;

    if (label.shouldUrlConnection) {
        // The search runs from start to the end of the text, so a mark lying beyond this run has
        // to be ruled out.
        const auto mark = platform::utf16Find(text, kLinkMark, start);
        if (mark && *mark < range.end()) {
            // A trailing link: the run up to the "|" becomes a box that
            // carries it, and the text ends before the "|".
            label.setAttributionBoxText({uint32_t(start), uint32_t(*mark - start)}, font, runColour,
                                        gfx::Color::clear(), gfx::Color::grayColor(), 0,
                                        platform::utf16SubstringFrom(text, *mark + 1));
            label.text = platform::utf16SubstringTo(text, *mark);
            return;
        }
    }
    label.addAttribute(currentTextAtt);
}

void TQTextStyleParse::parseImagePart(std::string_view part) {
    TQTextStyleLabel& label = textStyleLabel;
    currentImageAtt = std::make_shared<TQAttributionImage>();
    const size_t colon = part.find(':');
    const std::string_view posField =
        colon == std::string_view::npos ? part : part.substr(0, colon);
    std::string_view name;
    if (colon != std::string_view::npos) {
        name = part.substr(colon + 1);
        // Anything after a second ":" is cut off: "3:a.png:x" gives the name "a.png".
        name = name.substr(0, name.find(':'));
    }
    if (name.empty()) return;
    const auto position = hexValue(posField);
    if (!position) return;
    auto source = model::pictureSource(std::string(name), label.environment()->chatFaceList(),
                                       label.environment()->emotionsHost());
    if (!source) return;  // not a plain file name (logged)

    // A picture takes up one unit of the text, at the position read.
    currentImageAtt->range = {*position, 1};
    // A local picture needs just its name; any other also gets the address to download it from.
    if (source->local) {
        currentImageAtt->imagePath = source->localName;
    } else {
        currentImageAtt->imageDownPath = source->downloadUrl;
        currentImageAtt->imagePath = source->fileName;
    }
    currentImageAtt->imageSize = label.imageSize;
    currentImageAtt->defaultImagePath = std::string(kDefaultChatFace);
    label.addAttribute(currentImageAtt);
}
