// provincecity_hant IN OUT: reads the simplified province and city list IN
// (resources/LRProvinceCity_zh-Hans.json) and writes OUT, the same list with
// every name put through the project's simplified -> traditional conversion
// for place names (model::gbToBig5PlaceName), in the same order and shape.
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "model/text/LanguageConversion.h"

namespace {

using Json = nlohmann::ordered_json;

Json convert(const Json& node) {
    if (node.is_string()) return model::gbToBig5PlaceName(node.get<std::string>());
    if (node.is_array()) {
        Json out = Json::array();
        for (const Json& item : node) out.push_back(convert(item));
        return out;
    }
    if (node.is_object()) {
        Json out = Json::object();
        for (const auto& [key, value] : node.items())
            out[model::gbToBig5PlaceName(key)] = convert(value);
        return out;
    }
    return node;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: provincecity_hant SIMPLIFIED.json OUT.json\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Json doc = Json::parse(text.str(), nullptr, false);
    if (!in || doc.is_discarded() || !doc.contains("data")) {
        std::fprintf(stderr, "provincecity_hant: %s is not a province and city list\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << convert(doc).dump(1, ' ', false) << "\n";
    return out ? 0 : 1;
}
