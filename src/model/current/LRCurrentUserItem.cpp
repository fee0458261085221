/*
 * Keeps the logged-in user's account, balance, purchase records and current room in step with what
 * is stored on the device. Account changes end in addSaveUserItem, which rewrites the
 * saved-account list on the main thread and puts the password in the credential store, leaving
 * only a reference in the record. Older clear-text passwords are moved to that store by
 * migrateSavedPasswords, run from the constructor. Account name and password must be set before a
 * save, since a record lacking either is not written. Balance additions may come from another
 * thread, while room and purchase changes are checked to be on the main thread.
 */
#include "model/current/LRCurrentUserItem.h"

#include <cinttypes>
#include <cstdio>
#include <set>

#include "model/items/JsonValues.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

using platform::Value;
using platform::ValueDict;

namespace {

// Absent and empty text count the same, so neither is ever used as a credential key or stored as a
// password.
bool nonEmpty(const model::OptionalText& t) {
    return t && !t->empty();
}

// The saved-account record's reference to its password.
Value credentialReference(const std::string& account) {
    // A dictionary, not a string: migrateSavedPasswords tells finished records from clear-text
    // ones by this difference in type. For account "anna" the value is {"credential": "anna"}.
    return Value(ValueDict{{LRCurrentUserItem::kCredentialReference, Value(account)}});
}

// Homes whose earlier clear-text passwords were looked at in this process.
bool firstMigrationFor(const std::string& defaultsPath) {
    // insert().second is true just for the first call with a path, so each home gets one pass per
    // process. The path is marked before the migration runs, so a failed pass is not repeated
    // until the next launch.
    static platform::Mutex m;
    static std::set<std::string> done;
    platform::MutexLock lock(m);
    return done.insert(defaultsPath).second;
}

}  // namespace

LRCurrentUserItem::LRCurrentUserItem() : LRCurrentUserItem(LRCurrentUserServices::shared()) {}

// services_ has to be filled before initCurrentUser, which reaches the utility, the defaults and
// the device identifier through it.
LRCurrentUserItem::LRCurrentUserItem(LRCurrentUserServices services)
    : services_(services.completed()) {
    initCurrentUser();
}

void LRCurrentUserItem::initCurrentUser() {
    if (firstMigrationFor(services_.utility->environment().defaults->path()))
        migrateSavedPasswords(services_);
    ID.set(getOneGuestUserID());
    // The item starts with a guest id but is not flagged as a guest; the flag, not the id, is what
    // the login saves test.
    isGuest.set(false);
    hasCamera.set(false);
    hostIP.set(services_.utility->deviceIPAdress());
}

// Without a deviceIdentifier function the id is derived from an empty text instead of failing.
int64_t LRCurrentUserItem::getOneGuestUserID(const LRCurrentUserServices& services) {
    std::string device = services.deviceIdentifier ? services.deviceIdentifier() : std::string();
    return model::guestUserIDOf(device);
}

// ---- Account ----

void LRCurrentUserItem::setName(model::OptionalText name) {
    // The base class stores the name first because addSaveUserItem reads it back through name()
    // for the record.
    LRUserItem::setName(std::move(name));
    addSaveUserItem();
}

void LRCurrentUserItem::setPhoneNum(int n) {
    LRUserItem::setPhoneNum(n);
    addSaveUserItem();
}

void LRCurrentUserItem::setValuesWithBalanceValue(int value) {
    // Replaces the balance without a notification; a caller that wants observers told uses
    // postBalanceChange.
    userBalance.set(static_cast<int64_t>(value));
}

void LRCurrentUserItem::setValuesWithServiceType(int type, int level) {
    if (type == 1)
        vipLevel.set(level);
    else if (type == 2)
        setPeerLevel(level);
}

void LRCurrentUserItem::addBalanceValue(int64_t amount, int64_t userId) {
    if (userId != ID.get() || amount <= 0) return;
    // fetchAdd keeps additions from different threads from overwriting each other: 100 plus 50 and
    // 20 ends at 170 in either order.
    userBalance.fetchAdd(amount);
    // The task captures the notification centre and not this, so it still works if the item is
    // destroyed before the main loop runs it.
    platform::NotificationCenter* centre = services_.notifications;
    services_.mainLoop->post([centre] { centre->post(kBalanceChange); });
}

void LRCurrentUserItem::postBalanceChange() {
    services_.notifications->post(kBalanceChange);
}

std::string LRCurrentUserItem::showUserBalance() const {
    return std::to_string(userBalance.get());
}

void LRCurrentUserItem::changePasswordSuc() {
    RC_CHECK_MAIN_THREAD();
    // The new password must be in place before the save, which reads it from this field and writes
    // it to the credential store.
    password.set(nnewPassword.get());
    nnewPassword.set(std::nullopt);
    saveCurrentUserLogIn();
}

void LRCurrentUserItem::saveCurrentUserLogIn() {
    RC_CHECK_MAIN_THREAD();
    if (isGuest.get()) return;
    platform::UserDefaults& defaults = *services_.utility->environment().defaults;
    platform::CredentialStore& credentials = *services_.utility->environment().credentials;
    const model::OptionalText account = userName.get();
    const model::OptionalText secret = password.get();
    // Written before addSaveUserItem, which compares against this entry: once it holds the new
    // name, the password of the user's earlier name is no longer protected from removal.
    if (nonEmpty(account)) defaults.setString(LRUitily::kUDID, *account);
    if (nonEmpty(secret)) {
        if (!nonEmpty(account))
            RC_LOGW(
                "LRCurrentUserItem::saveCurrentUserLogIn: a password without an account name "
                "is not kept");
        else if (!credentials.set(*account, *secret))
            RC_LOGE(
                "LRCurrentUserItem::saveCurrentUserLogIn: the credential store cannot be "
                "written");
    }
    addSaveUserItem();
    defaults.synchronize();
}

void LRCurrentUserItem::saveCurrentUserTolviLogIn() {
    RC_CHECK_MAIN_THREAD();
    platform::UserDefaults& defaults = *services_.utility->environment().defaults;
    platform::CredentialStore& credentials = *services_.utility->environment().credentials;
    // Nothing is written unless saving user info is switched on and the user is not a guest.
    if (!defaults.getBool(LRUitily::kSaveUserInfo) || isGuest.get()) return;
    if (nonEmpty(userName.get())) {
        const model::OptionalText tolviName = tolviUserName.get();
        defaults.set(LRUitily::kTolviUserName, tolviName ? Value(*tolviName) : Value());
    }
    // The ordinary password decides whether the tolvi entry is touched at all; when it is, an
    // absent tolvi password removes the stored one so that no stale secret remains.
    if (nonEmpty(password.get())) {
        const model::OptionalText tolviSecret = tolviPassword.get();
        if (tolviSecret)
            credentials.set(LRUitily::kTolviPassword, *tolviSecret);
        else
            credentials.remove(LRUitily::kTolviPassword);
    }
    defaults.synchronize();
}

// setName reaches here from the room bridge's network thread when the
// user's own entry arrives in a room's user list: the saved accounts are the
// main thread's (the login page reads and rewrites them there), so the write
// moves to the main loop.
void LRCurrentUserItem::addSaveUserItem() {
    if (services_.mainLoop && !platform::isMainThread()) {
        // A weak reference lets the item die while the task waits; the save is then skipped. The
        // fields are read when the task runs, so later changes are included.
        std::weak_ptr<LRBaseItem> weak = weak_from_this();
        services_.mainLoop->post([weak] {
            if (auto self = std::static_pointer_cast<LRCurrentUserItem>(weak.lock()))
                self->addSaveUserItem();
        });
        return;
    }
    const model::OptionalText account = userName.get();
    const model::OptionalText secret = password.get();
    if (!nonEmpty(account) || !nonEmpty(secret)) return;
    LRUitily& u = *services_.utility;
    platform::CredentialStore& credentials = *u.environment().credentials;
    const int64_t id = ID.get();
    const model::OptionalText displayName = name();
    // With no display name the id serves as one, so user 1234 is listed as "1234".
    const std::string shownName = nonEmpty(displayName) ? *displayName : std::to_string(id);

    // A missing list, or one that is not a dictionary, counts as empty, and the save starts a new
    // one.
    ValueDict accounts;
    if (auto stored = u.localListWithFileName(LRUitily::kMoreAccountList); stored && stored->dict())
        accounts = *stored->dict();

    // The flag sticks: once an account's record has it, a later login of another type keeps it,
    // and login type 1 turns it on.
    bool tolvi = false;
    if (const Value* old = accounts.find(*account))
        if (const Value* flag = old->get(kRecordTolvi)) tolvi = flag->toBool();
    if (services_.userLoginType && services_.userLoginType() == 1) tolvi = true;

    // A failure is only logged; the record below still gets the reference and never falls back to
    // the password itself.
    if (!credentials.set(*account, *secret))
        RC_LOGE("LRCurrentUserItem::addSaveUserItem: the credential store cannot be written");

    ValueDict record{{kRecordUDID, Value(*account)},
                     {kRecordPassword, credentialReference(*account)},
                     {kRecordName, Value(shownName)},
                     {kRecordTolvi, Value(tolvi)},
                     {kRecordPhotoNum, Value(storedPhoneNum())},
                     {kRecordUserID, Value(id)}};

    // The same user under another account name: the new record replaces the
    // old one, and the old name's password leaves the store with it.
    const std::optional<std::string> defaultsAccount =
        u.environment().defaults->getString(LRUitily::kUDID);
    // Example: user 7 was saved as "anna" and is now "bob". The "anna" record is left out, and her
    // password is removed unless the defaults still name "anna" as the account. If the name is
    // unchanged, the password just stored is kept.
    ValueDict kept;
    for (const auto& [key, value] : accounts) {
        const Value* userID = value.get(kRecordUserID);
        if (userID && userID->toInt() == id) {
            const Value* udid = value.get(kRecordUDID);
            std::optional<std::string> oldAccount = udid ? udid->toString() : std::nullopt;
            if (oldAccount && *oldAccount != *account && oldAccount != defaultsAccount)
                credentials.remove(*oldAccount);
            continue;
        }
        kept.set(key, value);
    }
    // Set after the loop, so it also replaces a record with the same account name but a different
    // user id.
    kept.set(*account, Value(std::move(record)));
    u.recodeListAtDocuments(Value(std::move(kept)), LRUitily::kMoreAccountList);
}

bool LRCurrentUserItem::isNeedTipUnReadSetting() const {
    return services_.utility->getUserTipUnReadSetting();
}

bool LRCurrentUserItem::shouldShowVideo() const {
    return services_.utility->getUserSwitchViedoIndex();
}

bool LRCurrentUserItem::shouldPlayAudio() const {
    return services_.utility->getUserSwitchAudioIndex();
}

// ---- Saved passwords ----

std::optional<std::string> LRCurrentUserItem::passwordOfSavedAccount(
    const LRCurrentUserServices& services, const ValueDict& record) {
    const Value* reference = record.find(kRecordPassword);
    const Value* account = reference ? reference->get(kCredentialReference) : nullptr;
    // A record whose password entry holds no account name as text has no reference to follow.
    if (!account || !account->string()) return std::nullopt;
    LRCurrentUserServices s = services.completed();
    return s.utility->environment().credentials->get(*account->string());
}

int LRCurrentUserItem::migrateSavedPasswords(const LRCurrentUserServices& servicesIn) {
    LRCurrentUserServices s = servicesIn.completed();
    LRUitily& u = *s.utility;
    platform::UserDefaults& defaults = *u.environment().defaults;
    platform::CredentialStore& credentials = *u.environment().credentials;
    int moved = 0;
    bool defaultsChanged = false;

    // Each clear password is written to the credential store before it is removed here, so a
    // failed write leaves the old copy for another try.
    if (auto clear = defaults.getString(LRUitily::kPassword)) {
        auto account = defaults.getString(LRUitily::kUDID);
        // Passwords are keyed by account name, so one without a name cannot be moved; it is
        // dropped and not counted.
        if (!account || account->empty()) {
            RC_LOGW("LRCurrentUserItem: a stored password without an account name is dropped");
            defaults.remove(LRUitily::kPassword);
            defaultsChanged = true;
        } else if (credentials.set(*account, *clear)) {
            defaults.remove(LRUitily::kPassword);
            defaultsChanged = true;
            ++moved;
        } else {
            RC_LOGE(
                "LRCurrentUserItem: the credential store cannot be written; the stored "
                "password stays until the next launch");
        }
    }
    if (auto clear = defaults.getString(LRUitily::kTolviPassword)) {
        // There is a single tolvi password, so it is stored under this fixed key and not under an
        // account name.
        if (credentials.set(LRUitily::kTolviPassword, *clear)) {
            defaults.remove(LRUitily::kTolviPassword);
            defaultsChanged = true;
            ++moved;
        } else {
            RC_LOGE(
                "LRCurrentUserItem: the credential store cannot be written; the stored "
                "micro-blog password stays until the next launch");
        }
    }
    if (defaultsChanged) defaults.synchronize();

    auto stored = u.localListWithFileName(LRUitily::kMoreAccountList);
    if (!stored || !stored->dict()) return moved;
    ValueDict accounts = *stored->dict();
    bool archiveChanged = false;
    ValueDict rewritten;
    for (const auto& [key, value] : accounts) {
        // Works on a copy; record points into it, and the stored list changes only when the whole
        // is written back.
        Value entry = value;
        ValueDict* record = entry.dict();
        const Value* pw = record ? record->find(kRecordPassword) : nullptr;
        // Text here means the old clear form. References are dictionaries and are skipped, so
        // running again does no harm: of two records with one already converted, just the other
        // counts as moved.
        if (pw && pw->string()) {
            if (credentials.set(key, *pw->string())) {
                record->set(kRecordPassword, credentialReference(key));
                archiveChanged = true;
                ++moved;
            } else {
                RC_LOGE(
                    "LRCurrentUserItem: the credential store cannot be written; a saved "
                    "account keeps its old form until the next launch");
            }
        }
        // Entries that need no change, or whose move failed, are carried over too, because the
        // rewritten list replaces the entire stored one.
        rewritten.set(key, std::move(entry));
    }
    if (archiveChanged)
        u.recodeListAtDocuments(Value(std::move(rewritten)), LRUitily::kMoreAccountList);
    return moved;
}

// ---- Purchase records ----

void LRCurrentUserItem::addPurchaseValueWithList(const nlohmann::json& list) {
    RC_CHECK_MAIN_THREAD();
    platform::MutexLock lock(purchaseMutex_);
    // The list exists from here on, even if the input is empty or malformed, so hasPurchaseList
    // then answers true.
    if (!purchaseList_) purchaseList_.emplace();
    if (!list.is_array()) {
        RC_LOGW("LRCurrentUserItem::addPurchaseValueWithList: the purchase records are not a list");
        return;
    }
    if (list.empty()) return;
    // Both texts come from the last element of the newest batch and replace the earlier ones.
    const nlohmann::json& last = list.back();
    rechargePay_time.set(model::textOrEmpty(model::json::textAt(last, "pay_time")));
    rechargeListMonth.set(model::textOrEmpty(model::json::textAt(last, "month")));
    for (const auto& record : list) {
        if (!record.is_object()) {
            RC_LOGW(
                "LRCurrentUserItem::addPurchaseValueWithList: a record that is not an object "
                "is dropped");
            continue;
        }
        // Batches accumulate: 20 records followed by 10 give 30, until clearPurchaseList.
        purchaseList_->push_back(record);
    }
}

std::vector<nlohmann::json> LRCurrentUserItem::purchaseList() const {
    platform::MutexLock lock(purchaseMutex_);
    // Returns a copy, usable after the lock is released. An absent list and an empty one look the
    // same here; hasPurchaseList tells them apart.
    return purchaseList_.value_or(std::vector<nlohmann::json>{});
}

void LRCurrentUserItem::clearPurchaseList() {
    RC_CHECK_MAIN_THREAD();
    platform::MutexLock lock(purchaseMutex_);
    purchaseList_.reset();
}

bool LRCurrentUserItem::hasPurchaseList() const {
    platform::MutexLock lock(purchaseMutex_);
    return purchaseList_.has_value();
}

// ---- Current room ----

void LRCurrentUserItem::setUpCurrentRoomItemWithRoomItem(const LRRoomItem& room) {
    RC_CHECK_MAIN_THREAD();
    // The room is filled completely before it is published, because other threads may read
    // currentRoomItem at any moment.
    auto current = std::make_shared<LRCurrentRoomItem>();
    current->initWithRoomItem(room);
    currentRoomItem.set(std::move(current));
}

void LRCurrentUserItem::setCurrentRoomValuesWithDic(const nlohmann::json& dic) {
    RC_CHECK_MAIN_THREAD();
    // The local shared pointer keeps this room alive through the update even if currentRoomItem is
    // replaced meanwhile.
    auto room = currentRoomItem.get();
    if (!room) {
        RC_LOGW("LRCurrentUserItem::setCurrentRoomValuesWithDic: no current room; dropped");
        return;
    }
    room->setValueWithDic(dic);
}

void LRCurrentUserItem::setCurrentRoomValuesWithXMLData(std::string data) {
    RC_CHECK_MAIN_THREAD();
    auto room = currentRoomItem.get();
    if (!room) {
        RC_LOGW("LRCurrentUserItem::setCurrentRoomValuesWithXMLData: no current room; dropped");
        return;
    }
    // parse takes no argument, so the data has to be stored in the room first.
    room->receivedData.set(std::move(data));
    room->parse();
}

void LRCurrentUserItem::clearData() {
    RC_CHECK_MAIN_THREAD();
    // Threads that already hold the room keep it until they let go. Account, balance and purchase
    // records are left as they are.
    currentRoomItem.set(nullptr);
    power.set(0);
}
