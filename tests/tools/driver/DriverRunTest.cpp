// Runs of the driver that must say what happened: a failure exits non-zero,
// a file is named as written only once it is, a missing word file is not
// called damaged, the default password key is found from any folder.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "localservice/web/HallService.h"
#include "localservice/web/SmallWebService.h"
#include "localservice/web/WebStandin.h"
#include "tests/support/Ports.h"
#include "tests/support/ScratchDir.h"
#include "tests/tools/driver/DriverProcess.h"

namespace {

using drivertest::Contains;
using drivertest::RunDriver;

std::set<std::string> FilesIn(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

bool NonEmptyFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

TEST(DriverRun, EncpassFindsItsDefaultKeyFromAnyFolder) {
    rctest::ScratchDir elsewhere;
    const std::string secret = "Pw-anyfolder-1";
    const rctest::RunResult r =
        RunDriver({"util", "encpass", "--password-file", "-"}, secret + "\n", elsewhere.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // RSA of the key's size, in Base64 lines.
    EXPECT_GT(r.out.size(), 100u) << r.out;
    EXPECT_EQ(r.out.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\r\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(Contains(r.out + r.err, secret));
}

struct WordFileCase {
    const char* name;
    const char* contents;  // nullptr: no file
    const char* says;
    const char* neverSays;
};

std::ostream& operator<<(std::ostream& o, const WordFileCase& c) {
    return o << c.name;
}

class DriverWordFile : public testing::TestWithParam<WordFileCase> {};

TEST_P(DriverWordFile, IsReportedForWhatItIs) {
    const WordFileCase& c = GetParam();
    rctest::ScratchDir dir;
    const std::string path = dir.file("words.rxw");
    if (c.contents) std::ofstream(path) << c.contents;
    const rctest::RunResult r = RunDriver({"util", "checkword", "--wordfile", path, "abc"});
    // The built-in list still checks the text.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "clean\n");
    EXPECT_TRUE(Contains(r.err, "word file " + path + c.says)) << r.err;
    EXPECT_FALSE(Contains(r.err, c.neverSays)) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriverWordFile,
    testing::Values(WordFileCase{"missing", nullptr, " is missing or unreadable", "damaged"},
                    WordFileCase{"damaged", "not a word file", " is damaged", "missing"}),
    [](const testing::TestParamInfo<WordFileCase>& i) { return i.param.name; });

// `driver hall` against the web stand-in's small service, which knows room
// 10001 and no room 99999.
TEST(DriverRun, HallFailsWhenTheRoomDoesNotCome) {
    ls::web::WebStandin web;
    ASSERT_TRUE(web.start());
    ls::web::SmallServiceConfig service;
    service.pictureBase = web.base();
    ls::web::installSmallService(web, service);
    ls::web::installHallService(web, service);
    rctest::ScratchDir dir;
    nlohmann::json hosts;
    for (const char* role : {"list", "content", "mobile", "mobileHallInfo", "address", "isp"})
        hosts[role] = web.base();
    std::ofstream(dir.file("web.json")) << nlohmann::json{{"web", {{"hosts", hosts}}}}.dump();
    const std::vector<std::string> base{"--config", dir.file("web.json"), "hall",
                                        "--home",   dir.file("home"),     "--room"};

    auto args = base;
    args.push_back("99999");
    const rctest::RunResult missing = RunDriver(args);
    EXPECT_EQ(missing.exitCode, 1) << missing.out << missing.err;
    EXPECT_TRUE(Contains(missing.err, "driver hall: room 99999: ")) << missing.err;

    args = base;
    args.push_back("10001");
    const rctest::RunResult known = RunDriver(args);
    EXPECT_EQ(known.exitCode, 0) << known.out << known.err;
    EXPECT_TRUE(Contains(known.out, "room 10001 ")) << known.out;
}

// A push server that is not there is a failure, said on one line: the push
// client would only retry quietly.
TEST(DriverRun, PushToAClosedPortFails) {
    rctest::ClosedPort closed;
    const std::string at = "127.0.0.1:" + std::to_string(closed.port());
    const rctest::RunResult r =
        RunDriver({"push", "--host", "127.0.0.1", "--port", std::to_string(closed.port()), "--user",
                   "5", "--seconds", "2"});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Contains(
        r.err, "driver push: cannot connect to the push server " + at + ": Connection refused"))
        << r.err;
    EXPECT_EQ(r.out, "");
}

// `driver media` writes each mic's picture and sound into the folder it runs
// in: it names a file only once the file is there.
struct MediaRun {
    const char* name;
    bool serve;        // the media stand-in in the driver, else a server that never answers
    bool cannotWrite;  // runs in a folder where no file can be made
    int exitCode;
    const char* says;  // on standard output or error
};

std::ostream& operator<<(std::ostream& o, const MediaRun& c) {
    return o << c.name;
}

class DriverMediaRun : public testing::TestWithParam<MediaRun> {};

TEST_P(DriverMediaRun, NamesOnlyTheFilesItWrote) {
    const MediaRun& c = GetParam();
    rctest::ScratchDir dir;
    rctest::HeldPort silent(rctest::HeldPort::Udp);
    std::vector<std::string> args{"media", "--mics", "1,2", "--seconds", "3"};
    if (c.serve) {
        args.insert(args.end(), {"--serve", RC_MEDIA_FIXTURES});
    } else {
        args.insert(args.end(), {"--server", "127.0.0.1:" + std::to_string(silent.port())});
    }
    // /proc takes no new files, whoever runs the test.
    const std::string cwd = c.cannotWrite ? "/proc" : dir.path();
    const rctest::RunResult r = RunDriver(args, "", cwd);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out + r.err, c.says)) << r.out << r.err;
    const std::set<std::string> made =
        c.cannotWrite ? std::set<std::string>{} : FilesIn(dir.path());
    for (const char* file : {"mic1.ppm", "mic1.wav", "mic2.ppm", "mic2.wav"}) {
        const bool named = Contains(r.out, std::string("wrote ") + file) ||
                           Contains(r.out, std::string(" and ") + file);
        EXPECT_EQ(named, made.count(file) == 1) << file << "\n" << r.out;
        if (named) {
            EXPECT_TRUE(NonEmptyFile(dir.file(file))) << file;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriverMediaRun,
    testing::Values(MediaRun{"streams", true, false, 0, "wrote mic1.ppm and mic1.wav"},
                    MediaRun{"no_server", false, false, 1, "driver media: no media server joined"},
                    MediaRun{"folder_not_writable", true, true, 1,
                             "driver media: cannot write mic1.ppm"}),
    [](const testing::TestParamInfo<MediaRun>& i) { return i.param.name; });

}  // namespace
