// The J点 accounts of one local service: the account server's balance
// answer, the room's gifts and loudspeaker lines, the pay server's credits
// and the prize game's strikes all read and change the same balance of a
// user, so every screen shows one figure. A user nobody has charged yet
// holds the starting balance.
//
// Any thread: the state is under one mutex.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

namespace ls {

class Ledger {
  public:
    explicit Ledger(int64_t startBalance) : startBalance_(startBalance) {}

    int64_t balance(int64_t userId) const;
    // Takes the amount when the balance holds it (true), else leaves it;
    // *left is the balance after either.
    bool take(int64_t userId, int64_t amount, int64_t* left);
    // Adds the amount; the new balance.
    int64_t credit(int64_t userId, int64_t amount);

  private:
    int64_t& entry(int64_t userId);

    const int64_t startBalance_;
    mutable std::mutex mutex_;
    std::map<int64_t, int64_t> balances_;
};

}  // namespace ls
