// Writes the seed corpora of the foundation's harnesses with the foundation's
// own writers: keyed archives, a user defaults file, credentials files (sealed
// with the corpus key, and one of an older version in clear text), GB 18030
// text and a strings table; the property lists are the bundled ones.
//   make_platform_fuzz_seeds <fuzz/corpus directory> <resources directory>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/platform/FuzzKeys.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/TextCodec.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

// Missing parent folders are made first, and binary mode keeps the bytes exactly as given, which
// the GB 18030 seeds need. A file of the same name is replaced, so running the tool again
// refreshes a corpus instead of adding to it.
void writeText(const fs::path& dir, const std::string& name, const std::string& text) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << text;
}

// A file that can't be read counts as empty text, so its seed comes out empty and the run goes on.
std::string fileText(const fs::path& p) {
    return platform::readFileText(p.string()).value_or("");
}

// One entry for each kind of value: text, integer, fraction, flag, date, bytes and list. The
// archive seeds and the "account" default share it, so a kind added here reaches both corpora.
platform::Value sampleValue() {
    platform::Value::Dict d;
    d.set("name", platform::Value("小明 bob"));
    d.set("count", platform::Value(42));
    d.set("ratio", platform::Value(0.5));
    d.set("on", platform::Value(true));
    d.set("when", platform::Value(platform::Date{1700000000.0}));
    // The byte 255 never occurs in UTF-8, so this block can't pass for text.
    d.set("bytes", platform::Value(platform::Bytes{0, 1, 2, 255}));
    d.set("list",
          platform::Value(platform::Value::Array{platform::Value(1), platform::Value("x")}));
    return platform::Value(std::move(d));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <fuzz/corpus directory> <resources directory>\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1], resources = argv[2];
    // The process id in the name keeps two runs at the same time out of each other's scratch
    // files.
    const fs::path work = fs::temp_directory_path() / ("rc_seeds_" + std::to_string(getpid()));
    fs::create_directories(work);

    for (const char* plist : {"lumoraSetting.plist", "LRChatFaceList.plist"})
        writeText(out / "property_list", plist, fileText(resources / plist));

    writeText(out / "keyed_archive", "dictionary", platform::archiveToString(sampleValue()));
    writeText(out / "keyed_archive", "list",
              platform::archiveToString(platform::Value(platform::Value::Array{sampleValue()})));
    writeText(out / "keyed_archive", "text", platform::archiveToString(platform::Value("text")));

    {
        platform::UserDefaults defaults((work / "defaults.json").string());
        defaults.setBool("isLogOut", true);
        defaults.setString("token", "a1b2c3");
        defaults.setString("userDefaultsLocalVersion", "3.0.911.0");
        defaults.set("account", sampleValue());
        // The seed is copied from the file on disk, so the values have to be written out before it
        // is read.
        defaults.synchronize();
        writeText(out / "user_defaults", "defaults.json", fileText(work / "defaults.json"));
    }

    {
        const fs::path key = work / "keys" / "credentials.key";
        fs::create_directories(key.parent_path());
        // The key goes in place before the store is opened on it, so the entries are sealed with
        // the corpus key. CredentialStoreFuzz writes the same text, without its terminating zero,
        // as its own key file; a different key there would leave the sealed seed unreadable.
        writeText(key.parent_path(), key.filename().string(), fuzzkeys::kCredentialsKey);
        platform::CredentialStore store((work / "credentials.json").string(), key.string());
        store.set("alice", "s3cret-pass");
        store.set("guest", "");
        store.set("小明", "密码-1");
        writeText(out / "credential_store", "sealed.json", fileText(work / "credentials.json"));
        // Built by hand as JSON, because the store seals what it is given.
        writeText(out / "credential_store", "clear_text.json",
                  nlohmann::json{{"credentials", {{"alice", "old-clear-pass"}}}}.dump(1));
    }

    // The last character of "chat" lies beyond U+FFFF: four bytes in GB 18030 and two units in
    // UTF-16, so it exercises the cutting at unit offsets in Gb18030Fuzz.
    for (const auto& [name, text] :
         {std::pair<const char*, const char*>{"room_name", "欢乐大厅 Room 1"},
          {"chat", "你好，世界！/cool 𠀀"},
          {"ascii", "plain text"}})
        writeText(out / "gb18030", name, platform::utf8ToGb(text));

    // StringsTableFuzz looks up these same three keys, so with this seed its lookups find a text
    // instead of the default.
    writeText(
        out / "strings_table", "table.json",
        nlohmann::json{{"ok", "確定"}, {"ALERT_BUTTON_OK", "OK"}, {"IN_APP_ERROR", "失敗"}}.dump(
            1));

    fs::remove_all(work);
    return 0;
}
