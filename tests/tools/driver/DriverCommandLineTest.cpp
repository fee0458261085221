// Bad command lines of the driver, each refused before anything runs: the
// message on standard error (with the usage line where the command line is
// wrong), nothing on standard output, the exit status, and a secret given on
// the command line never echoed back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/driver/DriverProcess.h"

namespace {

using drivertest::Contains;
using drivertest::RunDriver;

// Shared by the purchase rows that test an option, so that the product argument is present and the
// complaint is about the option.
constexpr const char* kProduct = "com.LumoraIpad.InAppPurchase.oneExt";
// The last check of the test searches both outputs for this text, so it must not occur in any
// expected message. It must also stay something other than a number: the token_not_a_number row
// sends it as a token and expects it to be refused for that.
constexpr const char* kSecret = "Pw-7g2-hunter";
// The largest signed 64-bit value, kept as text because it is only joined into expected messages.
// The 20-digit id in the table, 12345678901234567890, lies above it but would still fit an
// unsigned 64-bit integer, so that row catches a parser that reads ids as unsigned.
constexpr const char* kMaxId = "9223372036854775807";

// One run of the driver and what must come of it. Rows fill the fields by position, so a new field
// belongs at the end with a default, as usageLine has; anywhere else it shifts the values of the
// rows below.
struct BadLine {
    // Becomes the last part of the GoogleTest name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    // What follows the program's own path, which RunDriver puts in front. Each element reaches the
    // driver as one argument, so an empty string is a real, empty argument.
    std::vector<std::string> args;
    std::string input;  // standard input
    // Each row expects 2, the status for a command line or secret that is refused; DriverRunTest
    // expects 1 where a run was started and failed.
    int exitCode;
    // Parts of the text, not whole lines, and not checked for order. A row may therefore stop
    // early, as preview_room_abc does after "is not a whole".
    std::vector<std::string> says;  // each on standard error
    // Checked both ways: where a row says false, a usage line after the message fails the test.
    bool usageLine = true;          // the usage line follows the message
};

// GoogleTest prints the parameter of a failed test with this, giving the row's name instead of a
// dump of the object's bytes. It is found through the namespace of BadLine, so the two must stay
// in the same one.
std::ostream& operator<<(std::ostream& o, const BadLine& c) {
    return o << c.name;
}

// The end of the message for ids that may be anything from 1 up. For --user 0 a row joins it to
// "driver purchase: --user: '0'" and gets "driver purchase: --user: '0' is out of range (1 to
// 9223372036854775807)". It must stand above the table, whose rows copy it while static objects
// are built in the order of their definition.
const std::string kOutOfId = std::string(" is out of range (1 to ") + kMaxId + ")";

// Each row becomes a test of its own. The numeric rows sit at or just past a limit where they can:
// 4294967296 is one more than the largest 32-bit room id, and mic 4 is one more than the last mic.
// When a limit or a wording in the driver changes, the text here must change with it, since the
// messages are compared literally.
const BadLine kBadLines[] = {
    // Numbers: not numbers, out of range, not positive where an id must be.
    {"purchase_room_abc",
     {"purchase", kProduct, "--room", "abc"},
     "",
     2,
     {"driver purchase: --room: 'abc' is not a whole number"}},
    {"purchase_user_abc",
     {"purchase", kProduct, "--user", "abc"},
     "",
     2,
     {"driver purchase: --user: 'abc' is not a whole number"}},
    {"purchase_user_20_digits",
     {"purchase", kProduct, "--user", "12345678901234567890"},
     "",
     2,
     {"driver purchase: --user: '12345678901234567890'" + kOutOfId}},
    {"purchase_user_negative",
     {"purchase", kProduct, "--user", "-5"},
     "",
     2,
     {"driver purchase: --user: '-5'" + kOutOfId}},
    {"purchase_user_zero",
     {"purchase", kProduct, "--user", "0"},
     "",
     2,
     {"driver purchase: --user: '0'" + kOutOfId}},
    {"purchase_user_twice",
     {"purchase", kProduct, "--user", "5", "--user", "6"},
     "",
     2,
     {"driver purchase: --user is given twice"}},
    {"purchase_no_product", {"purchase"}, "", 2, {"driver purchase: PRODUCT is missing"}},
    {"preview_unknown_option",
     {"preview", "10001", "--bogus"},
     "",
     2,
     {"driver preview: unknown option --bogus"}},
    {"preview_timeout_abc",
     {"preview", "10001", "--timeout-ms", "abc"},
     "",
     2,
     {"driver preview: --timeout-ms: 'abc' is not a whole number"}},
    {"preview_room_abc", {"preview", "abc"}, "", 2, {"driver preview: ROOM: 'abc' is not a whole"}},
    {"preview_mic_4",
     {"preview", "10001", "--mic", "4"},
     "",
     2,
     {"driver preview: --mic: '4' is out of range (1 to 3)"}},
    {"hall_room_without_value",
     {"hall", "--room"},
     "",
     2,
     {"driver hall: --room needs a value (ID)"}},
    {"hall_room_zero", {"hall", "--room", "0"}, "", 2, {"driver hall: --room: '0'" + kOutOfId}},
    {"room_id_above_32_bits",
     {"room", "--port", "4100", "--room", "4294967296"},
     "",
     2,
     {"driver room: --room: '4294967296' is out of range (1 to 4294967295)"}},
    {"room_port_missing", {"room", "--room", "7"}, "", 2, {"driver room: --port PORT is required"}},
    {"room_port_zero",
     {"room", "--port", "0", "--room", "7"},
     "",
     2,
     {"driver room: --port: '0' is out of range (1 to 65535)"}},
    {"push_user_missing", {"push"}, "", 2, {"driver push: --user ID is required"}},
    {"client_empty_user",
     {"client", "--user", ""},
     "",
     2,
     {"driver client: --user needs a NAME that is not empty"}},
    {"client_cycles_zero",
     {"client", "--cycles", "0"},
     "",
     2,
     {"driver client: --cycles: '0' is out of range (1 to 1000)"}},
    {"media_server_and_serve",
     {"media", "--server", "127.0.0.1:9", "--serve", "/tmp"},
     "",
     2,
     {"driver media: give one of --server HOST:PORT and --serve FIXTURE_DIR"}},
    {"media_server_without_port",
     {"media", "--server", "localhost"},
     "",
     2,
     {"driver media: --server: 'localhost' is not HOST:PORT with a port from 1 to 65535"}},
    {"media_mic_4",
     {"media", "--server", "127.0.0.1:9", "--mics", "1,4"},
     "",
     2,
     {"driver media: --mics: '1,4' is not a list of mics 1 to 3"}},
    {"media_via_unknown",
     {"media", "--server", "127.0.0.1:9", "--via", "pigeon"},
     "",
     2,
     {"driver media: --via: 'pigeon' is not one of direct, relay, http, socks5"}},
    {"media_seconds_abc",
     {"media", "--server", "127.0.0.1:9", "--seconds", "abc"},
     "",
     2,
     {"driver media: --seconds: 'abc' is not a whole number"}},
    {"http_method_put",
     {"http", "PUT", "http://127.0.0.1:9/"},
     "",
     2,
     {"driver http: METHOD: 'PUT' is not GET or POST"}},
    {"util_convert_to_latin",
     {"util", "convert", "--to", "latin", "abc"},
     "",
     2,
     {"driver util convert: --to: 'latin' is not one of hant, hans"}},
    {"util_device_argument",
     {"util", "device", "extra"},
     "",
     2,
     {"driver util device: takes no arguments"}},
    {"util_netwatch_short_option",
     {"util", "netwatch", "-h"},
     "",
     2,
     {"driver util netwatch: unknown option -h"}},
    {"util_hall_store_abc",
     {"util", "hall", "answers.xml", "--store", "abc"},
     "",
     2,
     {"driver util hall: --store: 'abc' is not a whole number"}},
    // Commands that are not there.
    {"unknown_command",
     {"bogus"},
     "",
     2,
     {"driver: unknown command 'bogus' (`driver --help` lists them)"},
     false},
    {"unknown_util_subcommand",
     {"util", "bogus"},
     "",
     2,
     {"driver util: unknown subcommand 'bogus' (`driver util --help` lists them)"},
     false},
    {"no_command", {}, "", 2, {"usage: driver [--config FILE] COMMAND", "Commands:"}, false},
    {"util_no_subcommand",
     {"util"},
     "",
     2,
     {"usage: driver util SUBCOMMAND", "Subcommands:"},
     false},
    {"top_level_option", {"--bogus"}, "", 2, {"driver: unknown option --bogus"}},
    // Secrets on the command line: refused, the new form named, never echoed.
    {"account_password",
     {"account", "--user", "alice", "--password", kSecret},
     "",
     2,
     {"driver account: --password is no longer taken",
      "use --password-file FILE (its first line), or --password-file - for standard input"}},
    {"room_password",
     {"room", "--port", "4100", "--room", "7", "--user", "5", "--password", kSecret},
     "",
     2,
     {"driver room: --password is no longer taken", "use --password-file FILE"}},
    {"room_room_password",
     {"room", "--port", "4100", "--room", "7", "--room-password", kSecret},
     "",
     2,
     {"driver room: --room-password is no longer taken", "use --room-password-file FILE"}},
    {"road_password",
     {"road", "--password", kSecret},
     "",
     2,
     {"driver road: --password is no longer taken", "use --password-file FILE"}},
    {"client_password",
     {"client", "--password", kSecret},
     "",
     2,
     {"driver client: --password is no longer taken", "use --password-file FILE"}},
    {"media_token",
     {"media", "--server", "127.0.0.1:9", "--token", kSecret},
     "",
     2,
     {"driver media: --token is no longer taken", "use --token-file FILE"}},
    {"media_proxy_password",
     {"media", "--server", "127.0.0.1:9", "--via", "http", "--proxy", "127.0.0.1:9",
      "--proxy-password", kSecret},
     "",
     2,
     {"driver media: --proxy-password is no longer taken", "use --proxy-password-file FILE"}},
    {"encpass_password_argument",
     {"util", "encpass", kSecret},
     "",
     2,
     {"driver util encpass: a password is no longer taken as an argument",
      "use --password-file FILE (its first line), or --password-file - for standard input"}},
    {"set_password_argument",
     {"util", "set", "Password", kSecret},
     "",
     2,
     {"driver util set: Password is a secret and is no longer taken as an argument",
      "use --value-file FILE (its first line), or --value-file - for standard input"}},
    {"set_plain_value_from_file",
     {"util", "set", "UDID", "--value-file", "-"},
     "alice\n",
     2,
     {"driver util set: --value-file is for the secrets"}},
    // Secrets from a file or standard input that do not read.
    {"secret_file_missing",
     {"util", "encpass", "--password-file", "/nonexistent/secret"},
     "",
     2,
     {"driver util encpass: cannot read --password-file '/nonexistent/secret'"},
     false},
    {"secret_line_empty",
     {"util", "encpass", "--password-file", "-"},
     "\n",
     2,
     {"driver util encpass: --password-file '-': the first line is empty"},
     false},
    {"two_secrets_from_standard_input",
     {"room", "--port", "4100", "--room", "7", "--user", "5", "--password-file", "-",
      "--room-password-file", "-"},
     std::string(kSecret) + "\n",
     2,
     {"driver room: only one secret can come from standard input"}},
    {"account_password_first_line_empty",
     {"account", "--user", "alice", "--password-file", "-"},
     "\n" + std::string(kSecret) + "\n",
     2,
     {"driver account: --password-file '-': the first line is empty"},
     false},
    // --config with no file after it: said so, with the usage line.
    {"config_without_value", {"--config"}, "", 2, {"driver: --config needs a value"}},
    {"config_without_value_after_the_command",
     {"room", "--port", "4100", "--config"},
     "",
     2,
     {"driver: --config needs a value"}},
    {"token_not_a_number",
     {"media", "--server", "127.0.0.1:9", "--token-file", "-"},
     std::string(kSecret) + "\n",
     2,
     {"driver media: --token-file: the token is not a number from 0 to 4294967295"}},
};

// Adds nothing to the GoogleTest base; it only ties the test below to rows of type BadLine.
class DriverBadLine : public testing::TestWithParam<BadLine> {};

// Runs once for each row: starts the built driver as a real process with the row's arguments and
// standard input, then judges only what can be seen from outside, namely how it ended and what it
// wrote to each stream.
TEST_P(DriverBadLine, IsRefusedWithItsMessage) {
    const BadLine& c = GetParam();
    const rctest::RunResult r = RunDriver(c.args, c.input);
    // Ends the row here, because the status and output of a run that was cut off for time say
    // nothing about the refusal.
    ASSERT_FALSE(r.timedOut);
    // A refusal is an ordinary exit. A driver killed by a signal has crashed, which is reported
    // apart from a wrong exit status.
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // These expectations do not stop the test, so one run lists every missing part together with
    // the whole of standard error.
    for (const auto& s : c.says)
        EXPECT_TRUE(Contains(r.err, s)) << "missing: " << s << "\n" << r.err;
    // The leading newline asks for a usage line below some other line. That is why the no_command
    // row can expect text starting with "usage: driver" and still say false: there the usage opens
    // the output and no newline comes before it.
    EXPECT_EQ(Contains(r.err, "\nusage: driver "), c.usageLine) << r.err;
    EXPECT_EQ(r.out, "");
    // Holds for every row, with or without a secret in it. Both streams are searched, since the
    // expectation above lets the test go on even when something was written to standard output.
    EXPECT_FALSE(Contains(r.out + r.err, kSecret)) << r.err;
}

// The row's name replaces the default index, giving names such as
// Table/DriverBadLine.IsRefusedWithItsMessage/purchase_room_abc, which can be picked with a
// filter. GoogleTest stops the program at start when two rows share a name.
INSTANTIATE_TEST_SUITE_P(Table, DriverBadLine, testing::ValuesIn(kBadLines),
                         [](const testing::TestParamInfo<BadLine>& i) { return i.param.name; });

}  // namespace
