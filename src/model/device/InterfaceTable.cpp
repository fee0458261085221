/*
 * Builds a table of IPv4 interfaces in a local variable and then swaps it into one process-wide
 * slot under a lock. The system's list is first turned into plain records, so the filtering also
 * works on a list supplied by the caller. A failed system read gives no records and therefore an
 * empty table.
 */
#include "model/device/InterfaceTable.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"

namespace model {
namespace {

struct Shared {
    platform::Mutex mutex;
    LocalAddressTable table GUARDED_BY(mutex);
};

// The local static is built on first use, and the language makes that initialisation thread-safe.
Shared& shared() {
    static Shared s;
    return s;
}

}  // namespace

void LocalAddressTableReset() {
    Shared& s = shared();
    platform::MutexLock l(s.mutex);
    s.table = LocalAddressTable();
}

std::vector<InterfaceRecord> systemInterfaceRecords() {
    std::vector<InterfaceRecord> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        RC_LOGE("LocalAddressTableFill: getifaddrs failed: %s", std::strerror(errno));
        return out;
    }
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_name == nullptr) continue;
        InterfaceRecord r;
        r.name = a->ifa_name;
        r.family = a->ifa_addr->sa_family;
        r.up = (a->ifa_flags & IFF_UP) != 0;
        // sockaddr_in fits only AF_INET; records of other families keep address 0 and are skipped
        // by the fill.
        if (r.family == AF_INET)
            r.address = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
        out.push_back(std::move(r));
    }
    freeifaddrs(list);
    return out;
}

void LocalAddressTableFill() {
    LocalAddressTableFillFrom(systemInterfaceRecords());
}

void LocalAddressTableFillFrom(const std::vector<InterfaceRecord>& records) {
    LocalAddressTable table;
    std::string lastName;
    for (const auto& r : records) {
        if (r.family != AF_INET) continue;
        // "eth0:1" becomes "eth0". Without a colon find() gives npos and substr() keeps the whole
        // name.
        std::string name = r.name.substr(0, r.name.find(':'));
        if (name == lastName) continue;
        // The name is remembered before the up test, so a first record that is down also
        // suppresses the records of that name directly after it.
        lastName = name;
        if (!r.up || table.count >= kLocalAddressTableSize) continue;
        in_addr addr{};
        addr.s_addr = r.address;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &addr, text, sizeof text);
        table.names.push_back(name);
        table.addressTexts.push_back(text);
        table.addresses.push_back(r.address);
        ++table.count;
    }
    // The lock is taken only once the table is complete, so readers see the old or the new one,
    // never a partly filled one.
    Shared& s = shared();
    platform::MutexLock l(s.mutex);
    s.table = std::move(table);
}

LocalAddressTable LocalAddressTableSnapshot() {
    Shared& s = shared();
    platform::MutexLock l(s.mutex);
    return s.table;
}

}  // namespace model
