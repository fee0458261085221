/*
 * Answers whether a text holds a banned word by asking one core that keeps two lists. The
 * constructor fills the core from the built-in words and then from the word file, if there is one.
 * The string check tries the UTF-8 list first and converts the text for the GB list when that
 * finds nothing.
 */
#include "keywordfilter/LRCheckIllegalManager.h"

#include "crypto/CryptoSettingKeys.h"
#include "keywordfilter/BuiltInWords.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TextCodec.h"

// The core keeps using cipher_, so cipher_ must stay declared before core_: it is then built first
// and destroyed last.
LRCheckIllegalManager::LRCheckIllegalManager(const std::string& cipherKey,
                                             const std::string& wordFile, bool deleteDamaged)
    : cipher_(cipherKey), core_(CreateCheckIllegal(cipher_)) {
    platform::registerSecret(cipherKey);
    core_->LoadWordTable(BuiltInWords(), BuiltInWordCount());
    if (!wordFile.empty()) wordFileResult_ = core_->LoadWordFile(wordFile.c_str(), deleteDamaged);
}

// An empty answer means neither place has the file, and the constructor then loads none and leaves
// the result at 1.
std::string LRCheckIllegalManager::wordFilePath(const LRUitily& utility) {
    if (auto p = utility.PathAtDocument(kWordFileName)) return *p;
    if (auto p = utility.pathWithName("Word_410", "rxw")) return *p;
    return {};
}

LRCheckIllegalManager& LRCheckIllegalManager::checkIllegalManager() {
    // A local static is initialised once even when several threads arrive together. The object is
    // never deleted, so it stays usable during program exit.
    static LRCheckIllegalManager* manager = [] {
        LRUitily& u = LRUitily::defaultUitily();
        std::string path = wordFilePath(u);
        // Only the downloaded copy is ours to delete; the resource folder is not.
        bool inDocuments = u.PathAtDocument(kWordFileName).has_value();
        return new LRCheckIllegalManager(
            platform::Settings::instance().getString(crypto::keys::kSharedKey), path, inDocuments);
    }();
    return *manager;
}

// The core answers 0 for a hit, which is turned into true here; null counts as no hit.
bool LRCheckIllegalManager::checkIllegalWordInMenWithC(const char* utf8) {
    return utf8 && core_->CheckIllegalWordInMem(utf8) == 0;
}

bool LRCheckIllegalManager::checkIllegalWordInFileWithC(const char* gb) {
    return gb && core_->CheckIllegalWordInFile(gb) == 0;
}

std::string LRCheckIllegalManager::exchangeC(const std::optional<std::string>& text) {
    return text ? platform::utf8ToGb(*text) : std::string();
}

bool LRCheckIllegalManager::checkIllegalWordWithString(const std::optional<std::string>& text) {
    if (!text) return false;
    if (checkIllegalWordInMenWithC(text->c_str())) return true;
    // The temporary GB string lives until the whole call has returned, so its pointer stays valid
    // during the check.
    return checkIllegalWordInFileWithC(exchangeC(text).c_str());
}
