/*
 * Fills a format in one pass from left to right, taking the next value for each directive it
 * recognises. The value's own type decides how it is converted, so a directive that does not match
 * its value still gives defined text instead of misreading memory as printf would. A directive
 * that cannot be served loses nothing: its "%" is copied and the scan goes on with the character
 * after it.
 */
#include "model/items/TextFormat.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace model {

namespace {

std::string asText(const FormatArg& a) {
    if (auto s = std::get_if<std::string>(&a.v)) return *s;
    if (auto i = std::get_if<int64_t>(&a.v)) return std::to_string(*i);
    // %g keeps six significant digits, so 0.5 gives "0.5" and 1234567.0 gives "1.23457e+06".
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", std::get<double>(a.v));
    return buf;
}

int64_t asInt(const FormatArg& a) {
    if (auto i = std::get_if<int64_t>(&a.v)) return *i;
    if (auto d = std::get_if<double>(&a.v)) {
        // Converting NaN or an infinity to an integer is undefined in C++, hence 0. A text value
        // also reads as 0.
        if (!std::isfinite(*d)) return 0;
        return static_cast<int64_t>(*d);
    }
    return 0;
}

// A negative value that fits 32 bits is narrowed first: -1 gives "ffffffff", not sixteen digits.
// Below INT32_MIN all 64 bits are printed.
std::string hex(int64_t v, bool upper) {
    char buf[32];
    // Negative numbers print as their two's complement, as %x of an int does.
    const uint64_t u =
        v < 0 && v >= INT32_MIN ? static_cast<uint32_t>(v) : static_cast<uint64_t>(v);
    std::snprintf(buf, sizeof buf, upper ? "%llX" : "%llx", static_cast<unsigned long long>(u));
    return buf;
}

}  // namespace

std::string formatText(std::string_view f, std::initializer_list<FormatArg> list) {
    // Pointers into the caller's list, which lives until the call returns; this avoids copying the
    // texts.
    std::vector<const FormatArg*> args;
    for (auto& a : list) args.push_back(&a);
    size_t next = 0;
    std::string out;
    out.reserve(f.size() + 16);
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') {
            out += f[i];
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %@, %d, %i, %u, %x, %X with an optional l / ll, and %.f
        size_t j = i + 1;
        if (j + 1 < f.size() && f[j] == '.' && f[j + 1] == 'f') {
            if (next < args.size()) {
                const FormatArg& a = *args[next++];
                double d = 0;
                // A text value leaves d at 0, so %.f then prints "0" and still uses the value up.
                if (auto p = std::get_if<double>(&a.v)) d = *p;
                if (auto p = std::get_if<int64_t>(&a.v)) d = static_cast<double>(*p);
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.f", std::isfinite(d) ? d : 0.0);
                out += buf;
                i = j + 1;
                continue;
            }
            out += f[i];
            continue;
        }
        while (j < f.size() && f[j] == 'l' && j - i <= 2) ++j;
        // i has not moved past the "%", so "%ld" without a value comes out whole, letter by
        // letter.
        if (j >= f.size() || next >= args.size()) {
            out += f[i];
            continue;
        }
        const char c = f[j];
        const FormatArg& a = *args[next];
        if (c == '@') {
            out += asText(a);
        } else if (c == 'd' || c == 'i' || c == 'u') {
            out += std::to_string(asInt(a));
        } else if (c == 'x' || c == 'X') {
            out += hex(asInt(a), c == 'X');
        } else {
            out += f[i];
            continue;
        }
        // Reached only for a known directive; an unknown one such as "%q" leaves the value for the
        // next directive.
        ++next;
        i = j;
    }
    return out;
}

}  // namespace model
