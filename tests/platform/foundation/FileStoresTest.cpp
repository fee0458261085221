/*
 * Tests the small stores that keep the client's state in files: folders, credentials, translated
 * strings and the installation's identifier. Most tests write or create a file in a scratch
 * folder, then read it through a second object to show that the state lives on disk. They also pin
 * down what happens to damaged, missing or too widely readable files, and which names are accepted
 * as a single path component.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/StringsTable.h"
#include "tests/support/ScratchDir.h"

using namespace platform;

namespace {

// Every character in the set, and the pattern's separators where it has them.
bool shapedLike(const std::string& s, const std::string& pattern) {
    // Equal lengths let the loop index both strings with one counter.
    if (s.size() != pattern.size()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        char p = pattern[i], c = s[i];
        // In the pattern X stands for a digit or A to F and x for a digit or a to f; any other
        // character must match itself. "0A:ff" fits "XX:xx", but "0a:ff" does not.
        if (p == 'X' && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
        if (p == 'x' && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
        if (p != 'X' && p != 'x' && p != c) return false;
    }
    return true;
}

// Permission bits only, without the file type.
mode_t modeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

}  // namespace

struct NameCase {
    const char* label;
    std::string name;
    bool plain;
};

class PlainName : public ::testing::TestWithParam<NameCase> {};

// A refused name must leave exactly one log line and an accepted one none, so refusals can be
// traced without noise from normal use.
TEST_P(PlainName, OnlyOneComponentIsAccepted) {
    LogCapture log;
    EXPECT_EQ(isPlainName(GetParam().name), GetParam().plain);
    EXPECT_EQ(log.lines().size(), GetParam().plain ? 0u : 1u);
}

// Dots are refused only when they are the whole name or come with a slash, so "a..b" passes. The
// nul case gives its length of 3, since a plain literal would end at the nul and turn into the
// valid name "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainName,
    ::testing::Values(NameCase{"plain", "pic_01.png", true}, NameCase{"chinese", "头像.jpg", true},
                      NameCase{"dots", "a..b", true}, NameCase{"empty", "", false},
                      NameCase{"dot", ".", false}, NameCase{"dotdot", "..", false},
                      NameCase{"slash", "a/b", false}, NameCase{"escape", "../x", false},
                      NameCase{"absolute", "/etc/passwd", false},
                      NameCase{"backslash", "a\\b", false},
                      NameCase{"nul", std::string("a\0b", 3), false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AppFolders, LayoutUnderTheHomeAndResources) {
    rctest::ScratchDir dir;
    AppFolders f(dir.file("home"), dir.path());
    ASSERT_TRUE(f.create());
    EXPECT_TRUE(isDirectory(f.documents()));
    EXPECT_TRUE(isDirectory(f.tmp()));
    EXPECT_TRUE(isDirectory(f.library()));
    EXPECT_EQ(f.documents(), dir.file("home/Documents"));
    ASSERT_TRUE(writeFileAtomically(dir.file("list.plist"), "x"));
    // Name and type are joined with a dot. A file that does not exist and a name that climbs out
    // of the folder both give no path.
    EXPECT_EQ(f.pathForResource("list", "plist"), dir.file("list.plist"));
    EXPECT_FALSE(f.pathForResource("none", "plist"));
    EXPECT_FALSE(f.pathForResource("../list", "plist"));
}

TEST(AppFolders, HomeFromTheSettings) {
    Settings s;
    s.set("/utility/home", "/srv/rc-home/");
    // The trailing slash is dropped, so paths built on the home do not get a double one. With no
    // setting for the resources, the built-in folder is used.
    EXPECT_EQ(AppFolders::fromSettings(s).home(), "/srv/rc-home");
    EXPECT_EQ(AppFolders::fromSettings(s).resources(), AppFolders::builtInResources());
}

TEST(CredentialStore, FileIs0600InA0700FolderAndSecretsAreNeverLogged) {
    rctest::ScratchDir dir;
    std::string path = dir.file("Library/Credentials/credentials.json");
    const std::string secret = "pa55-w0rd-xyz";
    {
        // The scope ends the first store before the file is looked at, so the password must
        // already be on disk.
        CredentialStore store(path);
        ASSERT_TRUE(store.set("user1", secret));
    }
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(dir.file("Library/Credentials")), 0700u);
    CredentialStore again(path);
    EXPECT_EQ(again.get("user1"), secret);
    EXPECT_FALSE(again.get("user2"));
    LogCapture log;
    // The password is put into the message on purpose, after set and get have handled it in this
    // process. The line must still be logged, but without the password.
    RC_LOGW("login failed for user1 with %s", secret.c_str());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].find(secret), std::string::npos);
    EXPECT_TRUE(again.remove("user1"));
    // A new store shows that the removal reached the file and not just the memory of the store
    // that was asked.
    EXPECT_FALSE(CredentialStore(path).get("user1"));
    EXPECT_EQ(readFileText(path)->find(secret), std::string::npos);
}

// The file starts as 0644, readable by everyone. A get alone, with no set, must bring it down to
// 0600 and still return the value.
TEST(CredentialStore, LooseModeIsTightenedOnRead) {
    rctest::ScratchDir dir;
    std::string path = dir.file("c.json");
    ASSERT_TRUE(writeFileAtomically(path, R"({"credentials":{"a":"s3cr3t-value"}})", 0644));
    CredentialStore store(path);
    EXPECT_EQ(store.get("a"), "s3cr3t-value");
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST(StringsTable, DefaultUnlessTheTableSaysOtherwise) {
    rctest::ScratchDir dir;
    StringsTable t;
    EXPECT_EQ(t.text("ok", "确定"), "确定");
    ASSERT_TRUE(writeFileAtomically(dir.file("s.json"), R"({"ok":"確定"})"));
    ASSERT_TRUE(t.loadFile(dir.file("s.json")));
    EXPECT_EQ(t.text("ok", "确定"), "確定");
    ASSERT_TRUE(writeFileAtomically(dir.file("bad.json"), R"({"ok":1})"));
    // A value that is not a string makes the whole load fail, and the table loaded before stays in
    // use.
    EXPECT_FALSE(t.loadFile(dir.file("bad.json")));
    EXPECT_EQ(t.text("ok", "确定"), "確定");  // kept
}

TEST(DeviceInfo, MadeOnceKeptAcrossRestarts) {
    rctest::ScratchDir dir;
    std::string file = dir.file("Library/installationId");
    std::string first;
    {
        DeviceInfo d(file, "com.example.roomclient");
        first = d.macaddress();
        // Repeated questions to one object must agree too, not only those after a restart.
        EXPECT_EQ(d.uniqueGlobalDeviceIdentifier(), first);
    }
    EXPECT_TRUE(shapedLike(first, "XX:XX:XX:XX:XX:XX"));
    DeviceInfo again(file, "com.example.roomclient");
    EXPECT_EQ(again.macaddress(), first);
    std::string md5 = again.uniqueDeviceIdentifier();
    EXPECT_TRUE(shapedLike(md5, std::string(32, 'x')));
    // Another installation draws another identifier.
    rctest::ScratchDir other;
    EXPECT_NE(DeviceInfo(other.file("id"), "x").macaddress(), first);
}

// Text that is not an identifier is replaced by a new one of 17 characters, six pairs and five
// colons. The second object must read that same one, so it was written back.
TEST(DeviceInfo, DamagedFileIsReplaced) {
    rctest::ScratchDir dir;
    ASSERT_TRUE(writeFileAtomically(dir.file("id"), "not an id"));
    DeviceInfo d(dir.file("id"), "b");
    std::string id = d.macaddress();
    EXPECT_EQ(id.size(), 17u);
    EXPECT_EQ(DeviceInfo(dir.file("id"), "b").macaddress(), id);
}

TEST(DeviceInfo, KnownDigest) {
    rctest::ScratchDir dir;
    // The newline at the end of the file is not part of the identifier. If it were kept, both the
    // returned text and the digest would differ.
    ASSERT_TRUE(writeFileAtomically(dir.file("id"), "00:11:22:AA:BB:CC\n"));
    DeviceInfo d(dir.file("id"), "com.example.roomclient");
    EXPECT_EQ(d.macaddress(), "00:11:22:AA:BB:CC");
    // md5("00:11:22:AA:BB:CCcom.example.roomclient")
    EXPECT_EQ(d.uniqueDeviceIdentifier(), "cfdbb35784d5fd2da4b858659929c002");
}
