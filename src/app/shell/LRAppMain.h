// The program: roomclient [--config FILE] [--headless --out DIR [--no-tour]
// [--seconds N]]. With a display it opens the application's 1024x768 window
// on the main run loop; headless it runs the same application on the test
// kit and writes a picture of each screen it shows into DIR.
#pragma once

#include "platform/app/URLOpener.h"

namespace ui {
class Application;
}

int roomclientMain(int argc, char** argv);

// What this desktop gives the application object: links open in the
// person's browser (http and https only, through the launcher given; none:
// xdg-open), and no push service, so registering for remote notifications
// fails and no device token is stored or sent.
void installDesktopServices(ui::Application& app,
                            platform::DesktopURLOpener::Launcher launcher = {});
