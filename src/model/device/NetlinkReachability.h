// Reachability read from the interfaces and watched through a routing
// netlink socket (link and IPv4 address and route changes).
//
// Reachable: some interface other than the loopback is up, running and has
// an IPv4 address, or the watched servers are on a loopback address and the
// loopback is up. Over cellular: every such interface is cellular (its name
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

// One IPv4 address record of an interface: its name and IFF_ flags.
struct InterfaceState {
    std::string name;
    unsigned flags = 0;
};

// Whether a host (a name or an address text of the settings) is this
// machine's loopback: "localhost", 127.0.0.0/8 or ::1.
bool isLoopbackHost(const std::string& host);
// The reachability flags of a set of interface records; loopbackTarget: the
// watched servers are on the loopback.
uint32_t reachabilityFlagsOf(const std::vector<InterfaceState>& interfaces,
                             const std::vector<std::string>& cellularPrefixes, bool loopbackTarget);

class NetlinkReachability final : public ReachabilityBackend {
  public:
    explicit NetlinkReachability(std::vector<std::string> cellularPrefixes,
                                 bool loopbackTarget = false);
    ~NetlinkReachability() override;

    std::optional<uint32_t> flags() override;
    bool start(ChangeHandler onChange) override;
    void stop() override;

  private:
    void run(int netlinkFd, ChangeHandler onChange);

    const std::vector<std::string> cellularPrefixes_;
    const bool loopbackTarget_;
    std::thread thread_;
    platform::WakeEvent wake_;  // stop() ends the watch thread's wait
};

}  // namespace model
