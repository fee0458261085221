/*
 * Keeps one process-wide set of services behind a mutex, hands out copies of it, and derives a
 * numeric guest id from a device identifier. A caller's partial set goes through completed(),
 * which fills its gaps from shared(). Because copies are handed out, a later setShared() does not
 * reach sets already taken.
 */
#include "model/current/LRCurrentUserServices.h"

#include <cstdio>
#include <memory>

#include "model/text/StringCategory.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace {

platform::Mutex& servicesMutex() {
    static platform::Mutex m;
    return m;
}

std::unique_ptr<LRCurrentUserServices>& installed() {
    static std::unique_ptr<LRCurrentUserServices> s;
    return s;
}

LRCurrentUserServices processDefaults() {
    LRCurrentUserServices s;
    s.utility = &LRUitily::defaultUitily();
    s.deviceIdentifier = [] {
        return platform::DeviceInfo::shared().uniqueGlobalDeviceIdentifier();
    };
    s.isWWANStatu = [] { return LRUitily::defaultUitily().isWWANStatu(); };
    s.mainLoop = &platform::RunLoop::main();
    s.notifications = &platform::NotificationCenter::defaultCenter();
    return s;
}

}  // namespace

LRCurrentUserServices LRCurrentUserServices::shared() {
    {
        // The copy for the caller is made while the lock is still held, so setShared() cannot
        // replace the set halfway through it. The defaults are built after the lock is released.
        platform::MutexLock lock(servicesMutex());
        if (installed()) return *installed();
    }
    return processDefaults();
}

void LRCurrentUserServices::setShared(LRCurrentUserServices services) {
    platform::MutexLock lock(servicesMutex());
    installed() = std::make_unique<LRCurrentUserServices>(std::move(services));
}

LRCurrentUserServices LRCurrentUserServices::completed() const {
    LRCurrentUserServices s = *this;
    if (s.utility && s.deviceIdentifier && s.mainLoop && s.notifications) return s;
    LRCurrentUserServices base = shared();
    if (!s.utility) s.utility = base.utility;
    if (!s.deviceIdentifier) s.deviceIdentifier = base.deviceIdentifier;
    if (!s.mainLoop) s.mainLoop = base.mainLoop;
    if (!s.notifications) s.notifications = base.notifications;
    if (!s.userLoginType) s.userLoginType = base.userLoginType;
    if (!s.OnRefreshThemeList) s.OnRefreshThemeList = base.OnRefreshThemeList;
    if (!s.isWWANStatu) s.isWWANStatu = base.isWWANStatu;
    if (!s.getFlowAudio) s.getFlowAudio = base.getFlowAudio;
    if (!s.getFlowVideo) s.getFlowVideo = base.getFlowVideo;
    return s;
}

namespace model {

uint32_t guestTextHash(std::string_view text) {
    // Without this return the empty text would hash to the offset basis, and an empty identifier
    // would give 909216613 instead of 9090.
    if (text.empty()) return 0;
    uint32_t h = 2166136261u;
    // Bytes are read as unsigned char so that those from 0x80 up are not sign-extended into the
    // high bits of h.
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

int64_t guestUserIDOf(const std::string& deviceIdentifier) {
    const std::string digest = deviceIdentifier.empty() ? std::string() : MD5(deviceIdentifier);
    char text[32];
    std::snprintf(text, sizeof text, "909%u", static_cast<unsigned>(guestTextHash(digest)));
    std::string id(text);
    // A hash of 2166136261 prints as "9092166136261" and is cut to 909216613, so at most the first
    // six digits of the hash count.
    if (id.size() > 9) id.resize(9);
    return std::stoll(id);
}

}  // namespace model
