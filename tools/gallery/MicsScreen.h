// The gallery's mics screen: the room's three mic tiles in the circle
// carousel (one cell per mic, mic 2 in the middle), each tile fed with its
// mic's frames the way the room screen feeds them from the media bridge's
// delegate, and a line under the ring that names the mic tapped last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/Window.h"

class DRNCircleView;
class LRMicVideoFeed;
class LRShowVideoView;

namespace ui {
class Label;
}

namespace gallery {

struct MicsScreen {
    static constexpr int kMics = 3;
    // The room's tile and the ring's middle.
    static constexpr double kTileWidth = 500;
    static constexpr double kTileHeight = 410;
    static constexpr double kRingCentreX = 510;
    static constexpr double kRingCentreY = 230;

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<DRNCircleView> ring;
    // Mic n's tile at n - 1; fixed once made, so any thread may read it.
    std::vector<std::shared_ptr<LRShowVideoView>> tiles;
    // The road from the bridge's delegate to the tiles.
    std::shared_ptr<LRMicVideoFeed> feed;
    std::shared_ptr<ui::Label> status;
    std::shared_ptr<void> keep;  // the ring's data source and delegate

    // The media bridge's delegate call (any thread, the engine's video
    // threads): the frame goes to mic `index`'s tile through the feed; other
    // indexes are dropped.
    void playMicVideo(const uint8_t* rgb, size_t length, int width, int height, int index) const;
    // Where a tile's middle is on the screen now.
    ui::Point tileCentre(int mic) const;
};

MicsScreen makeMicsScreen();

}  // namespace gallery
