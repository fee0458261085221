/*
 * Converts between the two double-byte encodings by turning a byte pair into a table index and
 * writing the entry found there. Each direction walks the text from the front and must step by
 * whole characters, since a wrong width would make a trail byte the lead of the next pair. The
 * in-place forms run the same walks into a separate string.
 */
#include "model/text/CodeTables.h"

namespace model {
namespace {

unsigned char at(std::string_view s, size_t i) {
    return static_cast<unsigned char>(s[i]);
}

void appendCode(std::string* out, uint16_t code) {
    out->push_back(static_cast<char>(code >> 8));
    out->push_back(static_cast<char>(code & 0xFF));
}

// The length of the GB 18030 character at i: 1, 2 or 4 (a damaged sequence
// counts as one byte).
size_t gb18030Width(std::string_view s, size_t i) {
    unsigned char lead = at(s, i);
    if (lead < 0x81 || lead == 0xFF || i + 1 >= s.size()) return 1;
    unsigned char second = at(s, i + 1);
    if (second >= 0x30 && second <= 0x39) {
        // A digit as second byte announces a four-byte form, so three more bytes must exist. 81 30
        // 81 30 has width 4; 81 30 41 has width 1, and the walk resumes at the 30.
        if (i + 3 >= s.size()) return 1;
        unsigned char third = at(s, i + 2);
        unsigned char fourth = at(s, i + 3);
        bool ok = third >= 0x81 && third <= 0xFE && fourth >= 0x30 && fourth <= 0x39;
        return ok ? 4 : 1;
    }
    return (second >= 0x40 && second <= 0xFE && second != 0x7F) ? 2 : 1;
}

}  // namespace

bool isGb2312Pair(unsigned char lead, unsigned char trail) {
    return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

long GbPairIndex(std::string_view pair) {
    if (pair.size() < 2) return -1;
    // The constant makes A1 A1 the first cell: 161 * 94 + 161 - 15295 = 0. F7 FE gives 8177, the
    // last one. Only the length is checked here, so callers test isGb2312Pair before indexing the
    // table.
    return static_cast<long>(at(pair, 0)) * 94 + at(pair, 1) - 15295;
}

int IsBig5Pair(std::string_view pair) {
    if (pair.size() < 2 || at(pair, 0) < 0xA1) return 0;
    unsigned char trail = at(pair, 1);
    return ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE)) ? 1 : 0;
}

long Big5PairIndex(std::string_view pair) {
    if (pair.size() < 2) return -1;
    long lead = at(pair, 0);
    unsigned char trail = at(pair, 1);
    // The two trail ranges are packed without a gap: A1 40 gives 0 and A1 7E gives 62, then the
    // other constant makes A1 A1 give 63. FE FE ends the table at 14757.
    if (trail >= 0x40 && trail <= 0x7E) return lead * 157 + trail - 25341;
    if (trail >= 0xA1 && trail <= 0xFE) return lead * 157 + trail - 25375;
    return -1;
}

int GbToBig5Append(std::string_view text, std::string* out) {
    // The output is emptied before the text is read, so text must not view the same string.
    out->clear();
    out->reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (i + 1 < text.size() && isGb2312Pair(at(text, i), at(text, i + 1))) {
            auto index = static_cast<size_t>(GbPairIndex(text.substr(i)));
            appendCode(out, kGbToBig5Table[index]);
            i += 2;
            continue;
        }
        size_t width = gb18030Width(text, i);
        out->append(text.substr(i, width));
        i += width;
    }
    return 1;
}

int Big5ToGbAppend(std::string_view text, std::string* out) {
    out->clear();
    out->reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        std::string_view rest = text.substr(i);
        if (IsBig5Pair(rest)) {
            // IsBig5Pair sets no upper limit on the lead: FF 40 gives 14758, one past the table.
            // The bound check below sends such a pair to the copying branch.
            auto index = static_cast<unsigned long>(Big5PairIndex(rest));
            if (index < kBig5ToGbCount) {
                appendCode(out, kBig5ToGbTable[index]);
                i += 2;
                continue;
            }
        }
        // Any other double-byte code passes whole, so its trail byte never
        // pairs with the byte after it.
        bool pair = at(text, i) >= 0x81 && rest.size() >= 2 &&
                    ((at(rest, 1) >= 0x40 && at(rest, 1) <= 0x7E) || at(rest, 1) >= 0xA1);
        size_t width = pair ? 2 : 1;
        out->append(rest.substr(0, width));
        i += width;
    }
    return 1;
}

std::string& GbToBig5InPlace(std::string& text) {
    // The walk needs the source intact while it writes, so the result is built apart and swapped
    // in at the end.
    std::string work;
    GbToBig5Append(text, &work);
    text.swap(work);
    return text;
}

std::string& Big5ToGbInPlace(std::string& text) {
    std::string work;
    Big5ToGbAppend(text, &work);
    text.swap(work);
    return text;
}

}  // namespace model
