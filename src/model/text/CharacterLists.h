// The two parallel character lists "gb.txt" (simplified) and "big5.txt"
// (traditional): the same index is the same character in both forms. The
// list conversions replace each character found in one list by its partner.
//
// Immutable once made: any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace model {

class CharacterLists {
  public:
    // The lists as UTF-8 texts; nullptr (with a log line) when their UTF-16
    // lengths differ, since a partner would then be missing.
    static std::shared_ptr<const CharacterLists> fromTexts(std::string_view gb,
                                                           std::string_view big5);
    // Reads dir/"gb.txt" and dir/"big5.txt"; nullptr when either is missing.
    static std::shared_ptr<const CharacterLists> load(const std::string& dir);
    // The folder the lists were generated into at build time.
    static std::string builtDir();

    std::string gbToBig5EXT(std::string_view text) const;
    std::string big5ToGbEXT(std::string_view text) const;

    const std::u16string& stringGB() const { return gb_; }
    const std::u16string& stringBIG5() const { return big5_; }

  private:
    CharacterLists() = default;
    static std::string convert(std::string_view text,
                               const std::unordered_map<char16_t, char16_t>& map);

    std::u16string gb_;
    std::u16string big5_;
    // A unit's partner, from its first occurrence in its list.
    std::unordered_map<char16_t, char16_t> toBig5_;
    std::unordered_map<char16_t, char16_t> toGb_;
};

}  // namespace model
