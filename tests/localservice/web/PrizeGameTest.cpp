// The stand-in's prize game on its own, from logged requests: the state of a
// new egg, a script of strikes (rise, fall back, break, balance too low)
// with the grades and charges they leave, the cash-in's reward, and the
// refusals (bad signature, nothing to cash in, a strike at the highest
// grade).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "localservice/web/PayService.h"
#include "localservice/web/PrizeGame.h"

namespace {

using namespace ls::web;

// The signature is not computed here: the verdict is set straight on the request and "md" is only
// filler, so these tests need no signing keys.
LoggedRequest signedRequest(const std::string& user, bool signatureOk = true) {
    LoggedRequest r;
    r.form = {{"user_id", user}, {"md", "x"}, {"pid", "19"}, {"roomid", "10001"}};
    r.signatureOk = signatureOk;
    return r;
}

// Parsing throws on text that is not JSON, so a malformed answer fails the test before any field
// is compared.
nlohmann::json body(const Answer& a) {
    return nlohmann::json::parse(a.body);
}

TEST(PrizeGame, ANewEggIsWhiteAndWorthNothing) {
    PrizeGame game;
    // The whole object is compared, so an extra field fails as well as a wrong one. The numbers in
    // the answer travel as strings.
    const auto a = body(game.state(signedRequest("42")));
    EXPECT_EQ(a, (nlohmann::json{{"result", "success"},
                                 {"eggid", "0"},
                                 {"stat", "0"},
                                 {"paycash", "0"},
                                 {"price", "10"},
                                 {"maxegg", "10"}}));
    // A user id that is no number gets no egg. The index operator also gives null for an absent
    // key, so this holds whether the field is null or left out.
    EXPECT_TRUE(body(game.state(signedRequest("nobody")))["eggid"].is_null());
    EXPECT_EQ(body(game.state(signedRequest("42", false)))["result"], "fail");
}

// One script and what it must leave behind. The lists stats and grades run in parallel, one entry
// per strike, and the length of stats sets how many strikes are made.
struct ScriptCase {
    const char* name;
    // One character per strike, starting over at the end: '+' rises a grade, '-' falls one but not
    // below 0, '0' breaks the egg to grade 0, and '$' answers balance too low.
    const char* outcomes;
    std::vector<int> stats;
    std::vector<int> grades;
    // The total taken from the balance at 10 a strike. A '$' strike is free, so "+$+" costs 20 and
    // not 30.
    int64_t charged;
};

class StrikeScripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(StrikeScripts, EachStrikeTakesTheNextOutcome) {
    const ScriptCase c = GetParam();
    PrizeGameConfig config;
    config.outcomes = c.outcomes;
    PrizeGame game(config);
    for (size_t i = 0; i < c.stats.size(); ++i) {
        const auto a = body(game.strike(signedRequest("42")));
        EXPECT_EQ(a["result"], "success");
        EXPECT_EQ(a["stat"], std::to_string(c.stats[i])) << "strike " << i + 1;
        EXPECT_EQ(a["eggid"], std::to_string(c.grades[i])) << "strike " << i + 1;
        // The value must belong to the grade after the strike, not the one before it.
        EXPECT_EQ(a["paycash"], std::to_string(game.valueOf(c.grades[i])));
        EXPECT_EQ(a["price"], "10");
    }
    EXPECT_EQ(game.balance(42), config.startBalance - c.charged);
    const auto state = body(game.state(signedRequest("42")));
    EXPECT_EQ(state["eggid"], std::to_string(c.grades.back()));
    // Unlike a strike's answer, the state only tells whether the last strike rose: 1 for a rise, 0
    // after a fall or a break.
    EXPECT_EQ(state["stat"], c.stats.back() == 1 ? "1" : "0");
}

// In BreakToWhite the egg climbs through 1, 2 and 3, then the '0' drops it to 0 at once; that
// strike is charged too, hence 4 x 10 = 40. A strike that falls at grade 0 costs its 10 as well.
INSTANTIATE_TEST_SUITE_P(
    Table, StrikeScripts,
    ::testing::Values(ScriptCase{"RiseAndFallBack", "++-", {1, 1, 0}, {1, 2, 1}, 30},
                      ScriptCase{"BreakToWhite", "+++0", {1, 1, 1, 0}, {1, 2, 3, 0}, 40},
                      ScriptCase{"FallingAtWhiteStaysWhite", "-", {0}, {0}, 10},
                      ScriptCase{"LowBalanceChargesNothing", "+$+", {1, -2, 1}, {1, 1, 2}, 20},
                      ScriptCase{"TheScriptRepeats", "+-", {1, 0, 1, 0}, {1, 0, 1, 0}, 40}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrizeGame, ACashInCreditsTheValueAndStartsAWhiteEgg) {
    PrizeGameConfig config;
    config.outcomes = "+";
    PrizeGame game(config);
    // Asked before the first strike, while the grade is still 0. The balance check below would
    // also show it if this refusal had moved money.
    EXPECT_EQ(body(game.cashIn(signedRequest("42")))["result"], "fail") << "nothing to cash in";
    for (int i = 0; i < 3; ++i) game.strike(signedRequest("42"));
    const auto a = body(game.cashIn(signedRequest("42")));
    EXPECT_EQ(a, (nlohmann::json{{"result", "success"}, {"eggid", "3"}, {"paynum", "80"}}));
    // Three strikes cost 30 and the grade 3 egg pays 80, so the user ends 50 above the start.
    EXPECT_EQ(game.balance(42), config.startBalance - 30 + 80);
    EXPECT_EQ(game.grade(42), 0);
    EXPECT_EQ(body(game.state(signedRequest("42")))["paycash"], "0");
}

// From 25, two strikes at 10 leave 5. The third cannot be paid, so it answers -2 and the 5 stays,
// although the script itself holds no '$'.
TEST(PrizeGame, BalanceTooLowOnceTheMoneyIsSpent) {
    PrizeGameConfig config;
    config.outcomes = "+-";
    config.startBalance = 25;
    PrizeGame game(config);
    EXPECT_EQ(body(game.strike(signedRequest("7")))["stat"], "1");
    EXPECT_EQ(body(game.strike(signedRequest("7")))["stat"], "0");
    EXPECT_EQ(body(game.strike(signedRequest("7")))["stat"], "-2");
    EXPECT_EQ(game.balance(7), 5);
}

TEST(PrizeGame, NoStrikeAboveTheHighestGradeAndNoneUnsigned) {
    PrizeGameConfig config;
    // Two rises reach this limit, so the third strike is refused outright with "fail" instead of
    // being answered with a stat.
    config.maxEgg = 2;
    config.outcomes = "+";
    PrizeGame game(config);
    game.strike(signedRequest("9"));
    game.strike(signedRequest("9"));
    EXPECT_EQ(body(game.strike(signedRequest("9")))["result"], "fail");
    EXPECT_EQ(game.grade(9), 2);
    EXPECT_EQ(body(game.strike(signedRequest("9", false)))["result"], "fail");
    // The egg is at grade 2 and could be cashed in with a good signature, so the refusal comes
    // from the signature alone, and the grade must survive it.
    EXPECT_EQ(body(game.cashIn(signedRequest("9", false)))["result"], "fail");
    EXPECT_EQ(game.grade(9), 2);
}

TEST(PrizeGame, EachUserHasItsOwnEgg) {
    PrizeGameConfig config;
    // With a single '+' as the script, a strike rises no matter whose turn it is, so the grades
    // simply count each user's strikes.
    config.outcomes = "+";
    PrizeGame game(config);
    game.strike(signedRequest("1"));
    game.strike(signedRequest("1"));
    game.strike(signedRequest("2"));
    EXPECT_EQ(game.grade(1), 2);
    EXPECT_EQ(game.grade(2), 1);
}

// The stand-in answers on its own threads: strikes of one user from several
// at once are each charged once and read the script in turn.
TEST(PrizeGame, StrikesFromManyThreadsAreEachCountedOnce) {
    // 4 x 25 makes 100 strikes, 50 up and 50 down. Read strictly in turn they move the grade 1, 0,
    // 1, 0 and end at 0. The starting balance has to cover all 100 charges, or some would be
    // answered as too low.
    constexpr int kThreads = 4, kStrikesEach = 25;
    PrizeGameConfig config;
    config.outcomes = "+-";
    PrizeGame game(config);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&game] {
            for (int i = 0; i < kStrikesEach; ++i) game.strike(signedRequest("5"));
        });
    // Joined before the checks, so that no strike is still running when the balance and grade are
    // read.
    for (auto& t : threads) t.join();
    EXPECT_EQ(game.balance(5), config.startBalance - kThreads * kStrikesEach * config.price);
    EXPECT_EQ(game.grade(5), 0) << "an even number of strikes of the script \"+-\"";
}

// One account behind the stand-ins: a strike comes off the balance the pay
// server tells, and a cash-in goes back onto it.
TEST(PrizeGame, ChargesTheServicesSharedAccount) {
    // Both services hold the same ledger, so the pay server sees the game's charges without any
    // call between the two.
    auto ledger = std::make_shared<ls::Ledger>(1000);
    PrizeGameConfig config;
    config.outcomes = "+";
    config.ledger = ledger;
    PrizeGame game(config);
    PayServiceConfig payConfig;
    payConfig.ledger = ledger;
    PayService pay(payConfig);
    game.strike(signedRequest("42"));
    EXPECT_EQ(pay.balance(42), 1000 - config.price);
    game.cashIn(signedRequest("42"));
    EXPECT_EQ(pay.balance(42), 1000 - config.price + game.valueOf(1));
    // A user who never struck still has the opening 1000: the charges fall on one account, not on
    // the ledger as a whole.
    EXPECT_EQ(ledger->balance(43), 1000);
}

}  // namespace
