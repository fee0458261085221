// driver purchase PRODUCT: buys one package with the scriptable store against
// the pay server of `localservice` (the settings' payServer base) and prints
// each step: the store's products, the buyable packages, whether this one may
// be bought, the store's report, the record on disk, the pay server's answer,
// and the buyer's balance before and after (from the stand-in's ledger).
#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/store/FakeStore.h"
#include "services/purchase/LRInAppPurchaseManager.h"
#include "services/web/HttpClient.h"
#include "tools/driver/Command.h"
#include "tools/driver/UtilHome.h"

namespace {

using namespace services::purchase;

// Prints what the purchase manager reports and raises flags that runPurchase waits for. The flags
// are plain members without a lock, so the callbacks must come on the thread that runs the loop.
// They are never lowered again, so one printer serves one run.
class PurchasePrinter : public LRInAppPurchaseWebClientDelegate {
  public:
    // No list and an empty list are different: without a value the pay server gave no answer,
    // while an empty list prints a count of 0. Both raise listed, so the wait ends either way.
    void OnEffectiveProducts(const std::optional<ProductItemList>& products) override {
        listed = true;
        if (!products) {
            std::printf("buyable packages: none (the pay server did not answer)\n");
            return;
        }
        std::printf("buyable packages: %zu\n", products->size());
        for (const auto& p : *products)
            std::printf("  %s  %s  %s  %s\n", p->proIdentifier.c_str(), p->proName.c_str(),
                        p->proMoney.c_str(), p->proJPoint.c_str());
    }
    // answered is kept beside mayBuy so that runPurchase can tell a refusal from silence. The
    // reason is printed just for a refusal.
    void OnResultCanRechangeWithProduct(bool allowed, const std::string& reason,
                                        const std::string& productID) override {
        answered = true;
        mayBuy = allowed;
        std::printf("may buy %s: %s%s%s\n", productID.c_str(), allowed ? "yes" : "no",
                    allowed ? "" : " - ", allowed ? "" : reason.c_str());
    }
    void OnSucTransaction(const std::string& productIdentifier) override {
        std::printf("store: purchased %s\n", productIdentifier.c_str());
        bought = true;
        // The record exists from now until the pay server confirms it, which
        // can come within the same turn of the loop.
        if (onBought) onBought();
    }
    // The store's failure, which may come without a product identifier; "(nil)" is printed then.
    void OnFailedTransaction(const std::optional<std::string>& productIdentifier,
                             int result) override {
        std::printf("store: failed %s, code %d\n", productIdentifier.value_or("(nil)").c_str(),
                    result);
        failed = true;
    }
    // The pay server's refusal, named by transaction and not by product. It raises the same flag
    // as the store's failure.
    void OnFailedTransaction(const std::string& transactionIdentifier, int result,
                             const std::string& reasonContent) override {
        std::printf("pay server refused %s: code %d, %s\n", transactionIdentifier.c_str(), result,
                    reasonContent.c_str());
        failed = true;
    }
    bool listed = false, answered = false, mayBuy = false, bought = false, failed = false;
    // May be empty, and is checked before the call. It runs inside the purchase callback, since a
    // later look at the saved list could already find it empty.
    std::function<void()> onBought;
};

// How long one step may take: generous, since a loaded test machine can be
// slow and a wait that succeeds costs nothing more.
constexpr int64_t kStepWaitMs = 30000;

// The stand-in's ledger: its own path, not one of the service's.
std::optional<long long> balanceOf(services::web::HttpClient& http, platform::RunLoop& loop,
                                   const std::string& base, int64_t user) {
    services::web::HttpRequest r;
    r.url = base + "/payBalance.php?user_id=" + std::to_string(user);
    r.timeoutMs = kStepWaitMs;
    std::optional<long long> balance;
    bool done = false;
    // The handler writes to locals of this function by reference, so it must not run after the
    // return; the wait below is sized for that.
    http.start(r, [&](services::web::HttpResponse resp) {
        // Raised for any response, a failed one included, so that an error ends the wait at once
        // and does not use up the whole time.
        done = true;
        auto j = platform::parseJsonText(resp.body);
        // The balance is taken when the request succeeded and the body is an object with a numeric
        // balance. Otherwise the result stays empty, which the callers treat as no answer.
        if (resp.ok() && j.is_object() && j.contains("balance") && j["balance"].is_number())
            balance = j["balance"].get<long long>();
    });
    // Waits 31000 ms against the request's own 30000 ms, which leaves a request that times out one
    // second to report to the handler.
    loop.runUntil([&] { return done; }, kStepWaitMs + 1000);
    return balance;
}

// The order matters: the balance is read first, then leftover receipts are sent, the packages are
// listed, permission is asked, the purchase is made and its confirmation awaited. Failing to get
// permission or to start the purchase ends the run before anything is sold.
int runPurchase(const driver::Args& args) {
    auto home = driver::openUtilHome(args);
    if (!home) return 1;
    const int64_t userId = args.number("--user");
    const int64_t roomId = args.number("--room");
    auto& settings = platform::Settings::instance();
    auto& loop = platform::RunLoop::main();
    services::web::HttpClient http(loop);
    platform::store::FakeStore store(loop);

    LRInAppPurchaseConfig config = LRInAppPurchaseConfig::fromSettings(settings);
    // With a product name of LumoraIpad, the first package becomes
    // com.LumoraIpad.InAppPurchase.oneExt. The PRODUCT argument has to be this full identifier,
    // not just the suffix.
    const std::string prefix = "com." + config.productName + ".InAppPurchase.";
    // One row per package the fake store offers. The first row gives a package priced 12 whose
    // description reads "J点礼包==8820J点".
    const struct {
        const char* suffix;
        const char* price;
        const char* points;
    } prices[] = {{"oneExt", "12", "8820"},     {"twoExt", "40", "28280"},
                  {"threeExt", "68", "68000"},  {"fourExt", "148", "148000"},
                  {"fiveExt", "248", "182280"}, {"sixExt", "648", "498960"}};
    std::vector<platform::store::Product> products;
    for (const auto& p : prices)
        products.push_back({prefix + p.suffix, std::string("礼包 ") + p.suffix,
                            std::string("J点礼包==") + p.points + "J点", p.price, "zh_CN"});
    // Transaction numbers of their own per run, so that a second run is a new purchase.
    store.setNextTransactionNumber(1000000000000000000ull +
                                   static_cast<uint64_t>(loop.clock().wallMs()));
    // The store has its products before the manager is created, so whatever the manager asks of it
    // later finds them.
    store.setProducts(products);

    auto user = std::make_shared<LRCurrentUserItem>();
    user->ID.set(userId);
    user->isGuest.set(false);
    // Room 0 stands for buying outside a room: the user's current room is then left unset.
    if (roomId != 0) {
        auto room = std::make_shared<LRCurrentRoomItem>();
        room->ID.set(roomId);
        user->currentRoomItem.set(room);
    }

    // The environment holds plain pointers to the loop, the HTTP client, the store and the utility
    // object. They are declared before the manager and so stay valid for as long as this function
    // uses it.
    LRInAppPurchaseEnvironment env;
    env.loop = &loop;
    env.http = &http;
    env.store = &store;
    env.utility = &home->utility;
    // Fixed to true: the network is not examined here, and a pay server that is away shows up as
    // missing answers.
    env.networkUsable = [] { return true; };
    env.currentUser = [user] { return user; };
    env.deviceIdentifier = [&home] { return home->device.uniqueGlobalDeviceIdentifier(); };
    env.setPasteboardString = [](const std::string& s) {
        std::printf("pasteboard: %s\n", s.c_str());
    };
    // Alerts are printed in place of being shown, with the button's title in brackets; no press of
    // it is reported back from here.
    env.showAlert = [](const LRPurchaseAlert& a) {
        std::printf("alert %d: %s - %s [%s]\n", a.tag, a.title.c_str(), a.message.c_str(),
                    a.button.c_str());
    };
    // env is moved from and not used again, while config is passed without a move because its
    // payServerBase is still needed for the balance requests.
    auto manager = LRInAppPurchaseManager::create(std::move(env), config);
    auto printer = std::make_shared<PurchasePrinter>();
    printer->onBought = [&manager] {
        for (const auto& t : manager->transactionSaveList())
            std::printf(
                "recorded transaction %s: user %lld, room %lld, product %s, receipt %zu "
                "bytes\n",
                t->transactionID.c_str(), static_cast<long long>(t->userID),
                static_cast<long long>(t->hallID), t->theproductIdentifier.c_str(),
                t->transactionReciept.size());
    };
    // The delegate is set before the observer is added, so that a transaction reported early is
    // already printed and flagged.
    manager->setDelegate(printer);
    manager->addTransactionObserver();
    std::printf("pay server %s, user %lld, room %lld\n", config.payServerBase.c_str(),
                static_cast<long long>(userId), static_cast<long long>(roomId));

    // Also serves as the check that the pay server is there: without an answer the run ends before
    // a receipt is resent or a purchase is started.
    const auto before = balanceOf(http, loop, config.payServerBase, userId);
    if (!before) return args.failure("the pay server did not answer (is localservice running?)");
    std::printf("balance before: %lld\n", *before);
    // Receipts still saved from an earlier run go out before the new purchase. The first balance
    // has been read by now, so anything they credit is part of the difference printed at the end.
    if (!manager->transactionSaveList().empty()) {
        std::printf("saved receipts from an earlier run: %zu; sending them first\n",
                    manager->transactionSaveList().size());
        manager->restoreTransactionObserver();
    }

    std::printf("getProductListInfo -> %d\n", manager->getProductListInfo());
    // The outcome of this wait is not tested. If no list came in time, the loop below prints what
    // the manager has, and the question whether the product may be bought decides how the run goes
    // on.
    loop.runUntil([&] { return printer->listed; }, kStepWaitMs);
    for (const auto& item : manager->inAppPurchaseProductList())
        std::printf("  package %s: %s %s %s\n", item->proIdentifier.c_str(), item->proName.c_str(),
                    item->proMoney.c_str(), item->proJPoint.c_str());

    const std::string product = args.argument(0);
    std::printf("getCanRechargeWithProductID -> %d\n",
                manager->getCanRechargeWithProductID(product));
    loop.runUntil([&] { return printer->answered; }, kStepWaitMs);
    // mayBuy starts as false, so this covers both a refusal and a missing answer; answered picks
    // the message.
    if (!printer->mayBuy)
        return args.failure(printer->answered ? product + " may not be bought"
                                              : "no answer whether " + product + " may be bought");

    const int added = manager->addOnePurchase(product);
    std::printf("addOnePurchase -> %d\n", added);
    // Here -1 is the value of a purchase that did start; any other value ends the run.
    if (added != -1) return args.failure("the purchase did not start");
    loop.runUntil([&] { return printer->bought || printer->failed; }, kStepWaitMs);
    if (!printer->bought) return args.failure("the store did not sell " + product);
    // Confirmed means that no record is left and that the manager is no longer loading. The limit
    // of 60 seconds is twice that of one step.
    const bool confirmed = loop.runUntil(
        [&] { return manager->transactionSaveList().empty() && !manager->islLoading(); }, 60000);
    std::printf("%s\n", confirmed ? "pay server: succ, the record is removed"
                                  : "pay server: not confirmed yet; the record stays saved");
    // A missing second balance drops this line but does not fail the run. Going from 1000 to 9820
    // prints "9820 (+8820)".
    if (const auto after = balanceOf(http, loop, config.payServerBase, userId))
        std::printf("balance after: %lld (%+lld)\n", *after, *after - *before);
    // Lets go of the manager while the printer, the store and the HTTP client still exist.
    manager.reset();
    return confirmed ? 0 : args.failure("the purchase is not confirmed");
}

// The product is not checked against the table here; the manager's answer to the permission
// question decides whether it can be bought.
driver::DriverCommandRegistration purchaseCommandRegistration({
    .name = "purchase",
    .summary = "buys one package with the scriptable store",
    .about = "Buys one package (com.LumoraIpad.InAppPurchase.oneExt ...) with the scriptable "
             "store against the pay server of localservice and prints each step and the new "
             "balance.",
    .options = driver::Options()
                   .argument("PRODUCT", "the package's product identifier")
                   .number("--user", "ID", 1, driver::kMaxId, "the buyer")
                   .byDefault("123456789012")
                   .number("--room", "ID", 0, driver::kMaxId, "the room bought in, 0 for none")
                   .byDefault("10001")
                   .text("--home", "DIR", driver::kHomeHelp),
    .run = runPurchase,
});

}  // namespace
