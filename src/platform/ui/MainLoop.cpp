#include "platform/ui/MainLoop.h"

namespace ui {

namespace {
platform::RunLoop* installed = nullptr;
}

platform::RunLoop& mainLoop() {
    return installed ? *installed : platform::RunLoop::main();
}

void setMainLoop(platform::RunLoop* loop) {
    installed = loop;
}

int64_t nowMs() {
    return mainLoop().clock().nowMs();
}

double nowSeconds() {
    return double(nowMs()) / 1000.0;
}

}  // namespace ui
