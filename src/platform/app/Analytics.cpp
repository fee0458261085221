/*
 * Keeps what the application reports in memory under one mutex and hands it back as copies. A
 * second start replaces the first, while events pile up in order until a reset clears everything.
 */
#include "platform/app/Analytics.h"

#include "platform/foundation/Log.h"

namespace platform {

Analytics& Analytics::shared() {
    static Analytics analytics;
    return analytics;
}

void Analytics::start(const std::string& appKey, int reportPolicy, const std::string& channel) {
    // Registered before the key is stored or anything is logged; the log line below names only the
    // policy and the channel.
    registerSecret(appKey);
    {
        // The inner scope releases mutex_ before the log call, so no thread waits on it while a
        // line is written.
        MutexLock lock(mutex_);
        start_ = Start{appKey, reportPolicy, channel};
    }
    RC_LOGI("Analytics: started, report policy %d, channel \"%s\"", reportPolicy, channel.c_str());
}

void Analytics::setVersion(const std::string& version) {
    MutexLock lock(mutex_);
    version_ = version;
}

void Analytics::event(const std::string& name) {
    {
        MutexLock lock(mutex_);
        events_.push_back(name);
    }
    RC_LOGI("Analytics: event \"%s\"", name.c_str());
}

std::vector<std::string> Analytics::events() const {
    MutexLock lock(mutex_);
    return events_;
}

std::optional<Analytics::Start> Analytics::started() const {
    MutexLock lock(mutex_);
    return start_;
}

std::string Analytics::version() const {
    MutexLock lock(mutex_);
    return version_;
}

void Analytics::reset() {
    MutexLock lock(mutex_);
    start_.reset();
    version_.clear();
    events_.clear();
}

}  // namespace platform
