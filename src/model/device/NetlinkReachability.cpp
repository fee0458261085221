/*
 * Turns the interface list into reachability flags and reports when they change. start() opens a
 * netlink socket and hands it to a thread, which waits for either kernel messages or the wake
 * event. A message serves only as a hint: its contents are not interpreted, and the flags are
 * computed afresh through flags(). The handler runs on the watch thread, and only when the new
 * flags differ from the last known ones. stop() wakes that thread and joins it.
 */
#include "model/device/NetlinkReachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/Log.h"

namespace model {

bool isLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "::1" || host == "[::1]") return true;
    in_addr a{};
    // inet_pton accepts only dotted IPv4 text, so host names are not resolved and give false. The
    // shift leaves the first octet, which is 127 for the whole loopback block.
    return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

uint32_t reachabilityFlagsOf(const std::vector<InterfaceState>& interfaces,
                             const std::vector<std::string>& cellularPrefixes,
                             bool loopbackTarget) {
    bool other = false;
    bool cellular = false;
    bool loopback = false;
    for (const InterfaceState& i : interfaces) {
        // Both flags are required: an interface that is enabled but has no carrier is up without
        // running.
        if (!(i.flags & IFF_UP) || !(i.flags & IFF_RUNNING)) continue;
        if (i.flags & IFF_LOOPBACK) {
            loopback = true;
            continue;
        }
        bool isCellular = false;
        // An empty prefix would match every name and make all interfaces cellular, so it is
        // ignored. With the prefix "wwan", "wwan0" is cellular and "eth0" is not.
        for (const auto& p : cellularPrefixes)
            if (!p.empty() && i.name.compare(0, p.size(), p) == 0) isCellular = true;
        (isCellular ? cellular : other) = true;
    }
    // Servers on this machine are reached over the loopback whatever else
    // is up, and never over cellular.
    if (other || (loopbackTarget && loopback)) return kReachabilityReachable;
    // Reached only without a usable non-cellular interface: wwan0 alone gives both bits, wwan0
    // beside eth0 only the reachable one.
    if (cellular) return kReachabilityReachable | kReachabilityIsWWAN;
    return 0u;
}

NetlinkReachability::NetlinkReachability(std::vector<std::string> cellularPrefixes,
                                         bool loopbackTarget)
    : cellularPrefixes_(std::move(cellularPrefixes)), loopbackTarget_(loopbackTarget) {}

NetlinkReachability::~NetlinkReachability() {
    // Destroying a std::thread that is still joinable ends the process, so the watch is joined
    // first.
    stop();
}

std::optional<uint32_t> NetlinkReachability::flags() {
    ifaddrs* list = nullptr;
    // An unreadable list gives nullopt, distinct from 0, which means that nothing is reachable.
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::vector<InterfaceState> interfaces;
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        interfaces.push_back({a->ifa_name ? a->ifa_name : "", a->ifa_flags});
    }
    freeifaddrs(list);
    return reachabilityFlagsOf(interfaces, cellularPrefixes_, loopbackTarget_);
}

bool NetlinkReachability::start(ChangeHandler onChange) {
    // The thread stays joinable even after run() has ended on an error, so a new watch needs a
    // stop() first.
    if (thread_.joinable()) return false;
    int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        RC_LOGE("NetlinkReachability: socket failed: %s", std::strerror(errno));
        return false;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE;
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        RC_LOGE("NetlinkReachability: bind failed: %s", std::strerror(errno));
        close(fd);
        return false;
    }
    if (!wake_.Valid()) {
        close(fd);
        return false;
    }
    wake_.Drain();  // a stop of an earlier watch is not this one's
    // From here the thread owns the socket, and run() closes it; the earlier failure paths close
    // it themselves.
    thread_ = std::thread([this, fd, onChange = std::move(onChange)] { run(fd, onChange); });
    return true;
}

void NetlinkReachability::stop() {
    if (!thread_.joinable()) return;
    // The wait has no timeout, so the signal must come before the join. The handler must not call
    // stop(), since its thread would then join itself.
    wake_.Signal();
    thread_.join();
}

void NetlinkReachability::run(int fd, ChangeHandler onChange) {
    // The socket is already bound, so a change during this first read is queued and compared
    // later. The starting state itself is not reported.
    std::optional<uint32_t> last = flags();
    alignas(nlmsghdr) char buf[16384];
    while (true) {
        const platform::PollResult r = platform::PollWithWake(fd, POLLIN, wake_, -1);
        if (r.kind == platform::PollResult::kWoken) break;
        if (r.kind == platform::PollResult::kFailed) {
            RC_LOGE("NetlinkReachability: poll failed: %s", std::strerror(errno));
            break;
        }
        if (!(r.revents & POLLIN)) continue;
        // MSG_DONTWAIT keeps the thread out of a blocking recv, where the wake event could not
        // reach it.
        ssize_t got = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (got < 0) {
            // ENOBUFS: events were lost; the flags are read again below anyway.
            if (errno != EAGAIN && errno != EINTR && errno != ENOBUFS) {
                RC_LOGE("NetlinkReachability: recv failed: %s", std::strerror(errno));
                break;
            }
            if (errno != ENOBUFS) continue;
        }
        bool relevant = got < 0;  // after lost events, look again
        auto len = static_cast<unsigned>(got < 0 ? 0 : got);
        // One recv can return several messages; NLMSG_NEXT also reduces len, which ends the loop.
        for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, len); h = NLMSG_NEXT(h, len)) {
            switch (h->nlmsg_type) {
                case RTM_NEWLINK:
                case RTM_DELLINK:
                case RTM_NEWADDR:
                case RTM_DELADDR:
                case RTM_NEWROUTE:
                case RTM_DELROUTE:
                    relevant = true;
                    break;
                default:
                    break;
            }
        }
        if (!relevant) continue;
        std::optional<uint32_t> now = flags();
        // One change often brings several messages, and equal flags are dropped here. An
        // unreadable list keeps the last known value for the next comparison.
        if (!now || now == last) continue;
        last = now;
        onChange(*now);
    }
    close(fd);
}

}  // namespace model
