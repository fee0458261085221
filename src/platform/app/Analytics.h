// The analytics client the application reports to. This platform has no
// analytics library, so the client keeps what it was told (read by tests and
// the tools) and logs a line when it starts. The application key
// is a secret: kept, never logged.
//
// Threads: any; every field is guarded.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Mutex.h"

namespace platform {

class Analytics {
  public:
    struct Start {
        std::string appKey;
        int reportPolicy = 0;
        std::string channel;
    };

    static Analytics& shared();

    void start(const std::string& appKey, int reportPolicy, const std::string& channel);
    void setVersion(const std::string& version);

    // A named event (a recharge made on a web page, "RECHARGE_SUC"), kept in
    // the order told.
    void event(const std::string& name);
    std::vector<std::string> events() const;

    std::optional<Start> started() const;
    std::string version() const;
    // Tests: back to never started.
    void reset();

  private:
    mutable Mutex mutex_;
    std::optional<Start> start_ GUARDED_BY(mutex_);
    std::string version_ GUARDED_BY(mutex_);
    std::vector<std::string> events_ GUARDED_BY(mutex_);
};

}  // namespace platform
