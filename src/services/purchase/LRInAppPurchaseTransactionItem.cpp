/*
 * Stores one purchase in two forms, a keyed archive and a plain five-field list, and rebuilds it
 * from either. The writer and reader of each form mirror each other, so a key or position changed
 * in one must change in the other. A factory registered under the class name lets the shared
 * registry rebuild an item through initWithCoder. Keyed reading fills gaps with defaults, while
 * list reading is all or nothing.
 */
#include "services/purchase/LRInAppPurchaseTransactionItem.h"

namespace {
platform::ArchiveClassRegistration registration(
    LRInAppPurchaseTransactionItem::kArchiveClassName,
    [](const platform::KeyedDecoder& d) -> std::shared_ptr<platform::Archivable> {
        return LRInAppPurchaseTransactionItem::initWithCoder(d);
    });
}  // namespace

void LRInAppPurchaseTransactionItem::registerArchiveClass() {
    // Returns early when the static registration above or an earlier call has already entered the
    // class, so repeated calls do not register it twice.
    if (platform::ArchiveRegistry::shared().isRegistered(kArchiveClassName)) return;
    platform::ArchiveRegistry::shared().registerClass(
        kArchiveClassName,
        [](const platform::KeyedDecoder& d) -> std::shared_ptr<platform::Archivable> {
            return initWithCoder(d);
        });
}

void LRInAppPurchaseTransactionItem::encodeWithCoder(platform::KeyedEncoder& coder) const {
    coder.encode("paymentTransaction", platform::Value(transactionReciept));
    coder.encodeString("transactionID", transactionID);
    coder.encodeString("productIdentifier", theproductIdentifier);
    coder.encodeInt64("userID", userID);
    coder.encodeInt64("hallID", hallID);
}

std::shared_ptr<LRInAppPurchaseTransactionItem> LRInAppPurchaseTransactionItem::initWithCoder(
    const platform::KeyedDecoder& coder) {
    auto item = std::make_shared<LRInAppPurchaseTransactionItem>();
    // A missing key, or a value that holds no bytes, leaves the receipt empty instead of failing
    // the whole item.
    if (const auto* v = coder.value("paymentTransaction"); v && v->data())
        item->transactionReciept = *v->data();
    item->transactionID = coder.decodeString("transactionID").value_or("");
    item->theproductIdentifier = coder.decodeString("productIdentifier").value_or("");
    item->userID = coder.decodeInt64("userID");
    item->hallID = coder.decodeInt64("hallID");
    return item;
}

platform::Value::Array LRInAppPurchaseTransactionItem::encodeUnkeyed() const {
    return {platform::Value(transactionReciept), platform::Value(transactionID),
            platform::Value(theproductIdentifier), platform::Value(userID),
            platform::Value(hallID)};
}

std::shared_ptr<LRInAppPurchaseTransactionItem> LRInAppPurchaseTransactionItem::initWithUnkeyed(
    const platform::Value::Array& f) {
    // The size is tested first so that the indexing stays in range, and the kinds before the
    // dereferences below.
    if (f.size() != 5 || !f[0].isData() || !f[1].isString() || !f[2].isString() || !f[3].isInt() ||
        !f[4].isInt())
        return nullptr;
    auto item = std::make_shared<LRInAppPurchaseTransactionItem>();
    item->transactionReciept = *f[0].data();
    item->transactionID = *f[1].string();
    item->theproductIdentifier = *f[2].string();
    item->userID = f[3].toInt();
    item->hallID = f[4].toInt();
    return item;
}
