// Keyed archives as the Documents archives are read back (the saved
// accounts, transactions, activities, traffic counters): any archive text,
// decoded with the classes the client registers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/KeyedArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto v = platform::unarchiveFromString(text)) (void)platform::archiveToString(*v);
    return 0;
}
