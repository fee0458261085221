// Reachability read from the interfaces and watched through a routing
// netlink socket (link and IPv4 address and route changes).
//
// Reachable: some interface other than the loopback is up, running and has
// an IPv4 address. Over cellular: every such interface is cellular (its name
// begins with one of the configured prefixes). The watch thread is the
// object's own; start() and stop() are called from one thread.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "model/device/Reachability.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/WakeEvent.h"

namespace model {

class NetlinkReachability final : public ReachabilityBackend {
  public:
    explicit NetlinkReachability(std::vector<std::string> cellularPrefixes);
    ~NetlinkReachability() override;

    std::optional<uint32_t> flags() override;
    bool start(ChangeHandler onChange) override;
    void stop() override;

  private:
    void run(int netlinkFd, ChangeHandler onChange);

    const std::vector<std::string> cellularPrefixes_;
    std::thread thread_;
    platform::WakeEvent wake_;  // stop() ends the watch thread's wait
};

}  // namespace model
