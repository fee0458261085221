// The purchase manager's delegate: the recharge page while it is on screen.
// Every method has an empty default body. Called on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/purchase/LRInAppPurchaseProductItem.h"

namespace services::purchase {

using ProductItemList = std::vector<std::shared_ptr<LRInAppPurchaseProductItem>>;

class LRInAppPurchaseWebClientDelegate {
  public:
    virtual ~LRInAppPurchaseWebClientDelegate() = default;
    // The buyable packages; nullopt (nil) when the list could not be had.
    virtual void OnEffectiveProducts(const std::optional<ProductItemList>& products) {}
    // The store reports a purchase or restore (before the pay server is asked).
    virtual void OnSucTransaction(const std::string& productIdentifier) {}
    // The store reports a failure: code 4 to 8; nullopt when the product is
    // not one of the packages (also nullopt, 4 for an empty update).
    virtual void OnFailedTransaction(const std::optional<std::string>& productIdentifier,
                                     int result) {}
    // The pay server refused a receipt for good (code 20).
    virtual void OnFailedTransaction(const std::string& transactionIdentifier, int result,
                                     const std::string& reasonContent) {}
    // The store named an identifier it does not sell.
    virtual void OnInvalidProduct() {}
    virtual void OnResultCanRechangeWithProduct(bool allowed, const std::string& reason,
                                                const std::string& productID) {}
};

}  // namespace services::purchase
