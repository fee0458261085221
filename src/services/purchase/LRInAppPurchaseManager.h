// Sells the service's currency (J点) as store purchases: keeps the six
// packages (and the two membership products), completes them with the store's
// titles and prices, asks the pay server which packages may be bought, adds
// payments, records every purchased or restored transaction on disk with the
// buyer and his room, and sends each recorded receipt to the pay server, one
// at a time, until the server accepts it or finally refuses it.
//
// Receipts: a transaction stays in transactionSaveList and in the Documents
// archive "path_tansactionList" until the pay server answers "succ", "fail"
// with reason 4, 8 or 10, or "fail" six times; the archive is rewritten after
// every change, so a receipt survives restarts. Retries: 5 s after every
// receipt answer or failed request while receipts remain, 30 s after an
// attempt without network, and the 180 s watchdog that restoreTransactionObserver
// arms. Beyond the plain rules:
//  - the buyer travels with the payment (the store's application user name);
//    the per-package map of buyers is only the fallback;
//  - a receipt without a buyer waits while nobody or a guest is logged in
//    (a guest sees the alert), and never goes out with user id 0;
//  - a receipt that names no package is kept aside (logged once) and never
//    holds up the others.
//
// Threads: the main run loop only (the store, the HTTP completions and every
// delayed call are delivered there). Delayed calls and completions hold a
// weak reference, so they do nothing once the manager is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/ThreadChecker.h"
#include "platform/foundation/Value.h"
#include "platform/store/Store.h"
#include "services/purchase/LRInAppPurchaseProductItem.h"
#include "services/purchase/LRInAppPurchaseTransactionItem.h"
#include "services/purchase/LRInAppPurchaseWebClientDelegate.h"
#include "services/web/HttpClient.h"
#include "services/web/UrlText.h"

namespace platform {
class RunLoop;
class Settings;
}  // namespace platform

class LRCurrentUserItem;
class LRUitily;

namespace services::web {
struct LRWebClientCollaborators;
}

namespace services::purchase {

// An alert as the platform would show it (no delegate).
struct LRPurchaseAlert {
    std::string title;
    std::string message;
    std::string button;
    int tag = 0;
};

struct LRInAppPurchaseConfig {
    std::string payServerBase;  // "http://host:port", no trailing "/"
    std::string payKey;         // the pay signing key (a secret)
    int64_t payTimeoutMs = 10000;
    std::string productName = "LumoraIpad";

    // The web area's payServer base and pay key, the purchase area's values.
    static LRInAppPurchaseConfig fromSettings(const platform::Settings& settings);
};

// What the manager stands on; tests and tools hand in their own.
struct LRInAppPurchaseEnvironment {
    platform::RunLoop* loop = nullptr;
    services::web::HttpClient* http = nullptr;  // completions go to loop
    platform::store::Store* store = nullptr;
    LRUitily* utility = nullptr;  // the Documents archives
    // examineNetWorkStatus of the utility object: false is no network.
    std::function<bool()> networkUsable;
    // The hub's currentUserItem; null when nobody is logged in.
    std::function<std::shared_ptr<LRCurrentUserItem>()> currentUser;
    std::function<std::string()> deviceIdentifier;  // uniqueGlobalDeviceIdentifier
    // The general pasteboard and the alert; unset: logged only.
    std::function<void(const std::string&)> setPasteboardString;
    std::function<void(const LRPurchaseAlert&)> showAlert;
};

class LRInAppPurchaseManager : public platform::store::PaymentTransactionObserver,
                               public platform::store::ProductsRequestDelegate,
                               public std::enable_shared_from_this<LRInAppPurchaseManager> {
  public:
    // Interfaces of the pay server.
    static constexpr const char* kPayReadyPath = "/getPayReady.php";
    static constexpr const char* kPayStatePath = "/getPayState.php";
    static constexpr const char* kIosPayPath = "/iospayNew.php";
    static constexpr const char* kClientId = "19";
    static constexpr const char* kPayType = "card";
    static constexpr int32_t kClientProductId = 19;
    // The key of the list query in getCanRechargeRequestList.
    static constexpr const char* kListQueryKey = "请求可以充值的档次列表";
    static constexpr const char* kBusyText = "服务器忙，请稍后尝试！";

    static constexpr int64_t kResubmitMs = 5000;
    static constexpr int64_t kNoNetworkResubmitMs = 30000;
    static constexpr int64_t kWatchdogMs = 180000;
    static constexpr int64_t kProductRetryMs = 5000;
    static constexpr int kMaxFailAnswers = 6;

    // Made with make_shared (observers are held weakly).
    static std::shared_ptr<LRInAppPurchaseManager> create(LRInAppPurchaseEnvironment env,
                                                          LRInAppPurchaseConfig config);
    // The process's manager over the main loop, the hub, the shared store and
    // the utility object; made on first use, never released.
    static LRInAppPurchaseManager& defaultManager();
    // Makes manager the process's, ahead of the first defaultManager();
    // false (logged) once the process had its own.
    static bool setDefaultManager(std::shared_ptr<LRInAppPurchaseManager> manager);
    // The hub's launch hook (addTransactionObserver) pointed at defaultManager().
    static void installHubHooks(services::web::LRWebClientCollaborators& hooks);

    ~LRInAppPurchaseManager() override;
    LRInAppPurchaseManager(const LRInAppPurchaseManager&) = delete;
    LRInAppPurchaseManager& operator=(const LRInAppPurchaseManager&) = delete;

    // ---- commands ------------------------------------------------------------
    void addTransactionObserver();
    void restoreTransactionObserver();
    int getProductListInfo();
    int getCanRechargeProductList();
    int getCanRechargeWithProductID(const std::string& productIdentifier);
    int addOnePurchase(const std::string& productIdentifier);
    void submitTransactionReceipt();

    std::optional<platform::store::Product> productWithProductIdentifier(
        const std::string& identifier) const;
    std::shared_ptr<LRInAppPurchaseProductItem> productWithProductIdentifierEXT(
        const std::string& identifier) const;
    std::shared_ptr<LRInAppPurchaseProductItem> productItemWithProIdentifier(
        const std::string& identifier) const;
    // Removes the first entry whose value is that very object (identity) and
    // answers its key; nullopt when none.
    static std::optional<std::string> removeDictionary(platform::ValueDict& dictionary,
                                                       const platform::Value& object);

    // ---- store callbacks ---------------------------------------------------------
    void productsRequest(const platform::store::ProductsResponse& response) override;
    void paymentQueue(const std::vector<platform::store::Transaction>& transactions) override;

    // ---- delegate ----------------------------------------------------------------
    std::shared_ptr<LRInAppPurchaseWebClientDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LRInAppPurchaseWebClientDelegate> d) {
        delegate_ = std::move(d);
    }

    // ---- state (read) --------------------------------------------------------------
    const ProductItemList& inAppPurchaseProductList() const { return inAppPurchaseProductList_; }
    const ProductItemList& inAPPPurchaseProductMallList() const {
        return inAPPPurchaseProductMallList_;
    }
    const std::vector<platform::store::Product>& productList() const { return productList_; }
    // The saved transactions in the order they are sent.
    std::vector<std::shared_ptr<LRInAppPurchaseTransactionItem>> transactionSaveList() const;
    std::optional<std::string> productBuyer(const std::string& productIdentifier) const;
    std::optional<int> failCount(const std::string& transactionIdentifier) const;
    bool islLoading() const { return islLoading_; }
    size_t pendingRechargeQueries() const { return getCanRechargeRequestList_.size(); }

  private:
    enum class PayKind { Ready, State, Receipt };

    LRInAppPurchaseManager(LRInAppPurchaseEnvironment env, LRInAppPurchaseConfig config);
    void init();

    // Store.
    void completeTransaction(const platform::store::Transaction& t);
    void restoreTransaction(const platform::store::Transaction& t);
    void failedTransaction(const platform::store::Transaction& t);
    void recordTransaction(const platform::store::Transaction& t);
    void provideContent(const std::string& productIdentifier);

    // Receipts.
    void submitReceiptData(const platform::Bytes& receipt, const std::string& transactionID,
                           int64_t userID, int64_t hallID, const std::string& productIdentifier);
    void handleSubmitRecharge(const std::string& body);
    void receiptRequestFailed();
    void raiseOrderAlert(const std::string& transactionId, const std::string& reason);
    void updateTimeOut();
    void scheduleSubmit(int64_t delayMs);
    void cancelWatchdog();
    void saveTransactions();
    void saveProducts();

    // Pay-server queries.
    void hanelGetRechargeList(const std::string& body, bool success);
    void handleGetCanRechargeRequest(const std::string& key, const std::string& body, bool success);
    services::web::HttpClient::RequestId post(PayKind kind, const std::string& path,
                                              const services::web::FormValues& fields,
                                              const std::string& key);
    void finished(PayKind kind, const std::string& key, services::web::HttpClient::RequestId id,
                  const services::web::HttpResponse& response);
    void forgetQuery(const std::string& key, services::web::HttpClient::RequestId id);

    std::shared_ptr<LRCurrentUserItem> currentUser() const;
    bool networkUsable() const;
    std::string deviceIdentifier() const;
    void tellDelegate(const std::function<void(LRInAppPurchaseWebClientDelegate&)>& call) const;
    void showAlert(const LRPurchaseAlert& alert) const;

    LRInAppPurchaseEnvironment env_;
    LRInAppPurchaseConfig config_;
    platform::ThreadChecker thread_;

    ProductItemList inAppPurchaseProductList_;
    ProductItemList inAPPPurchaseProductMallList_;
    std::weak_ptr<LRInAppPurchaseWebClientDelegate> delegate_;
    std::vector<platform::store::Product> productList_;
    // transaction identifier -> LRInAppPurchaseTransactionItem, in arrival order.
    platform::ValueDict transactionSaveList_;
    // product identifier -> buyer's user id (decimal text).
    platform::ValueDict productSaveList_;
    std::map<std::string, int> failList_;
    bool islLoading_ = false;
    std::map<std::string, services::web::HttpClient::RequestId> getCanRechargeRequestList_;
    services::web::HttpClient::RequestId receiptRequest_ = 0;
    std::set<services::web::HttpClient::RequestId> running_;
    std::set<std::string> keptAside_;  // receipts that name no package (logged once)
};

}  // namespace services::purchase
