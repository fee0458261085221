// The purchase path end to end against the web stand-in's pay server: buying,
// recording, confirming, restarts in between, the queries of buyable packages,
// the store's answers and failures, and the cases where a receipt must wait
// or must not hold up the others.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "tests/services/purchase/PurchaseFixture.h"

namespace purchasetest {
namespace {

// The first two numbers that SetUp makes the store hand out. They need more than 53 bits: as a
// double both would round to 5000000000000000000, so the comparisons also show that identifiers
// stay text or whole integers.
const std::string kT = "5000000000000000001";
const std::string kT2 = "5000000000000000002";

// A missing receipt field decodes as empty text and then fails the caller's comparison. EXPECT is
// used because ASSERT cannot return from a function with a result.
std::string receiptText(const ls::web::LoggedRequest& r) {
    std::string bytes;
    EXPECT_TRUE(ls::web::decodeBase64(r.value("receipt").value_or(""), &bytes));
    return bytes;
}
// The bytes the fake store issues for this transaction and product, to be compared with what
// reached the pay server after Base64.
std::string storeReceipt(const std::string& t, const std::string& product) {
    auto b = store::FakeStore::receiptFor(t, product);
    return std::string(b.begin(), b.end());
}

using PurchaseFlow = PurchaseFixture;

// Follows one receipt through its whole life: bought, written to disk, posted, kept after a
// useless answer, posted again and removed on "succ". The user and the room have identifiers above
// 32 bits, which must come through the archive and the form unchanged.
TEST_F(PurchaseFlow, BuyRecordPostSuccRemovesTheArchiveEntry) {
    logIn(123456789012, 9876543210123);
    loadProducts();
    // The first answer is held, so the record can be seen on disk meanwhile.
    ls::web::Answer held;
    held.hold = true;
    held.body = "held";
    standin.script("/iospayNew.php", held);

    ASSERT_EQ(manager->addOnePurchase(kOne), -1);
    // The post has arrived but has no answer. That the entry is on disk at this moment shows that
    // saving does not wait for the pay server.
    ASSERT_TRUE(waitHeld(1));
    ASSERT_EQ(archived(), std::vector<std::string>{kT});
    // Loaded from disk by a new utility object, so the fields below have been through saving and
    // loading.
    auto saved = makeUtility()->localTransactionList();
    auto item = saved->dict()->find(kT)->object<LRInAppPurchaseTransactionItem>();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->userID, 123456789012);
    EXPECT_EQ(item->hallID, 9876543210123);
    EXPECT_EQ(item->theproductIdentifier, kOne);
    // The buyer is also remembered by product, as text. A restored transaction that names no user
    // falls back on this.
    EXPECT_EQ(manager->productBuyer(kOne), "123456789012");
    EXPECT_EQ(delegate->count("OnSucTransaction"), 1u);
    ASSERT_EQ(fakeStore->finished().size(), 1u);  // finished once it is on disk

    const auto post = standin.requests("/iospayNew.php").at(0);
    EXPECT_EQ(post.method, "POST");
    // The form is compared as a whole, so an additional or missing field fails too. The receipt is
    // compared with itself here, which checks just its presence; its bytes are checked below.
    EXPECT_EQ(post.form, (ls::web::Pairs{{"userid", "123456789012"},
                                         {"transaction_id", kT},
                                         {"sign", "da5c2d109cb1f14d6d365f0dc31f9875"},
                                         {"clientid", "19"},
                                         {"paytype", "card"},
                                         {"hallid", "9876543210123"},
                                         {"receipt", post.value("receipt").value_or("")},
                                         {"mac", kMac}}));
    EXPECT_EQ(post.signatureOk, true);
    EXPECT_EQ(receiptText(post), storeReceipt(kT, kOne));
    EXPECT_FALSE(post.header("Accept-Encoding").has_value());

    // The held answer is not JSON: kept; 5 s later the pay server says "succ".
    unscript();
    // Lets the old scripted answer through. The scripts are already cleared, so it affects this
    // one request and not the retry.
    standin.release();
    ASSERT_TRUE(settle());
    EXPECT_EQ(archived(), std::vector<std::string>{kT});
    // The clock is manual: without this step the retry would never come due. Afterwards the loop
    // must still run until the second post has arrived and been answered.
    loop.advance(LRInAppPurchaseManager::kResubmitMs);
    ASSERT_TRUE(waitPosts("/iospayNew.php", 2));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(archived().empty());
    EXPECT_TRUE(manager->transactionSaveList().empty());
    // Two posts but one credit of 8820: the first was answered by the script, the second by the
    // pay server.
    EXPECT_EQ(pay.balance(123456789012), 1000 + 8820);
    EXPECT_TRUE(alerts.empty());
}

// Three posts for two receipts: the first one held and answered with "{}", the same receipt again,
// then the second receipt. A receipt leaves the archive when it is confirmed, and the next one
// goes out a resubmit interval later.
TEST_F(PurchaseFlow, TwoPurchasesGoOneAtATime) {
    logIn(123456789012);
    loadProducts();
    ls::web::Answer held;
    held.hold = true;
    // Valid JSON without a confirmation, so the first receipt is kept like one with an unreadable
    // answer.
    held.body = "{}";
    standin.script("/iospayNew.php", held);
    ASSERT_EQ(manager->addOnePurchase(kOne), -1);
    // Both payments are queued before the loop runs, so the second transaction is reported while
    // the first receipt is still open.
    ASSERT_EQ(manager->addOnePurchase(kOne), -1);
    ASSERT_TRUE(waitHeld(1));
    loop.runUntil([&] { return manager->transactionSaveList().size() == 2; });
    EXPECT_EQ(archived(), (std::vector<std::string>{kT, kT2}));
    // Both receipts are saved, yet one request has gone out: the second must wait for the answer
    // to the first.
    EXPECT_EQ(standin.requestCount("/iospayNew.php"), 1u);
    unscript();
    standin.release();
    ASSERT_TRUE(settle());
    loop.advance(LRInAppPurchaseManager::kResubmitMs);  // the first again, now confirmed
    ASSERT_TRUE(waitPosts("/iospayNew.php", 2));
    ASSERT_TRUE(settle());
    loop.advance(LRInAppPurchaseManager::kResubmitMs);  // then the second
    ASSERT_TRUE(waitPosts("/iospayNew.php", 3));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(archived().empty());
    EXPECT_EQ(pay.balance(123456789012), 1000 + 2 * 8820);
}

// Where the app stops between buying and the pay server's "succ".
enum class Break { NoNetwork, AnswerNeverCame, ServerError };
// The name becomes part of the test's name, and where selects the failure to set up before the
// restart.
struct RestartCase {
    const char* name;
    Break where;
};
// GoogleTest finds this overload through the namespace and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const RestartCase& c, std::ostream* os) {
    *os << c.name;
}

class RestartBetweenSteps : public PurchaseFixture,
                            public ::testing::WithParamInterface<RestartCase> {};

// In each case the purchase leaves a record on disk, and a new manager with nobody logged in must
// finish it from that record alone. The case decides just how the first attempt fails.
TEST_P(RestartBetweenSteps, TheRecordSurvivesAndIsFinished) {
    logIn(8589934593, 4294967297);  // both above 32 bits
    loadProducts();
    ls::web::Answer a;
    switch (GetParam().where) {
        case Break::NoNetwork:
            // The store still works; what fails is the way to the pay server. The purchase is
            // saved although it cannot be sent.
            network = false;
            break;
        case Break::AnswerNeverCame:
            a.hold = true;
            standin.script("/iospayNew.php", a);
            break;
        case Break::ServerError:
            a.status = 500;
            a.body = "<html>500</html>";
            standin.script("/iospayNew.php", a);
            break;
    }
    ASSERT_EQ(manager->addOnePurchase(kTwo), -1);
    // The record must be on disk before the restart, as the new manager has nothing else to go by.
    ASSERT_TRUE(loop.runUntil([&] { return !archived().empty(); }));
    // Makes sure the first request is counted in before; otherwise it could arrive later and pass
    // for the one sent after the restart.
    if (GetParam().where == Break::AnswerNeverCame) {
        ASSERT_TRUE(waitHeld(1));
    }
    // The error answer must have been handled by the old manager, so that the restart comes after
    // the failed attempt and not in the middle of it.
    if (GetParam().where == Break::ServerError) {
        ASSERT_TRUE(settle());
    }
    const size_t before = standin.requestCount("/iospayNew.php");

    // The app ends; the next launch comes back to the foreground before any
    // login has finished, and someone else logs in later.
    restart();
    unscript();
    // The held answer belongs to the manager that is gone. It must not settle anything for the new
    // one, which sends its own request.
    standin.release();
    network = true;
    // With no current user, the user and room in the post can come just from the saved record.
    user.reset();
    // The list is filled while the manager is being made, before the loop has run.
    ASSERT_EQ(manager->transactionSaveList().size(), 1u);
    // Sends the saved receipt without any step of the clock: coming to the foreground does not
    // wait for a resubmit interval.
    manager->restoreTransactionObserver();
    ASSERT_TRUE(waitPosts("/iospayNew.php", before + 1));
    ASSERT_TRUE(settle());
    const auto post = standin.requests("/iospayNew.php").back();
    EXPECT_EQ(post.value("userid"), "8589934593");  // the stored buyer
    EXPECT_EQ(post.value("hallid"), "4294967297");
    EXPECT_EQ(post.value("sign"), "78ab74ec95a2300cefbe3714fc65e2aa");
    EXPECT_TRUE(archived().empty());
    // One credit of 28280, the amount built in for kTwo, whichever way the first attempt broke.
    EXPECT_EQ(pay.balance(8589934593), 1000 + 28280);
}

// The lambda puts the case name into the test name, which allows letters and digits, so keep names
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Breaks, RestartBetweenSteps,
                         ::testing::Values(RestartCase{"NoNetwork", Break::NoNetwork},
                                           RestartCase{"AnswerNeverCame", Break::AnswerNeverCame},
                                           RestartCase{"ServerError", Break::ServerError}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- may this package be bought ------------------------------------------------------

struct ReadyCase {
    const char* name;
    ls::web::Answer answer;
    bool allowed;
    // The text the delegate must get, which is not always the reason_content of the answer.
    std::string reason;
};
void PrintTo(const ReadyCase& c, std::ostream* os) {
    *os << c.name;
}

ls::web::Answer body(const std::string& b) {
    ls::web::Answer a;
    a.body = b;
    return a;
}
// The connection breaks although the body would allow the purchase. If the manager used the body
// of a failed request, the case would report allowed and fail.
ls::web::Answer broken() {
    ls::web::Answer a;
    a.abort = true;
    a.body = "{\"reason_type\":0}";
    return a;
}

class CanRecharge : public PurchaseFixture, public ::testing::WithParamInterface<ReadyCase> {};

// Asks twice for the same product before the first answer and expects one request and one
// callback. Both calls return 1, so the caller cannot tell from the result that the second was
// dropped.
TEST_P(CanRecharge, ADuplicateQueryAnswersOnce) {
    const auto& c = GetParam();
    ls::web::Answer first = c.answer;
    first.delayMs = 0;
    standin.script("/getPayReady.php", first);
    logIn(123456789012);
    EXPECT_EQ(manager->getCanRechargeWithProductID(kOne), 1);
    EXPECT_EQ(manager->getCanRechargeWithProductID(kOne), 1);  // pending: nothing sent
    ASSERT_TRUE(loop.runUntil([&] { return delegate->count("OnResultCanRechange") > 0; }));
    // Gives a second request or callback the chance to show up before they are counted.
    loop.runUntilIdle();
    EXPECT_EQ(standin.requestCount("/getPayReady.php"), 1u);
    ASSERT_EQ(delegate->count("OnResultCanRechange"), 1u);
    const auto& h = delegate->heard.back();
    EXPECT_EQ(h.id, kOne);
    EXPECT_EQ(h.allowed, c.allowed);
    EXPECT_EQ(h.text, c.reason);
    // The product is no longer pending after any of these answers, failures included; otherwise
    // later queries for it would be dropped as duplicates.
    EXPECT_EQ(manager->pendingRechargeQueries(), 0u);
    const auto sent = standin.requests("/getPayReady.php").at(0);
    EXPECT_EQ(sent.value("sign"), "ca4a982889a7fe550de82c025de98a05");
    EXPECT_EQ(sent.signatureOk, true);
}

// A reason_type of 0 allows the purchase, as number or as text, and the delegate then gets the
// standard busy text even when the server sent "ok". A refusal passes on the server's
// reason_content, also when reason_type is missing. An answer that cannot be read, or a failed
// request, refuses with the busy text.
INSTANTIATE_TEST_SUITE_P(
    Answers, CanRecharge,
    ::testing::Values(
        ReadyCase{"Allowed", body("{\"reason_type\":0,\"reason_content\":\"ok\"}"), true,
                  "服务器忙，请稍后尝试！"},
        ReadyCase{"AllowedAsText", body("{\"reason_type\":\"0\"}"), true, "服务器忙，请稍后尝试！"},
        ReadyCase{"Refused", body("{\"reason_type\":2,\"reason_content\":\"今日已达上限\"}"), false,
                  "今日已达上限"},
        ReadyCase{"NoReasonType", body("{\"reason_content\":\"维护中\"}"), false, "维护中"},
        ReadyCase{"NotJson", body("<html>"), false, "服务器忙，请稍后尝试！"},
        ReadyCase{"RequestFailed", broken(), false, "服务器忙，请稍后尝试！"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PurchaseFlow, NoNetworkQueriesAnswer1001AtOnce) {
    network = false;
    EXPECT_EQ(manager->getCanRechargeWithProductID(kOne), 1001);
    EXPECT_EQ(manager->getCanRechargeProductList(), 1001);
    loop.runUntilIdle();
    EXPECT_EQ(standin.requestCount(), 0u);
}

// ---- the store's products and the buyable list ----------------------------------------------

TEST_F(PurchaseFlow, StoreProductsCompleteThePackagesAndTheServerPicksTheBuyable) {
    // Three descriptions for three rules: one with the "==" marker, one without it, and an empty
    // one.
    fakeStore->setProducts({
        product(kOne, "0.99", "en_US", "Gift One", "Small pack==9000J点"),
        product(kTwo, "40", "zh_CN", "礼包二", "no marker here"),
        product(kSix, "648", "ja_JP", "Six", ""),
    });
    // The server lists sixExt, an unknown product and oneExt. The delegate gets the known ones, so
    // kTwo is missing from its list although the store sells it.
    standin.script("/getPayState.php", body("{\"list\":[\"" + std::string(kSix) +
                                            "\",\"com.other\",\"" + kOne + "\"]}"));
    logIn(123456789012);
    ASSERT_EQ(manager->getProductListInfo(), -1);
    ASSERT_TRUE(loop.runUntil([&] { return delegate->count("OnEffectiveProducts") > 0; }));
    EXPECT_EQ(fakeStore->productRequests(), 1u);
    EXPECT_EQ(delegate->heard.back().products, 2u);  // sixExt, oneExt; "com.other" skipped

    struct Row {
        const char* id;
        const char* name;
        const char* money;
        const char* jPoint;
    };
    // The price is formatted by the product's locale: "0.99" in en_US gives "$0.99", "40" in zh_CN
    // gives "¥40.00", and "648" in ja_JP has no decimals. The last row is a package the store did
    // not return, which keeps its built-in name, price and points.
    const Row rows[] = {
        {kOne, "Gift One", "$0.99", "9000J点"},
        {kTwo, "礼包二", "¥40.00", "28280J点"},  // no "==": the built-in amount stays
        {kSix, "Six", "￥648", ""},              // an empty description empties it
        {"com.LumoraIpad.InAppPurchase.threeExt", "礼包3", "68元", "68000J点"},
    };
    for (const auto& r : rows) {
        auto item = manager->productItemWithProIdentifier(r.id);
        ASSERT_TRUE(item) << r.id;
        EXPECT_EQ(item->proName, r.name) << r.id;
        EXPECT_EQ(item->proMoney, r.money) << r.id;
        EXPECT_EQ(item->proJPoint, r.jPoint) << r.id;
        EXPECT_EQ(item->clientProID, 19);
    }
    // Known products: the next call goes straight to the pay server.
    EXPECT_EQ(manager->getProductListInfo(), -1);
    // The count goes to 2 here while the store's stays at 1: what is buyable is asked anew, the
    // products are not.
    ASSERT_TRUE(waitPosts("/getPayState.php", 2));
    EXPECT_EQ(fakeStore->productRequests(), 1u);
    EXPECT_EQ(standin.requests("/getPayState.php").at(0).value("sign"),
              "82df9a282c0b5305860f84e6adb6e8e0");
}

TEST_F(PurchaseFlow, NoStoreProductAsksAgainEveryFiveSecondsSilently) {
    fakeStore->setProducts({});
    ASSERT_EQ(manager->getProductListInfo(), -1);
    // The call above made the first request, so n starts at 2: after one interval the store has
    // seen 2 requests, after three it has seen 4.
    for (size_t n = 2; n <= 4; ++n) {
        // The empty answer must be handled first, because the retry is set up from it. Moving the
        // clock earlier would pass by a timer that does not exist yet.
        loop.runUntilIdle();
        loop.advance(LRInAppPurchaseManager::kProductRetryMs);
        EXPECT_EQ(fakeStore->productRequests(), n);
    }
    // An empty store answer is not reported to the delegate, so a caller hears nothing until
    // products arrive.
    EXPECT_TRUE(delegate->heard.empty());
    fakeStore->setProducts({product(kOne, "12", "zh_CN")});
    // The pending retry finds the new product by itself; getProductListInfo is not called again.
    loop.advance(LRInAppPurchaseManager::kProductRetryMs);
    ASSERT_TRUE(loop.runUntil([&] { return delegate->count("OnEffectiveProducts") > 0; }));
    EXPECT_EQ(manager->productList().size(), 1u);
}

TEST_F(PurchaseFlow, PackagesAreBuiltIn) {
    // Read straight after construction, with no login and no answer from the store. The order
    // counts: other lines here rely on positions in the list.
    const auto& list = manager->inAppPurchaseProductList();
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0]->proIdentifier, kOne);
    EXPECT_EQ(list[5]->proDescribtion, "应用内购买礼包六，需消费人民币648元，相当于应用中498960点");
    ASSERT_EQ(manager->inAPPPurchaseProductMallList().size(), 2u);
    EXPECT_EQ(manager->inAPPPurchaseProductMallList()[1]->proIdentifier,
              "com.LumoraIpad.InAppPurchase.OneYearZirelle");
    EXPECT_EQ(manager->inAPPPurchaseProductMallList()[0]->proDescribtion,
              "三个月Zirelle会员\n送25000J点");
    // An unknown identifier gives null, so callers must check before using the result.
    EXPECT_EQ(manager->productWithProductIdentifierEXT("nope"), nullptr);
}

// ---- buying and the store's failures --------------------------------------------------------

struct BuyCase {
    const char* name;
    bool canPay;
    const char* product;
    bool loggedIn;
    // -1 means the payment was handed to the store. The other values name the check that stopped
    // it: 1 for payments disabled, 2 for a product the store did not return, 3 for nobody logged
    // in.
    int result;
};
void PrintTo(const BuyCase& c, std::ostream* os) {
    *os << c.name;
}

class AddOnePurchase : public PurchaseFixture, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(AddOnePurchase, Results) {
    const auto& c = GetParam();
    // Runs before payments are disabled or anyone logs in, so that each refusal comes from its own
    // check and not from missing products.
    loadProducts();
    fakeStore->setCanMakePayments(c.canPay);
    if (c.loggedIn) logIn(77);
    EXPECT_EQ(manager->addOnePurchase(c.product), c.result);
    // A refused purchase must not reach the store's queue, where the user could still be charged.
    EXPECT_EQ(fakeStore->payments().size(), c.result == -1 ? 1u : 0u);
    if (c.result == -1) {
        // The buyer's identifier travels inside the payment as text, so the transaction can be
        // matched to him later.
        EXPECT_EQ(fakeStore->payments()[0].applicationUsername, "77");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AddOnePurchase,
                         ::testing::Values(BuyCase{"Bought", true, kOne, true, -1},
                                           BuyCase{"PaymentsDisabled", false, kOne, true, 1},
                                           BuyCase{"NotAStoreProduct", true, "com.x", true, 2},
                                           BuyCase{"NobodyLoggedIn", true, kOne, false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pairs a store error with the code that the delegate must receive for it.
struct StoreFailCase {
    const char* name;
    store::StoreError error;
    int code;
};
void PrintTo(const StoreFailCase& c, std::ostream* os) {
    *os << c.name;
}

class StoreFailures : public PurchaseFixture,
                      public ::testing::WithParamInterface<StoreFailCase> {};

// A failed transaction is reported once with its code and finished, and leaves nothing behind: no
// archive entry and no post to the pay server.
TEST_P(StoreFailures, CodedFinishedAndNothingSaved) {
    logIn(77);
    loadProducts();
    store::FakeStore::Outcome o;
    o.state = store::TransactionState::Failed;
    o.error = GetParam().error;
    // The next payment takes this outcome, so it must be queued before addOnePurchase.
    fakeStore->queueOutcome(o);
    ASSERT_EQ(manager->addOnePurchase(kOne), -1);
    loop.runUntilIdle();
    ASSERT_EQ(delegate->count("OnFailedTransaction"), 1u);
    EXPECT_EQ(delegate->heard.back().id, kOne);
    EXPECT_EQ(delegate->heard.back().code, GetParam().code);
    // Failed transactions need finishing as well, since a store keeps unfinished ones in its queue
    // and reports them again.
    EXPECT_EQ(fakeStore->finished().size(), 1u);
    EXPECT_TRUE(archived().empty());
    EXPECT_EQ(standin.requestCount("/iospayNew.php"), 0u);
}

// Unknown maps to 4, the same code that an update without transactions gets.
INSTANTIATE_TEST_SUITE_P(
    Errors, StoreFailures,
    ::testing::Values(StoreFailCase{"Cancelled", store::StoreError::PaymentCancelled, 6},
                      StoreFailCase{"ClientInvalid", store::StoreError::ClientInvalid, 5},
                      StoreFailCase{"PaymentInvalid", store::StoreError::PaymentInvalid, 7},
                      StoreFailCase{"NotAllowed", store::StoreError::PaymentNotAllowed, 8},
                      StoreFailCase{"Unknown", store::StoreError::Unknown, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PurchaseFlow, EmptyUpdateAndFalseOrders) {
    logIn(77);
    loadProducts();
    // Outcomes are used in the order they are queued: the first purchase gets the empty update,
    // the second a transaction without identifier.
    store::FakeStore::Outcome empty;
    empty.emptyUpdate = true;
    fakeStore->queueOutcome(empty);
    store::FakeStore::Outcome noId;
    noId.withoutIdentifier = true;
    fakeStore->queueOutcome(noId);
    ASSERT_EQ(manager->addOnePurchase(kOne), -1);
    ASSERT_EQ(manager->addOnePurchase(kOne), -1);
    loop.runUntilIdle();
    ASSERT_GE(delegate->heard.size(), 2u);
    EXPECT_EQ(delegate->count("OnFailedTransaction"), 1u);  // the empty update: nil, 4
    EXPECT_EQ(delegate->count("OnSucTransaction"), 1u);     // the false order is still reported
    // The archive is keyed by transaction identifier, so an order without one has no place in it.
    EXPECT_TRUE(archived().empty());                        // but never kept
}

TEST_F(PurchaseFlow, RestoredTransactionsAreRecordedLikePurchases) {
    logIn(123456789012);
    loadProducts();
    // The last buyer of the package is kept; the restored payment below names nobody.
    ASSERT_EQ(manager->addOnePurchase(kTwo), -1);
    ASSERT_TRUE(loop.runUntil([&] { return archived().empty() && !manager->islLoading(); }));
    // A restored purchase as the store would hand it over: a transaction number of its own, a
    // receipt, and no user name in the payment.
    store::Transaction t;
    t.payment.productIdentifier = kTwo;  // no application user name
    t.transactionIdentifier = "7000000000000000007";
    t.transactionReceipt = store::FakeStore::receiptFor("7000000000000000007", kTwo);
    fakeStore->setRestorable({t});
    logIn(999);  // someone else is logged in when the restore comes
    fakeStore->restoreCompletedTransactions();
    ASSERT_TRUE(waitPosts("/iospayNew.php", 2));
    ASSERT_TRUE(settle());
    // With no name in the payment, the buyer remembered for kTwo is used and not the current user
    // 999, who would otherwise get someone else's points.
    EXPECT_EQ(standin.requests("/iospayNew.php").back().value("userid"), "123456789012");
    EXPECT_EQ(delegate->count("OnSucTransaction"), 2u);
    EXPECT_TRUE(archived().empty());
    // Two credits, because the restored transaction has a different identifier from the first
    // purchase.
    EXPECT_EQ(pay.balance(123456789012), 1000 + 2 * 28280);
}

// ---- receipts that must wait or must not block ----------------------------------------------

// Saves receipts as a previous run left them and starts again.
void seed(PurchaseFixture& f,
          const std::vector<std::pair<std::string, std::pair<int64_t, std::string>>>& receipts) {
    platform::ValueDict list;
    // Each entry is a transaction identifier with a pair of user identifier and product. A user of
    // 0 stands for a receipt whose buyer is not known.
    for (const auto& [t, who] : receipts) {
        auto item = std::make_shared<LRInAppPurchaseTransactionItem>();
        item->transactionID = t;
        item->setUserID(who.first);
        item->theproductIdentifier = who.second;
        auto bytes = store::FakeStore::receiptFor(t, who.second);
        item->transactionReciept = bytes;
        list.set(t, platform::Value(item));
    }
    // Written through the same utility that the manager uses, and then loaded by the manager that
    // restart() makes. The fake store knows nothing of these receipts, so whatever is sent comes
    // from the archive.
    f.utility->recodeTransactionListAtDocuments(platform::Value(list));
    f.restart();
}

// The same receipt meets three situations in turn: nobody logged in, a guest, and a registered
// user. Just the last one makes it go out.
TEST_F(PurchaseFlow, AReceiptWithoutBuyerWaitsForARegisteredLogin) {
    seed(*this, {{"900", {0, kOne}}});
    manager->restoreTransactionObserver();  // nobody logged in: nothing goes out with user 0
    loop.runUntilIdle();
    EXPECT_EQ(standin.requestCount("/iospayNew.php"), 0u);
    EXPECT_TRUE(alerts.empty());

    logIn(55, 0, /*guest=*/true);  // a guest sees the alert, every time
    // Both entry points lead to the same check for a guest, so two calls give two alerts.
    manager->restoreTransactionObserver();
    manager->submitTransactionReceipt();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].title, "恢复订单提示");
    EXPECT_EQ(alerts[0].message, "当前为游客登录，无法恢复历史订单,请登录需要恢复订单的帐号");
    EXPECT_EQ(alerts[0].button, "确定");
    EXPECT_EQ(standin.requestCount("/iospayNew.php"), 0u);

    // The receipt names no buyer, so the registered user who is logged in now takes it over, and
    // the post carries his identifier.
    logIn(123456789012);
    manager->restoreTransactionObserver();
    ASSERT_TRUE(waitPosts("/iospayNew.php", 1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(standin.requests("/iospayNew.php")[0].value("userid"), "123456789012");
    EXPECT_TRUE(archived().empty());
}

// Receipt 901 names a product that is not among the packages, 902 a normal one. Skipping 901
// without deleting it lets 902 through and keeps the record of the purchase.
TEST_F(PurchaseFlow, AReceiptOfNoPackageDoesNotHoldUpTheOthers) {
    seed(*this, {{"901", {66, "com.LumoraIpad.InAppPurchase.threeZirelle"}}, {"902", {66, kOne}}});
    manager->restoreTransactionObserver();
    ASSERT_TRUE(waitPosts("/iospayNew.php", 1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(standin.requests("/iospayNew.php")[0].value("transaction_id"), "902");
    EXPECT_EQ(archived(), std::vector<std::string>{"901"});  // kept aside, never sent
    // Lets a whole resubmit interval pass to show that the receipt set aside neither triggers a
    // retry nor counts as a request in flight.
    loop.advance(LRInAppPurchaseManager::kResubmitMs);
    loop.runUntilIdle();
    EXPECT_EQ(standin.requestCount("/iospayNew.php"), 1u);
    EXPECT_FALSE(manager->islLoading());
}

// Two users buy the same product before the store reports either purchase. The buyer remembered by
// product would be 222 for both, so the right result depends on the name that each payment
// carries.
TEST_F(PurchaseFlow, TheBuyerTravelsWithHisPayment) {
    logIn(111);
    loadProducts();
    ASSERT_EQ(manager->addOnePurchase(kOne), -1);
    logIn(222);  // another account before the store reports
    ASSERT_EQ(manager->addOnePurchase(kOne), -1);
    ASSERT_TRUE(waitPosts("/iospayNew.php", 1));
    ASSERT_TRUE(settle());
    // The second receipt is already saved but goes out after the next interval, as receipts are
    // sent one by one.
    loop.advance(LRInAppPurchaseManager::kResubmitMs);
    ASSERT_TRUE(waitPosts("/iospayNew.php", 2));
    ASSERT_TRUE(settle());
    const auto posts = standin.requests("/iospayNew.php");
    EXPECT_EQ(posts[0].value("userid"), "111");
    EXPECT_EQ(posts[1].value("userid"), "222");
    EXPECT_EQ(pay.balance(111), 1000 + 8820);
    EXPECT_EQ(pay.balance(222), 1000 + 8820);
}

TEST_F(PurchaseFlow, TheWatchdogFreesAStuckSubmission) {
    payTimeoutMs = 0;  // no time-out of its own: only the watchdog ends the wait
    // Needed for the changed time-out: the manager made in SetUp has already copied the old value.
    restart();
    logIn(123456789012);
    loadProducts();
    ls::web::Answer held;
    held.hold = true;
    standin.script("/iospayNew.php", held);
    ASSERT_EQ(manager->addOnePurchase(kOne), -1);
    ASSERT_TRUE(waitHeld(1));
    manager->restoreTransactionObserver();  // in flight: nothing more is sent
    loop.runUntilIdle();
    EXPECT_EQ(standin.requestCount("/iospayNew.php"), 1u);
    // The scripts are cleared but the first request stays open, so the second one can be answered
    // while the first is still hanging.
    unscript();
    // One millisecond short of the limit nothing may have changed. The single millisecond below
    // then brings the second post, which pins the exact boundary.
    loop.advance(LRInAppPurchaseManager::kWatchdogMs - 1);
    loop.runUntilIdle();
    EXPECT_EQ(standin.requestCount("/iospayNew.php"), 1u);
    EXPECT_TRUE(manager->islLoading());
    loop.advance(1);
    ASSERT_TRUE(waitPosts("/iospayNew.php", 2));
    // The receipt is confirmed through the second request alone; the answer to the first is let go
    // afterwards.
    ASSERT_TRUE(loop.runUntil([&] { return archived().empty(); }));
    standin.release();
}

}  // namespace
}  // namespace purchasetest
