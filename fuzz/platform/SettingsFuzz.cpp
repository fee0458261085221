// A settings file as the loader reads it, then the lookups the program
// makes of it: texts, numbers, flags and lists, of keys that may be of any
// type or missing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzFile.h"
#include "platform/foundation/Settings.h"

// The file goes to memory, and is laid over empty settings: reading the
// defaults folder for every input cost far more than the file itself.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    static const std::string path = fuzzfile::path("settings.json");
    if (!fuzzfile::write(path, data, size)) return 0;
    platform::Settings settings{nlohmann::json::object()};
    std::string error;
    if (!settings.loadFile(path, &error)) return 0;
    for (const char* key : {"/crypto/sharedKey", "/room/host", "/room/port", "/media/relayPort",
                            "/push/host", "/a", "/a/0", "/a/b", "", "/~1", "/~0"}) {
        settings.getString(key, "x");
        settings.getInt(key, 1);
        settings.getBool(key, true);
        settings.getStrings(key);
        settings.get(key);
    }
    return 0;
}
