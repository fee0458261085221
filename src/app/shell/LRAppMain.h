// The program: roomclient [--config FILE] [--headless --out DIR [--no-tour]
// [--seconds N]]. With a display it opens the application's 1024x768 window
// on the main run loop; headless it runs the same application on the test
// kit and writes a picture of each screen it shows into DIR.
#pragma once

int roomclientMain(int argc, char** argv);
