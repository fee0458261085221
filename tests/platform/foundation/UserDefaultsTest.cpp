/*
 * Checks that a key-value store keeps its values in a file and reads them back with their types.
 * Most tests set values, call synchronize, then open a second store on the same path, so what that
 * one answers comes from the file and not from the first one's memory. Others damage the file,
 * count the files beside it, write from several threads, or compare inode numbers to see whether
 * it was replaced. Each test works in a scratch folder of its own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/ScratchDir.h"

using namespace platform;

TEST(UserDefaults, TypedValuesSurviveARestart) {
    rctest::ScratchDir dir;
    std::string path = dir.file("Library/Preferences/defaults.json");
    {
        // The block ends the first store before the second opens the same path.
        UserDefaults d(path);
        d.setString("UDID", "user1");
        d.setBool("isFirstLAUNCH", true);
        // This number needs 63 bits and a double holds 53, so a store that passed integers through
        // a double would give back another value.
        d.setInt("big", INT64_MIN + 1);
        d.setDouble("ratio", 0.1);
        d.setDate("when", Date{1765000000.5});
        // The zero in the middle would cut the bytes short if they were handled as a C string.
        d.set("bytes", Value(Bytes{9, 0, 9}));
        d.set("list", Value(Value::Array{1, "a"}));
        d.set("dict", Value(ValueDict{{"k", "v"}}));
        ASSERT_TRUE(d.synchronize());
    }
    UserDefaults d(path);
    EXPECT_EQ(d.getString("UDID"), "user1");
    EXPECT_TRUE(d.getBool("isFirstLAUNCH"));
    EXPECT_EQ(d.getInt("big"), INT64_MIN + 1);
    EXPECT_EQ(d.getDouble("ratio"), 0.1);
    EXPECT_EQ(d.getDate("when")->seconds, 1765000000.5);
    EXPECT_EQ(*d.getData("bytes"), (Bytes{9, 0, 9}));
    EXPECT_EQ(d.getList("list")->size(), 2u);
    EXPECT_EQ(*d.getDictionary("dict")->find("k"), Value("v"));
    // Keys come back sorted by byte and not in the order they were set: the capital U of UDID
    // sorts before the lowercase letters.
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"UDID", "big", "bytes", "dict", "isFirstLAUNCH",
                                                  "list", "ratio", "when"}));
}

TEST(UserDefaults, AbsentAndWrongTypeAnswerFallbacks) {
    rctest::ScratchDir dir;
    UserDefaults d(dir.file("d.json"));
    d.setString("text", "x");
    EXPECT_FALSE(d.getBool("missing"));
    EXPECT_TRUE(d.getBool("missing", true));
    // Text is not turned into a number, so the fallback 5 comes back.
    EXPECT_EQ(d.getInt("text", 5), 5);
    EXPECT_FALSE(d.getString("missing"));
    EXPECT_FALSE(d.getDate("text"));
    d.setInt("switch", 1);
    EXPECT_TRUE(d.getBool("switch"));  // an integer reads back as a bool
    d.set("text", Value());            // null removes
    EXPECT_FALSE(d.contains("text"));
}

TEST(UserDefaults, UnsyncedChangesAreNotWritten) {
    rctest::ScratchDir dir;
    std::string path = dir.file("d.json");
    UserDefaults d(path);
    d.setString("a", "1");
    ASSERT_TRUE(d.synchronize());
    d.setString("b", "2");
    // The second store reads the file as the last synchronize left it: a was written, while b
    // exists only in the memory of d.
    UserDefaults other(path);
    EXPECT_TRUE(other.contains("a"));
    EXPECT_FALSE(other.contains("b"));
}

// A file cut mid-write (a truncated copy of a good one) reads as no values,
// never as the part that was there.
class UserDefaultsCut : public ::testing::TestWithParam<double> {};

// The parameter is the share of the file that is kept. Twenty keys make the file long enough for
// the cuts to fall at different places in it.
TEST_P(UserDefaultsCut, TruncatedFileReadsAsDefaultsNeverHalf) {
    rctest::ScratchDir dir;
    std::string path = dir.file("d.json");
    {
        UserDefaults d(path);
        for (int i = 0; i < 20; ++i) d.setInt("key" + std::to_string(i), i);
        ASSERT_TRUE(d.synchronize());
    }
    auto text = readFileText(path);
    ASSERT_TRUE(text);
    // The cast rounds down, so even 0.99 drops at least one byte: 300 bytes would become 297. With
    // 0.0 the file exists but is empty.
    size_t keep = static_cast<size_t>(text->size() * GetParam());
    ASSERT_TRUE(writeFileAtomically(path, text->substr(0, keep)));
    // Capturing starts before the damaged file is opened, so that the single complaint about it is
    // counted.
    LogCapture log;
    UserDefaults d(path);
    EXPECT_TRUE(d.keys().empty());
    EXPECT_EQ(log.count("UserDefaults"), 1u);
    // The damaged file is replaced by the next good write.
    d.setString("fresh", "yes");
    ASSERT_TRUE(d.synchronize());
    UserDefaults again(path);
    // Just the new key is there; none of the twenty old ones comes back.
    EXPECT_EQ(again.keys(), std::vector<std::string>{"fresh"});
}

INSTANTIATE_TEST_SUITE_P(Cuts, UserDefaultsCut, ::testing::Values(0.0, 0.1, 0.5, 0.9, 0.99));

TEST(UserDefaults, AtomicWriteLeavesNoTemporaryFiles) {
    rctest::ScratchDir dir;
    UserDefaults d(dir.file("d.json"));
    for (int i = 0; i < 5; ++i) {
        d.setInt("n", i);
        ASSERT_TRUE(d.synchronize());
    }
    // Five writes must leave one directory entry, d.json; a temporary file left behind by any of
    // them would raise the count.
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST(UserDefaults, WritersOnSeveralThreads) {
    rctest::ScratchDir dir;
    std::string path = dir.file("d.json");
    UserDefaults d(path);
    std::vector<std::thread> threads;
    // The three threads share one store and one file, but each sets a key of its own, so the final
    // values do not depend on how the threads interleave. The lambda takes t by value because the
    // loop changes it while threads are running.
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                d.setInt("t" + std::to_string(t), i);
                d.synchronize();
                (void)d.getInt("t0");
            }
        });
    for (auto& th : threads) th.join();
    // Writing once more after the joins makes the file hold the last value of each thread, 49,
    // whichever thread's synchronize came last.
    ASSERT_TRUE(d.synchronize());
    UserDefaults back(path);
    for (int t = 0; t < 3; ++t) EXPECT_EQ(back.getInt("t" + std::to_string(t)), 49);
}

// A value set again unchanged leaves the file as it is (no rewrite, no
// fsync); a changed one, or one of another type, is written.
TEST(UserDefaults, TheSameValueAgainDoesNotRewriteTheFile) {
    rctest::ScratchDir dir;
    std::string path = dir.file("Library/Preferences/defaults.json");
    UserDefaults d(path);
    d.setString("UDID", "user1");
    d.setInt("count", 1);
    ASSERT_TRUE(d.synchronize());
    // The inode number shows whether the file was replaced: the test counts on a rewrite putting a
    // new file at the path, while an untouched file keeps its number.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    d.setString("UDID", "user1");
    d.setInt("count", 1);
    ASSERT_TRUE(d.synchronize());
    struct stat same {};
    ASSERT_EQ(::stat(path.c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, before.st_ino) << "rewritten with nothing changed";
    // The numbers 1 and 1.0 are equal but differ in type, so this must count as a change.
    d.setDouble("count", 1.0);
    ASSERT_TRUE(d.synchronize());
    struct stat changed {};
    ASSERT_EQ(::stat(path.c_str(), &changed), 0);
    EXPECT_NE(changed.st_ino, before.st_ino) << "a new type was not written";
    EXPECT_EQ(UserDefaults(path).getDouble("count"), 1.0);
}
