// A scriptable store on a run loop: the products it knows, whether payments
// may be made, what the next payments come to (purchased, failed with an
// error, or an empty update), the transactions a restore brings back, and a
// record of every payment added and transaction finished. Every answer is
// posted to the loop, as the platform's store answers later.
//
// Threads: the loop's thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/store/Store.h"

namespace platform {
class RunLoop;
}

namespace platform::store {

class FakeStore final : public Store {
  public:
    // What one added payment comes to.
    struct Outcome {
        TransactionState state = TransactionState::Purchased;
        std::optional<StoreError> error;  // for Failed
        bool withoutIdentifier = false;   // a transaction the store gives no id
        bool emptyUpdate = false;         // the queue reports no transaction at all
    };

    explicit FakeStore(RunLoop& loop);

    // ---- script --------------------------------------------------------------
    void setCanMakePayments(bool can) { canMakePayments_ = can; }
    void setProducts(std::vector<Product> products) { products_ = std::move(products); }
    // Taken one per payment; when none is queued a payment is purchased.
    void queueOutcome(Outcome outcome) { outcomes_.push_back(outcome); }
    // Transaction identifiers are this number counting up, in decimal.
    void setNextTransactionNumber(uint64_t n) { nextTransaction_ = n; }
    void setRestorable(std::vector<Transaction> transactions) {
        restorable_ = std::move(transactions);
    }
    // Sends an update of the queue as it stands (tests of odd updates).
    void deliver(std::vector<Transaction> transactions);

    // ---- record ----------------------------------------------------------------
    const std::vector<Payment>& payments() const { return payments_; }
    const std::vector<Transaction>& finished() const { return finished_; }
    size_t productRequests() const { return productRequests_; }
    size_t observers() const;

    // The receipt the store makes for a transaction (deterministic).
    static Bytes receiptFor(const std::string& transactionId, const std::string& productId);

    // ---- Store -----------------------------------------------------------------
    bool canMakePayments() const override { return canMakePayments_; }
    void addTransactionObserver(std::weak_ptr<PaymentTransactionObserver> observer) override;
    void removeTransactionObserver(const PaymentTransactionObserver* observer) override;
    void addPayment(const Payment& payment) override;
    void finishTransaction(const Transaction& transaction) override;
    void restoreCompletedTransactions() override;
    void startProductsRequest(const std::set<std::string>& productIdentifiers,
                              std::weak_ptr<ProductsRequestDelegate> delegate) override;

  private:
    RunLoop& loop_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool canMakePayments_ = true;
    std::vector<Product> products_;
    std::deque<Outcome> outcomes_;
    uint64_t nextTransaction_ = 1000000000000000001ull;
    std::vector<Transaction> restorable_;
    std::vector<std::weak_ptr<PaymentTransactionObserver>> observers_;
    std::vector<Payment> payments_;
    std::vector<Transaction> finished_;
    size_t productRequests_ = 0;
};

}  // namespace platform::store
