// localservice's command line: --help prints the usage and starts nothing;
// a bad line is refused with its message and the usage (exit 2), before any
// server starts.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/Peers.h"

namespace {

struct Line {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string says;  // on standard output for exit 0, else on standard error
};

std::ostream& operator<<(std::ostream& o, const Line& c) {
    return o << c.name;
}

class LocalServiceLine : public testing::TestWithParam<Line> {};

TEST_P(LocalServiceLine, IsAnsweredWithoutStartingTheService) {
    const Line& c = GetParam();
    std::vector<std::string> argv{RC_LOCALSERVICE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The service itself would run until stopped: a run that outlasts this
    // started it.
    const rctest::RunResult r = rctest::RunProgram(argv, "", "", std::chrono::seconds(20));
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    const std::string& said = c.exitCode == 0 ? r.out : r.err;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(said.find("usage: localservice [--config FILE]"), std::string::npos) << said;
    EXPECT_EQ((r.out + r.err).find("listening on"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocalServiceLine,
    testing::Values(
        Line{"help", {"--help"}, 0, "Options:"},
        Line{"help_after_config",
             {"--config", "/nonexistent.json", "--help"},
             2,
             "localservice: cannot open"},
        Line{"config_without_value", {"--config"}, 2, "localservice: --config needs a value"},
        Line{"unknown_argument", {"--port", "5"}, 2, "localservice: unknown argument --port"}),
    [](const testing::TestParamInfo<Line>& i) { return i.param.name; });

}  // namespace
