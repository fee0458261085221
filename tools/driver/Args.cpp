/*
 * Answers a command's questions about its command line. text is the base: it looks through the
 * given options and then the table's default, and number and endpoint convert what it returns. has
 * and values look at given options alone, so an option can have a text while has says false.
 */
#include "tools/driver/Args.h"

#include <cstdio>

#include "tools/driver/HelpText.h"

namespace driver {

// The table is kept as a plain pointer, not owned, so it must outlive this object.
Args::Args(std::string command, const Options* options)
    : command_(std::move(command)), options_(options) {}

bool Args::has(const std::string& name) const {
    for (const auto& [n, v] : given_)
        if (n == name) return true;
    return false;
}

std::string Args::text(const std::string& name) const {
    // Searched from the back so that a repeated option's last value wins; values keeps them all.
    for (auto it = given_.rbegin(); it != given_.rend(); ++it)
        if (it->first == name) return it->second;
    const Options::Option* o = options_ ? options_->find(name) : nullptr;
    return o && o->fallback ? *o->fallback : std::string();
}

int64_t Args::number(const std::string& name) const {
    const Options::Option* o = options_ ? options_->find(name) : nullptr;
    int64_t n = 0;
    std::string why;
    // An option that the table doesn't declare gives 0 even if a value is present, because its
    // range comes from there.
    const std::string value = text(name);
    // Values given were checked by the parser, defaults by the table's author.
    if (!o || value.empty() || !readNumber(value, o->min, o->max, &n, &why)) return 0;
    return n;
}

Endpoint Args::endpoint(const std::string& name) const {
    Endpoint e;
    readEndpoint(text(name), &e);
    return e;
}

std::vector<std::string> Args::values(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : given_)
        if (n == name) out.push_back(v);
    return out;
}

std::optional<std::string> Args::secret(const std::string& name) const {
    auto it = secrets_.find(name);
    // nullopt tells a secret that was not supplied from one that is empty.
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
}

int64_t Args::numberArgument(size_t i) const {
    int64_t n = 0;
    std::string why;
    readNumber(argument(i), INT64_MIN, INT64_MAX, &n, &why);
    return n;
}

int Args::usageError(const std::string& message) const {
    std::fprintf(stderr, "%s: %s\n%s\n", command_.c_str(), message.c_str(),
                 usageText(command_, options_ ? options_->usage() : "").c_str());
    return 2;
}

int Args::failure(const std::string& message) const {
    std::fprintf(stderr, "%s: %s\n", command_.c_str(), message.c_str());
    return 1;
}

}  // namespace driver
