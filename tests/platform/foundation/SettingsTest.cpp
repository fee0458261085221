/*
 * Loads settings from the default configuration, from files laid over it and from JSON given
 * directly, then reads them back by JSON pointer paths such as "/account/port". Failures must
 * leave the earlier values in place and explain themselves in the error string. The default port,
 * 4001, serves as the sign that nothing was changed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/Settings.h"

using platform::Settings;

TEST(Settings, DefaultsComeFromConfigFolder) {
    Settings s;
    // Only the length is checked, so the key itself does not appear in the test.
    EXPECT_EQ(s.getString("/crypto/sharedKey").size(), 8u);
    EXPECT_EQ(s.getInt("/account/port"), 4001);
    EXPECT_EQ(s.getStrings("/account/hosts").size(), 3u);
}

TEST(Settings, ConfigArgumentIsLaidOverDefaultsAndRemoved) {
    std::string path = testing::TempDir() + "/settings_overlay.json";
    {
        std::ofstream out(path);
        out << R"({"account": {"port": 4555}, "extra": {"flag": true}})";
    }
    Settings s;
    std::string a0 = "prog", a1 = "--config", a3 = "rest";
    // Built like a real argv: writable strings with a null at the end, which argc does not count.
    std::vector<char*> argv{a0.data(), a1.data(), path.data(), a3.data(), nullptr};
    int argc = 4;
    std::string error;
    ASSERT_TRUE(s.loadFromArgs(argc, argv.data(), &error)) << error;
    // "--config" and its path are taken out and the rest moves up, so the program's own parsing
    // never sees them.
    EXPECT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "rest");
    EXPECT_EQ(s.getInt("/account/port"), 4555);
    EXPECT_EQ(s.getStrings("/account/hosts").size(), 3u);  // untouched default
    EXPECT_TRUE(s.getBool("/extra/flag"));
    std::remove(path.c_str());
}

// --config with nothing after it, or an empty value, is refused: never
// taken for another option, never left for the program to call unknown.
TEST(Settings, ConfigWithoutAValueIsRefused) {
    for (const std::vector<std::string>& line :
         {std::vector<std::string>{"prog", "--config"},
          std::vector<std::string>{"prog", "room", "--config"},
          std::vector<std::string>{"prog", "--config", "", "room"}}) {
        // The line is const and argv needs writable characters, so the words are copied first.
        std::vector<std::string> words = line;
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        int argc = int(words.size());
        Settings s;
        std::string error;
        EXPECT_FALSE(s.loadFromArgs(argc, argv.data(), &error)) << line.size();
        EXPECT_NE(error.find("--config needs a value"), std::string::npos) << error;
        // A refused command line leaves the defaults as they were.
        EXPECT_EQ(s.getInt("/account/port"), 4001);
    }
}

TEST(Settings, BadFilesAreReportedNotFatal) {
    Settings s;
    std::string error;
    EXPECT_FALSE(s.loadFile("/nonexistent/x.json", &error));
    // A file that cannot be opened and one that cannot be parsed give different messages, so the
    // user can tell a wrong path from bad content.
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    std::string path = testing::TempDir() + "/settings_bad.json";
    { std::ofstream(path) << "{ not json"; }
    EXPECT_FALSE(s.loadFile(path, &error));
    EXPECT_NE(error.find("cannot parse"), std::string::npos);
    // Neither failure may disturb the values already loaded.
    EXPECT_EQ(s.getInt("/account/port"), 4001);
    std::remove(path.c_str());
}

TEST(Settings, MissingOrMistypedKeysGiveTheFallback) {
    Settings s(nlohmann::json{{"a", {{"n", "text"}}}});
    // The key exists but holds text, so the number asked for is the fallback and not a conversion
    // or an exception.
    EXPECT_EQ(s.getInt("/a/n", 7), 7);
    EXPECT_EQ(s.getString("/a/missing", "x"), "x");
    // A path without a leading slash is not a valid JSON pointer; it is treated like a missing key
    // and must not throw.
    EXPECT_EQ(s.getString("not a pointer", "y"), "y");
    // The key "m" did not exist before, so set() has to create it.
    s.set("/a/m", 5);
    EXPECT_EQ(s.getInt("/a/m"), 5);
}
