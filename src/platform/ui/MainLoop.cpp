#include "platform/ui/MainLoop.h"

#include <atomic>

namespace ui {

namespace {
// Read from any thread (a frame handed over posts to the loop installed now).
std::atomic<platform::RunLoop*> installed{nullptr};
}  // namespace

platform::RunLoop& mainLoop() {
    platform::RunLoop* loop = installed.load();
    return loop ? *loop : platform::RunLoop::main();
}

void setMainLoop(platform::RunLoop* loop) {
    installed.store(loop);
}

int64_t nowMs() {
    return mainLoop().clock().nowMs();
}

double nowSeconds() {
    return double(nowMs()) / 1000.0;
}

}  // namespace ui
