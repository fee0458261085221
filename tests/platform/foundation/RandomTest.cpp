/*
 * Checks the seeded generator for repeatable sequences, range and even bits, and the shared
 * process generator for use from several threads. The statistical tests use fixed seeds, so they
 * give the same result on each run, and their margins are wide.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "platform/foundation/Random.h"

namespace {

using platform::Random;

TEST(Random, TheSameSeedGivesTheSameSequenceAndOtherSeedsDiffer) {
    Random a(42), b(42), c(43), zero(0);
    std::vector<uint32_t> fromA, fromB, fromC, fromZero;
    for (int i = 0; i < 16; ++i) {
        fromA.push_back(a.next());
        fromB.push_back(b.next());
        fromC.push_back(c.next());
        fromZero.push_back(zero.next());
    }
    EXPECT_EQ(fromA, fromB);
    EXPECT_NE(fromA, fromC);
    // A zero seed is not a stuck generator.
    EXPECT_GT(std::set<uint32_t>(fromZero.begin(), fromZero.end()).size(), 15u);
}

TEST(Random, BelowStaysInRangeAndReachesEveryValue) {
    struct Case {
        uint32_t bound;
    };
    // 20,000 draws give about 20 hits per value even at a bound of 1000, so a value that is never
    // seen points to a fault and not to chance.
    for (Case c : {Case{1}, Case{2}, Case{7}, Case{1000}}) {
        Random random(c.bound);
        std::set<uint32_t> seen;
        for (int i = 0; i < 20000; ++i) {
            const uint32_t v = random.below(c.bound);
            ASSERT_LT(v, c.bound);
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), c.bound) << "bound " << c.bound;
    }
    Random random(1);
    // No number lies below zero, so a bound of 0 is answered with 0 and must not fail.
    EXPECT_EQ(random.below(0), 0u);
}

TEST(Random, BitsAreSpreadEvenly) {
    Random random(7);
    int ones[32] = {};
    const int draws = 20000;
    for (int i = 0; i < draws; ++i) {
        const uint32_t v = random.next();
        for (int bit = 0; bit < 32; ++bit) ones[bit] += (v >> bit) & 1;
    }
    for (int bit = 0; bit < 32; ++bit) {
        // The band runs from 9,000 to 11,000 ones out of 20,000. Chance alone strays by about 70,
        // so only a biased bit leaves it.
        EXPECT_GT(ones[bit], draws * 45 / 100) << "bit " << bit;
        EXPECT_LT(ones[bit], draws * 55 / 100) << "bit " << bit;
    }
}

TEST(Random, TheProcessGeneratorIsSharedAcrossThreads) {
    std::vector<uint32_t> drawn[4];
    std::vector<std::thread> threads;
    // Each thread fills its own vector, so the generator is the only thing they share.
    for (auto& out : drawn)
        threads.emplace_back([&out] {
            for (int i = 0; i < 1000; ++i) out.push_back(platform::processRandom().next());
        });
    for (auto& t : threads) t.join();
    std::set<uint32_t> all;
    for (auto& out : drawn) all.insert(out.begin(), out.end());
    // Four separate copies with the same seed would give about 1,000 distinct values instead of
    // nearly 4,000. The slack of a few allows for chance repeats.
    EXPECT_GT(all.size(), 3990u);  // one sequence handed out, not four copies of it
}

}  // namespace
