/*
 * Checks how interface records become the local address table, and that deviceIPAdress() agrees
 * with it. The table outlives each call: a reset empties it, a fill writes it and a snapshot reads
 * it. Most tests feed in made-up records; the last fills the table from the running system.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include "model/device/DeviceInfo.h"
#include "model/device/InterfaceTable.h"

using namespace model;

namespace {

// inet_addr gives the address in network byte order, the form in which the table is compared
// below.
InterfaceRecord v4(const std::string& name, const char* dotted, bool up = true) {
    InterfaceRecord r;
    r.name = name;
    r.family = AF_INET;
    r.address = inet_addr(dotted);
    r.up = up;
    return r;
}

// No address is set, since the family alone must keep this record out of the table.
InterfaceRecord v6(const std::string& name) {
    InterfaceRecord r;
    r.name = name;
    r.family = AF_INET6;
    r.up = true;
    return r;
}

struct TableCase {
    const char* name;
    std::vector<InterfaceRecord> records;
    std::vector<std::string> names;
    std::vector<std::string> addresses;
};

class TableRules : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableRules, Fill) {
    // Rows left by an earlier case would otherwise still be in the table.
    LocalAddressTableReset();
    LocalAddressTableFillFrom(GetParam().records);
    LocalAddressTable t = LocalAddressTableSnapshot();
    EXPECT_EQ(t.count, static_cast<int>(GetParam().names.size()));
    EXPECT_EQ(t.names, GetParam().names);
    EXPECT_EQ(t.addressTexts, GetParam().addresses);
    // The loop below indexes both lists by the same i, so unequal sizes must stop the test here.
    ASSERT_EQ(t.addresses.size(), t.addressTexts.size());
    for (size_t i = 0; i < t.addresses.size(); ++i)
        EXPECT_EQ(t.addresses[i], inet_addr(t.addressTexts[i].c_str()));
}

// A record is compared only with the one kept just before it. So eth0:1 straight after eth0 is
// dropped, while eth0 is listed twice when lo stands between.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableRules,
    ::testing::Values(
        TableCase{"LoopbackFirst",
                  {v4("lo", "127.0.0.1"), v6("wlan0"), v4("wlan0", "192.168.1.5")},
                  {"lo", "wlan0"},
                  {"127.0.0.1", "192.168.1.5"}},
        TableCase{"TwoRecordsInARowOnce",
                  {v4("lo", "127.0.0.1"), v4("eth0", "10.0.0.2"), v4("eth0:1", "10.0.0.3")},
                  {"lo", "eth0"},
                  {"127.0.0.1", "10.0.0.2"}},
        TableCase{"DownSkipped",
                  {v4("lo", "127.0.0.1"), v4("eth0", "10.0.0.2", false), v4("eth1", "10.0.1.2")},
                  {"lo", "eth1"},
                  {"127.0.0.1", "10.0.1.2"}},
        TableCase{"OnlyConsecutiveDuplicates",
                  {v4("eth0", "10.0.0.2"), v4("lo", "127.0.0.1"), v4("eth0", "10.0.0.9")},
                  {"eth0", "lo", "eth0"},
                  {"10.0.0.2", "127.0.0.1", "10.0.0.9"}},
        TableCase{"Empty", {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Of veth0 to veth39 the first 32 stay and the rest are dropped, so the last name is veth31.
TEST(InterfaceTable, AtMost32) {
    std::vector<InterfaceRecord> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(v4("veth" + std::to_string(i), ("10.1.0." + std::to_string(i + 1)).c_str()));
    LocalAddressTableFillFrom(many);
    LocalAddressTable t = LocalAddressTableSnapshot();
    EXPECT_EQ(t.count, kLocalAddressTableSize);
    EXPECT_EQ(t.names.back(), "veth31");
}

TEST(InterfaceTable, SystemTableIsStable) {
    LocalAddressTableReset();
    LocalAddressTableFill();
    LocalAddressTable first = LocalAddressTableSnapshot();
    ASSERT_GE(first.count, 1);
    EXPECT_EQ(first.names[0], "lo");
    // Filled again without a reset: the rows must come out the same, not twice.
    LocalAddressTableFill();
    LocalAddressTable second = LocalAddressTableSnapshot();
    EXPECT_EQ(first.names, second.names);
    EXPECT_EQ(first.addressTexts, second.addressTexts);
    DeviceInfo device({});
    EXPECT_EQ(device.deviceIPAdress(), device.deviceIPAdress());
    // Row 0 is the loopback, so the device's address is row 1, or empty when there is no second
    // row.
    EXPECT_EQ(device.deviceIPAdress(), first.count >= 2 ? first.addressTexts[1] : "");
}

}  // namespace
