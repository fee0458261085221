/*
 * Orders two entries by an integer id, which is brought to text first so that numbers and strings
 * go through the same parser.
 */
#include "model/text/DictionaryCategory.h"

#include "model/text/StringCategory.h"

namespace model {
namespace {

int32_t idOf(const nlohmann::json& entry) {
    if (!entry.is_object()) return 0;
    auto it = entry.find("id");
    if (it == entry.end()) return 0;
    // Must come before the integer test, which also accepts unsigned values: one above the int64_t
    // maximum would be read as negative there.
    if (it->is_number_unsigned()) return textIntValue(std::to_string(it->get<uint64_t>()));
    if (it->is_number_integer()) return textIntValue(std::to_string(it->get<int64_t>()));
    if (it->is_number()) return textIntValue(std::to_string(it->get<double>()));
    if (it->is_string()) return textIntValue(it->get_ref<const std::string&>());
    return 0;
}

}  // namespace

int sortActivityList(const nlohmann::json& entry, const nlohmann::json& other) {
    int32_t a = idOf(entry);
    int32_t b = idOf(other);
    return a > b ? -1 : a < b ? 1 : 0;
}

}  // namespace model
