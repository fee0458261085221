#include <gtest/gtest.h>

#include "omgSDK/RoomKernel/CODuplicateFilter.h"

namespace {

TEST(CODuplicateFilter, RepeatsWithin48SecondsAreFound) {
    CODuplicateFilter f;
    EXPECT_EQ(f.Check(1, 100, 0x0100007f, 4001, 20, 1000), 1);
    EXPECT_EQ(f.Check(1, 100, 0x0100007f, 4001, 20, 1010), -1);
    // The repeat refreshed the entry: 48 s from 1010 it is still a repeat.
    EXPECT_EQ(f.Check(1, 100, 0x0100007f, 4001, 20, 1058), -1);
    EXPECT_EQ(f.Check(1, 100, 0x0100007f, 4001, 20, 1107), 1);  // 49 s later: expired
}

TEST(CODuplicateFilter, EveryKeyFieldCounts) {
    CODuplicateFilter f;
    EXPECT_EQ(f.Check(1, 100, 0x0100007f, 4001, 20, 0), 1);
    EXPECT_EQ(f.Check(2, 100, 0x0100007f, 4001, 20, 0), 1);  // user id
    EXPECT_EQ(f.Check(1, 101, 0x0100007f, 4001, 20, 0), 1);  // sequence, same bucket
    EXPECT_EQ(f.Check(1, 100, 0x0200007f, 4001, 20, 0), 1);  // address
    EXPECT_EQ(f.Check(1, 100, 0x0100007f, 4002, 20, 0), 1);  // port
    EXPECT_EQ(f.Check(1, 100, 0x0100007f, 4001, 21, 0), 1);  // payload length
    EXPECT_EQ(f.Check(1, 100, 0x0100007f, 4001, 20, 0), -1);
}

}  // namespace
