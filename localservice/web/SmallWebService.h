// Answers of a small, coherent service for the demo and the drivers: two
// categories of rooms (one holds the local room of the room stand-in), the
// room address and hall information of each room, its media servers,
// recommended rooms, gifts, activities, recommended apps, popular anchors,
// rankings, an update offer, the ISP answer, statistics acknowledgements and
// passport answers. Texts the client reads as GB 18030 are sent so.
#pragma once

#include <cstdint>
#include <string>

#include "localservice/web/WebStandin.h"

namespace ls::web {

struct SmallServiceConfig {
    std::string roomHost = "127.0.0.1";
    uint16_t roomPort = 4100;
    std::string mediaHost = "127.0.0.1";
    uint16_t mediaPort = 7100;
    int64_t localRoomId = 10001;
    std::string offeredVersion = "3.1.0";
    // Where pictures and pages of the answers point.
    std::string pictureBase = "http://127.0.0.1:8080";
    // The folder of the generated artwork, where the gifts' pictures are
    // (empty: the gift pictures are not found).
    std::string artworkDir;
    // Rooms every search of the hall finds, made up in id order from 20000
    // (0: the rooms whose id or name match), for measuring long lists.
    int searchRooms = 0;
};

// Where the gift catalogue's pictures are served, under the picture base.
inline constexpr const char* kGiftPicturePath = "/rx/gift/";

// Installs the responders (scripts set later still take precedence).
void installSmallService(WebStandin& standin, const SmallServiceConfig& config);

// UTF-8 to GB 18030 (iconv); bytes that cannot be converted become "?".
std::string toGb18030(const std::string& utf8);
std::string fromGb18030(const std::string& gb);

}  // namespace ls::web
