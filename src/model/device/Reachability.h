// Network reachability as flags, and the back ends that read and watch them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace model {

inline constexpr uint32_t kReachabilityReachable = 2;
inline constexpr uint32_t kReachabilityConnectionRequired = 4;
inline constexpr uint32_t kReachabilityIsWWAN = 0x40000;

// The network type of a set of flags as a probe reads it: 1 when reachable
// without a connection step, else 0.
int probedNetworkType(uint32_t flags);
// The value a change notice carries: 0, 1, or 2 when reachable over cellular.
int changedNetworkType(uint32_t flags);

class ReachabilityBackend {
  public:
    using ChangeHandler = std::function<void(uint32_t flags)>;
    virtual ~ReachabilityBackend() = default;
    // The flags for the watched target now; nullopt when they cannot be read.
    virtual std::optional<uint32_t> flags() = 0;
    // The flags for the address 0.0.0.0 (the "any network" probe).
    virtual std::optional<uint32_t> anyAddressFlags() { return flags(); }
    // Calls onChange with the new flags, from the back end's own thread,
    // whenever they change; false when watching cannot start.
    virtual bool start(ChangeHandler onChange) = 0;
    // Returns once no call of onChange is running or will run.
    virtual void stop() = 0;
};

}  // namespace model
