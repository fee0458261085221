// A settings file as the loader reads it, then the lookups the program
// makes of it: texts, numbers, flags and lists, of keys that may be of any
// type or missing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/foundation/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    static const std::string path = "/tmp/rc_fuzz_settings_" + std::to_string(getpid()) + ".json";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    platform::Settings settings;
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
