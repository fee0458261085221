// The hall's answers of the web stand-in, written as the services send
// them: the room-list documents (category tree, rooms with pictures, online
// counts, recommended rooms, search, room address, guesses, top list) in
// GB 18030 XML, the recommended rooms, activities and popular anchors in
// GB 18030 JSON, the update offer and the ISP line. Installed over the small
// service's answers of the same paths.
#pragma once

#include "localservice/web/SmallWebService.h"
#include "localservice/web/WebStandin.h"

namespace ls::web {

void installHallService(WebStandin& standin, const SmallServiceConfig& config);

// The room-list answer of one request (any query of the list path).
Answer hallListAnswer(const SmallServiceConfig& config, const LoggedRequest& request);

}  // namespace ls::web
