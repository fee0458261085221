// The media leg of driver road: with the room's media servers and speakers in
// hand, joins the media server with the room token as the app does, opens the
// speakers' mics and waits until each has delivered pictures and PCM.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "RoomKernel/api/RoomCallbackRecords.h"

namespace driver {

struct RoadMediaServer {
    std::string name;
    std::string address;  // dotted IPv4
    uint16_t port = 0;
};

struct RoadMediaInput {
    int64_t userId = 0;
    int64_t roomId = 0;
    uint32_t token = 0;
    std::vector<RoadMediaServer> servers;
    std::vector<SpeakerInfo> speakers;
    int framesWanted = 5;
    int blocksWanted = 25;
    int waitMs = 15000;
};

// The server the app takes: the first without a name, else the first.
const RoadMediaServer* ChooseMediaServer(const std::vector<RoadMediaServer>& servers);

// Dotted text of an address as the room sends it: a number whose most
// significant byte is the first octet.
std::string MediaServerAddressText(uint32_t address);

// Prints one line per step through `line`; returns the steps that failed
// (empty when the media held). Closes the engine before it returns.
std::vector<std::string> RunRoadMedia(const RoadMediaInput& in,
                                      const std::function<void(const std::string&)>& line);

}  // namespace driver
