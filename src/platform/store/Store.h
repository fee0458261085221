// The application store as the client sees it: product requests, the
// payment queue with its observers, finished transactions and restores. The
// platform's own store is not on this machine; FakeStore (FakeStore.h) is a
// scriptable one for tests and tools, and UnavailableStore refuses payments.
//
// Threads: every call and every callback is on the main run loop. Observers
// and request delegates are held weakly: one that is gone hears nothing.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform::store {

// One product as the store describes it.
struct Product {
    std::string productIdentifier;
    std::string localizedTitle;
    std::string localizedDescription;
    std::string price;        // decimal text, "12" or "0.99"
    std::string priceLocale;  // the store front's locale, "zh_CN", "en_US", ...
};

struct ProductsResponse {
    std::vector<Product> products;
    std::vector<std::string> invalidProductIdentifiers;
};

struct Payment {
    std::string productIdentifier;
    // Who pays, as the application names him (the store only carries it).
    std::string applicationUsername;
    int quantity = 1;
};

enum class TransactionState { Purchasing, Purchased, Failed, Restored };

// The store's error codes of a failed transaction.
enum class StoreError {
    Unknown = 0,
    ClientInvalid = 1,
    PaymentCancelled = 2,
    PaymentInvalid = 3,
    PaymentNotAllowed = 4
};

struct Transaction {
    TransactionState state = TransactionState::Purchasing;
    Payment payment;
    std::optional<std::string> transactionIdentifier;
    Bytes transactionReceipt;
    std::optional<StoreError> error;  // set for Failed
};

class PaymentTransactionObserver {
  public:
    virtual ~PaymentTransactionObserver() = default;
    virtual void paymentQueue(const std::vector<Transaction>& updatedTransactions) {}
};

class ProductsRequestDelegate {
  public:
    virtual ~ProductsRequestDelegate() = default;
    virtual void productsRequest(const ProductsResponse& response) {}
};

class Store {
  public:
    virtual ~Store() = default;

    virtual bool canMakePayments() const = 0;
    // The default payment queue.
    virtual void addTransactionObserver(std::weak_ptr<PaymentTransactionObserver> observer) = 0;
    virtual void removeTransactionObserver(const PaymentTransactionObserver* observer) = 0;
    virtual void addPayment(const Payment& payment) = 0;
    virtual void finishTransaction(const Transaction& transaction) = 0;
    virtual void restoreCompletedTransactions() = 0;
    // The answer comes later as productsRequest() of the delegate.
    virtual void startProductsRequest(const std::set<std::string>& productIdentifiers,
                                      std::weak_ptr<ProductsRequestDelegate> delegate) = 0;

    // The process's store: UnavailableStore unless a tool set another.
    // Holders keep the one they got alive when another is set.
    static std::shared_ptr<Store> shared();
    static void setShared(std::shared_ptr<Store> store);
};

// No store: payments cannot be made, product requests answer nothing.
class UnavailableStore final : public Store {
  public:
    bool canMakePayments() const override { return false; }
    void addTransactionObserver(std::weak_ptr<PaymentTransactionObserver>) override {}
    void removeTransactionObserver(const PaymentTransactionObserver*) override {}
    void addPayment(const Payment&) override {}
    void finishTransaction(const Transaction&) override {}
    void restoreCompletedTransactions() override {}
    void startProductsRequest(const std::set<std::string>&,
                              std::weak_ptr<ProductsRequestDelegate>) override {}
};

}  // namespace platform::store
