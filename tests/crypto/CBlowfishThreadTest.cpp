// One cipher instance shared by many threads at once (run under TSan too).
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "crypto/CBlowfish.h"

namespace {

TEST(CBlowfishThreads, OneInstanceManyThreads) {
    const CBlowfish bf("Tk7pQ2zM");
    std::mt19937 rng(42);
    std::vector<std::vector<uint8_t>> msgs(64), expect(64);
    // The expected ciphertexts are made on this thread before any worker starts, so from then on
    // msgs and expect are only read. Lengths fall in 0 to 499, which allows empty messages and
    // ones that do not fill whole blocks.
    for (size_t i = 0; i < msgs.size(); ++i) {
        msgs[i].resize(rng() % 500);
        for (auto& b : msgs[i]) b = uint8_t(rng());
        expect[i].resize(CBlowfish::EncryptedLength(uint16_t(msgs[i].size())));
        unsigned short n = 0;
        ASSERT_EQ(bf.Encrypt(msgs[i].data(), uint16_t(msgs[i].size()), expect[i].data(), &n), 1);
    }
    // Each worker counts in its own element, so the increments need no lock, and the totals are
    // read only after the joins.
    std::vector<int> failures(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is copied because the loop changes it while workers run; the rest is held by reference
        // and outlives them thanks to the joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                for (size_t i = 0; i < msgs.size(); ++i) {
                    std::vector<uint8_t> c(expect[i].size()), back(c.size());
                    unsigned short n = 0, m = 0;
                    if (bf.Encrypt(msgs[i].data(), uint16_t(msgs[i].size()), c.data(), &n) != 1 ||
                        c != expect[i] || bf.Decrypt(c.data(), n, back.data(), &m) != 1 ||
                        m != msgs[i].size() ||
                        !std::equal(msgs[i].begin(), msgs[i].end(), back.begin()))
                        ++failures[t];
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
