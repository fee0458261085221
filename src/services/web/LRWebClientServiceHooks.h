// What the hall, room-list and app services of the hub hand on to the
// managers around it (the room bridge, the media bridge) and read from the
// utility (Documents files and archives). Each hook may be left empty: the
// call is then skipped, with a debug line.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

class LRUitily;

namespace services::web {

struct LRWebClientServiceHooks {
    // The room bridge: the room address is in the current room, log in now;
    // or the address could not be had (the localised reason).
    std::function<void()> enterRoom;
    std::function<void(const std::string& reason)> onGetRoomLoginInfoFailed;
    // The media bridge: the hall information text (nullopt: failed), the
    // media-server list text (nullopt: failed), the ISP code.
    std::function<void(const std::optional<std::string>& text)> OnGetRoomMicCifInfo;
    std::function<void(const std::optional<std::string>& text)> OnGetRoomAvsAdress;
    std::function<void(int networkType)> OnCheckNetWorkType;
    // Documents files of the utility object.
    std::function<bool(std::string_view data, std::string_view name)> saveFileAtDocmuent;
    // Copies the resource file into Documents under that name unless one is there.
    std::function<bool(std::string_view resource, std::string_view type, std::string_view name)>
        moveResourceToDocuments;
    // JSON archives of Documents ("path_activityList").
    std::function<void(const nlohmann::json& list, std::string_view name)> recodeListAtDocuments;
    std::function<std::optional<nlohmann::json>(std::string_view name)> localListWithFileName;
    // Whether downloaded bytes are a readable word file (count and checksum);
    // unset: every answer of status 200 is taken.
    std::function<bool(std::string_view bytes)> wordFileReadable;
    // The recharge signing key shared with the recharge host (a secret).
    std::string rechargeKey;
    // A localised text of the application (the default text when unset).
    std::function<std::string(const std::string& key, const std::string& defaultText)>
        localizedString;
};

// The hooks served by the utility object (files, archives, texts) and the
// keyword filter's word-file check with the shared cipher key.
void installServiceUtilityHooks(LRWebClientServiceHooks& hooks, LRUitily& utility,
                                const std::string& cipherKey);

}  // namespace services::web
