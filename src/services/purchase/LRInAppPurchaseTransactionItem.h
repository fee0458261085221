// One paid purchase the pay server has not yet answered for: the store's
// receipt and transaction identifier, the buyer's user id, the room he was in
// and the package's product identifier. Kept in the Documents archive of
// unconfirmed transactions until the pay server accepts or finally refuses it.
//
// Archive ("LRInAppPurchaseTransactionItem", keyed): "paymentTransaction"
// (bytes), "transactionID", "productIdentifier" (texts), "userID" and
// "hallID" (64-bit integers); a missing key reads back empty or 0. The form
// without keys is the same fields in the order receipt, transaction
// identifier, product identifier, userID, hallID.
//
// Threads: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/items/LRBaseItem.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Value.h"

class LRInAppPurchaseTransactionItem : public LRBaseItem, public platform::Archivable {
  public:
    static constexpr const char* kArchiveClassName = "LRInAppPurchaseTransactionItem";

    LRInAppPurchaseTransactionItem() = default;

    platform::Bytes transactionReciept;
    std::string transactionID;
    int64_t userID = 0;
    int64_t hallID = 0;
    std::string theproductIdentifier;

    void setUserID(int64_t v) { userID = v; }
    void setHallID(int64_t v) { hallID = v; }

    std::string archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(platform::KeyedEncoder& coder) const override;
    static std::shared_ptr<LRInAppPurchaseTransactionItem> initWithCoder(
        const platform::KeyedDecoder& coder);

    // The form without keys: the five fields as a list, in archive order.
    platform::Value::Array encodeUnkeyed() const;
    // Nullptr when the list is not five fields of the right kinds.
    static std::shared_ptr<LRInAppPurchaseTransactionItem> initWithUnkeyed(
        const platform::Value::Array& fields);

    // Makes sure the class is registered with the shared archive registry
    // (its static registration may be dropped by the linker otherwise).
    static void registerArchiveClass();
};
