// The strings table file (an object of key -> text) as it is loaded, then
// looked up.
#include <cstddef>
#include <cstdint>

#include "FuzzFile.h"
#include "platform/foundation/StringsTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    static const std::string path = fuzzfile::path("strings.json");
    if (!fuzzfile::write(path, data, size)) return 0;
    platform::StringsTable table;
    if (table.loadFile(path))
        for (const char* key : {"ok", "ALERT_BUTTON_OK", "", "IN_APP_ERROR"})
            (void)table.text(key, "default");
    return 0;
}
