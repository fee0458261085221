/*
 * Keeps user balances in a map under one mutex, where an account gets its entry on the first take
 * or credit and a mere query adds none.
 */
#include "localservice/common/Ledger.h"

namespace ls {

int64_t& Ledger::entry(int64_t userId) {
    return balances_.try_emplace(userId, startBalance_).first->second;
}

int64_t Ledger::balance(int64_t userId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = balances_.find(userId);
    return it == balances_.end() ? startBalance_ : it->second;
}

bool Ledger::take(int64_t userId, int64_t amount, int64_t* left) {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t& b = entry(userId);
    // A negative amount is refused, since subtracting it would raise the balance.
    const bool ok = amount >= 0 && b >= amount;
    if (ok) b -= amount;
    if (left) *left = b;
    return ok;
}

int64_t Ledger::credit(int64_t userId, int64_t amount) {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t& b = entry(userId);
    b += amount;
    return b;
}

}  // namespace ls
