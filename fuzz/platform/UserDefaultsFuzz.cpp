// The user defaults file as it is read at start, then the lookups of every
// kind the client makes, of keys that may hold anything or nothing.
#include <cstddef>
#include <cstdint>

#include "FuzzFile.h"
#include "platform/foundation/UserDefaults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    static const std::string path = fuzzfile::path("defaults.json");
    if (!fuzzfile::write(path, data, size)) return 0;
    platform::UserDefaults defaults(path);
    for (const std::string& key : defaults.keys()) {
        (void)defaults.getString(key);
        (void)defaults.getBool(key);
        (void)defaults.getInt(key);
        (void)defaults.getDouble(key);
        (void)defaults.getDate(key);
        (void)defaults.getData(key);
        (void)defaults.getList(key);
        (void)defaults.getDictionary(key);
    }
    for (const char* key : {"isLogOut", "token", "userDefaultsLocalVersion", "UDID", ""})
        (void)defaults.get(key);
    return 0;
}
