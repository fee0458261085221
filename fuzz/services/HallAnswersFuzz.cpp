// The hall answers as the hub reads them: every element path of the
// room-list documents, rooms from halls, the room address from the XML
// answer and from the address text, the ISP line and the activity list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/items/LRRoomItem.h"
#include "services/web/HallAnswers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    namespace hall = services::web::hall;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (auto root = model::parseXmlDocument(bytes)) {
        const std::vector<std::vector<std::string_view>> paths = {
            {"table_list_index", "service", "node"},
            {"dynamic_node"},
            {"dynamic_node", "room_node"},
            {"dynamic_node", "room_node", "pic"},
            {"node_users", "node"},
            {"node_users", "node", "room_node"},
            {"find_room", "hall"},
            {"guess", "hall"},
            {"top", "hall"}};
        for (const auto& p : paths) {
            auto list = hall::selectPath(root, p);
            auto rooms = hall::roomsOfHalls(&list, true);
            if (rooms)
                for (auto& r : *rooms) (void)r->description();
        }
        for (auto& node : root->elementsNamed("node"))
            for (auto& h : node->elementsNamed("hall")) {
                LRRoomItem room;
                room.initWithXML(*h);
            }
        (void)hall::roomAddressOf(root);
    }
    (void)hall::roomAddressOfText(bytes);
    (void)hall::ispCodeOf(bytes);
    if (auto json = hall::jsonOf(bytes, "fuzz")) {
        if (auto sorted = hall::sortedActivities(*json)) (void)hall::hasNewActivity(*json, *sorted);
    }
    (void)hall::gb18030QueryEscape(bytes);
    return 0;
}
