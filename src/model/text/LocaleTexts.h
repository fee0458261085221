// The user's language applied to texts: "zh-Hans" shows traditional
// characters simplified, "zh-Hant" shows simplified ones traditional, any
// other language leaves texts alone. The language is the user's
// "localizedString" preference, read through the injected source.
//
// Every conversion that reads the language holds localLock() for the whole
// conversion, so conversions from the room thread, the main thread and the
// operation queues run one at a time. Any thread.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "model/text/CharacterLists.h"
#include "platform/foundation/Mutex.h"

namespace model {

inline constexpr const char* kLanguageSimplified = "zh-Hans";
inline constexpr const char* kLanguageTraditional = "zh-Hant";

class LocaleTexts {
  public:
    using LanguageSource = std::function<std::string()>;

    // `lists` may be null: the list conversions then answer texts unchanged.
    LocaleTexts(LanguageSource language, std::shared_ptr<const CharacterLists> lists);

    // The process's instance: the lists from the "/text/characterListDir"
    // setting (or the built ones); the language source is set by whoever owns
    // the user preferences (no conversion until then).
    static LocaleTexts& shared();
    void setLanguageSource(LanguageSource language);
    void setCharacterLists(std::shared_ptr<const CharacterLists> lists);

    platform::Mutex& localLock() RC_THREAD_ANNOTATION(lock_returned(lock_)) { return lock_; }

    std::string currentAppLocatiString(std::string_view text);
    std::string currentAppLocatiStringEXT(std::string_view text);
    // Traditional to simplified whatever the language.
    std::string currentAppLocatGBEXT(std::string_view text);
    // A server's GB 18030 byte text made ready for display.
    std::string currentAppLocatiStringFromBytes(std::string_view gbBytes);
    // A JSON null where a server text was expected shows as the empty text.
    std::string currentAppLocatiStringOfValue(const nlohmann::json& value);
    std::string currentAppLocatiStringEXTOfValue(const nlohmann::json& value);

    // "name-Hant" under "zh-Hant", else "name-Hans".
    std::string loadLocalizedImageWithName(std::string_view name);

    std::string language() const;
    std::shared_ptr<const CharacterLists> characterLists() const;

  private:
    mutable platform::Mutex configMutex_;
    LanguageSource language_ GUARDED_BY(configMutex_);
    std::shared_ptr<const CharacterLists> lists_ GUARDED_BY(configMutex_);
    platform::Mutex lock_;
};

}  // namespace model
