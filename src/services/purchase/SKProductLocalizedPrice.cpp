/*
 * Formats a store product's price by the currency rules of its own locale, and falls back to the
 * raw price text with a logged warning when that fails.
 */
#include "services/purchase/SKProductLocalizedPrice.h"

#include "platform/foundation/Log.h"
#include "platform/store/PriceFormat.h"

namespace services::purchase {

std::string localizedPrice(const platform::store::Product& product) {
    if (auto text = platform::store::formatCurrency(product.price, product.priceLocale))
        return *text;
    platform::logf(platform::LogLevel::Warn, "localizedPrice: price \"%s\" of %s is not a number",
                   product.price.c_str(), product.productIdentifier.c_str());
    return product.price;
}

}  // namespace services::purchase
