/*
 * Answers the tile's questions by forwarding them to the utility object, and holds the installed
 * environment in one slot that both shared and setShared reach through installed().
 */
#include "app/widgets/LRShowVideoViewEnvironment.h"

#include "model/items/LRMicInfoItem.h"
#include "model/utility/LRUitily.h"

namespace {

// The static is built on the first call. Returning a reference lets setShared replace the very
// pointer that shared reads.
std::shared_ptr<LRShowVideoViewEnvironment>& installed() {
    static std::shared_ptr<LRShowVideoViewEnvironment> env;
    return env;
}

}  // namespace

bool LRShowVideoViewEnvironment::getUserSwitchViedoIndex() {
    return LRUitily::defaultUitily().getUserSwitchViedoIndex();
}

bool LRShowVideoViewEnvironment::isWWANStatu() {
    return LRUitily::defaultUitily().isWWANStatu();
}

bool LRShowVideoViewEnvironment::getStopReceiveVideoWhenWWAN() {
    return LRUitily::defaultUitily().getStopReceiveVideoWhenWWAN();
}

bool LRShowVideoViewEnvironment::isNotUserItem(int64_t userId) {
    return LRUitily::defaultUitily().isNotUserItem(userId);
}

std::shared_ptr<LRUserItem> LRShowVideoViewEnvironment::speakerOfMic(const LRMicInfoItem& mic) {
    return mic.speakerUserItem;
}

std::shared_ptr<LRShowVideoViewEnvironment> LRShowVideoViewEnvironment::shared() {
    auto& env = installed();
    // An empty slot is filled here, so after setShared(nullptr) the next call builds the defaults
    // afresh.
    if (!env) env = std::make_shared<LRShowVideoViewEnvironment>();
    return env;
}

void LRShowVideoViewEnvironment::setShared(std::shared_ptr<LRShowVideoViewEnvironment> env) {
    installed() = std::move(env);
}
