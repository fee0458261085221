// The media bridge's way back to a media server it lost (engine event 5).
#include <algorithm>

#include "platform/foundation/Log.h"
#include "services/media/LRMediaWebclientManger.h"

namespace services::media {

using platform::LogLevel;

void LRMediaWebclientManger::OnMediaServerLost() {
    if (currentRoomID > 0) {
        // A preview is short and the screen that shows it starts it anew.
        platform::logf(LogLevel::Info,
                       "LRMediaWebclientManger: the preview's media server is lost");
        return;
    }
    if (!needQueryAvsSuc) return;  // no connection wanted (the room was left)
    if (rejoining_) return;        // already on the way back
    platform::logf(LogLevel::Warn,
                   "LRMediaWebclientManger: the media server is lost; joining again");
    isQueryAvsSuc = false;
    rejoining_ = true;
    rejoinAttempts_ = 0;
    rejoinServerSkip_ = 0;
    scheduleRejoin();
}

void LRMediaWebclientManger::scheduleRejoin() {
    const int shift = std::min(rejoinAttempts_, 5);
    const int64_t delay = std::min(kRejoinFirstDelayMs << shift, kRejoinMaxDelayMs);
    std::weak_ptr<LRMediaWebclientManger> weak = weak_from_this();
    rejoinTimer_ = main_.addTimer(delay, [weak] {
        if (auto self = weak.lock()) self->rejoinNow();
    });
}

void LRMediaWebclientManger::rejoinNow() {
    rejoinTimer_ = 0;
    if (!rejoining_ || !needQueryAvsSuc) {
        rejoining_ = false;
        return;
    }
    ++rejoinAttempts_;
    auto server = chooseServer(rejoinServerSkip_);
    const bool sameServer = server && isOpenAvsSuc && server->avsInet_aton() == joinedAddress_ &&
                            server->voicePort.get() == joinedPort_;
    platform::logf(LogLevel::Info, "LRMediaWebclientManger: join again, attempt %d%s",
                   rejoinAttempts_, sameServer ? "" : " (new session)");
    if (!sameServer) {
        // The engine keeps its first server for everything but the join: a
        // session is opened anew for another server.
        if (isOpenAvsSuc.exchange(false)) engine_.CloseAvsMedia();
        openAvsMedia();
    }
    queryConnAvs();
}

void LRMediaWebclientManger::rejoinResult(int result) {
    if (!rejoining_ || rejoinTimer_ != 0) return;
    if (result == 1) {
        platform::logf(LogLevel::Info, "LRMediaWebclientManger: joined again after %d attempt(s)",
                       rejoinAttempts_);
        rejoining_ = false;
        rejoinAttempts_ = 0;
        rejoinServerSkip_ = 0;
        return;
    }
    if (rejoinAttempts_ >= kMaxRejoinAttempts) {
        platform::logf(LogLevel::Warn,
                       "LRMediaWebclientManger: no media server after %d attempts; giving up",
                       rejoinAttempts_);
        rejoining_ = false;
        rejoinServerSkip_ = 0;
        return;
    }
    ++rejoinServerSkip_;
    scheduleRejoin();
}

void LRMediaWebclientManger::cancelRejoin() {
    if (rejoinTimer_ != 0) main_.cancelTimer(rejoinTimer_);
    rejoinTimer_ = 0;
    rejoining_ = false;
    rejoinAttempts_ = 0;
    rejoinServerSkip_ = 0;
}

}  // namespace services::media
