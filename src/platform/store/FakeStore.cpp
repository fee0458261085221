/*
 * Answers store calls from scripted data, and not within the call itself: addPayment(),
 * restoreCompletedTransactions() and startProductsRequest() build their result at once and post it
 * to the run loop. Payment and restore results go through deliver() to the observers, while a
 * product response goes straight to its delegate. A caller sees nothing until the loop runs.
 * Posted work holds a weak reference to alive_, so an answer still queued when the store is
 * destroyed does nothing.
 */
#include "platform/store/FakeStore.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"

namespace platform::store {

FakeStore::FakeStore(RunLoop& loop) : loop_(loop) {}

Bytes FakeStore::receiptFor(const std::string& transactionId, const std::string& productId) {
    const std::string text = "{\"transaction-id\":\"" + transactionId + "\",\"product-id\":\"" +
                             productId + "\",\"store\":\"fake\"}";
    return Bytes(text.begin(), text.end());
}

size_t FakeStore::observers() const {
    return size_t(std::count_if(observers_.begin(), observers_.end(),
                                [](const auto& w) { return !w.expired(); }));
}

void FakeStore::addTransactionObserver(std::weak_ptr<PaymentTransactionObserver> observer) {
    auto o = observer.lock();
    if (!o) return;
    // An observer added twice would otherwise hear each update twice.
    for (const auto& w : observers_)
        if (w.lock() == o) return;
    observers_.push_back(std::move(observer));
}

// Entries whose observer is already gone are swept out in the same pass.
void FakeStore::removeTransactionObserver(const PaymentTransactionObserver* observer) {
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [observer](const auto& w) {
                                        auto o = w.lock();
                                        return !o || o.get() == observer;
                                    }),
                     observers_.end());
}

void FakeStore::deliver(std::vector<Transaction> transactions) {
    auto alive = std::weak_ptr<bool>(alive_);
    loop_.post([this, alive, transactions = std::move(transactions)] {
        // Must come before observers_ is read: the lambda's this dangles once the store is gone.
        if (alive.expired()) return;
        // A copy: an observer may add or remove observers while it is told.
        auto targets = observers_;
        // Locked one at a time, so an observer destroyed by an earlier one is skipped; one merely
        // removed during this round is still told.
        for (const auto& w : targets)
            if (auto o = w.lock()) o->paymentQueue(transactions);
    });
}

void FakeStore::addPayment(const Payment& payment) {
    payments_.push_back(payment);
    Outcome outcome;
    if (!outcomes_.empty()) {
        outcome = outcomes_.front();
        outcomes_.pop_front();
    }
    // No Purchasing update goes out in this case, and the outcome's other fields are ignored.
    if (outcome.emptyUpdate) {
        deliver({});
        return;
    }
    Transaction t;
    t.payment = payment;
    t.state = TransactionState::Purchasing;
    // Posted as a copy, so filling in t below does not alter this first update.
    deliver({t});
    t.state = outcome.state;
    t.error = outcome.error;
    if (outcome.state == TransactionState::Purchased ||
        outcome.state == TransactionState::Restored) {
        // The number is used up even when the transaction carries no identifier, and the receipt
        // still names it.
        const std::string id = std::to_string(nextTransaction_++);
        if (!outcome.withoutIdentifier) t.transactionIdentifier = id;
        t.transactionReceipt = receiptFor(id, payment.productIdentifier);
    }
    deliver({t});
}

void FakeStore::finishTransaction(const Transaction& transaction) {
    finished_.push_back(transaction);
}

void FakeStore::restoreCompletedTransactions() {
    // A copy, so the same script can be restored again.
    std::vector<Transaction> restored = restorable_;
    for (auto& t : restored) t.state = TransactionState::Restored;
    deliver(std::move(restored));
}

void FakeStore::startProductsRequest(const std::set<std::string>& productIdentifiers,
                                     std::weak_ptr<ProductsRequestDelegate> delegate) {
    ++productRequests_;
    ProductsResponse response;
    for (const auto& id : productIdentifiers) {
        auto it = std::find_if(products_.begin(), products_.end(),
                               [&](const Product& p) { return p.productIdentifier == id; });
        if (it != products_.end())
            response.products.push_back(*it);
        else
            response.invalidProductIdentifiers.push_back(id);
    }
    // The response is settled by now: a setProducts() before the loop runs does not change it.
    auto alive = std::weak_ptr<bool>(alive_);
    loop_.post([alive, delegate = std::move(delegate), response = std::move(response)] {
        if (alive.expired()) return;
        if (auto d = delegate.lock()) d->productsRequest(response);
    });
}

}  // namespace platform::store
