// Purchases: the pay server's answers as the manager reads them (the object,
// its texts, integers and product list), and the saved transactions read
// back from their archive. The first byte picks which.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/KeyedArchive.h"
#include "services/purchase/LRInAppPurchaseTransactionItem.h"
#include "services/purchase/PayAnswers.h"

namespace sp = services::purchase;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 256 * 1024) return 0;
    static const bool registered = (LRInAppPurchaseTransactionItem::registerArchiveClass(), true);
    (void)registered;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        if (auto v = platform::unarchiveFromString(rest)) {
            if (const auto* list = v->array())
                for (const auto& e : *list)
                    if (auto t = e.object<LRInAppPurchaseTransactionItem>())
                        (void)t->transactionID.size();
        }
        return 0;
    }
    const auto answer = sp::parseObject(rest);
    for (const char* key : {"transaction_id", "result", "reason", "reason_type", "reason_content",
                            "balance", "userid"}) {
        (void)sp::textOf(answer, key);
        (void)sp::intOf(answer, key);
    }
    if (answer.is_object() && answer.contains("list") && answer["list"].is_array())
        for (const auto& id : answer["list"])
            if (id.is_string()) (void)id.get_ref<const std::string&>().size();
    return 0;
}
