// Saved passwords at rest: enciphered in the file with a key kept apart,
// clear-text files of older versions moved on the first read, and the
// desktop's Secret Service (GNOME Keyring on a private session bus of the
// test's own) keeping them when there is one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SecretKeeper.h"
#include "tests/support/Peers.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Wait.h"

using namespace platform;

namespace {

// The mask drops the file type bits, so the result compares directly with modes such as 0600.
mode_t modeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

// Also false when the file cannot be read, so a false answer alone does not prove that the file
// exists.
bool fileHolds(const std::string& path, const std::string& text) {
    auto t = readFileText(path);
    return t && t->find(text) != std::string::npos;
}

// A Secret Service in memory.
class MemoryKeeper : public SecretKeeper {
  public:
    // Only available() looks at this flag. Entries stay in the map and lookup still finds them
    // when it is off, so a store that skipped the question would be caught.
    bool on = true;
    bool available() override { return on; }
    bool store(const std::string& s, const std::string& a, const std::string& v) override {
        std::lock_guard<std::mutex> l(m);
        // Store, lookup and clear must join the two parts in the same way. A second store for the
        // same pair replaces the value, so there is one entry for each account of a file.
        kept[s + "|" + a] = v;
        return true;
    }
    std::optional<std::string> lookup(const std::string& s, const std::string& a) override {
        std::lock_guard<std::mutex> l(m);
        auto it = kept.find(s + "|" + a);
        if (it == kept.end()) return std::nullopt;
        return it->second;
    }
    bool clear(const std::string& s, const std::string& a) override {
        std::lock_guard<std::mutex> l(m);
        // Clearing an entry that is not there also reports success.
        kept.erase(s + "|" + a);
        return true;
    }
    std::mutex m;
    std::map<std::string, std::string> kept;
};

constexpr const char* kSecret = "S3cret-Pass-word";

// Each step builds a new CredentialStore, so what get returns has come back from the disk and not
// from the memory of the store that saved it. The account name stays readable in the file; only
// the password is enciphered.
TEST(CredentialsAtRest, EncipheredWithAKeyInAFolderOfItsOwn) {
    rctest::ScratchDir dir;
    const std::string path = dir.file("Library/Credentials/credentials.json");
    const std::string key = dir.file("Library/Keys/credentials.key");
    ASSERT_TRUE(CredentialStore(path, key).set("alice", kSecret));
    EXPECT_FALSE(fileHolds(path, kSecret));
    EXPECT_TRUE(fileHolds(path, "alice"));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(key), 0600u);
    EXPECT_EQ(modeOf(dir.file("Library/Keys")), 0700u);
    EXPECT_FALSE(fileHolds(key, kSecret));
    EXPECT_EQ(CredentialStore(path, key).get("alice"), kSecret);
    // Without its key the file tells nothing, and nothing is made of it.
    ::unlink(key.c_str());
    // Capturing starts just before the read, so the message found can only come from the attempt
    // without the key.
    LogCapture log;
    EXPECT_FALSE(CredentialStore(path, key).get("alice"));
    EXPECT_TRUE(log.contains("cannot be deciphered"));
}

// Moves alice's sealed entry to another account by editing the file. Opening must fail for mallo
// because the seal is bound to the account name, and for alice because no entry bears that name
// any more.
TEST(CredentialsAtRest, ASealedSecretDoesNotOpenUnderAnotherAccount) {
    rctest::ScratchDir dir;
    const std::string path = dir.file("c/credentials.json");
    ASSERT_TRUE(CredentialStore(path).set("alice", kSecret));
    auto text = readFileText(path);
    ASSERT_TRUE(text);
    // The quotes are part of the search, so the match is the whole JSON name. Both quoted names
    // are 7 characters long, and the rest of the document stays as it was.
    const size_t at = text->find("\"alice\"");
    ASSERT_NE(at, std::string::npos);
    text->replace(at, 7, "\"mallo\"");
    ASSERT_TRUE(writeFileAtomically(path, *text, 0600));
    CredentialStore moved(path);
    EXPECT_FALSE(moved.get("mallo"));
    EXPECT_FALSE(moved.get("alice"));
}

// A file of an older version: clear text, moved on the first read (to the
// Secret Service when there is one, else enciphered), the file rewritten at
// once without it.
struct Migration {
    const char* name;
    // Switches the MemoryKeeper on or off. The keeper object is passed in both cases, so the
    // second one tests a service that is present but not available.
    bool keeper;
};

class ClearTextFile : public ::testing::TestWithParam<Migration> {};

// Writes a clear-text file with two accounts and mode 0644, then reads just one of them. That
// single get must move both passwords, replace the file and tighten its mode to 0600.
TEST_P(ClearTextFile, IsMovedOnTheFirstRead) {
    rctest::ScratchDir dir;
    const std::string path = dir.file("Library/Credentials/credentials.json");
    const std::string key = dir.file("Library/Keys/credentials.key");
    ASSERT_TRUE(ensureDirectory(dir.file("Library/Credentials"), 0700));
    ASSERT_TRUE(writeFileAtomically(
        path, std::string(R"({"credentials":{"alice":")") + kSecret + R"(","bob":"b0b-pass"}})",
        0644));
    auto keeper = std::make_shared<MemoryKeeper>();
    keeper->on = GetParam().keeper;
    {
        CredentialStore store(path, key, keeper);
        EXPECT_EQ(store.get("alice"), kSecret);
        // Checked while the store is still alive, so the rewrite has to happen during get and
        // cannot be left to the destructor.
        EXPECT_FALSE(fileHolds(path, kSecret));
        EXPECT_FALSE(fileHolds(path, "b0b-pass"));
        EXPECT_EQ(modeOf(path), 0600u);
    }
    if (GetParam().keeper) {
        // One entry each for alice and bob. In this case the file no longer names the accounts
        // either, while the enciphered file keeps them beside a "sealed" value.
        EXPECT_EQ(keeper->kept.size(), 2u);
        EXPECT_FALSE(fileHolds(path, "alice"));
    } else {
        EXPECT_TRUE(keeper->kept.empty());
        EXPECT_TRUE(fileHolds(path, "sealed"));
    }
    // A fresh store has to find both passwords in their new place; bob's was never asked for
    // during the move.
    CredentialStore again(path, key, keeper);
    EXPECT_EQ(again.get("alice"), kSecret);
    EXPECT_EQ(again.get("bob"), "b0b-pass");
}

INSTANTIATE_TEST_SUITE_P(Stores, ClearTextFile,
                         ::testing::Values(Migration{"ToTheSecretService", true},
                                           Migration{"Enciphered", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CredentialsAtRest, TheSecretServiceKeepsThemWhenThereIsOne) {
    rctest::ScratchDir dir;
    const std::string path = dir.file("Library/Credentials/credentials.json");
    auto keeper = std::make_shared<MemoryKeeper>();
    {
        CredentialStore store(path, "", keeper);
        ASSERT_TRUE(store.set("alice", kSecret));
        // Entries are filed under the path of the credentials file and then the account, which
        // keeps two homes with the same account name apart.
        EXPECT_EQ(keeper->lookup(path, "alice"), kSecret);
        EXPECT_FALSE(fileHolds(path, kSecret));
    }
    EXPECT_EQ(CredentialStore(path, "", keeper).get("alice"), kSecret);
    // A session without one reads the file only.
    keeper->on = false;
    // The entry is still in the map here, so an empty answer shows both that the keeper was not
    // asked and that the file has no copy.
    EXPECT_FALSE(CredentialStore(path, "", keeper).get("alice"));
    keeper->on = true;
    EXPECT_TRUE(CredentialStore(path, "", keeper).remove("alice"));
    EXPECT_FALSE(keeper->lookup(path, "alice"));
}

// GNOME Keyring on a private session bus: a real Secret Service.
class DesktopKeyring : public ::testing::Test {
  protected:
    // The order matters: the bus must have made its socket before the keyring connects, and the
    // address must be in the environment before the first keeper is made.
    void SetUp() override {
        RC_REQUIRE_PEER(rctest::HaveProgram("/usr/bin/dbus-daemon") &&
                            rctest::HaveProgram("/usr/bin/gnome-keyring-daemon"),
                        "dbus-daemon and gnome-keyring");
        const std::string address = "unix:path=" + dir.file("bus");
        bus = rctest::Child({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                             "--address=" + address},
                            dir.file("dbus.log"));
        ASSERT_TRUE(ensureDirectory(dir.file("run"), 0700));
        ASSERT_TRUE(rctest::waitUntil([&] { return fileExists(dir.file("bus")); }));
        // The process's session bus from now on (nothing here used one before).
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        // The password goes to the daemon's standard input, where --unlock reads it; printf adds
        // no newline, which would otherwise become part of it. HOME and the XDG folders point into
        // the scratch folder, so the keyring of the user running the test is not touched.
        keyring = rctest::Child(
            {"/bin/sh", "-c",
             "printf %s keyring-pass | exec env HOME='" + dir.path() + "' XDG_DATA_HOME='" +
                 dir.file("data") + "' XDG_RUNTIME_DIR='" + dir.file("run") +
                 "' DBUS_SESSION_BUS_ADDRESS='" + address +
                 "' /usr/bin/gnome-keyring-daemon --foreground --unlock --components=secrets"},
            dir.file("keyring.log"));
        // Each try makes a new keeper, and the one that first reports itself available stays in
        // the member for the tests. If none does within 20 seconds, the daemon's log is printed
        // with the failure.
        ASSERT_TRUE(
            rctest::waitUntil([&] { return (keeper = makeDesktopSecretService())->available(); },
                              std::chrono::seconds(20)))
            << readFileText(dir.file("keyring.log")).value_or("");
    }
    // The keyring goes first because it is a client of the bus.
    void TearDown() override {
        keyring.stop();
        bus.stop();
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    // Declared first and so destroyed last: the folder object outlives the processes that have
    // their socket, data and logs in it.
    rctest::ScratchDir dir;
    rctest::Child bus, keyring;
    std::shared_ptr<SecretKeeper> keeper;
};

// Two credentials files share the account name alice in one keyring. Each must get back its own
// password, and removing the first must leave the second in place.
TEST_F(DesktopKeyring, KeepsTheSavedPasswordsAndTheFileHoldsNone) {
    const std::string path = dir.file("home/Library/Credentials/credentials.json");
    const std::string other = dir.file("other/Library/Credentials/credentials.json");
    {
        CredentialStore store(path, "", keeper);
        ASSERT_TRUE(store.set("alice", kSecret));
        ASSERT_TRUE(CredentialStore(other, "", keeper).set("alice", "another-home"));
    }
    EXPECT_FALSE(fileHolds(path, kSecret));
    EXPECT_EQ(keeper->lookup(path, "alice"), kSecret);
    EXPECT_EQ(CredentialStore(path, "", keeper).get("alice"), kSecret);
    EXPECT_EQ(CredentialStore(other, "", keeper).get("alice"), "another-home");
    EXPECT_TRUE(CredentialStore(path, "", keeper).remove("alice"));
    EXPECT_FALSE(keeper->lookup(path, "alice"));
    EXPECT_EQ(CredentialStore(other, "", keeper).get("alice"), "another-home");
}

}  // namespace
