/*
 * Reduces reachability flags to a network type; 0x40002 (reachable, cellular) is 1 for a probe but
 * 2 for a change notice.
 */
#include "model/device/Reachability.h"

namespace model {

int probedNetworkType(uint32_t flags) {
    return (flags & (kReachabilityReachable | kReachabilityConnectionRequired)) ==
                   kReachabilityReachable
               ? 1
               : 0;
}

int changedNetworkType(uint32_t flags) {
    if (probedNetworkType(flags) == 0) return 0;
    return (flags & kReachabilityIsWWAN) ? 2 : 1;
}

}  // namespace model
