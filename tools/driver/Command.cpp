/*
 * Finds the command a line names and either runs it or prints help. dispatch matches args[0]
 * against a list, calls itself with a longer prefix when the match is a group, and otherwise
 * parses the remaining arguments against the command's options before calling run. Help that was
 * asked for goes to standard output with status 0, while an empty line gets the same list on
 * standard error with status 2.
 */
#include "tools/driver/Command.h"

#include <algorithm>
#include <cstdio>

#include "tools/driver/HelpText.h"

namespace driver {
namespace {

constexpr size_t kRowIndent = 2;
constexpr size_t kWidestLeftColumn = 28;

using Rows = std::vector<std::pair<std::string, std::string>>;

// Two columns: names on the left, their help wrapped on the right.
void printRows(FILE* out, const char* title, const Rows& rows) {
    if (rows.empty()) return;
    size_t column = 0;
    for (const auto& [left, right] : rows) column = std::max(column, left.size());
    // Two spaces separate the columns, up to the cap: a longest name of 10 gives 12, one of 40
    // gives 28.
    column = std::min(column + 2, kWidestLeftColumn);
    std::fprintf(out, "\n%s:\n", title);
    for (const auto& [left, right] : rows) {
        const size_t at = kRowIndent + column;
        std::string line(kRowIndent, ' ');
        line += left;
        // A name that leaves no two-space gap gets a line to itself, and its help starts on the
        // next line at the usual column. With a column of 28, 26 characters still fit and 27 do
        // not.
        if (left.size() + 2 > column) {
            std::fprintf(out, "%s\n", line.c_str());
            line = std::string(at, ' ');
        } else {
            line += std::string(column - left.size(), ' ');
        }
        std::fprintf(out, "%s%s\n", line.c_str(), wrapText(right, at, false).c_str());
    }
}

// The list is taken by value, so sorting it for display leaves the registered order alone.
void printLevelHelp(FILE* out, const CommandLevel& level, std::vector<Command> list) {
    std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.name < b.name; });
    std::fprintf(out, "%s\n\n%s\n", usageText(level.prefix, level.usage).c_str(),
                 wrapText(level.about, 0, false).c_str());
    Rows rows;
    for (const auto& c : list) rows.push_back({c.name, c.summary});
    std::string title = level.word + "s";
    // Capitalizes by ASCII arithmetic, so the level's word must begin with a lowercase letter:
    // "command" becomes "Commands".
    title[0] = static_cast<char>(title[0] - 'a' + 'A');
    printRows(out, title.c_str(), rows);
    printRows(out, "Options", level.options);
    std::fprintf(out, "\n%s\n",
                 wrapText("`" + level.prefix + " " + level.placeholder + " --help` shows one " +
                              level.word + "'s arguments and options.",
                          0, false)
                     .c_str());
}

void printCommandHelp(const std::string& full, const Command& c) {
    std::printf("%s\n\n%s\n", usageText(full, c.options.usage()).c_str(),
                wrapText(c.about, 0, false).c_str());
    printRows(stdout, "Arguments", c.options.argumentRows());
    printRows(stdout, "Options", c.options.optionRows());
}

// A `--` ends the search, so a `--help` after it reaches the command as a plain argument.
bool asksForHelp(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a == "--") return false;
        if (a == "--help") return true;
    }
    return false;
}

}  // namespace

std::vector<Command>& commands() {
    // Registrations run from static constructors in other files, in no fixed order between files;
    // building the list on first use makes it ready for whichever comes first.
    static std::vector<Command> list;
    return list;
}

int dispatch(const CommandLevel& level, std::vector<Command>& list,
             const std::vector<std::string>& args) {
    if (args.empty()) {
        printLevelHelp(stderr, level, list);
        return 2;
    }
    const std::string& name = args[0];
    if (name == "--help" || name == "help") {
        printLevelHelp(stdout, level, list);
        return 0;
    }
    // Must follow the help test, or `--help` would be refused here as an unknown option.
    if (name.rfind("-", 0) == 0) {
        std::fprintf(stderr, "%s: unknown option %s\n%s\n", level.prefix.c_str(), name.c_str(),
                     usageText(level.prefix, level.usage).c_str());
        return 2;
    }
    auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.name == name; });
    if (it == list.end()) {
        std::fprintf(stderr, "%s: unknown %s '%s' (`%s --help` lists them)\n", level.prefix.c_str(),
                     level.word.c_str(), name.c_str(), level.prefix.c_str());
        return 2;
    }
    const Command& c = *it;
    const std::string full = level.prefix + " " + c.name;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Groups are entered before the help check, so `--help` after a group's name lists its
    // subcommands.
    if (c.subcommands) {
        const CommandLevel inner{full,         "SUBCOMMAND [options]",
                                 c.about,      "subcommand",
                                 "SUBCOMMAND", {{"--help", "lists the subcommands"}}};
        return dispatch(inner, c.subcommands(), rest);
    }
    // Checked before parsing, so help is shown even when the other arguments would be refused.
    if (asksForHelp(rest)) {
        printCommandHelp(full, c);
        return 0;
    }
    Args parsed(full, &c.options);
    std::string error;
    bool secretError = false;
    if (!c.options.parse(rest, &parsed, &error, &secretError)) {
        if (secretError) {
            std::fprintf(stderr, "%s: %s\n", full.c_str(), error.c_str());
            return 2;
        }
        return parsed.usageError(error);
    }
    return c.run(parsed);
}

}  // namespace driver
