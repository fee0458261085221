// The statistics reporter: tells the statistics host once that the
// application was installed (until the host acknowledges it with "1"), and how
// long a newly registered user stayed in rooms (the online time, signed).
//
// Threads: start() is called on the room network thread; everything else on
// the main loop. startDate and validTime are only touched under lock_.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"
#include "services/web/LRWebClientDelegate.h"

namespace platform {
class Clock;
class Settings;
class UserDefaults;
}  // namespace platform

namespace services::web {
class LRWebClientManager;
}

namespace services::stats {

struct PromotionEnvironment {
    services::web::LRWebClientManager* hub = nullptr;
    platform::UserDefaults* defaults = nullptr;  // "PROMOTION_SETUPDATE"
    const platform::Clock* clock = nullptr;      // stays and the first-launch date
    std::function<bool()> networkUsable;         // examineNetWorkStatus
    // uniqueGlobalDeviceIdentifier (also the "macaddress").
    std::function<std::string()> deviceIdentifier;
    // The parent and child channel ids of the settings.
    std::function<std::pair<std::string, std::string>()> channelIds;
    std::string statisticsKey;  // signs the online-time report; a secret
    std::string clientId;       // the client's 19-digit identifier at the host
    std::string version = "3.0.911.0";
    int productId = 19;
    int64_t syncTimeoutMs = 3000;
    int syncRetries = 1;

    // The keys, identifier and time-out from the settings.
    void readSettings(const platform::Settings& settings);
};

class LRPromotionManager : public services::web::LRWebClientHTTPDelegate,
                           public std::enable_shared_from_this<LRPromotionManager> {
  public:
    static constexpr const char* kSetupDateKey = "PROMOTION_SETUPDATE";

    explicit LRPromotionManager(PromotionEnvironment env);

    // The process's reporter on the process hub, defaults and settings.
    static std::shared_ptr<LRPromotionManager> defaultManager();

    // The first launch: now, stored under "PROMOTION_SETUPDATE".
    void setup();
    // The install report, while a first-launch date is stored.
    void sendSetuptime();
    // A stay in a room begins (a new account only).
    void start();
    // The stay ends; its seconds join validTime.
    void stop();
    // The online-time report; sync: blocking, on the calling thread.
    void sendPromotion(bool sync);
    std::string setupDateString() const;
    // The blocking request (GET without form values).
    void API(const std::string& url, const std::optional<services::web::FormValues>& parameters,
             const std::string& method);

    void receiveData(const services::web::LRWebNotification& notification) override;
    void receiveErro(const services::web::LRWebNotification& notification) override {}

    bool isReport = false;
    std::optional<platform::Date> setupDate;
    double validTime() const;
    bool isStaying() const;

    // The report URLs as they are built (before the hub escapes them).
    std::string installUrl() const;
    std::string onlineTimeUrl(int64_t userId, double seconds) const;

  private:
    bool currentUserIsNew() const;

    PromotionEnvironment env_;
    mutable platform::Mutex lock_;
    std::optional<int64_t> startDate_ GUARDED_BY(lock_);  // monotonic ms
    double validTime_ GUARDED_BY(lock_) = 0;
};

// "%.f" of a number of seconds: to the nearest whole second.
std::string wholeSeconds(double seconds);

}  // namespace services::stats

namespace services::web {
struct LRWebClientCollaborators;
}

namespace services::stats {

// The hub's launch and termination hooks answered by this reporter: setup,
// sendSetuptime and sendPromotion.
void installPromotionHooks(services::web::LRWebClientCollaborators& hooks,
                           const std::shared_ptr<LRPromotionManager>& manager);

}  // namespace services::stats
