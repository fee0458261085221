// The service's accounts: the starting balance, a charge the balance does
// not hold refused and leaving it, a credit, users apart.
#include <gtest/gtest.h>

#include "localservice/common/Ledger.h"

namespace {

TEST(Ledger, ChargesWhatTheBalanceHoldsAndCredits) {
    ls::Ledger ledger(1000);
    EXPECT_EQ(ledger.balance(7), 1000);
    int64_t left = 0;
    EXPECT_TRUE(ledger.take(7, 10, &left));
    EXPECT_EQ(left, 990);
    EXPECT_FALSE(ledger.take(7, 991, &left));
    EXPECT_EQ(left, 990);
    EXPECT_FALSE(ledger.take(7, -5, &left));
    EXPECT_EQ(ledger.credit(7, 8820), 9810);
    EXPECT_EQ(ledger.balance(7), 9810);
    EXPECT_EQ(ledger.balance(8), 1000);
}

}  // namespace
