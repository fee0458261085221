// What the process holds, read from /proc/self: threads, open descriptors
// and resident memory. `driver client` prints it before login and after
// log-out (and after each room cycle), so a run shows what a session leaves.
#pragma once

#include <cstdint>
#include <string>

namespace driver {

struct ClientResources {
    int threads = 0;
    int fds = 0;
    int64_t rssKb = 0;

    // Free memory the allocator keeps for later is handed back first, so
    // the resident figure is what the process still holds.
    static ClientResources now();
    // "threads=T fds=F rssKb=R"
    std::string text() const;
    // The threads' names and what the descriptors are open on, for a run
    // that ends with more than it began with.
    static std::string threadNames();
    static std::string descriptorTargets();
};

}  // namespace driver
