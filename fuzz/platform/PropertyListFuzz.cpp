// Property lists as the settings list and the other bundled lists are read:
// the value tree, then a walk over it that reads every kind of value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/PropertyList.h"

namespace {
size_t walk(const platform::Value& v, int depth) {
    size_t n = 1;
    if (depth > 64) return n;
    (void)v.toString();
    (void)v.toInt();
    (void)v.toDouble();
    (void)v.date();
    if (const auto* a = v.array())
        for (const auto& e : *a) n += walk(e, depth + 1);
    if (const auto* d = v.dict())
        for (const auto& [key, e] : *d) n += walk(e, depth + 1);
    return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto v = platform::readPropertyList(text)) (void)walk(*v, 0);
    return 0;
}
