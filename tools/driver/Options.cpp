/*
 * Builds one command's table of options and arguments, then uses that table both to word the help
 * and to check a command line. The builder calls append an entry and return the object so that
 * they chain; a modifier changes the option appended last, so it has to come before the next
 * option is added. Parsing goes in passes and stops at the first error: tokens are sorted into
 * options and arguments with option values checked on the way, then arguments are counted and
 * their numbers read, then required options are looked for. Secret files are opened last.
 */
#include "tools/driver/Options.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>

#include "platform/foundation/Log.h"
#include "tools/driver/Args.h"

namespace driver {
namespace {

// The texts in optionRows and parse spell this limit out as 65535, so a change here has to be made
// there too.
constexpr int64_t kMaxPort = 65535;
constexpr std::string_view kSecretSuffix = "-file";

// A bare "--" is only two characters long and so is no option here; parse treats it as the end of
// the options.
bool isOption(const std::string& token) {
    return token.size() > 2 && token.compare(0, 2, "--") == 0;
}

// "-h", "-x": a short option, which no command takes (a lone "-" or a
// negative number is an argument).
bool isShortOption(const std::string& token) {
    return token.size() > 1 && token[0] == '-' && token[1] != '-' &&
           !(token[1] >= '0' && token[1] <= '9');
}

// The separator is left out while the result is still empty, so nothing leads the text and an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& words, const char* between) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : between) + w;
    return out;
}

std::string rangeText(int64_t min, int64_t max) {
    return std::to_string(min) + " to " + std::to_string(max);
}

}  // namespace

bool readNumber(const std::string& text, int64_t min, int64_t max, int64_t* value,
                std::string* why) {
    int64_t n = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no leading space and no "+", and it stops at the first character that does
    // not fit: for "12x" p points at the "x", so p differs from end.
    auto [p, ec] = std::from_chars(text.data(), end, n);
    // Overflow is let through on purpose: for "99999999999999999999" all digits are consumed and
    // only ec tells that the value does not fit, so the test below can call it out of range
    // instead of not a number.
    if (text.empty() || p != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        *why = "'" + text + "' is not a whole number";
        return false;
    }
    // On overflow n keeps its 0, which could lie between min and max, so ec has to be tested as
    // well as the range.
    if (ec == std::errc::result_out_of_range || n < min || n > max) {
        *why = "'" + text + "' is out of range (" + rangeText(min, max) + ")";
        return false;
    }
    *value = n;
    return true;
}

bool readEndpoint(const std::string& text, Endpoint* out) {
    // The last colon splits host from port, so "::1:80" gives host "::1" and port 80. An empty
    // host (":80") fails here, an empty port ("host:") fails in readNumber, and *out is written
    // only on success.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    int64_t port = 0;
    std::string why;
    if (!readNumber(text.substr(colon + 1), 1, kMaxPort, &port, &why)) return false;
    out->host = text.substr(0, colon);
    out->port = static_cast<uint16_t>(port);
    return true;
}

// Needs at least one option in the table: back() on an empty vector is undefined, so a modifier
// cannot open the chain.
Options::Option& Options::last() {
    return options_.back();
}

Options& Options::flag(std::string name, std::string help) {
    options_.push_back({.kind = Kind::Flag, .name = std::move(name), .help = std::move(help)});
    return *this;
}

Options& Options::text(std::string name, std::string meta, std::string help) {
    options_.push_back({.kind = Kind::Text,
                        .name = std::move(name),
                        .meta = std::move(meta),
                        .help = std::move(help)});
    return *this;
}

Options& Options::number(std::string name, std::string meta, int64_t min, int64_t max,
                         std::string help) {
    options_.push_back({.kind = Kind::Number,
                        .name = std::move(name),
                        .meta = std::move(meta),
                        .help = std::move(help),
                        .min = min,
                        .max = max});
    return *this;
}

Options& Options::choice(std::string name, std::vector<std::string> choices, std::string help) {
    // The members are initialized in the order written, so meta is joined from choices before
    // choices is moved away; {"on", "off"} shows as "on|off".
    options_.push_back({.kind = Kind::Choice,
                        .name = std::move(name),
                        .meta = joined(choices, "|"),
                        .help = std::move(help),
                        .choices = std::move(choices)});
    return *this;
}

Options& Options::endpoint(std::string name, std::string help) {
    options_.push_back({.kind = Kind::Endpoint,
                        .name = std::move(name),
                        .meta = "HOST:PORT",
                        .help = std::move(help)});
    return *this;
}

Options& Options::secretFile(std::string name, std::string help, bool refuseOldForm) {
    // The name has to end in "-file": "--token-file" gives the old form "--token". The cut goes by
    // length alone, and the suffix itself is not compared.
    const std::string old = name.substr(0, name.size() - kSecretSuffix.size());
    if (refuseOldForm)
        refuse(old, old +
                        " is no longer taken: a secret on the command line can be read by any "
                        "local user; use " +
                        name + " FILE (its first line), or " + name + " - for standard input");
    // Added after the refused old form, so that a following required() or nonEmpty() lands on this
    // entry and not on the refusal.
    options_.push_back({.kind = Kind::SecretFile,
                        .name = std::move(name),
                        .meta = "FILE|-",
                        .help = std::move(help)});
    return *this;
}

Options& Options::refuse(std::string name, std::string message) {
    // The message is kept in help, which parse hands back as the error. The kind keeps the entry
    // out of usage and optionRows.
    options_.push_back(
        {.kind = Kind::Refused, .name = std::move(name), .help = std::move(message)});
    return *this;
}

Options& Options::argument(std::string meta, std::string help) {
    arguments_.push_back({.meta = std::move(meta), .help = std::move(help)});
    return *this;
}

Options& Options::numberArgument(std::string meta, int64_t min, int64_t max, std::string help) {
    arguments_.push_back(
        {.meta = std::move(meta), .help = std::move(help), .number = true, .min = min, .max = max});
    return *this;
}

Options& Options::optionalArgument(std::string meta, std::string help) {
    arguments_.push_back({.meta = std::move(meta), .help = std::move(help), .optional = true});
    return *this;
}

Options& Options::moreArguments(std::string meta, std::string help) {
    // Marked optional as well as many, so parse does not count it among the arguments that must be
    // there.
    arguments_.push_back(
        {.meta = std::move(meta), .help = std::move(help), .optional = true, .many = true});
    return *this;
}

Options& Options::refuseArguments(std::string message) {
    argumentsRefused_ = std::move(message);
    return *this;
}

Options& Options::byDefault(std::string value) {
    // Shown in the help by optionRows; parse does not read it and adds nothing to the result when
    // the option is absent.
    last().fallback = std::move(value);
    return *this;
}

Options& Options::required() {
    last().required = true;
    return *this;
}

Options& Options::repeatable() {
    last().repeatable = true;
    return *this;
}

Options& Options::nonEmpty() {
    last().nonEmpty = true;
    return *this;
}

Options& Options::synopsis(std::string text) {
    synopsis_ = std::move(text);
    return *this;
}

// Returns the first entry of that name, or null. The pointer goes into options_, so adding another
// option may invalidate it.
const Options::Option* Options::find(const std::string& name) const {
    for (const auto& o : options_)
        if (o.name == name) return &o;
    return nullptr;
}

std::string Options::usage() const {
    if (!synopsis_.empty()) return synopsis_;
    // The options a command needs, its arguments, then the options it may take.
    std::vector<std::string> parts;
    // Run twice, for required and for other options, with the arguments in between: a required
    // --user ID, an argument PRODUCT and a repeatable --tag NAME give "--user ID PRODUCT [--tag
    // NAME]...".
    auto addOptions = [&](bool required) {
        for (const auto& o : options_) {
            if (o.kind == Kind::Refused || o.required != required) continue;
            std::string part = o.meta.empty() ? o.name : o.name + " " + o.meta;
            if (!o.required) part = "[" + part + "]";
            if (o.repeatable) part += "...";
            parts.push_back(part);
        }
    };
    addOptions(true);
    for (const auto& a : arguments_)
        parts.push_back(a.many ? "[" + a.meta + "...]" : a.optional ? "[" + a.meta + "]" : a.meta);
    addOptions(false);
    return joined(parts, " ");
}

std::vector<std::pair<std::string, std::string>> Options::argumentRows() const {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& a : arguments_) {
        std::string help = a.help;
        if (a.number) help += " (" + rangeText(a.min, a.max) + ")";
        rows.push_back({a.meta, help});
    }
    return rows;
}

std::vector<std::pair<std::string, std::string>> Options::optionRows() const {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& o : options_) {
        if (o.kind == Kind::Refused) continue;
        // Notes end up in one bracket after the help: a number from 1 to 10 with default 5 gets "
        // (1 to 10; default 5)".
        std::vector<std::string> notes;
        if (o.kind == Kind::Number) notes.push_back(rangeText(o.min, o.max));
        if (o.kind == Kind::Endpoint) notes.push_back("port 1 to 65535");
        if (o.kind == Kind::SecretFile) notes.push_back("its first line; - reads standard input");
        if (o.fallback) notes.push_back("default " + *o.fallback);
        if (o.repeatable) notes.push_back("may be given more than once");
        std::string help = o.help;
        if (!notes.empty()) help += " (" + joined(notes, "; ") + ")";
        rows.push_back({o.meta.empty() ? o.name : o.name + " " + o.meta, help});
    }
    // This row is not backed by a table entry: parse calls --help unknown unless the command
    // declares it or the caller handles it first.
    rows.push_back({"--help", "prints this help"});
    return rows;
}

// Adds to *out without clearing it, and the argument count covers all that *out holds, so it
// should come in fresh. After a failure it may hold part of the command line.
bool Options::parse(const std::vector<std::string>& args, Args* out, std::string* error,
                    bool* secretError) const {
    *secretError = false;
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& token = args[i];
        // Only the first "--" is dropped; with optionsEnd set, a second one is kept as an argument
        // like any other token.
        if (!optionsEnd && token == "--") {
            optionsEnd = true;
            continue;
        }
        if (optionsEnd || (!isOption(token) && !isShortOption(token))) {
            out->arguments_.push_back(token);
            continue;
        }
        const Option* o = find(token);
        if (!o) {
            *error = "unknown option " + token;
            return false;
        }
        if (o->kind == Kind::Refused) {
            *error = o->help;
            return false;
        }
        // A flag may be repeated without being declared repeatable, since giving it again changes
        // no value.
        if (!o->repeatable && o->kind != Kind::Flag && out->has(o->name)) {
            *error = o->name + " is given twice";
            return false;
        }
        if (o->kind == Kind::Flag) {
            out->given_.push_back({o->name, ""});
            continue;
        }
        // A following "--name" or "--" is not taken as the value, so a forgotten value is reported
        // here instead of swallowing the next option. "-5" and "-" do pass, as negative numbers
        // and standard input need.
        if (i + 1 >= args.size() || isOption(args[i + 1]) || args[i + 1] == "--") {
            *error = o->name + " needs a value (" + o->meta + ")";
            return false;
        }
        const std::string& value = args[++i];
        if (o->nonEmpty && value.empty()) {
            *error = o->name + " needs a " + o->meta + " that is not empty";
            return false;
        }
        std::string why;
        int64_t n = 0;
        Endpoint endpoint;
        // Number and endpoint are parsed only to check them; what is stored below is the text as
        // given.
        if (o->kind == Kind::Number && !readNumber(value, o->min, o->max, &n, &why)) {
            *error = o->name + ": " + why;
            return false;
        }
        if (o->kind == Kind::Choice &&
            std::find(o->choices.begin(), o->choices.end(), value) == o->choices.end()) {
            *error = o->name + ": '" + value + "' is not one of " + joined(o->choices, ", ");
            return false;
        }
        if (o->kind == Kind::Endpoint && !readEndpoint(value, &endpoint)) {
            *error = o->name + ": '" + value + "' is not HOST:PORT with a port from 1 to 65535";
            return false;
        }
        if (o->kind == Kind::SecretFile && value.empty()) {
            *error = o->name + " needs a FILE, or - for standard input";
            return false;
        }
        out->given_.push_back({o->name, value});
    }
    // need counts the arguments that must be there, most those in the table. One required, one
    // optional and one many entry give need 1, most 3 and no upper limit.
    size_t need = 0, most = 0;
    bool unbounded = false;
    for (const auto& a : arguments_) {
        if (!a.optional) ++need;
        if (a.many) unbounded = true;
        ++most;
    }
    const auto& given = out->arguments_;
    if (given.size() < need) {
        *error = arguments_[given.size()].meta + " is missing";
        return false;
    }
    if (!unbounded && given.size() > most) {
        if (most == 0)
            *error = !argumentsRefused_.empty() ? argumentsRefused_ : "takes no arguments";
        else
            *error = "takes at most " + std::to_string(most) + " argument" +
                     (most == 1 ? "" : "s") + " (" + std::to_string(given.size()) + " given)";
        return false;
    }
    // Tokens beyond the table, which only a many entry lets through, have no entry of their own
    // and are not checked here.
    for (size_t k = 0; k < given.size() && k < arguments_.size(); ++k) {
        const Argument& a = arguments_[k];
        int64_t n = 0;
        std::string why;
        if (a.number && !readNumber(given[k], a.min, a.max, &n, &why)) {
            *error = a.meta + ": " + why;
            return false;
        }
    }
    for (const auto& o : options_) {
        if (o.required && !out->has(o.name)) {
            *error = o.name + " " + o.meta + " is required";
            return false;
        }
    }
    // The secrets, once the command line is known to be right.
    bool stdinTaken = false;
    // Names in given_ came from table entries in the first pass, so find does not return null for
    // them.
    for (const auto& [name, path] : out->given_) {
        const Option* o = find(name);
        if (o->kind != Kind::SecretFile) continue;
        // Standard input has one first line to give, so a second "-" is a mistake in the command
        // line; *secretError is still false here because the previous secret cleared it.
        if (path == "-" && stdinTaken) {
            *error = "only one secret can come from standard input";
            return false;
        }
        std::string line;
        bool read = false;
        if (path == "-") {
            stdinTaken = true;
            read = static_cast<bool>(std::getline(std::cin, line));
        } else {
            std::ifstream in(path);
            read = in && static_cast<bool>(std::getline(in, line));
        }
        *secretError = true;
        // An empty file fails here because getline extracts nothing. A file whose first line is
        // blank reads well and gives an empty secret, which only nonEmpty refuses.
        if (!read) {
            *error = "cannot read " + name + " '" + path + "'";
            return false;
        }
        // getline strips the "\n" only, so a file with Windows line ends would leave "\r" at the
        // end of the secret.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (o->nonEmpty && line.empty()) {
            *error = name + " '" + path + "': the first line is empty";
            return false;
        }
        *secretError = false;
        // Registered before the next statement moves the text out of line.
        platform::registerSecret(line);
        out->secrets_[name] = std::move(line);
    }
    return true;
}

}  // namespace driver
