/*
 * Sells packages through the platform store and has the pay server credit them. A paid transaction
 * is saved with its receipt, buyer and room, its receipt is posted when possible, and the store is
 * told it is finished; it leaves the saved list when the server confirms it or it is given up.
 * islLoading_ lets one receipt go at a time, and timers bring the next try. The product list goes
 * from the store to the pay server, which names what may be bought. Results reach the delegate,
 * and the commands must run on the manager's own thread.
 */
#include "services/purchase/LRInAppPurchaseManager.h"

#include <cassert>
#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "model/current/LRCurrentUserItem.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/InstalledDefault.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/StringsTable.h"
#include "services/purchase/PayAnswers.h"
#include "services/purchase/PaySignature.h"
#include "services/purchase/PurchaseSettingKeys.h"
#include "services/purchase/SKProductLocalizedPrice.h"
#include "services/web/LRResultCodes.h"
#include "services/web/LRWebClientManager.h"
#include "services/web/UrlText.h"
#include "services/web/WebSettingKeys.h"

namespace services::purchase {

using platform::logf;
using platform::LogLevel;
using platform::Value;
using platform::ValueDict;
using platform::store::Transaction;
using platform::store::TransactionState;

namespace {

struct PackageRow {
    const char* format;
    const char* name;
    const char* money;
    const char* jPoint;
    const char* description;
};

// With the product name abc the first row becomes com.abc.InAppPurchase.oneExt. The identifiers
// must keep the ending Ext, because productsRequest passes over products without it, and they must
// agree with those of the store and the pay server, since both answers are matched by the whole
// text.
const PackageRow kPackages[] = {
    {"com.%@.InAppPurchase.oneExt", "礼包1", "12元", "8820J点",
     "应用内购买礼包一，需消费人民币12元，相当于应用中8820J点"},
    {"com.%@.InAppPurchase.twoExt", "礼包2", "40元", "28280J点",
     "应用内购买礼包二，需消费人民币40元，相当于应用中28280J点"},
    {"com.%@.InAppPurchase.threeExt", "礼包3", "68元", "68000J点",
     "应用内购买礼包三，需消费人民币68元，相当于应用中68000J点"},
    {"com.%@.InAppPurchase.fourExt", "礼包4", "148元", "148000J点",
     "应用内购买礼包四，需消费人民币148元，相当于应用中148000J点"},
    {"com.%@.InAppPurchase.fiveExt", "礼包5", "248元", "182280J点",
     "应用内购买礼包五，需消费人民币248元，相当于应用中182280J点"},
    {"com.%@.InAppPurchase.sixExt", "礼包6", "648元", "498960J点",
     "应用内购买礼包六，需消费人民币648元，相当于应用中498960点"},
};

const PackageRow kMembership[] = {
    {"com.%@.InAppPurchase.threeZirelle", "3个月Zirelle会员", "50元", "3个月Zirelle会员",
     "三个月Zirelle会员\n送25000J点"},
    {"com.%@.InAppPurchase.OneYearZirelle", "Zirelle包年", "158元", "Zirelle包年",
     "Zirelle包年\n送79000J点"},
};

// Each "%@" in turn takes the next argument (never a printf format: the
// strings table may hold any text).
std::string fill(std::string format, const std::vector<std::string>& args) {
    std::string out;
    size_t next = 0, pos = 0;
    // The search goes on behind each placeholder in the format, so a "%@" inside an argument is
    // copied as it is. "a%@b%@" with the single argument x gives "axb": a missing argument becomes
    // nothing, and surplus ones are ignored.
    for (;;) {
        const size_t at = format.find("%@", pos);
        if (at == std::string::npos) break;
        out += format.substr(pos, at - pos);
        out += next < args.size() ? args[next] : std::string();
        ++next;
        pos = at + 2;
    }
    out += format.substr(pos);
    return out;
}

ProductItemList buildList(const PackageRow* rows, size_t n, const std::string& productName) {
    ProductItemList list;
    for (size_t i = 0; i < n; ++i) {
        auto item = std::make_shared<LRInAppPurchaseProductItem>();
        item->initWithProIdentifier(fill(rows[i].format, {productName}), rows[i].name,
                                    rows[i].money, rows[i].jPoint, rows[i].description, "",
                                    LRInAppPurchaseManager::kClientProductId);
        list.push_back(std::move(item));
    }
    return list;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A decimal user id text; 0 when it is not one.
int64_t userIdOf(const std::string& text) {
    int64_t v = 0;
    // The whole text must be one positive number: "42" gives 42, while "42a", "-5", an empty text
    // and a number too large for 64 bits give 0, which recordTransaction takes as no buyer.
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return (ec == std::errc() && p == text.data() + text.size() && v > 0) ? v : 0;
}

}  // namespace

// ---- configuration ------------------------------------------------------------------

LRInAppPurchaseConfig LRInAppPurchaseConfig::fromSettings(const platform::Settings& settings) {
    LRInAppPurchaseConfig c;
    c.payServerBase = services::web::WebHosts(settings).base(services::web::WebRole::PayServer);
    c.payKey =
        settings.getString(services::web::keys::kPayKey, services::web::keys::kPayKeyDefault);
    c.payTimeoutMs = settings.getInt(keys::kPayTimeoutMs, keys::kPayTimeoutMsDefault);
    c.productName = settings.getString(keys::kProductName, keys::kProductNameDefault);
    return c;
}

// ---- making ---------------------------------------------------------------------------

std::shared_ptr<LRInAppPurchaseManager> LRInAppPurchaseManager::create(
    LRInAppPurchaseEnvironment env, LRInAppPurchaseConfig config) {
    // Owned by a shared_ptr from the start because the store, the timers and the web completions
    // are given weak_from_this(), which refers to nothing without such an owner.
    std::shared_ptr<LRInAppPurchaseManager> m(
        new LRInAppPurchaseManager(std::move(env), std::move(config)));
    m->init();
    return m;
}

namespace {
platform::InstalledDefault<std::shared_ptr<LRInAppPurchaseManager>>& installedManager() {
    static auto* slot =
        new platform::InstalledDefault<std::shared_ptr<LRInAppPurchaseManager>>();  // never freed
    return *slot;
}
}  // namespace

// Counts only before the first defaultManager(), which takes the slot once while it makes its own
// static and keeps that manager from then on.
bool LRInAppPurchaseManager::setDefaultManager(std::shared_ptr<LRInAppPurchaseManager> manager) {
    return installedManager().install(std::move(manager), "LRInAppPurchaseManager");
}

LRInAppPurchaseManager& LRInAppPurchaseManager::defaultManager() {
    static std::shared_ptr<LRInAppPurchaseManager> manager = [] {
        if (auto installed = installedManager().take(); installed && *installed) return *installed;
        auto& hub = services::web::LRWebClientManager::defaultWebClient();
        LRInAppPurchaseEnvironment env;
        env.loop = &platform::RunLoop::main();
        env.http = &hub.httpClient();
        // The environment keeps a bare pointer, so this static owns the store. It is complete
        // before the manager's static is, hence destroyed after it, and the manager's destructor
        // can still remove itself as observer.
        static const std::shared_ptr<platform::store::Store> store =
            platform::store::Store::shared();
        env.store = store.get();
        env.utility = &LRUitily::defaultUitily();
        env.networkUsable = [] { return LRUitily::defaultUitily().examineNetWorkStatus() != 0; };
        env.currentUser = [&hub] { return hub.currentUserItem(); };
        env.deviceIdentifier = [] {
            return platform::DeviceInfo::shared().uniqueGlobalDeviceIdentifier();
        };
        return create(std::move(env),
                      LRInAppPurchaseConfig::fromSettings(platform::Settings::instance()));
    }();
    return *manager;
}

void LRInAppPurchaseManager::installHubHooks(services::web::LRWebClientCollaborators& hooks) {
    hooks.addTransactionObserver = [] { defaultManager().addTransactionObserver(); };
}

LRInAppPurchaseManager::LRInAppPurchaseManager(LRInAppPurchaseEnvironment env,
                                               LRInAppPurchaseConfig config)
    : env_(std::move(env)), config_(std::move(config)) {
    // These four are used without a null test; the function members may be empty and have
    // fallbacks in the methods below.
    assert(env_.loop && env_.http && env_.store && env_.utility);
    platform::registerSecret(config_.payKey);
    // Comes before init(), which reads the archive and keeps a value only when it comes back as
    // this class.
    LRInAppPurchaseTransactionItem::registerArchiveClass();
}

LRInAppPurchaseManager::~LRInAppPurchaseManager() {
    // Takes back what was given to others under this object: running requests, timers keyed by its
    // address and the observer entry.
    for (auto id : running_) env_.http->cancel(id);
    env_.loop->cancelAllPerforms(this);
    env_.store->removeTransactionObserver(this);
}

// Sets the start state and reads back what earlier runs saved. Orders not yet settled return to
// transactionSaveList_, but nothing is sent from here; that starts with submitTransactionReceipt.
// Values are checked one by one, so a bad record costs only itself.
void LRInAppPurchaseManager::init() {
    islLoading_ = false;
    productList_.clear();
    inAppPurchaseProductList_ = buildList(kPackages, std::size(kPackages), config_.productName);
    inAPPPurchaseProductMallList_ =
        buildList(kMembership, std::size(kMembership), config_.productName);
    failList_.clear();

    transactionSaveList_.clear();
    if (auto stored = env_.utility->localTransactionList()) {
        if (const ValueDict* d = stored->dict()) {
            for (const auto& [key, value] : *d) {
                if (value.object<LRInAppPurchaseTransactionItem>())
                    transactionSaveList_.set(key, value);
                else
                    logf(LogLevel::Warn,
                         "LRInAppPurchaseManager::init saved transaction %s is not a "
                         "transaction record; dropped",
                         key.c_str());
            }
        } else {
            logf(LogLevel::Warn,
                 "LRInAppPurchaseManager::init the transaction archive is not "
                 "a dictionary; ignored");
        }
    }
    productSaveList_.clear();
    if (auto stored = env_.utility->localProductList(); stored && stored->dict()) {
        for (const auto& [key, value] : *stored->dict())
            if (value.isString()) productSaveList_.set(key, value);
    }
    getCanRechargeRequestList_.clear();
}

// ---- lookups ---------------------------------------------------------------------------

std::optional<platform::store::Product> LRInAppPurchaseManager::productWithProductIdentifier(
    const std::string& identifier) const {
    for (const auto& p : productList_)
        if (p.productIdentifier == identifier) return p;
    return std::nullopt;
}

std::shared_ptr<LRInAppPurchaseProductItem> LRInAppPurchaseManager::productWithProductIdentifierEXT(
    const std::string& identifier) const {
    for (const auto& item : inAppPurchaseProductList_) {
        logf(LogLevel::Debug, "LRInAppPurchaseManager::productWithProductIdentifierEXT %s == %s",
             item->proIdentifier.c_str(), identifier.c_str());
        if (item->proIdentifier == identifier) return item;
    }
    return nullptr;
}

// Decides what counts as a package: receipts, failure reports and the pay server's list all go
// through it. It does not look in the membership list, and null means the identifier is unknown
// here.
std::shared_ptr<LRInAppPurchaseProductItem> LRInAppPurchaseManager::productItemWithProIdentifier(
    const std::string& identifier) const {
    for (const auto& item : inAppPurchaseProductList_)
        if (item->proIdentifier == identifier) return item;
    return nullptr;
}

std::optional<std::string> LRInAppPurchaseManager::removeDictionary(ValueDict& dictionary,
                                                                    const Value& object) {
    if (!object.isObject()) return std::nullopt;
    for (const auto& [key, value] : dictionary) {
        // Compares the objects' identity, not their contents. The key is copied before the erase,
        // which destroys the original, and the loop ends at once because it cannot go on over a
        // changed dictionary.
        if (value.isObject() && value.objectPtr() == object.objectPtr()) {
            std::string found = key;
            dictionary.erase(found);
            return found;
        }
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<LRInAppPurchaseTransactionItem>>
LRInAppPurchaseManager::transactionSaveList() const {
    std::vector<std::shared_ptr<LRInAppPurchaseTransactionItem>> out;
    for (const auto& [key, value] : transactionSaveList_)
        if (auto item = value.object<LRInAppPurchaseTransactionItem>()) out.push_back(item);
    return out;
}

std::optional<std::string> LRInAppPurchaseManager::productBuyer(
    const std::string& productIdentifier) const {
    if (const Value* v = productSaveList_.find(productIdentifier)) return v->toString();
    return std::nullopt;
}

std::optional<int> LRInAppPurchaseManager::failCount(
    const std::string& transactionIdentifier) const {
    auto it = failList_.find(transactionIdentifier);
    if (it == failList_.end()) return std::nullopt;
    return it->second;
}

// ---- environment -----------------------------------------------------------------------

std::shared_ptr<LRCurrentUserItem> LRInAppPurchaseManager::currentUser() const {
    return env_.currentUser ? env_.currentUser() : nullptr;
}

bool LRInAppPurchaseManager::networkUsable() const {
    return env_.networkUsable ? env_.networkUsable() : true;
}

std::string LRInAppPurchaseManager::deviceIdentifier() const {
    return env_.deviceIdentifier ? env_.deviceIdentifier() : std::string();
}

void LRInAppPurchaseManager::tellDelegate(
    const std::function<void(LRInAppPurchaseWebClientDelegate&)>& call) const {
    // The locked pointer keeps the delegate alive during the call; when it is gone the message is
    // dropped.
    if (auto d = delegate_.lock()) call(*d);
}

void LRInAppPurchaseManager::showAlert(const LRPurchaseAlert& alert) const {
    logf(LogLevel::Info, "LRInAppPurchaseManager alert \"%s\": %s", alert.title.c_str(),
         alert.message.c_str());
    if (env_.showAlert) env_.showAlert(alert);
}

// Writes the whole list each time. It has to follow each insert or removal, so that a restart
// neither loses an open order nor sends a settled one again.
void LRInAppPurchaseManager::saveTransactions() {
    env_.utility->recodeTransactionListAtDocuments(Value(transactionSaveList_));
}

void LRInAppPurchaseManager::saveProducts() {
    env_.utility->recodeProductListAtDocuments(Value(productSaveList_));
}

// ---- commands --------------------------------------------------------------------------

void LRInAppPurchaseManager::addTransactionObserver() {
    assert(thread_.isCurrent());
    env_.store->addTransactionObserver(weak_from_this());
}

// Restarts the watchdog and tries to send at once. Should no answer to a receipt arrive within
// kWatchdogMs, updateTimeOut clears islLoading_, which would otherwise block every later submit.
// The old timer is cancelled first so that only the new one runs.
void LRInAppPurchaseManager::restoreTransactionObserver() {
    assert(thread_.isCurrent());
    cancelWatchdog();
    std::weak_ptr<LRInAppPurchaseManager> weak = weak_from_this();
    env_.loop->performAfter(this, "updateTimeOut", kWatchdogMs, [weak] {
        if (auto self = weak.lock()) self->updateTimeOut();
    });
    submitTransactionReceipt();
}

void LRInAppPurchaseManager::updateTimeOut() {
    logf(LogLevel::Info, "LRInAppPurchaseManager::updateTimeOut");
    islLoading_ = false;
    submitTransactionReceipt();
}

void LRInAppPurchaseManager::cancelWatchdog() {
    env_.loop->cancelPerform(this, "updateTimeOut");
}

void LRInAppPurchaseManager::scheduleSubmit(int64_t delayMs) {
    std::weak_ptr<LRInAppPurchaseManager> weak = weak_from_this();
    env_.loop->performAfter(this, "submitTransactionReceipt", delayMs, [weak] {
        if (auto self = weak.lock()) self->submitTransactionReceipt();
    });
}

// Returns 1 when payments are not allowed, 2 when there is no package to ask for and -1 when the
// store was asked. With products already known it skips the store and passes on the code of
// getCanRechargeProductList, which may be kResultNoNetwork.
int LRInAppPurchaseManager::getProductListInfo() {
    assert(thread_.isCurrent());
    if (!productList_.empty()) return getCanRechargeProductList();
    if (!env_.store->canMakePayments()) return 1;
    std::set<std::string> identifiers;
    for (const auto& item : inAppPurchaseProductList_) identifiers.insert(item->proIdentifier);
    if (identifiers.empty()) return 2;
    env_.store->startProductsRequest(identifiers, weak_from_this());
    return -1;
}

void LRInAppPurchaseManager::productsRequest(const platform::store::ProductsResponse& response) {
    assert(thread_.isCurrent());
    for (const auto& product : response.products) {
        if (!endsWith(product.productIdentifier, "Ext")) continue;
        for (const auto& item : inAppPurchaseProductList_) {
            if (item->proIdentifier != product.productIdentifier) continue;
            item->proMoney = localizedPrice(product);
            item->proName = product.localizedTitle;
            const std::string& d = product.localizedDescription;
            if (d.empty()) {
                item->proJPoint.clear();
            } else if (size_t at = d.find("=="); at != std::string::npos) {
                // A description such as "Pack==8820" gives the points text "8820". An empty
                // description clears the text, and one without "==" leaves it as it was.
                item->proJPoint = d.substr(at + 2);
            }
        }
    }
    if (!response.products.empty()) {
        productList_ = response.products;
        // The pay server decides what can be bought, so the delegate normally hears from
        // hanelGetRechargeList. It is told here only when that query could not be sent, with
        // nullopt for no list.
        if (getCanRechargeProductList() != -1)
            tellDelegate([](auto& d) { d.OnEffectiveProducts(std::nullopt); });
        return;
    }
    // No product yet: ask again until the store knows them.
    std::weak_ptr<LRInAppPurchaseManager> weak = weak_from_this();
    env_.loop->performAfter(this, "getProductListInfo", kProductRetryMs, [weak] {
        if (auto self = weak.lock()) self->getProductListInfo();
    });
}

// Asks the pay server which packages this user may buy; the answer arrives in
// hanelGetRechargeList. Without a user the id is 0. The signature is made from the same id, mac
// and client id that are posted, so the two must be changed together. Returns -1 once the request
// is out.
int LRInAppPurchaseManager::getCanRechargeProductList() {
    assert(thread_.isCurrent());
    if (!networkUsable()) return services::kResultNoNetwork;
    auto user = currentUser();
    const int64_t userId = user ? user->ID.get() : 0;
    const std::string mac = deviceIdentifier();
    const std::string sign = paySign(payStateSignText(userId, mac, kClientId, config_.payKey));
    post(PayKind::State, kPayStatePath,
         {{"user_id", std::to_string(userId)},
          {"mac", mac},
          {"clientid", kClientId},
          {"sign", sign}},
         kListQueryKey);
    return -1;
}

int LRInAppPurchaseManager::getCanRechargeWithProductID(const std::string& productIdentifier) {
    assert(thread_.isCurrent());
    // A query for this product is still out and its answer will serve; the caller gets the same 1
    // as for a new query. finished() removes the entry, whether the request succeeded or not.
    if (getCanRechargeRequestList_.count(productIdentifier)) return 1;
    if (!networkUsable()) return services::kResultNoNetwork;
    auto user = currentUser();
    const int64_t userId = user ? user->ID.get() : 0;
    const std::string mac = deviceIdentifier();
    const std::string sign =
        paySign(payReadySignText(userId, mac, kClientId, productIdentifier, config_.payKey));
    post(PayKind::Ready, kPayReadyPath,
         {{"user_id", std::to_string(userId)},
          {"mac", mac},
          {"clientid", kClientId},
          {"product_id", productIdentifier},
          {"sign", sign}},
         productIdentifier);
    return 1;
}

// Returns 1 when payments are not allowed, 2 when the store has not named the product, 3 without a
// user and -1 once the payment is handed over. That is not the outcome, which comes through
// paymentQueue.
int LRInAppPurchaseManager::addOnePurchase(const std::string& productIdentifier) {
    assert(thread_.isCurrent());
    if (!env_.store->canMakePayments()) return 1;
    auto product = productWithProductIdentifier(productIdentifier);
    if (!product) return 2;
    auto user = currentUser();
    if (!user) return 3;
    const std::string buyer = std::to_string(user->ID.get());
    // Stored before the payment is added, so the buyer can still be found if the transaction is
    // reported in a later run without a user name. One buyer is kept per product; a later purchase
    // of it replaces him.
    productSaveList_.set(productIdentifier, Value(buyer));
    saveProducts();
    platform::store::Payment payment;
    payment.productIdentifier = productIdentifier;
    payment.applicationUsername = buyer;  // the buyer travels with his payment
    env_.store->addPayment(payment);
    return -1;
}

// ---- payment queue ----------------------------------------------------------------------

void LRInAppPurchaseManager::paymentQueue(const std::vector<Transaction>& transactions) {
    assert(thread_.isCurrent());
    if (transactions.empty()) {
        tellDelegate([](auto& d) { d.OnFailedTransaction(std::optional<std::string>(), 4); });
        return;
    }
    for (const auto& t : transactions) {
        switch (t.state) {
            case TransactionState::Purchased:
                completeTransaction(t);
                break;
            case TransactionState::Failed:
                failedTransaction(t);
                break;
            case TransactionState::Restored:
                restoreTransaction(t);
                break;
            case TransactionState::Purchasing:
                break;
        }
    }
}

// The order matters: recordTransaction saves the receipt before the store is told that the
// transaction is finished, so a stop in between leaves the purchase saved here and still open at
// the store. The call to the delegate credits nothing; that is left to the pay server.
void LRInAppPurchaseManager::completeTransaction(const Transaction& t) {
    recordTransaction(t);
    provideContent(t.payment.productIdentifier);
    env_.store->finishTransaction(t);
}

void LRInAppPurchaseManager::restoreTransaction(const Transaction& t) {
    completeTransaction(t);
}

void LRInAppPurchaseManager::provideContent(const std::string& productIdentifier) {
    tellDelegate([&](auto& d) { d.OnSucTransaction(productIdentifier); });
}

// Turns the store's error into the delegate's code, with 4 for an unknown or missing one. The
// transaction is finished here too, but nothing is recorded for the pay server. The package stays
// empty when the product is not in the package list, so the delegate must cope with a failure that
// names none.
void LRInAppPurchaseManager::failedTransaction(const Transaction& t) {
    using platform::store::StoreError;
    int code = 4;
    switch (t.error.value_or(StoreError::Unknown)) {
        case StoreError::PaymentCancelled:
            code = 6;
            break;
        case StoreError::ClientInvalid:
            code = 5;
            break;
        case StoreError::PaymentInvalid:
            code = 7;
            break;
        case StoreError::PaymentNotAllowed:
            code = 8;
            break;
        case StoreError::Unknown:
            code = 4;
            break;
    }
    env_.store->finishTransaction(t);
    std::optional<std::string> package;
    if (auto item = productItemWithProIdentifier(t.payment.productIdentifier))
        package = item->proIdentifier;
    tellDelegate([&](auto& d) { d.OnFailedTransaction(package, code); });
}

void LRInAppPurchaseManager::recordTransaction(const Transaction& t) {
    auto item = std::make_shared<LRInAppPurchaseTransactionItem>();
    item->transactionReciept = t.transactionReceipt;
    item->transactionID = t.transactionIdentifier.value_or("");
    item->theproductIdentifier = t.payment.productIdentifier;
    // The buyer named by the payment itself; the last buyer of the package
    // only when the payment names none (an account switch in between would
    // otherwise credit the wrong user).
    int64_t buyer = userIdOf(t.payment.applicationUsername);
    // A payment that names "42" gives 42, and the stored buyer is not read. With neither usable
    // the id stays 0, and submitTransactionReceipt then looks for a registered user.
    if (buyer == 0) {
        if (auto stored = productBuyer(t.payment.productIdentifier)) buyer = userIdOf(*stored);
    }
    item->setUserID(buyer);
    int64_t hall = 0;
    if (auto user = currentUser())
        if (auto room = user->currentRoomItem.get()) hall = room->ID.get();
    item->setHallID(hall);

    // The id is the key of the saved list, and the server's answer is matched by it, so an order
    // without one cannot be tracked.
    if (item->transactionID.empty()) {
        logf(LogLevel::Warn, "LRInAppPurchaseManager::recordTransaction 虚假订单 (product %s)",
             item->theproductIdentifier.c_str());
        return;
    }
    // The same id reported again replaces its record, so one order is not listed twice. Saving
    // precedes the submit, which may fail or have to wait.
    transactionSaveList_.set(item->transactionID, Value(item));
    saveTransactions();
    submitTransactionReceipt();
}

// ---- receipts ---------------------------------------------------------------------------

void LRInAppPurchaseManager::submitTransactionReceipt() {
    // Sends the first saved receipt that can go and then stops; the handlers of its answer
    // schedule the next call. With A naming no package, B bought by 42 and C behind it, A is
    // passed over, B is sent and C waits for a later call.
    assert(thread_.isCurrent());
    if (transactionSaveList_.empty()) return;
    if (islLoading_) return;
    // Set before the loop; each way out that sends nothing has to clear it, or later calls would
    // return at once until the watchdog fires.
    islLoading_ = true;

    auto user = currentUser();
    const bool registered = user && !user->isGuest.get();
    for (const auto& [key, value] : transactionSaveList_) {
        auto item = value.object<LRInAppPurchaseTransactionItem>();
        if (!item) continue;
        if (!productItemWithProIdentifier(item->theproductIdentifier)) {
            // Never sent: it must not hold up the receipts behind it.
            if (keptAside_.insert(key).second)
                logf(LogLevel::Warn,
                     "LRInAppPurchaseManager::submitTransactionReceipt transaction %s names no "
                     "package (%s); kept, not sent",
                     key.c_str(), item->theproductIdentifier.c_str());
            continue;
        }
        int64_t userId = item->userID;
        // Only a record without a buyer needs the current user. A guest cannot be credited, so the
        // pass ends with an alert. With nobody logged in the record is passed over and those
        // behind it get their turn. A registered user becomes the buyer for this request, while
        // the record keeps its 0.
        if (userId == 0) {
            if (user && user->isGuest.get()) {
                islLoading_ = false;
                showAlert({"恢复订单提示",
                           "当前为游客登录，无法恢复历史订单,请登录需要恢复订单的帐号", "确定", 0});
                return;
            }
            if (!registered) {
                // Nobody to credit yet: it waits for a registered login.
                logf(LogLevel::Info,
                     "LRInAppPurchaseManager::submitTransactionReceipt transaction %s has no "
                     "buyer and nobody is logged in; it waits",
                     key.c_str());
                continue;
            }
            userId = user->ID.get();
        }
        submitReceiptData(item->transactionReciept, item->transactionID, userId, item->hallID,
                          item->theproductIdentifier);
        return;
    }
    islLoading_ = false;  // nothing that can go now
}

void LRInAppPurchaseManager::submitReceiptData(const platform::Bytes& receipt,
                                               const std::string& transactionID, int64_t userID,
                                               int64_t hallID,
                                               const std::string& productIdentifier) {
    // No request goes out, so no answer will clear the flag or ask for the next try; both are done
    // here.
    if (!networkUsable()) {
        islLoading_ = false;
        scheduleSubmit(kNoNetworkResubmitMs);
        return;
    }
    if (!productItemWithProIdentifier(productIdentifier)) return;  // checked by the caller
    // The signature covers the user id, client id and pay type, which must be the same values as
    // in the form below.
    const std::string sign = paySign(iosPaySignText(userID, kClientId, kPayType, config_.payKey));
    receiptRequest_ = post(PayKind::Receipt, kIosPayPath,
                           {{"userid", std::to_string(userID)},
                            {"transaction_id", transactionID},
                            {"sign", sign},
                            {"clientid", kClientId},
                            {"paytype", kPayType},
                            {"hallid", std::to_string(hallID)},
                            {"receipt", platform::base64Encode(receipt)},
                            {"mac", deviceIdentifier()}},
                           {});
}

void LRInAppPurchaseManager::handleSubmitRecharge(const std::string& body) {
    // Settles the order that the answer names. "succ" and a final refusal remove it, and other
    // refusals are counted. Any other result raises the alert but leaves the order saved, so it is
    // sent again. In each case the flag is cleared at the end, so the next receipt can go.
    const nlohmann::json answer = parseObject(body);
    const std::string t = textOf(answer, "transaction_id");
    const std::string result = textOf(answer, "result");
    const std::string reason = textOf(answer, "reason");
    if (result == "succ") {
        transactionSaveList_.erase(t);
        failList_.erase(t);
        saveTransactions();
        logf(LogLevel::Info, "LRInAppPurchaseManager::handleSubmitRecharge %s confirmed",
             t.c_str());
    } else if (result == "fail") {
        const int code = intOf(answer, "reason");
        // These codes end the order on the first answer. Only 10 is told to the delegate, as code
        // 20 with the server's text, and the call then carries the order's id where
        // failedTransaction passes a package.
        if (code == 4 || code == 8 || code == 10) {
            failList_.erase(t);
            transactionSaveList_.erase(t);
            saveTransactions();
            if (code == 10 && !t.empty()) {
                const std::string content = textOf(answer, "reason_content");
                tellDelegate([&](auto& d) { d.OnFailedTransaction(t, 20, content); });
            }
        } else {
            // operator[] starts the count at 0. It lives in memory only, so a restart gives the
            // order its full number of tries again. At kMaxFailAnswers the order is given up and
            // the user is shown its number. count refers into failList_ and must not be read after
            // the erase.
            int& count = failList_[t];
            ++count;
            if (count >= kMaxFailAnswers) {
                failList_.erase(t);
                transactionSaveList_.erase(t);
                saveTransactions();
                raiseOrderAlert(t, reason);
            }
        }
    } else {
        raiseOrderAlert(t, reason);
    }
    // The answer has come, so the watchdog must not fire during the next receipt. The next submit
    // is put off by kResubmitMs and not called directly, which spaces the tries for an order that
    // keeps failing.
    cancelWatchdog();
    islLoading_ = false;
    if (!transactionSaveList_.empty())
        scheduleSubmit(kResubmitMs);
    else
        logf(LogLevel::Info, "LRInAppPurchaseManager::handleSubmitRecharge 无订单需要处理");
}

void LRInAppPurchaseManager::raiseOrderAlert(const std::string& t, const std::string& reason) {
    // Without an order number there is nothing the user could quote to support. Otherwise number
    // and reason go to the pasteboard as one text, so T1 and busy become T1busy, and the alert
    // shows both.
    if (t.empty()) return;
    if (env_.setPasteboardString) env_.setPasteboardString(t + reason);
    LRPurchaseAlert alert;
    alert.title = platform::localizedString("IN_APP_ERROR", "充值J点失败");
    alert.message = fill(platform::localizedString("IN_APP_ERROT_MESSAGE",
                                                   "订单号：%@,已复制到剪贴板，请您联系客服！%@"),
                         {t, reason});
    alert.button = platform::localizedString("ALERT_BUTTON_OK", "确定");
    alert.tag = 1000;
    showAlert(alert);
}

void LRInAppPurchaseManager::receiptRequestFailed() {
    // The request itself failed, so the server has judged nothing: the order stays saved,
    // failList_ is left alone and another try follows after kResubmitMs.
    if (!transactionSaveList_.empty()) scheduleSubmit(kResubmitMs);
    cancelWatchdog();
    islLoading_ = false;
}

// ---- pay-server queries -------------------------------------------------------------------

services::web::HttpClient::RequestId LRInAppPurchaseManager::post(
    PayKind kind, const std::string& path, const services::web::FormValues& fields,
    const std::string& key) {
    // Common path of the three kinds of request. key travels with the request to finished(), which
    // uses it to clear the pending entry and, for Ready, to name the product to the delegate. The
    // completion holds a weak reference, so an answer after the manager's end is dropped.
    services::web::HttpRequest request;
    request.method = "POST";
    request.url = config_.payServerBase + path;
    request.body = services::web::formBody(fields);
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.timeoutMs = config_.payTimeoutMs;
    request.useCookieJar = false;
    logf(LogLevel::Debug, "LRInAppPurchaseManager POST %s", path.c_str());

    // The id is known only once start() returns; the completion runs later, on the loop.
    auto idSlot = std::make_shared<services::web::HttpClient::RequestId>(0);
    std::weak_ptr<LRInAppPurchaseManager> weak = weak_from_this();
    const auto id = env_.http->start(
        std::move(request),
        [weak, kind, key, idSlot](services::web::HttpResponse response) {
            if (auto self = weak.lock()) self->finished(kind, key, *idSlot, response);
        },
        services::web::HttpClient::onLoop(*env_.loop));
    *idSlot = id;
    running_.insert(id);
    if (kind != PayKind::Receipt) getCanRechargeRequestList_[key] = id;  // replaces an earlier one
    return id;
}

void LRInAppPurchaseManager::forgetQuery(const std::string& key,
                                         services::web::HttpClient::RequestId id) {
    // The entry goes only while it still belongs to this request. If list query 7 was replaced by
    // 8, the answer to 7 leaves 8 pending.
    auto it = getCanRechargeRequestList_.find(key);
    if (it != getCanRechargeRequestList_.end() && it->second == id)
        getCanRechargeRequestList_.erase(it);
}

void LRInAppPurchaseManager::finished(PayKind kind, const std::string& key,
                                      services::web::HttpClient::RequestId id,
                                      const services::web::HttpResponse& response) {
    assert(thread_.isCurrent());
    // The bookkeeping is done before the handlers run, because the delegate may ask again from
    // inside its callback: with the old entry still there, getCanRechargeWithProductID would
    // return without sending.
    running_.erase(id);
    if (kind == PayKind::Receipt && receiptRequest_ == id) receiptRequest_ = 0;
    const bool ok = response.ok();
    if (!ok)
        logf(LogLevel::Info, "LRInAppPurchaseManager request failed: %s (%s)",
             services::web::errorName(response.error), response.errorText.c_str());
    switch (kind) {
        case PayKind::Receipt:
            if (ok)
                handleSubmitRecharge(response.body);
            else
                receiptRequestFailed();
            break;
        case PayKind::State:
            forgetQuery(key, id);
            hanelGetRechargeList(response.body, ok);
            break;
        case PayKind::Ready:
            forgetQuery(key, id);
            handleGetCanRechargeRequest(key, response.body, ok);
            break;
    }
}

void LRInAppPurchaseManager::hanelGetRechargeList(const std::string& body, bool success) {
    // nullopt tells the delegate that the query failed, an empty list that the answer named no
    // known package.
    if (!success) {
        tellDelegate([](auto& d) { d.OnEffectiveProducts(std::nullopt); });
        return;
    }
    ProductItemList buyable;
    const nlohmann::json answer = parseObject(body);
    if (answer.is_object() && answer.contains("list") && answer["list"].is_array()) {
        for (const auto& id : answer["list"]) {
            if (!id.is_string()) continue;
            if (auto item = productItemWithProIdentifier(id.get<std::string>()))
                buyable.push_back(item);
        }
    }
    tellDelegate([&](auto& d) { d.OnEffectiveProducts(buyable); });
}

void LRInAppPurchaseManager::handleGetCanRechargeRequest(const std::string& key,
                                                         const std::string& body, bool success) {
    // Starts from refusal, so a failed request or an answer that is no object leaves the product
    // forbidden with the busy text. Only a reason_type of 0 allows it: 3 with the reason_content
    // "limit" refuses with "limit", and an answer without reason_type refuses with its
    // reason_content.
    std::string reason = kBusyText;
    bool allowed = false;
    if (success) {
        const nlohmann::json answer = parseObject(body);
        if (answer.is_object()) {
            if (answer.contains("reason_type")) {
                if (intOf(answer, "reason_type") == 0)
                    allowed = true;
                else
                    reason = textOf(answer, "reason_content");
            } else {
                reason = textOf(answer, "reason_content");
            }
        }
    }
    tellDelegate([&](auto& d) { d.OnResultCanRechangeWithProduct(allowed, reason, key); });
}

}  // namespace services::purchase
