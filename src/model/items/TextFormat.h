// Fills the item texts' formats ("%@ 发布", "%d级Brivel", "%x:,,,;") with
// values, in order. Formats may come from the strings table, so this is no
// printf: only %@ (text), %d %i %ld %lld %u (decimal), %x %X %lx %llx (hex),
// %.f (a number rounded to an integer) and %% are read; a directive with no
// value left, or an unknown one, is copied as it stands.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace model {

struct FormatArg {
    std::variant<std::string, int64_t, double> v;
    FormatArg(std::string s) : v(std::move(s)) {}
    FormatArg(const char* s) : v(std::string(s)) {}
    FormatArg(std::string_view s) : v(std::string(s)) {}
    FormatArg(int i) : v(static_cast<int64_t>(i)) {}
    FormatArg(long i) : v(static_cast<int64_t>(i)) {}
    FormatArg(long long i) : v(static_cast<int64_t>(i)) {}
    FormatArg(unsigned i) : v(static_cast<int64_t>(i)) {}
    FormatArg(double d) : v(d) {}
};

std::string formatText(std::string_view format, std::initializer_list<FormatArg> args);

// The picture placeholder of displayed texts (U+0002).
inline constexpr const char* kPlaceholder = "\x02";

}  // namespace model
