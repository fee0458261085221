// What each run of pay-server answers to a receipt does to the saved
// transaction: dropped or kept, the order alert and the pasteboard, code 20
// for the delegate, and the 5 s rhythm of the resends.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/services/purchase/PurchaseFixture.h"

namespace purchasetest {
namespace {

const std::string kReceiptT = "5000000000000000001";  // the first transaction of the fake store

// The id goes in as a JSON string. The case with a bare number writes its own body.
std::string succ(const std::string& t = kReceiptT) {
    return "{\"transaction_id\":\"" + t + "\",\"result\":\"succ\"}";
}
// The reason is pasted in unquoted, so the caller picks its JSON type: fail("4") sends the number
// 4, while fail("\"10\"") sends the text "10". The id is fixed to kReceiptT, so each of these
// bodies speaks of the saved transaction.
std::string fail(const std::string& reason, const std::string& content = "") {
    return "{\"transaction_id\":\"" + kReceiptT + "\",\"result\":\"fail\",\"reason\":" + reason +
           ",\"reason_content\":\"" + content + "\"}";
}
std::vector<std::string> times(size_t n, const std::string& body) {
    return std::vector<std::string>(n, body);
}
// The left list is taken by value, so the caller's list stays as it was and the copy is returned.
// FailsThenSucc uses it to put one success after three failures.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An empty optional is an expectation too: no alert, nothing on the pasteboard, or no code 20 at
// the delegate.
struct AnswerCase {
    const char* name;
    std::vector<std::string> bodies;  // one per POST, in order
    bool kept;                        // still saved (and archived) afterwards
    std::optional<std::string> alertMessage;
    std::optional<std::string> pasteboard;
    std::optional<std::string> code20Content;
};
// gtest finds this by its name and prints the case by it. Without it a failure would show the raw
// bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class ReceiptAnswers : public PurchaseFixture, public ::testing::WithParamInterface<AnswerCase> {};
using ReceiptTiming = PurchaseFixture;

TEST_P(ReceiptAnswers, DropOrKeepTheReceipt) {
    const auto& c = GetParam();
    std::vector<ls::web::Answer> answers;
    for (const auto& b : c.bodies) {
        ls::web::Answer a;
        a.body = b;
        answers.push_back(a);
    }
    standin.script("/iospayNew.php", answers);
    logIn(123456789012, 9876543210123);
    loadProducts();
    ASSERT_EQ(manager->addOnePurchase(kOne), -1);
    // The purchase itself causes the first post, so the clock moves from the second one on. Six
    // bodies therefore take five waits of kResubmitMs. Each answer is settled before the next wait
    // begins, so that its effect is in place when the clock moves.
    for (size_t i = 0; i < c.bodies.size(); ++i) {
        if (i > 0) loop.advance(LRInAppPurchaseManager::kResubmitMs);
        ASSERT_TRUE(waitPosts("/iospayNew.php", i + 1)) << "post " << i + 1;
        ASSERT_TRUE(settle());
    }
    // Catches a post too many, which waitPosts with its lower bound on the count could let
    // through.
    EXPECT_EQ(standin.requestCount("/iospayNew.php"), c.bodies.size());
    // The archive and the list in memory are checked apart, because a receipt dropped from one of
    // them alone would come back or get lost later.
    EXPECT_EQ(archived(),
              c.kept ? std::vector<std::string>{kReceiptT} : std::vector<std::string>{});
    EXPECT_EQ(manager->transactionSaveList().size(), c.kept ? 1u : 0u);
    if (c.alertMessage) {
        // This has to be an ASSERT: the lines below index alerts[0], which an empty list does not
        // have.
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, "充值J点失败");
        EXPECT_EQ(alerts[0].message, *c.alertMessage);
        EXPECT_EQ(alerts[0].button, "确定");
        EXPECT_EQ(alerts[0].tag, 1000);
    } else {
        EXPECT_TRUE(alerts.empty());
    }
    // The whole list of copies is compared, so a second copy fails the test just as a missing one
    // does.
    EXPECT_EQ(pasteboard,
              c.pasteboard ? std::vector<std::string>{*c.pasteboard} : std::vector<std::string>{});
    const bool heard20 = delegate->count("OnFailedTransaction:reasonContent") == 1;
    EXPECT_EQ(heard20, c.code20Content.has_value());
    // heard20 is asked again so that a missing callback is reported once, by the line above.
    if (c.code20Content && heard20) {
        for (const auto& h : delegate->heard)
            if (h.what == "OnFailedTransaction:reasonContent") {
                EXPECT_EQ(h.id, kReceiptT);
                EXPECT_EQ(h.code, 20);
                EXPECT_EQ(h.text, *c.code20Content);
            }
    }
    // Nothing waits once the receipt is gone; a kept one is tried again.
    loop.advance(LRInAppPurchaseManager::kResubmitMs);
    if (c.kept) {
        // The arrival of one more post is enough here. What its answer does is not looked at.
        EXPECT_TRUE(waitPosts("/iospayNew.php", c.bodies.size() + 1));
    } else {
        // The loop is drained first, so that work set off by the last advance would show up as
        // loading or as a running request.
        loop.runUntilIdle();
        EXPECT_FALSE(manager->islLoading());
        EXPECT_EQ(http->running(), 0u);  // nothing was started
    }
}

// The reason stands right behind the sentence, so reason 3 makes the text end in "！3". The
// pasteboard gets the id with the same digit behind it. This must stay below kReceiptT: both are
// built at start-up, in the order of their definitions.
const std::string kSixthAlert = "订单号：" + kReceiptT + ",已复制到剪贴板，请您联系客服！3";

// Reasons 4, 8 and 10 drop the receipt at the first answer, and 10 also tells the delegate,
// whether it comes as number or text. Reason 3 is counted: after five answers the receipt is still
// there, the sixth drops it and raises the alert. A result that is neither succ nor fail raises
// the same alert at once but keeps the receipt. A success for transaction 42 leaves the saved one
// alone.
INSTANTIATE_TEST_SUITE_P(
    Answers, ReceiptAnswers,
    ::testing::Values(
        AnswerCase{"Succ", {succ()}, false, {}, {}, {}},
        AnswerCase{"Fail4", {fail("4")}, false, {}, {}, {}},
        AnswerCase{"Fail8", {fail("8")}, false, {}, {}, {}},
        AnswerCase{"Fail10", {fail("10", "账号异常")}, false, {}, {}, "账号异常"},
        AnswerCase{"Fail10AsText", {fail("\"10\"", "x")}, false, {}, {}, "x"},
        AnswerCase{"FailFiveTimesKept", times(5, fail("3")), true, {}, {}, {}},
        AnswerCase{
            "FailSixTimesDropped", times(6, fail("3")), false, kSixthAlert, kReceiptT + "3", {}},
        AnswerCase{"FailsThenSucc",
                   times(3, fail("3")) + std::vector<std::string>{succ()},
                   false,
                   {},
                   {},
                   {}},
        AnswerCase{"NotJson", times(3, "<html>busy</html>"), true, {}, {}, {}},
        AnswerCase{
            "OtherResult",
            {"{\"transaction_id\":\"" + kReceiptT + "\",\"result\":\"wait\",\"reason\":\"q\"}"},
            true,
            "订单号：" + kReceiptT + ",已复制到剪贴板，请您联系客服！q",
            kReceiptT + "q",
            {}},
        AnswerCase{"OtherTransaction", {succ("42")}, true, {}, {}, {}},
        AnswerCase{"NumericTransactionId",
                   {"{\"transaction_id\":" + kReceiptT + ",\"result\":\"succ\"}"},
                   false,
                   {},
                   {},
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceiptTiming, NonJsonAnswerIsResentEveryFiveSeconds) {
    ls::web::Answer junk;
    junk.body = "not json";
    standin.script("/iospayNew.php", junk);
    logIn(123456789012);
    loadProducts();
    ASSERT_EQ(manager->addOnePurchase(kOne), -1);
    ASSERT_TRUE(waitPosts("/iospayNew.php", 1));
    ASSERT_TRUE(settle());
    // Each round checks both sides of the due time: 1 ms before it there are still n - 1 posts,
    // and the last millisecond brings post n. The rounds for n = 2, 3 and 4 show that the wait
    // does not grow.
    for (size_t n = 2; n <= 4; ++n) {
        loop.advance(LRInAppPurchaseManager::kResubmitMs - 1);
        loop.runUntilIdle();
        EXPECT_EQ(standin.requestCount("/iospayNew.php"), n - 1) << "early resend " << n;
        loop.advance(1);
        ASSERT_TRUE(waitPosts("/iospayNew.php", n));
        ASSERT_TRUE(settle());
    }
    EXPECT_EQ(archived(), std::vector<std::string>{kReceiptT});
    EXPECT_TRUE(alerts.empty());
}

// The aborted answer carries a success in its body. If that body were acted on, the receipt would
// be gone after the first post, so its stay in the archive shows that the failed request counts
// for more.
TEST_F(ReceiptTiming, FailedRequestsRetryWithoutLimitAndNoNetworkWaitsThirtySeconds) {
    ls::web::Answer broken;
    broken.abort = true;
    broken.body = "{\"transaction_id\":\"" + kReceiptT + "\",\"result\":\"succ\"}";
    standin.script("/iospayNew.php", broken);
    logIn(123456789012);
    loadProducts();
    ASSERT_EQ(manager->addOnePurchase(kOne), -1);
    // Eight goes past the six failures after which an answered receipt is dropped, so failed
    // requests do not use up that count.
    for (size_t n = 1; n <= 8; ++n) {
        if (n > 1) loop.advance(LRInAppPurchaseManager::kResubmitMs);
        ASSERT_TRUE(waitPosts("/iospayNew.php", n));
        ASSERT_TRUE(settle());
    }
    EXPECT_EQ(archived(), std::vector<std::string>{kReceiptT});
    // Without network the next attempt sends nothing and waits 30 s.
    network = false;
    // The attempt due now finds no network. The network comes back straight after it, yet the long
    // wait that has begun is not cut short: the count stays at 8 until its last millisecond.
    loop.advance(LRInAppPurchaseManager::kResubmitMs);
    unscript();
    network = true;
    loop.advance(LRInAppPurchaseManager::kNoNetworkResubmitMs - 1);
    loop.runUntilIdle();
    EXPECT_EQ(standin.requestCount("/iospayNew.php"), 8u);
    loop.advance(1);
    ASSERT_TRUE(waitPosts("/iospayNew.php", 9));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(archived().empty());
}

}  // namespace
}  // namespace purchasetest
