/*
 * Gives the application one place for its persistent settings, login flags, store links, archived
 * lists, files and bundled resource lists. Everything reaches the platform through the pointers in
 * env_, which the constructor completes, so methods use them unchecked. Small settings go to the
 * defaults store, passwords to the credential store, and lists to archives in the documents
 * folder; room pictures live in a temporary folder that is cleared by age. runLaunchSequence
 * prepares language, first-run settings and that folder at start-up. Bundled lists are read from
 * disk again on each call, and missing or damaged data gives an empty result.
 */
#include "model/utility/LRUitily.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UtilitySettingKeys.h"

namespace fs = std::filesystem;
namespace keys = platform::utilitykeys;
using platform::Value;
using platform::ValueDict;

namespace {

// "%@" of a settings-list value: texts as they are, numbers in decimal.
std::optional<std::string> describe(const Value& v) {
    if (auto* s = v.string()) return *s;
    // A bool prints as a number, so true becomes "1".
    if (v.isInt() || v.isBool()) return std::to_string(v.toInt());
    // Fifteen significant digits hide binary rounding: 0.1 prints as "0.1" and 2.0 as "2".
    if (v.isDouble()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v.toDouble());
        return std::string(buf);
    }
    // Null, arrays and dictionaries have no text form here.
    return std::nullopt;
}

// The leading integer of a number or a numeric text (longLongValue).
int64_t longLongValue(const Value* v) {
    // Accepts null so that the result of find() can be passed straight in; a missing entry counts
    // as 0.
    if (!v) return 0;
    if (v->isNumber()) return v->toInt();
    if (auto* s = v->string()) {
        const char* b = s->data();
        const char* e = b + s->size();
        while (b < e && (*b == ' ' || *b == '\t')) ++b;
        // from_chars accepts a minus but no plus, so the plus is skipped by hand.
        if (b < e && *b == '+') ++b;
        int64_t n = 0;
        // On failure from_chars leaves n alone, so a text without digits or with a number out of
        // range gives 0; "12ab" gives 12.
        std::from_chars(b, e, n);
        return n;
    }
    return 0;
}

// A locale name of the environment ("zh_TW.UTF-8") as a preferred-language
// entry ("zh-Hant").
std::string languageOfLocale(std::string loc) {
    // Drops encoding and modifier first, so "C.UTF-8" is recognised as "C" below.
    loc = loc.substr(0, loc.find_first_of(".@"));
    if (loc.empty() || loc == "C" || loc == "POSIX") return "en";
    std::string lang = loc.substr(0, loc.find_first_of("_-"));
    // The separator is skipped with + 1: "zh_TW" splits into "zh" and "TW". A bare "zh" has an
    // empty region and ends up as "zh-Hans".
    std::string region = loc.size() > lang.size() ? loc.substr(lang.size() + 1) : std::string();
    if (lang == "zh") {
        if (region == "TW" || region == "HK" || region == "MO" || region == "Hant")
            return "zh-Hant";
        return "zh-Hans";
    }
    // Other languages lose their region: "pt_BR" gives "pt".
    return lang;
}

}  // namespace

// Collects the addresses of the process-wide objects; the environment only borrows them.
LRUitily::Environment LRUitily::Environment::shared() {
    Environment env;
    env.defaults = &platform::UserDefaults::standardUserDefaults();
    env.credentials = &platform::CredentialStore::shared();
    env.folders = &platform::AppFolders::shared();
    env.settings = &platform::Settings::instance();
    env.clock = &platform::steadyClock();
    return env;
}

// A caller may fill in just some members, for example a clock of its own, and the null ones are
// taken from shared(). A complete environment never touches the process-wide objects.
LRUitily::LRUitily(Environment env) : env_(env) {
    if (!env_.defaults || !env_.credentials || !env_.folders || !env_.settings || !env_.clock) {
        Environment shared = Environment::shared();
        if (!env_.defaults) env_.defaults = shared.defaults;
        if (!env_.credentials) env_.credentials = shared.credentials;
        if (!env_.folders) env_.folders = shared.folders;
        if (!env_.settings) env_.settings = shared.settings;
        if (!env_.clock) env_.clock = shared.clock;
    }
}

// Created on first use, which the language makes thread-safe for a local static, and never
// deleted, so it is still usable while other statics are destroyed at exit.
LRUitily& LRUitily::defaultUitily() {
    static LRUitily* utility = new LRUitily(Environment::shared());
    return *utility;
}

// Either callback may be left empty, as both are tested before use. Nothing is locked here, so
// install them before other threads use the object.
void LRUitily::setCurrentUserAccess(CurrentUserAccess access) {
    currentUser_ = std::move(access);
}

// Until an opener is set, openApplicationURL logs the address and returns false.
void LRUitily::setUrlOpener(std::function<bool(const std::string&)> opener) {
    urlOpener_ = std::move(opener);
}

// fn runs with cacheMutex_ held, so it should be short and must not keep the reference after it
// returns.
void LRUitily::withPicDicCache(const std::function<void(ValueDict&)>& fn) {
    platform::MutexLock lock(cacheMutex_);
    fn(picDicCache_);
}

void LRUitily::removePicDicCache() {
    platform::MutexLock lock(cacheMutex_);
    picDicCache_.clear();
}

// ---- Settings ----

namespace {

// Synchronises after each write, since the store does not save in the background. Code that
// changes several keys calls set directly and synchronises once at the end.
void store(platform::UserDefaults& d, const char* key, Value v) {
    d.set(key, std::move(v));
    d.synchronize();
}

}  // namespace

// Stores true once the first launch has been handled, so the getter returns false on a fresh
// store. runLaunchSequence relies on this reversed sense.
void LRUitily::setAppIsFirstLanuch() {
    store(*env_.defaults, kIsFirstLaunch, true);
}
bool LRUitily::getAppIsFirstLanuch() const {
    return env_.defaults->getBool(kIsFirstLaunch);
}
// The number is stored as given, but the getter reads it as a bool, so callers get back on or off
// and not the number. The audio, WWAN and gift settings below work the same way.
void LRUitily::setUserSwitchViedoIndex(int v) {
    store(*env_.defaults, kSwitchVideo, v);
}
bool LRUitily::getUserSwitchViedoIndex() const {
    return env_.defaults->getBool(kSwitchVideo);
}
void LRUitily::setUserSwitchAudioIndex(int v) {
    store(*env_.defaults, kSwitchAudio, v);
}
bool LRUitily::getUserSwitchAudioIndex() const {
    return env_.defaults->getBool(kSwitchAudio);
}
void LRUitily::setUserTipUnReadSetting(bool v) {
    store(*env_.defaults, kTipUnread, v);
}
bool LRUitily::getUserTipUnReadSetting() const {
    return env_.defaults->getBool(kTipUnread);
}
void LRUitily::setSoundTipWhenWWAN(int v) {
    store(*env_.defaults, kSoundTipWhenWWAN, v);
}
bool LRUitily::getSoundTipWhenWWAN() const {
    return env_.defaults->getBool(kSoundTipWhenWWAN);
}
void LRUitily::setMessageTipWhenWWAN(int v) {
    store(*env_.defaults, kMessageTipWhenWWAN, v);
}
bool LRUitily::getMessageTipWhenWWAN() const {
    return env_.defaults->getBool(kMessageTipWhenWWAN);
}
void LRUitily::setStopReceiveVideoWhenWWAN(int v) {
    store(*env_.defaults, kStopReceiveVideoWhenWWAN, v);
}
bool LRUitily::getStopReceiveVideoWhenWWAN() const {
    return env_.defaults->getBool(kStopReceiveVideoWhenWWAN);
}
void LRUitily::setLimitGiftShow(int v) {
    store(*env_.defaults, kLimitGiftShow, v);
}
bool LRUitily::getLimitGiftShow() const {
    return env_.defaults->getBool(kLimitGiftShow);
}
// The account name comes from the defaults store, while its password is read from the credential
// store below.
std::optional<std::string> LRUitily::getSaveTolviUserName() const {
    return env_.defaults->getString(kTolviUserName);
}
std::optional<std::string> LRUitily::getSaveTolviUserPassword() const {
    return env_.credentials->get(kTolviPassword);
}

// Keeps the rule that automatic login implies a saved login: switching saving off also switches
// automatic login off. The two setters call each other, but only false passes from here to
// setAutoUserLogin and only true passes back, so the calls end.
void LRUitily::setSaveUserLogin(bool flag) {
    env_.defaults->set(kSaveUserInfo, flag);
    if (flag) {
        if (currentUser_.saveCurrentUserLogIn) currentUser_.saveCurrentUserLogIn();
    } else {
        // The saved password lives in the credential store under the account name.
        if (auto account = env_.defaults->getString(kUDID)) env_.credentials->remove(*account);
        // Must follow the lookup above, because the account name stored here is the key of the
        // password entry.
        env_.defaults->remove(kUDID);
        setAutoUserLogin(false);
    }
    env_.defaults->synchronize();
}

// Not a plain read: with automatic login on, it sets the save flag again and runs the
// saveCurrentUserLogIn callback.
bool LRUitily::getSaveUserLogin() {
    if (getAutoUserLogin()) setSaveUserLogin(true);
    return env_.defaults->getBool(kSaveUserInfo);
}

// Saving is switched on before the automatic flag is stored, so that flag is not written as true
// ahead of the one it depends on.
void LRUitily::setAutoUserLogin(bool flag) {
    if (flag) setSaveUserLogin(true);
    store(*env_.defaults, kAutoLogin, flag);
}

// Repairs the saved-login flag as a side effect, which is why this getter is not const.
bool LRUitily::getAutoUserLogin() {
    bool on = env_.defaults->getBool(kAutoLogin);
    if (on) setSaveUserLogin(true);
    return on;
}

void LRUitily::runLaunchSequence() {
    loadLocalizedString();
    // False means that no launch has been recorded yet. The block runs once per store, so later
    // changes by the user are not overwritten by these initial values.
    if (!getAppIsFirstLanuch()) {
        setAppIsFirstLanuch();
        setSaveUserLogin(true);
        setUserTipUnReadSetting(false);
        setSoundTipWhenWWAN(1);
        setMessageTipWhenWWAN(1);
        setStopReceiveVideoWhenWWAN(0);
    }
    // Runs at every launch, so audio is switched on again whatever was stored. Its synchronisation
    // also writes out the language that loadLocalizedString set without saving.
    setUserSwitchAudioIndex(1);
    deleteFileAtTemporary();
}

std::optional<ValueDict> LRUitily::settingList() const {
    auto path = pathWithName("lumoraSetting", "plist");
    if (!path) {
        RC_LOGW("LRUitily: the settings list lumoraSetting.plist is missing");
        return std::nullopt;
    }
    auto list = platform::readPropertyListFile(*path);
    // setting points into list, so the dictionary is copied out on return, before list is
    // destroyed.
    const Value* setting = list ? list->get("setting") : nullptr;
    if (!setting || !setting->dict()) {
        RC_LOGW("LRUitily: lumoraSetting.plist has no \"setting\" dictionary");
        return std::nullopt;
    }
    return *setting->dict();
}

// The defaults store acts as a cache in front of the settings list. Once a value is stored there
// it wins, even if the list later holds another one.
std::optional<std::string> LRUitily::channelId(const char* key) {
    if (auto cached = env_.defaults->get(key)) return describe(*cached);
    // Holds a copy because the dictionary that v points into ends with the if statement.
    std::optional<Value> fromList;
    if (auto setting = settingList())
        if (const Value* v = setting->find(key)) fromList = *v;
    // A missing value is not cached, so the next call reads the list again.
    if (fromList)
        env_.defaults->set(key, *fromList);
    else
        env_.defaults->remove(key);
    env_.defaults->synchronize();
    return fromList ? describe(*fromList) : std::nullopt;
}

std::optional<std::string> LRUitily::getLumoraFatherChannelID() {
    return channelId(kFatherChannelID);
}

std::optional<std::string> LRUitily::getLumoraSonChannelID() {
    return channelId(kSonChannelID);
}

// Reads the settings list directly and, unlike the channel ids, stores nothing.
std::optional<std::string> LRUitily::getLumoraProductID() const {
    auto setting = settingList();
    const Value* v = setting ? setting->find("productID") : nullptr;
    return v ? describe(*v) : std::nullopt;
}

// Takes the number from env_.settings, a different source from the text that getLumoraProductID
// returns, so the two need not agree.
int LRUitily::lumoraProductID() const {
    return static_cast<int>(env_.settings->getInt(keys::kProductId, keys::kProductIdDefault));
}

std::string LRUitily::appLicationURL() const {
    return "https://" + env_.settings->getString(keys::kAppStoreHost, keys::kAppStoreHostDefault) +
           "/cn/app/id" + env_.settings->getString(keys::kAppStoreId, keys::kAppStoreIdDefault) +
           "?mt=8";
}

// Uses the same host, path and id as appLicationURL with another scheme. The result is the
// opener's own, or false when none is set.
bool LRUitily::upgradeApplication() {
    return openApplicationURL(
        "itms://" + env_.settings->getString(keys::kAppStoreHost, keys::kAppStoreHostDefault) +
        "/cn/app/id" + env_.settings->getString(keys::kAppStoreId, keys::kAppStoreIdDefault) +
        "?mt=8");
}

// Shares the host and id settings with the two methods above; only scheme and path differ.
bool LRUitily::openAppStoreScoreURL() {
    return openApplicationURL(
        "itms-apps://" + env_.settings->getString(keys::kAppStoreHost, keys::kAppStoreHostDefault) +
        "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=" +
        env_.settings->getString(keys::kAppStoreId, keys::kAppStoreIdDefault));
}

std::string LRUitily::lumoraWuXianRechargeURL() const {
    return "http://" + env_.settings->getString(keys::kRechargeHost, keys::kRechargeHostDefault) +
           "/wireless.php";
}

// The key is registered as a secret before it leaves this method, so no caller holds it
// unregistered. Keep that order; sharingAppKey follows it too.
std::string LRUitily::analyticsTrackingKey() const {
    std::string key = env_.settings->getString(keys::kAnalyticsKey);
    platform::registerSecret(key);
    return key;
}

std::string LRUitily::sharingAppKey() const {
    std::string key = env_.settings->getString(keys::kSharingKey);
    platform::registerSecret(key);
    return key;
}

bool LRUitily::openApplicationURL(const std::string& url) {
    if (!urlOpener_) {
        RC_LOGI("LRUitily: no URL opener on this platform for %s", url.c_str());
        return false;
    }
    return urlOpener_(url);
}

// Configured languages win over the environment, and only the first entry is stored.
// getAdressConfigList later compares it with "zh-Hant".
void LRUitily::loadLocalizedString() {
    // These entries are used as they are, without languageOfLocale, so they must already have the
    // form "zh-Hant".
    std::vector<std::string> languages = env_.settings->getStrings(keys::kPreferredLanguages);
    if (languages.empty()) {
        // The first variable that yields a language decides: LANGUAGE before LC_ALL, LC_MESSAGES
        // and LANG.
        for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(var);
            if (!v || !*v) continue;
            std::string first(v);
            // LANGUAGE may hold a list: "zh_TW:en" is cut to "zh_TW", which is then stored as
            // "zh-Hant". An empty first entry moves on to the next variable.
            first = first.substr(0, first.find(':'));
            if (!first.empty()) {
                languages.push_back(languageOfLocale(first));
                break;
            }
        }
    }
    // Written with the next synchronisation, as the platform's store would.
    if (languages.empty())
        env_.defaults->remove(kLocalizedString);
    else
        env_.defaults->set(kLocalizedString, languages.front());
}

// ---- Files ----

std::string LRUitily::documentsDir() const {
    return env_.folders->documents();
}

// deleteFileAtTemporary removes this folder with all its contents, so nothing lasting may be kept
// in it.
std::string LRUitily::roomPicDir() const {
    return env_.folders->tmp() + "/" + kRoomPicFolder;
}

// Wall time from the injected clock, so the age of the temporary folder follows that clock.
platform::Date LRUitily::now() const {
    return platform::Date::fromWallMs(env_.clock->wallMs());
}

std::optional<std::string> LRUitily::pathWithName(std::string_view name,
                                                  std::string_view type) const {
    return env_.folders->pathForResource(name, type);
}

// Gives nullopt when joinPlainName refuses the name, which callers must test. It does not check
// that the file exists; PathAtDocument does.
std::optional<std::string> LRUitily::pathListWithName(std::string_view name) const {
    return platform::joinPlainName(documentsDir(), name, "LRUitily: Documents name");
}

void LRUitily::recodeListAtDocuments(const Value& object, std::string_view name) {
    // A null object is ignored, so it cannot overwrite an archive stored earlier.
    if (object.isNull()) return;
    auto path = pathListWithName(name);
    if (!path) return;
    // The folder may not exist yet on the first write, so it is ensured before archiving.
    if (!platform::ensureDirectory(documentsDir())) return;
    platform::archiveToFile(object, *path);
}

// nullopt stands both for a refused name and for a file that yields no archive.
std::optional<Value> LRUitily::localListWithFileName(std::string_view name) const {
    auto path = pathListWithName(name);
    if (!path) return std::nullopt;
    return platform::unarchiveFromFile(*path);
}

void LRUitily::writeArchive(const Value& object, const char* name) {
    recodeListAtDocuments(object, name);
}

// The flow number item and the product, transaction and gift lists each have a writer, a reader
// and a path method sharing one file name constant. Change the constant and all three move
// together, but archives under the old name are no longer found.
void LRUitily::recodeSaveFlowNumItemAtDocuments(const Value& item) {
    writeArchive(item, kPathFlowNumItem);
}
std::optional<Value> LRUitily::localFlowNumItem() const {
    return localListWithFileName(kPathFlowNumItem);
}
std::optional<std::string> LRUitily::pathFlowNumItem() const {
    return pathListWithName(kPathFlowNumItem);
}
void LRUitily::recodeProductListAtDocuments(const Value& list) {
    writeArchive(list, kPathProductList);
}
std::optional<Value> LRUitily::localProductList() const {
    return localListWithFileName(kPathProductList);
}
std::optional<std::string> LRUitily::pathProductList() const {
    return pathListWithName(kPathProductList);
}
void LRUitily::recodeTransactionListAtDocuments(const Value& list) {
    writeArchive(list, kPathTransactionList);
}
std::optional<Value> LRUitily::localTransactionList() const {
    return localListWithFileName(kPathTransactionList);
}
std::optional<std::string> LRUitily::pathTransactionList() const {
    return pathListWithName(kPathTransactionList);
}
void LRUitily::recodeGiftListAtDocuments(const Value& list) {
    // Counts the entries of an array or a dictionary. A value of another type counts as 0 and is
    // therefore not written either.
    size_t n = list.array() ? list.array()->size() : list.dict() ? list.dict()->size() : 0;
    if (n == 0) return;  // an empty catalogue never replaces a stored one
    writeArchive(list, kPathGiftList);
}
std::optional<Value> LRUitily::localGiftList() const {
    return localListWithFileName(kPathGiftList);
}
std::optional<std::string> LRUitily::pathGiftList() const {
    return pathListWithName(kPathGiftList);
}
std::optional<std::string> LRUitily::pathRecentRoomList() const {
    return pathListWithName(kPathRecentRoomList);
}

namespace {

// Turns a path without a file into nullopt, so the three lookups below return only paths that
// existed at the time of the call.
std::optional<std::string> existing(std::optional<std::string> path) {
    if (path && platform::fileExists(*path)) return path;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> LRUitily::PathAtDocument(std::string_view name) const {
    return existing(platform::joinPlainName(documentsDir(), name, "LRUitily: Documents name"));
}

// Same lookup inside the user photo folder under documents.
std::optional<std::string> LRUitily::PathAtDocumentUserPhoto(std::string_view name) const {
    return existing(platform::joinPlainName(documentsDir() + "/" + kUserPhotoFolder, name,
                                            "LRUitily: user photo name"));
}

std::optional<std::string> LRUitily::PathAtTemporary(std::string_view name) const {
    return existing(platform::joinPlainName(roomPicDir(), name, "LRUitily: temporary name"));
}

// Returns false for a refused name, a folder that cannot be made or a failed write.
bool LRUitily::saveFileAtDocmuent(std::string_view data, std::string_view name) {
    auto path = platform::joinPlainName(documentsDir(), name, "LRUitily: Documents name");
    if (!path || !platform::ensureDirectory(documentsDir())) return false;
    // Replaced in one step: a reader sees the old file or the new one.
    return platform::writeFileAtomically(*path, data);
}

bool LRUitily::deleteFileAtDocmuent(std::string_view name) {
    auto path = platform::joinPlainName(documentsDir(), name, "LRUitily: Documents name");
    if (!path) return false;
    std::error_code ec;
    // A name that is already absent counts as deleted, so deleting twice returns true both times.
    if (!fs::exists(*path, ec)) return true;
    // fs::remove takes files and empty folders only; a folder with contents stays and gives false.
    return fs::remove(*path, ec) && !ec;
}

// Creates a folder, not a file. An existing folder counts as success, while an ordinary file under
// that name gives false.
bool LRUitily::createFileAtDocmentWithName(std::string_view name) {
    auto path = platform::joinPlainName(documentsDir(), name, "LRUitily: Documents folder name");
    if (!path) return false;
    if (platform::fileExists(*path)) return platform::isDirectory(*path);
    return platform::ensureDirectory(*path);
}

bool LRUitily::moveFileToDocmuentWithPath(const std::optional<std::string>& sourcePath,
                                          const std::optional<std::string>& name) {
    if (!sourcePath || !name) return false;
    auto dest = platform::joinPlainName(documentsDir(), *name, "LRUitily: Documents name");
    // An existing target is refused up front because rename would silently replace a file on POSIX
    // systems.
    if (!dest || platform::fileExists(*dest)) return false;
    if (!platform::ensureDirectory(documentsDir())) return false;
    std::error_code ec;
    fs::rename(*sourcePath, *dest, ec);
    if (!ec) return true;
    // rename cannot move between file systems, so that one error falls back to copy and remove.
    // Other errors leave the source in place and give false.
    if (ec == std::errc::cross_device_link) {
        ec.clear();
        fs::copy_file(*sourcePath, *dest, ec);
        if (!ec) {
            // The copy is complete at this point, so the move counts as done even if the source
            // cannot be removed.
            fs::remove(*sourcePath, ec);
            return true;
        }
    }
    return false;
}

bool LRUitily::saveFileAtTemporary(std::string_view data, std::string_view name) {
    auto path = platform::joinPlainName(roomPicDir(), name, "LRUitily: temporary name");
    if (!path) return false;
    // The first picture saved starts the period that deleteFileAtTemporary measures; later saves
    // leave the date as it is.
    if (!env_.defaults->contains(kPeriousDeleteTemporary)) {
        // Kept at once: this store has no background save.
        env_.defaults->set(kPeriousDeleteTemporary, now());
        env_.defaults->synchronize();
    }
    if (!platform::ensureDirectory(roomPicDir())) return false;
    return platform::writeFileAtomically(*path, data);
}

void LRUitily::deleteFileAtTemporary() {
    auto since = env_.defaults->getDate(kPeriousDeleteTemporary);
    // Without a date the age is unknown, so the period starts now and nothing is deleted.
    if (!since) {
        env_.defaults->set(kPeriousDeleteTemporary, now());
        env_.defaults->synchronize();
        return;
    }
    // 86400 seconds are one day; at exactly that age the folder still stays.
    if (now().seconds - since->seconds > 86400.0) {
        std::error_code ec;
        // A folder that does not exist is no error for remove_all, so the warning appears only
        // when deletion really fails.
        fs::remove_all(roomPicDir(), ec);
        if (ec)
            RC_LOGW("LRUitily: cannot clear the temporary picture folder: %s",
                    ec.message().c_str());
    }
}

// ---- Lists ----

int sortAccount(const ValueDict& a, const ValueDict& b, std::optional<int64_t> currentUserId) {
    // Puts the current user first and the others in ascending order of id: with 7 as current user,
    // 9, 3, 7 become 7, 3, 9. An entry without "UserID" counts as 0.
    int64_t ia = longLongValue(a.find("UserID"));
    int64_t ib = longLongValue(b.find("UserID"));
    // Two entries that both carry the current id must compare equal, hence the extra test;
    // otherwise each would sort before the other and break the ordering std::stable_sort requires.
    if (currentUserId && ia == *currentUserId && ib != ia) return -1;
    if (currentUserId && ib == *currentUserId && ia != ib) return 1;
    if (ia < ib) return -1;
    if (ia > ib) return 1;
    return 0;
}

int sortActivityList(const ValueDict& a, const ValueDict& b) {
    // Descending, the reverse of sortAccount: ids 3, 9, 5 become 9, 5, 3. Entries without an id
    // count as 0.
    int64_t ia = longLongValue(a.find("id"));
    int64_t ib = longLongValue(b.find("id"));
    if (ia > ib) return -1;
    if (ia < ib) return 1;
    return 0;
}

std::optional<std::vector<ValueDict>> LRUitily::getAccountUserList() const {
    auto stored = localListWithFileName(kMoreAccountList);
    if (!stored || !stored->dict() || stored->dict()->empty()) return std::nullopt;
    std::vector<ValueDict> accounts;
    // Values that are not dictionaries are skipped. The key is not copied, so the result holds
    // only what the account itself contains.
    for (auto& [name, account] : *stored->dict())
        if (account.dict()) accounts.push_back(*account.dict());
    // Callers get nullopt instead of an empty vector when nothing usable is left.
    if (accounts.empty()) return std::nullopt;
    // Without the callback me stays empty and the order is simply ascending by id.
    std::optional<int64_t> me;
    if (currentUser_.currentUserId) me = currentUser_.currentUserId();
    std::stable_sort(accounts.begin(), accounts.end(), [&](const ValueDict& x, const ValueDict& y) {
        return sortAccount(x, y, me) < 0;
    });
    return accounts;
}

Value::Array LRUitily::getAdressConfigList() const {
    // A language that was never stored compares unequal, so the simplified list is the default for
    // everything except "zh-Hant".
    bool traditional = env_.defaults->getString(kLocalizedString) == std::string("zh-Hant");
    auto path =
        pathWithName(traditional ? "LRProvinceCity_zh-Hant" : "LRProvinceCity_zh-Hans", "json");
    if (!path) {
        RC_LOGW("LRUitily: the province and city list is missing");
        return {};
    }
    auto text = platform::readFileText(*path);
    // The ordered parser keeps the keys as they stand in the file, and the index methods below
    // rely on the first entry of each dictionary.
    auto doc = text ? platform::parseOrderedJsonText(*text) : nlohmann::ordered_json();
    if (!text || doc.is_discarded()) {
        RC_LOGW("LRUitily: the province and city list %s is damaged", path->c_str());
        return {};
    }
    Value v = Value::fromJson(doc);
    const Value* data = v.get("data");
    if (!data || !data->array()) return {};
    return *data->array();
}

// Each element is expected to be a dictionary whose first key is the province name. An unknown
// name gives 0, the same as the first province, so the result does not prove a match.
int LRUitily::indexOfProvinceName(const std::string& name) const {
    auto list = getAdressConfigList();
    for (size_t i = 0; i < list.size(); ++i) {
        auto* d = list[i].dict();
        if (d && !d->empty() && d->entries().front().first == name) return static_cast<int>(i);
    }
    return 0;
}

int LRUitily::indexOfCityName(const std::string& name, int provinceIndex) const {
    auto list = getAdressConfigList();
    // Negative values are tested before the cast, which would turn them into huge unsigned
    // numbers.
    if (provinceIndex < 0 || static_cast<size_t>(provinceIndex) >= list.size()) return 0;
    auto* d = list[static_cast<size_t>(provinceIndex)].dict();
    if (!d || d->empty()) return 0;
    // The value beside the province name is its array of city names. Anything else gives 0, as an
    // unknown city does.
    auto* cities = d->entries().front().second.array();
    if (!cities) return 0;
    for (size_t i = 0; i < cities->size(); ++i) {
        auto* s = (*cities)[i].string();
        if (s && *s == name) return static_cast<int>(i);
    }
    return 0;
}

// Maps picture names to the codes that stand for them in chat text. The three methods below each
// load it afresh.
ValueDict LRUitily::chatFaceList() const {
    auto path = pathWithName("LRChatFaceList", "plist");
    if (!path) {
        RC_LOGW("LRUitily: the chat-face list LRChatFaceList.plist is missing");
        return {};
    }
    auto list = platform::readPropertyListFile(*path);
    if (!list || !list->dict()) return {};
    return *list->dict();
}

// Searches by value, so it walks the whole list and returns the first picture with that code, or
// kIconNotFound.
std::string LRUitily::chatFaceImageNameWithStringExpress(const std::string& code) const {
    for (auto& [picture, value] : chatFaceList())
        if (auto* s = value.string(); s && *s == code) return picture;
    return kIconNotFound;
}

std::optional<std::string> LRUitily::getChatFaceStringExpressWithImageName(
    const std::string& name) const {
    // Kept in a local because find returns a pointer into the dictionary, which would dangle if
    // the temporary were gone.
    auto list = chatFaceList();
    const Value* v = list.find(name);
    return v ? v->toString() : std::nullopt;
}

// Tests picture names, the keys of the list, and not the codes.
bool LRUitily::isExistChatFaceAtChatFaceList(const std::string& name) const {
    return chatFaceList().contains(name);
}
