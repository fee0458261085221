// A purchase manager on a manual-clock loop, with a scriptable store, the
// utility object over a scratch home (the Documents archives), a current
// user that tests set, and the web stand-in with its pay server on loopback.
// What the delegate, the alerts and the pasteboard receive is recorded.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "localservice/web/PayService.h"
#include "localservice/web/WebStandin.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FakeStore.h"
#include "services/purchase/LRInAppPurchaseManager.h"
#include "services/web/HttpClient.h"
#include "tests/support/ScratchDir.h"

namespace purchasetest {

using namespace services::purchase;
namespace store = platform::store;

inline constexpr const char* kPayKey = "Py3Wq7Er1Ty5Ui9Op2As6Df0Gh4Jk8Lz";
inline constexpr const char* kMac = "0A:1B:2C:3D:4E:5F";
// The three identifiers that SetUp puts on sale in the fake store. They are also built-in packages
// of the manager, which knows further ones that the store here does not offer.
inline constexpr const char* kOne = "com.LumoraIpad.InAppPurchase.oneExt";
inline constexpr const char* kTwo = "com.LumoraIpad.InAppPurchase.twoExt";
inline constexpr const char* kSix = "com.LumoraIpad.InAppPurchase.sixExt";

// One record type serves all the callbacks. Fields that a callback does not carry keep their
// defaults, so check what before reading the others.
struct Heard {
    std::string what;  // callback name
    std::optional<std::string> id;
    int code = 0;
    std::string text;
    bool allowed = false;
    // Also nullopt in records of other callbacks. An empty list gives 0, which keeps it apart from
    // nil.
    std::optional<size_t> products;  // OnEffectiveProducts: nullopt for nil
};

class RecordingDelegate : public LRInAppPurchaseWebClientDelegate {
  public:
    void OnEffectiveProducts(const std::optional<ProductItemList>& products) override {
        Heard h{"OnEffectiveProducts"};
        if (products) h.products = products->size();
        heard.push_back(h);
    }
    void OnSucTransaction(const std::string& productIdentifier) override {
        heard.push_back({"OnSucTransaction", productIdentifier});
    }
    // The two overloads are recorded under different names. As count() compares whole names,
    // counting "OnFailedTransaction" leaves out the one with a reason text.
    void OnFailedTransaction(const std::optional<std::string>& productIdentifier,
                             int result) override {
        heard.push_back({"OnFailedTransaction", productIdentifier, result});
    }
    void OnFailedTransaction(const std::string& transactionIdentifier, int result,
                             const std::string& reasonContent) override {
        heard.push_back(
            {"OnFailedTransaction:reasonContent", transactionIdentifier, result, reasonContent});
    }
    // Recorded under the shorter name "OnResultCanRechange", which is the one tests must count.
    // The reason lands in text and code stays 0.
    void OnResultCanRechangeWithProduct(bool allowed, const std::string& reason,
                                        const std::string& productID) override {
        Heard h{"OnResultCanRechange", productID, 0, reason};
        h.allowed = allowed;
        heard.push_back(h);
    }
    size_t count(const std::string& what) const {
        size_t n = 0;
        for (const auto& h : heard) n += h.what == what;
        return n;
    }
    std::vector<Heard> heard;
};

// The argument order differs from store::Product, which takes title and description before price
// and locale. The text after "==" in the description becomes the package's proJPoint: the default
// gives "100J点".
inline store::Product product(const std::string& id, const std::string& price,
                              const std::string& locale, const std::string& title = "Title",
                              const std::string& description = "desc==100J点") {
    return store::Product{id, title, description, price, locale};
}

class PurchaseFixture : public ::testing::Test {
  public:
    void SetUp() override {
        ASSERT_TRUE(standin.start());
        ls::web::SigningKeys keys;
        keys.pay = kPayKey;
        standin.setSigningKeys(keys);
        pay.install(standin);
        folders = std::make_unique<platform::AppFolders>(home.file("home"));
        folders->create();
        defaults = std::make_unique<platform::UserDefaults>(home.file("home/defaults.json"));
        credentials =
            std::make_unique<platform::CredentialStore>(home.file("home/credentials.json"));
        utility = makeUtility();
        http = std::make_unique<services::web::HttpClient>(loop);
        fakeStore = std::make_unique<store::FakeStore>(loop);
        // Fixes the identifiers of the transactions: the first purchase of a test gets ...001, the
        // second ...002.
        fakeStore->setNextTransactionNumber(5000000000000000001ull);
        fakeStore->setProducts({product(kOne, "12", "zh_CN"), product(kTwo, "40", "zh_CN"),
                                product(kSix, "648", "zh_CN")});
        delegate = std::make_shared<RecordingDelegate>();
        manager = makeManager();
    }
    // The manager goes first because it holds raw pointers to the client, the store, the utility
    // and the loop. Held answers are let go before the client and the server are taken down.
    void TearDown() override {
        manager.reset();
        standin.release();
        http.reset();
        standin.stop();
    }

    // Each call gives a new object over the same files, so it shows what was written and not what
    // another instance has in memory. It keeps raw pointers and must not outlive the fixture's
    // members.
    std::unique_ptr<LRUitily> makeUtility() {
        LRUitily::Environment env;
        env.defaults = defaults.get();
        env.credentials = credentials.get();
        env.folders = folders.get();
        env.settings = &settings;
        env.clock = &clock;
        return std::make_unique<LRUitily>(env);
    }

    // A fresh manager over the same home: what a restart of the app gives.
    std::shared_ptr<LRInAppPurchaseManager> makeManager() {
        LRInAppPurchaseEnvironment env;
        env.loop = &loop;
        env.http = http.get();
        env.store = fakeStore.get();
        env.utility = utility.get();
        // These callbacks read the fixture at the time of the call, so a test can switch the
        // network or the user while a manager is alive.
        env.networkUsable = [this] { return network.load(); };
        env.currentUser = [this] { return user; };
        env.deviceIdentifier = [] { return std::string(kMac); };
        env.setPasteboardString = [this](const std::string& s) { pasteboard.push_back(s); };
        env.showAlert = [this](const LRPurchaseAlert& a) { alerts.push_back(a); };
        LRInAppPurchaseConfig config;
        config.payServerBase = standin.base();
        config.payKey = kPayKey;
        // Copied into the config here: a test that changes payTimeoutMs must call restart() for it
        // to count.
        config.payTimeoutMs = payTimeoutMs;
        auto m = LRInAppPurchaseManager::create(std::move(env), config);
        // The delegate is set before the observer is added, so that whatever the store reports
        // from then on has a receiver.
        m->setDelegate(delegate);
        m->addTransactionObserver();
        return m;
    }

    void restart() {
        manager.reset();
        utility = makeUtility();
        manager = makeManager();
    }

    // A registered user, in a room when roomId is not 0.
    void logIn(int64_t id, int64_t roomId = 0, bool guest = false) {
        user = std::make_shared<LRCurrentUserItem>();
        user->ID.set(id);
        user->isGuest.set(guest);
        if (roomId != 0) {
            auto room = std::make_shared<LRCurrentRoomItem>();
            room->ID.set(roomId);
            user->currentRoomItem.set(room);
        }
    }

    // Store products known, so that addOnePurchase can buy.
    void loadProducts() {
        // -1 means the query was started. The wait is for the first callback of the whole test, so
        // a second call here would not wait for a new list. A failed assertion leaves just this
        // helper, and the caller goes on.
        ASSERT_EQ(manager->getProductListInfo(), -1);
        ASSERT_TRUE(loop.runUntil([&] { return delegate->count("OnEffectiveProducts") > 0; }));
    }

    // Counts arrivals since the start of the test, held and scripted requests included. The answer
    // may still be under way, hence the settle() that usually follows.
    bool waitPosts(const std::string& path, size_t n) {
        return loop.runUntil([&] { return standin.requestCount(path) >= n; });
    }
    // Drops the scripted answers: the pay server answers again.
    void unscript() {
        // A request that is already held keeps its scripted answer until release(). Tests call
        // this first and release second, so that the retry meets the pay server.
        standin.clearScripts();
        pay.install(standin);
    }
    // Runs the loop until the stand-in holds n requests open.
    bool waitHeld(size_t n) {
        return loop.runUntil([&] { return standin.held() >= n; });
    }
    // Waits until the manager has the answer of the receipt request in flight.
    bool settle() {
        // Also true while nothing has been sent yet. Wait for the post first when the answer
        // matters.
        return loop.runUntil([&] { return !manager->islLoading(); });
    }
    // The saved transaction identifiers as the archive on disk holds them.
    std::vector<std::string> archived() {
        // Empty when there is no archive. Reading through a new utility object makes this a check
        // of the disk, independent of the manager's own list.
        std::vector<std::string> ids;
        auto v = makeUtility()->localTransactionList();
        if (v && v->dict())
            for (const auto& [k, value] : *v->dict()) ids.push_back(k);
        return ids;
    }

    // Declared first and so destroyed last, after the objects whose files lie in it.
    rctest::ScratchDir home;
    // Must stay above loop, whose initializer takes it.
    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    platform::Settings settings;
    ls::web::WebStandin standin;
    ls::web::PayService pay;
    std::unique_ptr<platform::AppFolders> folders;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<platform::CredentialStore> credentials;
    std::unique_ptr<LRUitily> utility;
    std::unique_ptr<services::web::HttpClient> http;
    std::unique_ptr<store::FakeStore> fakeStore;
    std::shared_ptr<RecordingDelegate> delegate;
    std::shared_ptr<LRInAppPurchaseManager> manager;
    // Null means that nobody is logged in.
    std::shared_ptr<LRCurrentUserItem> user;
    std::atomic<bool> network{true};
    int64_t payTimeoutMs = 10000;
    std::vector<std::string> pasteboard;
    std::vector<LRPurchaseAlert> alerts;
};

}  // namespace purchasetest
