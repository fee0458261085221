/*
 * Takes a snapshot of the process from /proc/self, as counts for comparing two moments and as
 * lists that tell what the counts consist of. Each call reads /proc afresh and keeps nothing
 * between calls. A source that can't be opened leaves its count at 0 or its list empty.
 */
#include "tools/driver/ClientResources.h"

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace driver {

ClientResources ClientResources::now() {
    ::malloc_trim(0);
    ClientResources r;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The number starts after the 8 characters of "Threads:" (6 for "VmRSS:"); the conversion
        // skips the blanks before it and stops at the unit behind it.
        if (line.rfind("Threads:", 0) == 0) r.threads = std::stoi(line.substr(8));
        if (line.rfind("VmRSS:", 0) == 0) r.rssKb = std::stoll(line.substr(6));
    }
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* e = ::readdir(dir))
            if (e->d_name[0] != '.') ++r.fds;
        ::closedir(dir);
        --r.fds;  // the listing's own descriptor
    }
    return r;
}

std::string ClientResources::threadNames() {
    std::string names;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            names += (names.empty() ? "" : ",") + name;
        }
        ::closedir(dir);
    }
    return names;
}

namespace {

// "tcp 127.0.0.1:port->port" for a socket inode found in /proc/net.
std::string socketText(const std::string& inode) {
    for (const char* kind : {"tcp", "udp"}) {
        std::ifstream table(std::string("/proc/net/") + kind);
        std::string line;
        // The first line of the table holds column titles.
        std::getline(table, line);
        while (std::getline(table, line)) {
            char local[64] = {}, remote[64] = {};
            unsigned long node = 0;
            // Starred fields are read but not counted, so a good row returns 3: both addresses and
            // the inode. The width 63 leaves room for the terminator in the 64-byte buffers.
            if (std::sscanf(line.c_str(), "%*d: %63s %63s %*x %*x:%*x %*x:%*x %*x %*d %*d %lu",
                            local, remote, &node) != 3)
                continue;
            if (std::to_string(node) != inode) continue;
            auto port = [](const char* a) {
                const char* colon = std::strchr(a, ':');
                // The ports in these tables are hexadecimal: "0100007F:1F90" gives 8080.
                return colon ? std::to_string(std::strtoul(colon + 1, nullptr, 16)) : "?";
            };
            return std::string(kind) + ":" + port(local) + "->" + port(remote);
        }
    }
    // Reached for sockets in neither table, such as Unix or IPv6 ones.
    return "socket";
}

}  // namespace

std::string ClientResources::descriptorTargets() {
    std::string targets;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            char buf[512];
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
            // readlink adds no terminator, so the string is built from the returned length; a
            // failed read shows as "?".
            std::string target = n > 0 ? std::string(buf, size_t(n)) : std::string("?");
            if (target.rfind("socket:[", 0) == 0)
                target = socketText(target.substr(8, target.size() - 9));
            // The descriptor opened for this listing appears in the result as well.
            targets += (targets.empty() ? "" : ",") + std::string(e->d_name) + "=" + target;
        }
        ::closedir(dir);
    }
    return targets;
}

std::string ClientResources::text() const {
    return "threads=" + std::to_string(threads) + " fds=" + std::to_string(fds) +
           " rssKb=" + std::to_string(rssKb);
}

}  // namespace driver
