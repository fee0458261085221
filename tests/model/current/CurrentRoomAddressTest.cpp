// The room-information and room-address answers filling the current room.
#include <gtest/gtest.h>

#include "model/current/LRCurrentRoomItem.h"

namespace {

TEST(CurrentRoomAddress, RoomInformationAnswerSetsAddressPortLockAndName) {
    auto room = std::make_shared<LRCurrentRoomItem>();
    // The port comes as text and the lock as a number; the room must store them as an integer and
    // a boolean.
    room->setValueWithDic(
        nlohmann::json::parse(R"({"ip":"10.1.2.3","port":"7000","lock":1,"roomName":"Lobby"})"));
    EXPECT_EQ(room->ipString.get(), "10.1.2.3");
    EXPECT_EQ(room->port.get(), 7000);
    EXPECT_TRUE(room->isLock.get());
    EXPECT_EQ(room->name.get(), std::optional<std::string>("Lobby"));
}

// One raw answer and what the room holds after parsing it. Property 71 gives a locked room and 70
// an open one; without a property the room is open, and without an address the address is empty.
struct AddressCase {
    const char* xml;
    const char* ip;
    int port;
    bool locked;
};

class CurrentRoomAddressAnswer : public ::testing::TestWithParam<AddressCase> {};

TEST_P(CurrentRoomAddressAnswer, FillsTheRoom) {
    const auto& c = GetParam();
    auto room = std::make_shared<LRCurrentRoomItem>();
    room->receivedData.set(c.xml);
    EXPECT_TRUE(room->parse());
    EXPECT_EQ(room->ipString.get(), c.ip);
    EXPECT_EQ(room->port.get(), c.port);
    EXPECT_EQ(room->isLock.get(), c.locked);
}

// "1.2.3.4" read as a little-endian number of its network-order bytes.
INSTANTIATE_TEST_SUITE_P(
    Answers, CurrentRoomAddressAnswer,
    ::testing::Values(
        AddressCase{"<r><addr>1.2.3.4</addr><port>80</port><property>71</property></r>", "67305985",
                    80, true},
        AddressCase{"<r><addr>1.2.3.4</addr><port>81</port><property>70</property>"
                    "<plugin>x</plugin></r>",
                    "67305985", 81, false},
        AddressCase{"<r><port>82</port></r>", "", 82, false}));

}  // namespace
