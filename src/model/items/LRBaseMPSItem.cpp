/*
 * Stores the fields of one push message as the base parser delivers each element's text; the type
 * taken from msg_type decides which later elements are kept, so an src_id arriving while the type
 * is 0 is ignored.
 */
#include "model/items/LRBaseMPSItem.h"

#include "model/items/JsonValues.h"

void LRBaseMPSItem::parserFoundCharacters(const std::string& text) {
    const auto element = elementName();
    if (!element) return;
    if (*element == "msg_type") {
        const int64_t t = model::json::int64Value(text);
        if (t >= 0 && t <= 5) mpsType.set(static_cast<int>(t));
    }
    const int type = mpsType;
    if (type == kTextNotice && *element == "msg_text") {
        messageText.set(text);
    } else if (type == kCurrencyGain && *element == "src_id") {
        userID.set(model::json::int64Value(text));
    } else if (type == kCurrencyGain && *element == "gain_value") {
        values.set(model::json::int64Value(text));
    }
}
