/*
 * Picks a conversion by the current language and runs it under one lock. Two mutexes split the
 * work: configMutex_ guards the language source and the lists just long enough to copy them, while
 * lock_ is held through a conversion. The methods here take what they need from the first before
 * they lock the second, so the two are not nested. Texts held in JSON values are unwrapped and
 * sent through the same conversions.
 */
#include "model/text/LocaleTexts.h"

#include "model/text/LanguageConversion.h"
#include "model/text/TextServices.h"
#include "model/text/TextSettingKeys.h"
#include "platform/foundation/Settings.h"

namespace model {

LocaleTexts::LocaleTexts(LanguageSource language, std::shared_ptr<const CharacterLists> lists)
    : language_(std::move(language)), lists_(std::move(lists)) {}

LocaleTexts& LocaleTexts::shared() {
    // A local static is initialized once even when several threads arrive together, so the setting
    // is read and the files are loaded only on the first call. Later changes go through the
    // setters.
    static LocaleTexts texts = [] {
        std::string dir = platform::Settings::instance().getString(
            text_settings::kCharacterListDir, text_settings::kCharacterListDirDefault);
        if (dir.empty()) dir = CharacterLists::builtDir();
        // Without a source language() answers an empty text, which matches neither language. The
        // object is built directly in its static storage, so its mutexes need not be movable. A
        // failed load leaves the lists null, which the list conversions accept.
        return LocaleTexts(nullptr, CharacterLists::load(dir));
    }();
    return texts;
}

void LocaleTexts::setLanguageSource(LanguageSource language) {
    platform::MutexLock l(configMutex_);
    language_ = std::move(language);
}

void LocaleTexts::setCharacterLists(std::shared_ptr<const CharacterLists> lists) {
    platform::MutexLock l(configMutex_);
    lists_ = std::move(lists);
}

std::string LocaleTexts::language() const {
    LanguageSource source;
    {
        platform::MutexLock l(configMutex_);
        // A copy is called instead of the member, so setLanguageSource can replace the source
        // meanwhile without disturbing this call.
        source = language_;
    }
    // Read outside our locks: the source takes the preferences' own lock.
    return source ? source() : std::string();
}

std::shared_ptr<const CharacterLists> LocaleTexts::characterLists() const {
    platform::MutexLock l(configMutex_);
    return lists_;
}

std::string LocaleTexts::currentAppLocatiString(std::string_view text) {
    // Read before lock_ is taken, so the source's own code does not run while conversions are held
    // up. A language change after this point affects the next call.
    std::string lang = language();
    platform::MutexLock l(lock_);
    if (lang == kLanguageSimplified) return big5ToGb(text);
    if (lang == kLanguageTraditional) return gbToBig5(text);
    return std::string(text);
}

std::string LocaleTexts::currentAppLocatiStringEXT(std::string_view text) {
    std::string lang = language();
    // This shared pointer keeps the lists alive until the conversion ends, even if
    // setCharacterLists replaces them in between.
    auto lists = characterLists();
    platform::MutexLock l(lock_);
    if (!lists) return std::string(text);
    if (lang == kLanguageSimplified) return lists->big5ToGbEXT(text);
    if (lang == kLanguageTraditional) return lists->gbToBig5EXT(text);
    return std::string(text);
}

std::string LocaleTexts::currentAppLocatGBEXT(std::string_view text) {
    auto lists = characterLists();
    platform::MutexLock l(lock_);
    if (!lists) return std::string(text);
    return lists->big5ToGbEXT(text);
}

std::string LocaleTexts::currentAppLocatiStringFromBytes(std::string_view gbBytes) {
    std::string lang = language();
    platform::MutexLock l(lock_);
    // The servers' texts are GB 18030 in every language: a simplified display
    // decodes them as such and then simplifies what is traditional (reading
    // them as Big5 would garble every Chinese text).
    if (lang == kLanguageSimplified) return big5ToGb(exchangeString(gbBytes, kEncodingGB18030));
    // Table lookup and decoding happen in one walk here, from GB 18030 bytes straight to
    // traditional UTF-8.
    if (lang == kLanguageTraditional) return gbToBig5Bytes(gbBytes);
    return exchangeString(gbBytes);
}

std::string LocaleTexts::currentAppLocatiStringOfValue(const nlohmann::json& value) {
    // Must precede get_ref, which throws when the value is not a string. Numbers, objects and
    // arrays therefore give an empty text too.
    if (!value.is_string()) return std::string();
    return currentAppLocatiString(std::string_view(value.get_ref<const std::string&>()));
}

std::string LocaleTexts::currentAppLocatiStringEXTOfValue(const nlohmann::json& value) {
    if (!value.is_string()) return std::string();
    return currentAppLocatiStringEXT(std::string_view(value.get_ref<const std::string&>()));
}

std::string LocaleTexts::loadLocalizedImageWithName(std::string_view name) {
    // An unset or unknown language falls to the simplified image: "logo" becomes "logo-Hans".
    std::string suffix = language() == kLanguageTraditional ? "Hant" : "Hans";
    return std::string(name) + "-" + suffix;
}

}  // namespace model
