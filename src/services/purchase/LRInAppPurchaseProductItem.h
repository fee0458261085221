// One purchasable package as the recharge page shows it: the store's product
// identifier, the display name, price and amount texts (the built-in ones
// until the store's localized ones replace them), the description, a link
// (empty in this edition) and the service's client product id. Never
// archived: the purchase manager rebuilds the packages at every start.
//
// Threads: the main thread (the purchase manager writes, the page reads).
#pragma once

#include <cstdint>
#include <string>

#include "model/items/LRBaseItem.h"

class LRInAppPurchaseProductItem : public LRBaseItem {
  public:
    LRInAppPurchaseProductItem() = default;
    void initWithProIdentifier(std::string proIdentifier, std::string proName, std::string proMoney,
                               std::string proJPoint, std::string proDescribution,
                               std::string proUrl, int32_t clientProID);

    std::string proIdentifier;
    std::string proName;
    std::string proMoney;
    std::string proJPoint;
    std::string proDescribtion;
    std::string proUrl;
    int32_t clientProID = 0;

    void setClientProID(int32_t v) { clientProID = v; }
};
