// The driver's help at every level: the driver lists its commands, `util`
// its subcommands, each command its arguments and options; every help text
// fits the terminal and its continuation lines are indented.
#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/driver/DriverProcess.h"

namespace {

using drivertest::Contains;
using drivertest::RunDriver;

// Compared with the size of a line in bytes, newline not counted, so a character outside ASCII
// counts more than once.
constexpr size_t kHelpWidth = 78;

struct HelpLevel {
    const char* name;
    std::vector<std::string> args;
    // A leading newline and two spaces, as in "\n  util ", pin a name to the first column, so a
    // mention in running text does not count.
    std::vector<std::string> says;
};

std::ostream& operator<<(std::ostream& o, const HelpLevel& c) {
    return o << c.name;
}

// util_encpass_help_after_options leaves out the password file that the usage shows as required:
// --help must win over that complaint.
const HelpLevel kHelpLevels[] = {
    {"driver",
     {"--help"},
     {"usage: driver [--config FILE] COMMAND [options]", "\nCommands:\n", "\n  util ",
      "\n  purchase ", "--config FILE"}},
    {"driver_help_word", {"help"}, {"\nCommands:\n", "\n  media "}},
    {"util",
     {"util", "--help"},
     {"usage: driver util SUBCOMMAND [options]", "\nSubcommands:\n", "\n  encpass ",
      "\n  saved-logins ", "`driver util SUBCOMMAND --help`"}},
    {"util_encpass",
     {"util", "encpass", "--help"},
     {"usage: driver util encpass --password-file FILE|- [--key PEM] [--form]", "\nOptions:\n",
      "  --password-file FILE|-", "  --key PEM"}},
    {"util_encpass_help_after_options",
     {"util", "encpass", "--form", "--help"},
     {"usage: driver util encpass "}},
    {"purchase",
     {"purchase", "--help"},
     {"usage: driver purchase PRODUCT [--user ID] [--room ID] [--home DIR]", "\nArguments:\n",
      "  PRODUCT", "  --user ID", "1 to 9223372036854775807; default 123456789012"}},
    {"media", {"media", "--help"}, {"  --token-file FILE|-", "  --via direct|relay|http|socks5"}},
};

class DriverHelpLevel : public testing::TestWithParam<HelpLevel> {};

TEST_P(DriverHelpLevel, ListsItsCommandsAndOptions) {
    const HelpLevel& c = GetParam();
    const rctest::RunResult r = RunDriver(c.args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Help that was asked for goes to standard output alone, unlike the usage line of a refused
    // command.
    EXPECT_EQ(r.err, "");
    for (const auto& s : c.says)
        EXPECT_TRUE(Contains(r.out, s)) << "missing: " << s << "\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(Table, DriverHelpLevel, testing::ValuesIn(kHelpLevels),
                         [](const testing::TestParamInfo<HelpLevel>& i) { return i.param.name; });

// Blank lines are kept as empty strings, because the two readers below take them as the end of a
// section. A newline at the very end adds no extra line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The names in the first column of a section ("Commands:") of a help text.
std::vector<std::string> Names(const std::string& help, const std::string& section) {
    std::vector<std::string> names;
    bool inside = false;
    for (const auto& line : Lines(help)) {
        if (line == section) {
            inside = true;
        } else if (inside && line.empty()) {
            // Stops at the section's end, so that option names further down are not taken for
            // commands.
            break;
        } else if (inside && line.rfind("  ", 0) == 0 && line[2] != ' ') {
            // Takes the word from column 2 to the next space: in "  util   text" the space is
            // found at 6, so 4 characters are kept, "util". Deeper lines, which carry on a
            // description, were passed over by the condition above.
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    return names;
}

// Every line of a help fits the width; every line of its sections is
// indented, those that go on from the line before deeper than the names.
void ExpectLaidOut(const std::string& what, const std::string& help) {
    bool inSection = false;
    for (const auto& line : Lines(help)) {
        EXPECT_LE(line.size(), kHelpWidth) << what << ": " << line;
        // A section title starts at the left edge and ends in a colon.
        if (!line.empty() && line.back() == ':' && line[0] != ' ') {
            inSection = true;
            continue;
        }
        if (line.empty()) {
            inSection = false;
            continue;
        }
        if (inSection) {
            // Searching backwards from position 0 can match only at the start of the line, so 0
            // means that it begins with two spaces.
            EXPECT_EQ(line.rfind("  ", 0), 0u) << what << ": " << line;
        }
    }
}

// The commands to check are read from the help itself, so a newly listed command is covered
// without a change here.
TEST(DriverHelp, EveryHelpTextIsWrappedAndIndented) {
    const rctest::RunResult top = RunDriver({"--help"});
    ASSERT_EQ(top.exitCode, 0);
    ExpectLaidOut("driver", top.out);
    std::vector<std::vector<std::string>> levels;
    for (const auto& name : Names(top.out, "Commands:")) levels.push_back({name});
    const rctest::RunResult util = RunDriver({"util", "--help"});
    ASSERT_EQ(util.exitCode, 0);
    ExpectLaidOut("driver util", util.out);
    for (const auto& name : Names(util.out, "Subcommands:")) levels.push_back({"util", name});
    // Without a lower bound, a changed section title would leave the list empty and the loops
    // below would pass having checked nothing.
    ASSERT_GE(levels.size(), 20u) << top.out << util.out;
    // All at once: each is a process of its own.
    std::vector<std::future<rctest::RunResult>> runs;
    // A copy, so that levels keeps the bare names for the messages below.
    for (auto args : levels) {
        args.push_back("--help");
        // The launch policy makes each run start now on its own thread; the default could put it
        // off until get(). The arguments are captured by value because the loop variable is gone
        // before the thread is done.
        runs.push_back(std::async(std::launch::async, [args] { return RunDriver(args); }));
    }
    for (size_t i = 0; i < levels.size(); ++i) {
        const auto& args = levels[i];
        const std::string what = "driver " + args.front() + (args.size() > 1 ? " " + args[1] : "");
        const rctest::RunResult r = runs[i].get();
        EXPECT_EQ(r.exitCode, 0) << what << "\n" << r.err;
        const std::string usage = "usage: " + what;
        EXPECT_EQ(r.out.rfind(usage, 0), 0u) << r.out;
        // The name must end there: "usage: driver room" must not be satisfied by a longer command
        // name. The size is tested first to keep the index in range.
        EXPECT_TRUE(r.out.size() > usage.size() &&
                    (r.out[usage.size()] == ' ' || r.out[usage.size()] == '\n'))
            << r.out;
        ExpectLaidOut(what, r.out);
    }
}

}  // namespace
