// The room the logged-in user is in: made from the hall's room item when a
// room login starts, held by the current user, dropped when the room is left.
//
// Threads: filled by the room network thread, read by engine threads and the
// main thread; each shared list is guarded by a lock of its own.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "model/items/LRRoomItem.h"

class LRCurrentRoomItem : public LRRoomItem {
  public:
    // Starts from the hall's room: its fields, and every list empty.
    void initWithRoomItem(const LRRoomItem& room);

    // A room-information answer: address, port, lock and the room's name.
    void setValueWithDic(const nlohmann::json& dic);

    // The room-address answer, read by parse() over receivedData.
    void parserDidStartElement(const std::string& name,
                               const model::XmlAttributes& attributes) override;
    void parserFoundCharacters(const std::string& text) override;
};
