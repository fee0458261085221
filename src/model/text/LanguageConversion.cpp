#include "model/text/LanguageConversion.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/text/CodeTables.h"
#include "platform/foundation/TextCodec.h"

namespace model {
namespace {

constexpr char32_t kFirstIdeograph = 0x4E00;
constexpr char32_t kLastIdeograph = 0x9FA5;
constexpr size_t kIdeographs = kLastIdeograph - kFirstIdeograph + 1;

std::string codeBytes(uint16_t code) {
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// The decoded form of a table entry; empty when the entry is blank or does
// not decode.
std::string decodeEntry(uint16_t code, const char* charset) {
    if (code == kUnmappedCode) return {};
    auto text = platform::toUtf8Strict(codeBytes(code), charset);
    if (!text || *text == "  ") return {};
    return *text;
}

// Every table entry decoded once, and for each ideograph its converted form.
struct Maps {
    std::vector<std::string> gbEntry;    // by GB-to-Big5 index: the Big5 entry as UTF-8
    std::vector<std::string> big5Entry;  // by Big5-to-GB index: the GB entry as UTF-8
    std::array<std::string, kIdeographs> toTraditional;
    std::array<std::string, kIdeographs> toSimplified;

    Maps() : gbEntry(kGbToBig5Count), big5Entry(kBig5ToGbCount) {
        for (size_t i = 0; i < kGbToBig5Count; ++i)
            gbEntry[i] = decodeEntry(kGbToBig5Table[i], "BIG5");
        for (size_t i = 0; i < kBig5ToGbCount; ++i)
            big5Entry[i] = decodeEntry(kBig5ToGbTable[i], "GB18030");
        std::string all;
        for (char32_t cp = kFirstIdeograph; cp <= kLastIdeograph; ++cp)
            platform::appendUtf8(all, cp);
        // GB 18030 encodes every ideograph: one conversion and a walk over it.
        std::string gb = platform::fromUtf8(all, "GB18030");
        size_t at = 0;
        for (size_t k = 0; k < kIdeographs && at < gb.size(); ++k) {
            auto lead = static_cast<unsigned char>(gb[at]);
            size_t width = 1;
            if (lead >= 0x81 && at + 1 < gb.size()) {
                auto second = static_cast<unsigned char>(gb[at + 1]);
                width = (second >= 0x30 && second <= 0x39) ? 4 : 2;
            }
            if (width == 2 && isGb2312Pair(lead, static_cast<unsigned char>(gb[at + 1]))) {
                toTraditional[k] = gbEntry[static_cast<size_t>(GbPairIndex(gb.substr(at, 2)))];
            }
            at += width;
        }
        for (char32_t cp = kFirstIdeograph; cp <= kLastIdeograph; ++cp) {
            std::string one;
            platform::appendUtf8(one, cp);
            auto big5 = platform::fromUtf8Strict(one, "BIG5");
            if (!big5 || big5->size() != 2 || !IsBig5Pair(*big5)) continue;
            auto index = static_cast<unsigned long>(Big5PairIndex(*big5));
            if (index < kBig5ToGbCount) toSimplified[cp - kFirstIdeograph] = big5Entry[index];
        }
    }
};

const Maps& maps() {
    static const Maps m;
    return m;
}

std::string convertIdeographs(std::string_view text,
                              const std::array<std::string, kIdeographs>& map) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        char32_t cp = platform::nextCodePoint(text, &i);
        if (cp >= kFirstIdeograph && cp <= kLastIdeograph && !map[cp - kFirstIdeograph].empty()) {
            out += map[cp - kFirstIdeograph];
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    return out;
}

// Walks double-byte texts: `entry` answers the converted UTF-8 of a pair at
// i (empty when it has none) and `width` the length of the character at i;
// characters without an entry are decoded in runs from `charset`.
template <class Entry, class Width>
std::string convertBytes(std::string_view bytes, const char* charset, Entry entry, Width width) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    size_t runStart = 0;
    auto flush = [&](size_t end) {
        if (end > runStart)
            out += platform::toUtf8(bytes.substr(runStart, end - runStart), charset);
    };
    for (size_t i = 0; i < bytes.size();) {
        const std::string* converted = entry(i);
        if (converted != nullptr) {
            flush(i);
            out += *converted;
            i += 2;
            runStart = i;
            continue;
        }
        i += width(i);
    }
    flush(bytes.size());
    return out;
}

// A character that has more than one traditional form gets, from the tables,
// the one of everyday words (松 -> 鬆 as in 放鬆); in these names it keeps
// its own or takes another.
struct PlaceWord {
    std::string_view simplified;
    std::string_view traditional;
};
constexpr PlaceWord kPlaceWords[] = {
    {"海淀", "海淀"}, {"松江", "松江"}, {"松原", "松原"}, {"周口", "周口"},
    {"咸宁", "咸寧"}, {"咸阳", "咸陽"}, {"阿里", "阿里"}, {"沈阳", "瀋陽"},
};

unsigned char byteAt(std::string_view s, size_t i) {
    return static_cast<unsigned char>(s[i]);
}

}  // namespace

std::string gbToBig5(std::string_view text) {
    return convertIdeographs(text, maps().toTraditional);
}

std::string big5ToGb(std::string_view text) {
    return convertIdeographs(text, maps().toSimplified);
}

std::string gbToBig5PlaceName(std::string_view text) {
    std::string out;
    size_t plain = 0;  // start of the text not yet converted
    for (size_t i = 0; i < text.size();) {
        const PlaceWord* word = nullptr;
        for (const PlaceWord& w : kPlaceWords)
            if (text.substr(i).starts_with(w.simplified)) word = &w;
        if (word == nullptr) {
            platform::nextCodePoint(text, &i);
            continue;
        }
        out += gbToBig5(text.substr(plain, i - plain));
        out += word->traditional;
        i += word->simplified.size();
        plain = i;
    }
    out += gbToBig5(text.substr(plain));
    return out;
}

std::string gbToBig5Bytes(std::string_view gb) {
    const Maps& m = maps();
    auto entry = [&](size_t i) -> const std::string* {
        if (i + 1 >= gb.size() || !isGb2312Pair(byteAt(gb, i), byteAt(gb, i + 1))) return nullptr;
        const std::string& s = m.gbEntry[static_cast<size_t>(GbPairIndex(gb.substr(i)))];
        return s.empty() ? nullptr : &s;
    };
    auto width = [&](size_t i) -> size_t {
        unsigned char lead = byteAt(gb, i);
        if (lead < 0x81 || i + 1 >= gb.size()) return 1;
        unsigned char second = byteAt(gb, i + 1);
        if (second >= 0x30 && second <= 0x39) return i + 3 < gb.size() ? 4 : 1;
        return 2;
    };
    return convertBytes(gb, "GB18030", entry, width);
}

std::string big5ToGbBytes(std::string_view big5) {
    const Maps& m = maps();
    auto entry = [&](size_t i) -> const std::string* {
        std::string_view rest = big5.substr(i);
        if (!IsBig5Pair(rest)) return nullptr;
        auto index = static_cast<unsigned long>(Big5PairIndex(rest));
        if (index >= kBig5ToGbCount || m.big5Entry[index].empty()) return nullptr;
        return &m.big5Entry[index];
    };
    auto width = [&](size_t i) -> size_t {
        return byteAt(big5, i) >= 0x81 && i + 1 < big5.size() ? 2 : 1;
    };
    return convertBytes(big5, "BIG5", entry, width);
}

}  // namespace model
