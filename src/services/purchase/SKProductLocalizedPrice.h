// The store product's price as display text, in the currency style of the
// product's own price locale (not the device's): "¥12.00", "$0.99", "0,99 €".
// Any thread.
#pragma once

#include <string>

#include "platform/store/Store.h"

namespace services::purchase {

// The price text; the price as the store gave it when it is not a number.
std::string localizedPrice(const platform::store::Product& product);

}  // namespace services::purchase
