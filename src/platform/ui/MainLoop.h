// The run loop the UI layer's timers and animations read: the process's main
// loop unless a host (the headless test app, the SDL window) installs its own.
//
// Thread: the main thread; mainLoop() may also be asked from any thread (to
// post to it).
#pragma once

#include "platform/foundation/RunLoop.h"

namespace ui {

platform::RunLoop& mainLoop();
// Null restores the process's main loop.
void setMainLoop(platform::RunLoop* loop);
// Seconds on the main loop's clock.
double nowSeconds();
int64_t nowMs();

}  // namespace ui
