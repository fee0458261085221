// The roads the journey asks the application to take by name where no
// screen offers the control yet (a router call, as the screen that lands
// will make it on a tap): entering the local room from the hall, the
// room's alerts, closing the popover or the modal screen in front, the
// in-app web page and the way back, leaving the room, logging out, and the
// guest time-out alert.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LRApplicationShell;

struct LRJourneyRoadOptions {
    // The local room of the service.
    int64_t roomId = 10001;
};

// Takes the road; false for an unknown name or a road that cannot start
// from the screen in front.
bool takeJourneyRoad(LRApplicationShell& shell, const std::string& name,
                     const LRJourneyRoadOptions& options = {});
std::vector<std::string> journeyRoadNames();
