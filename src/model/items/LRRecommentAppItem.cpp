/*
 * Assembles app entries from parse events: the start tag of an app makes the entry from its
 * attributes, text fills its fields, and the end tag moves it to appList in document order.
 * recommentAppItem carries the open entry between these callbacks. A second, simpler parser keeps
 * two texts of the login answer.
 */
#include "model/items/LRRecommentAppItem.h"

#include "model/items/JsonValues.h"
#include "platform/foundation/Log.h"

void LRRecommentAppItem::initWithDic(const model::XmlAttributes& a) {
    // An absent attribute takes the same conversion as an empty one.
    ID = model::json::int64Value(attributeOf(a, "id").value_or(""));
    ascIndex = model::json::int64Value(attributeOf(a, "asc").value_or(""));
}

model::Ordering LRRecommentAppItem::sorAppListSelector(const LRRecommentAppItem& o) const {
    if (ascIndex == o.ascIndex) return model::Ordering::Same;
    return ascIndex < o.ascIndex ? model::Ordering::Ascending : model::Ordering::Descending;
}

std::string LRRecommentAppItem::description() const {
    return "ID: " + std::to_string(ID) + "\nascIndex: " + std::to_string(ascIndex) +
           "\nname: " + model::textOrEmpty(name) + "\npicUrl: " + model::textOrEmpty(picUrl) +
           "\ndownUrl: " + model::textOrEmpty(downUrl) +
           "\nintroducion: " + model::textOrEmpty(introducion);
}

void LRRecommentAppListParseItem::parserDidStartElement(const std::string& name,
                                                        const model::XmlAttributes& attributes) {
    // Records the name that parserFoundCharacters() asks for through elementName(); without this
    // call no text would be stored.
    LRBaseItem::parserDidStartElement(name, attributes);
    if (name == "app") {
        recommentAppItem = std::make_shared<LRRecommentAppItem>();
        recommentAppItem->initWithDic(attributes);
    }
}

void LRRecommentAppListParseItem::parserDidEndElement(const std::string& name) {
    if (name == "app" && recommentAppItem) {
        appList.push_back(recommentAppItem);
        // The base class delivers pending text before an end tag, so the entry is complete when
        // appended. Clearing the pointer makes later text outside an entry be ignored.
        recommentAppItem = nullptr;
    }
    LRBaseItem::parserDidEndElement(name);
}

void LRRecommentAppListParseItem::parserFoundCharacters(const std::string& text) {
    const auto element = elementName();
    // After an end tag there is no element name, so white space between the child elements stops
    // here.
    if (!element || !recommentAppItem) return;
    if (*element == "app_name") recommentAppItem->name = text;
    if (*element == "pic_url") recommentAppItem->picUrl = text;
    if (*element == "down_url") recommentAppItem->downUrl = text;
    if (*element == "intro") recommentAppItem->introducion = text;
}

void LRParseTolviAmountItem::parserFoundCharacters(const std::string& text) {
    const auto element = elementName();
    if (!element) return;
    if (*element == "user_id") userName = text;
    if (*element == "password") {
        platform::registerSecret(text);
        password = text;
    }
}
