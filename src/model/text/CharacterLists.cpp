/*
 * Builds two lookup maps, one for each direction, from a pair of texts matched by position, and
 * converts text by looking up its UTF-16 units. Loading reads both files and hands them to the
 * same builder that takes texts directly, so the length check covers both ways in. Callers get a
 * shared pointer to a const object, or null.
 */
#include "model/text/CharacterLists.h"

#include <fstream>
#include <sstream>

#include "platform/foundation/Log.h"
#include "platform/foundation/TextCodec.h"

#ifndef RC_TEXT_LIST_DIR
#define RC_TEXT_LIST_DIR ""
#endif

namespace model {
namespace {

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    // An empty file inserts nothing and sets only the fail bit of s, so it comes back as an empty
    // text and is not taken for a missing file.
    s << in.rdbuf();
    return s.str();
}

// Line ends after the last character would count as list units, so a final newline in just one
// file would make the lengths differ.
std::string_view trimLineEnd(std::string_view s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::shared_ptr<const CharacterLists> CharacterLists::fromTexts(std::string_view gb,
                                                                std::string_view big5) {
    std::shared_ptr<CharacterLists> lists(new CharacterLists());
    lists->gb_ = platform::toUtf16(trimLineEnd(gb));
    lists->big5_ = platform::toUtf16(trimLineEnd(big5));
    if (lists->gb_.size() != lists->big5_.size()) {
        RC_LOGE("CharacterLists: the lists differ in length (%zu and %zu units); not used",
                lists->gb_.size(), lists->big5_.size());
        return nullptr;
    }
    for (size_t i = 0; i < lists->gb_.size(); ++i) {
        // emplace leaves an existing key alone. With gb "后后" and big5 "后後", 后 maps to 后 in both
        // directions, while 後 still maps back to 后.
        lists->toBig5_.emplace(lists->gb_[i], lists->big5_[i]);
        lists->toGb_.emplace(lists->big5_[i], lists->gb_[i]);
    }
    return lists;
}

std::shared_ptr<const CharacterLists> CharacterLists::load(const std::string& dir) {
    auto gb = readFile(dir + "/gb.txt");
    auto big5 = readFile(dir + "/big5.txt");
    if (!gb || !big5) {
        RC_LOGW("CharacterLists: no gb.txt/big5.txt in '%s'", dir.c_str());
        return nullptr;
    }
    return fromTexts(*gb, *big5);
}

std::string CharacterLists::builtDir() {
    return RC_TEXT_LIST_DIR;
}

std::string CharacterLists::convert(std::string_view text,
                                    const std::unordered_map<char16_t, char16_t>& map) {
    if (text.empty()) return std::string();
    std::u16string units = platform::toUtf16(text);
    // Each unit is replaced by exactly one unit, so the UTF-16 length stays the same.
    for (auto& u : units) {
        auto it = map.find(u);
        if (it != map.end()) u = it->second;
    }
    return platform::fromUtf16(units);
}

std::string CharacterLists::gbToBig5EXT(std::string_view text) const {
    return convert(text, toBig5_);
}

std::string CharacterLists::big5ToGbEXT(std::string_view text) const {
    return convert(text, toGb_);
}

}  // namespace model
