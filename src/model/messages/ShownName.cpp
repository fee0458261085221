/*
 * Makes a name fit for display in one pass: it reads code point by code point, copies the bytes of
 * those it keeps and notes whether one of them could turn the text direction. That is known only
 * at the end, so the isolate goes around the finished copy. An absent optional name stays absent;
 * a present one takes the same path.
 */
#include "model/messages/ShownName.h"

#include "platform/foundation/TextCodec.h"

namespace model {

namespace {

constexpr char32_t kFirstStrongIsolate = 0x2068;
constexpr char32_t kPopDirectionalIsolate = 0x2069;

bool lineBreak(char32_t c) {
    return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

// Right-to-left letters and the controls that change direction.
bool turnsDirection(char32_t c) {
    if (c == 0x061C || c == 0x200E || c == 0x200F) return true;
    if (c >= 0x202A && c <= 0x202E) return true;
    if (c >= 0x2066 && c <= 0x2069) return true;
    if (c >= 0x0590 && c <= 0x08FF) return true;
    if (c >= 0xFB1D && c <= 0xFDFF) return true;
    if (c >= 0xFE70 && c <= 0xFEFF) return true;
    if (c >= 0x10800 && c <= 0x10FFF) return true;
    if (c >= 0x1E800 && c <= 0x1EFFF) return true;
    return false;
}

}  // namespace

std::string shownName(const std::string& name) {
    std::string kept;
    kept.reserve(name.size());
    bool isolate = false;
    for (size_t pos = 0; pos < name.size();) {
        const size_t at = pos;
        const char32_t c = platform::nextCodePoint(name, &pos);
        if (lineBreak(c)) continue;
        // Noted before the next line drops U+2069, so a name whose only control is that one is
        // still wrapped.
        isolate = isolate || turnsDirection(c);
        if (c == kPopDirectionalIsolate) continue;
        kept.append(name, at, pos - at);
    }
    if (!isolate) return kept;
    std::string out;
    platform::appendUtf8(out, kFirstStrongIsolate);
    out += kept;
    platform::appendUtf8(out, kPopDirectionalIsolate);
    return out;
}

OptionalText shownName(const OptionalText& name) {
    if (!name) return name;
    return shownName(*name);
}

}  // namespace model
