#include "model/current/LRCurrentRoomItem.h"

#include "model/items/ItemText.h"
#include "model/items/JsonValues.h"
#include "model/text/TextServices.h"

namespace mj = model::json;

namespace {
// The room-property value of a locked room in the room-address answer.
constexpr int kLockedRoomProperty = 71;
}  // namespace

void LRCurrentRoomItem::initWithRoomItem(const LRRoomItem& room) {
    LRRoomItem::initWithRoomItem(room);
}

void LRCurrentRoomItem::setValueWithDic(const nlohmann::json& dic) {
    const auto& ip = mj::member(dic, "ip");
    ipString.set(ip.is_string() ? ip.get<std::string>() : ip.is_null() ? std::string() : ip.dump());
    port.set(mj::intAt(dic, "port"));
    isLock.set(mj::boolAt(dic, "lock"));
    name.set(model::convertedText(model::textOrEmpty(mj::textAt(dic, "roomName"))));
}

void LRCurrentRoomItem::parserDidStartElement(const std::string& name,
                                              const model::XmlAttributes& attributes) {
    LRRoomItem::parserDidStartElement(name, attributes);
}

void LRCurrentRoomItem::parserFoundCharacters(const std::string& text) {
    const auto element = elementName();
    if (!element) return;
    if (*element == "addr") {
        ipString.set(model::exchangeIpToLongValue(text));
    } else if (*element == "port") {
        port.set(mj::intValue(text));
    } else if (*element == "property") {
        if (mj::intValue(text) == kLockedRoomProperty) isLock.set(true);
    }
    // "plugin" and every other element are ignored.
}
