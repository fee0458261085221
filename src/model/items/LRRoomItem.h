// One room as the hall lists it: id, node, name, picture, head counts,
// room-server address, lock and display flags. LRCurrentRoomItem (the room
// the user is in) is a subclass.
//
// Threads: written by the services (the current room by the room manager on
// the room network thread), read by the screens on the main thread; every
// field is a Property.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "model/items/ItemConventions.h"
#include "model/items/LRBaseItem.h"
#include "model/items/XmlElement.h"

class LRRoomItem : public LRBaseItem {
  public:
    LRRoomItem() { initBase(); }
    void initBase();

    model::Property<int64_t> ID{0};
    model::Property<int64_t> themeID{0};  // the hall node the room belongs to
    model::Property<model::OptionalText> name;
    model::Property<model::OptionalText> adress;  // no initialiser fills it
    model::Property<std::string> password;        // typed for a locked room
    model::Property<model::OptionalText> picURL;
    model::Property<int> maxUser{0};
    model::Property<int> curUser{0};
    model::Property<int> port{0};
    model::Property<bool> isLock{false};
    model::Property<std::string> ipString;  // dotted room-server address
    model::Property<bool> isHide{false};
    model::Property<bool> isSupport{false};
    model::Property<bool> isRecommend{false};  // from a node's recommended rooms

    // A recommended-room element: "id", "name" (converted), "max_users",
    // "pic", "usercount", "property" (bit value 2: locked).
    void initWithXML(const model::XmlElement& e);
    // A room element and the picture element of the same index (nullptr
    // when the answer has none: the room gets no picture).
    void initWithXML(const model::XmlElement& e, const model::XmlElement* pic);
    // A room object of a JSON answer.
    void initWithDic(const nlohmann::json& dic);
    void initWithRoomID(int64_t id, model::OptionalText roomName);
    void initWithRoomItem(const LRRoomItem& other);
    // "port", "ip", "lock", "cur_user" of a dynamic-information object.
    void setValuesWithAnyamicDic(const nlohmann::json& dic);

    // isEqual: the same room id; nothing else is compared.
    bool sameRoom(const LRRoomItem& other) const { return ID.get() == other.ID.get(); }
    // The hall's room order: unlocked first, then more users first.
    model::Ordering sortRoomListSelector(const LRRoomItem& other) const;
    static bool sortsBefore(const std::shared_ptr<LRRoomItem>& a,
                            const std::shared_ptr<LRRoomItem>& b);

    std::string roomcurUserNumAndMaxNumUser() const;  // "［12人］ " or ""
    std::string idString() const;
    std::string description() const;
    void openLock() {}
};
