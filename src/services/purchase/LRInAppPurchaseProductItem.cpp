/*
 * Fills an already constructed package item with its identifier, texts and client id in one call.
 */
#include "services/purchase/LRInAppPurchaseProductItem.h"

#include <utility>

// Replaces all seven fields, so a second call leaves no earlier value behind; the strings arrive
// by value and are moved in, which spares temporaries a copy.
void LRInAppPurchaseProductItem::initWithProIdentifier(std::string identifier, std::string name,
                                                       std::string money, std::string jPoint,
                                                       std::string description, std::string url,
                                                       int32_t clientId) {
    proIdentifier = std::move(identifier);
    proName = std::move(name);
    proMoney = std::move(money);
    proJPoint = std::move(jPoint);
    proDescribtion = std::move(description);
    proUrl = std::move(url);
    clientProID = clientId;
}
