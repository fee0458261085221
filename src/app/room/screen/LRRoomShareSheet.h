// What the room screen hands the social-sharing component: the presenting
// screen, the component's app key, the text and picture to share, the
// platforms in the order the sheet lists them, and the platforms the app
// adds itself (each with the handler a tap on its icon runs, given the
// presenting screen).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"

namespace ui {
class ViewController;
}

struct LRRoomSharePlatform {
    std::string name;         // "faceb", "twitte"
    std::string displayName;  // "facebook", "twitter"
    std::string iconName;     // the component's icon of that service
    std::function<void(const std::shared_ptr<ui::ViewController>& presenter)> onClick;
};

struct LRRoomShareSheet {
    std::weak_ptr<ui::ViewController> presenter;
    std::string appKey;
    std::string text;
    gfx::ImagePtr image;  // null: none
    std::vector<std::string> platforms;
    std::vector<LRRoomSharePlatform> customPlatforms;
    // The WeChat message type of the component's extended configuration.
    int weChatMessageType = 2;
};
