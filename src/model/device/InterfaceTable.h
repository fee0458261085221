// The table of the device's local IPv4 interfaces that are up, refilled on
// demand. Process-wide; a refill and the readers are serialised by the
// table's own lock, and readers get a copy. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace model {

inline constexpr int kLocalAddressTableSize = 32;

struct LocalAddressTable {
    std::vector<std::string> names;         // without any ":" suffix
    std::vector<std::string> addressTexts;  // dotted
    std::vector<uint32_t> addresses;        // network byte order
    int count = 0;
};

// One address record of the system's interface list, in its order.
struct InterfaceRecord {
    std::string name;
    int family = 0;        // AF_INET, ...
    uint32_t address = 0;  // IPv4, network byte order
    bool up = false;
};

void LocalAddressTableReset();
// Fills from the system's list (getifaddrs).
void LocalAddressTableFill();
// Fills from a given list: IPv4 records only, names cut at ":", a record
// with the same name as the last IPv4 record taken is skipped, only
// interfaces that are up, at most 32 entries.
void LocalAddressTableFillFrom(const std::vector<InterfaceRecord>& records);
LocalAddressTable LocalAddressTableSnapshot();

// The system's list as records (empty, with a log line, when it cannot be read).
std::vector<InterfaceRecord> systemInterfaceRecords();

}  // namespace model
