// A reachability back end that tests and tools script: the flags it answers
// and the change notices it sends. Thread-safe.
#pragma once

#include "model/device/Reachability.h"
#include "platform/foundation/Mutex.h"

namespace model {

class FakeReachability final : public ReachabilityBackend {
  public:
    void setFlags(std::optional<uint32_t> flags);
    void setAnyAddressFlags(std::optional<uint32_t> flags);
    void setStartSucceeds(bool ok);
    // Calls the change handler with these flags now, on the calling thread
    // (which stands for the back end's thread). False when not started.
    bool notify(uint32_t flags);
    bool started() const;

    std::optional<uint32_t> flags() override;
    std::optional<uint32_t> anyAddressFlags() override;
    bool start(ChangeHandler onChange) override;
    void stop() override;

  private:
    mutable platform::Mutex mutex_;
    std::optional<uint32_t> flags_ GUARDED_BY(mutex_) = kReachabilityReachable;
    std::optional<uint32_t> anyFlags_ GUARDED_BY(mutex_) = kReachabilityReachable;
    bool startOk_ GUARDED_BY(mutex_) = true;
    ChangeHandler handler_ GUARDED_BY(mutex_);
};

}  // namespace model
