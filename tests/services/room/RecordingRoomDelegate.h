// A room-bridge delegate that records what it is told, one line per call.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "services/room/LRRoomWebClientDelegate.h"

namespace rctest {

// Lines of what the screen was told; each must arrive on the main loop.
class RecordingRoomDelegate : public services::room::LRRoomWebClientDelegate {
  public:
    explicit RecordingRoomDelegate(platform::RunLoop& loop) : loop_(loop) {}
    void OnNeedInputRoomPassword() override { add("OnNeedInputRoomPassword"); }
    void OnLoginRoomSucc() override { add("OnLoginRoomSucc"); }
    void OnLoginRoomFailed(int code, const std::optional<std::string>& error) override {
        add("OnLoginRoomFailed " + std::to_string(code) + " " +
            (error ? "[" + *error + "]" : "nil"));
    }
    void OnExceptionInfo(const std::string& info, int type) override {
        add("OnExceptionInfo [" + info + "] " + std::to_string(type));
    }
    void OnUserListRefresh() override { add("OnUserListRefresh"); }

    std::vector<std::string> lines;
    int offMain = 0;

  protected:
    void add(std::string line) {
        if (!loop_.isLoopThread()) ++offMain;
        lines.push_back(std::move(line));
    }

  private:
    platform::RunLoop& loop_;
};

}  // namespace rctest
