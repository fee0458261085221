// The room bridge end to end: the real room kernel over loopback TCP against
// the small room of the room-server stand-in. The bridge's timers run on a
// manual clock; the network is real.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "RoomKernel/CKernel.h"
#include "localservice/room/RoomServer.h"
#include "localservice/room/SmallRoom.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/StringsTable.h"
#include "services/room/LRRoomWebClientManager.h"
#include "tests/model/current/CurrentUserFixture.h"
#include "tests/services/room/RecordingRoomDelegate.h"

namespace rctest {
namespace {

namespace room = ls::room;

class BridgeE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        server = std::make_unique<room::RoomServer>(
            platform::Settings::instance().getString("/crypto/sharedKey"));
        smallRoom = std::make_unique<room::SmallRoom>(*server);
        // The resident and the small room are set up before the server starts, so they are there
        // for the first login.
        smallRoom->addResident(777, "alice", 2);
        // In CI as elsewhere the stand-in must be there: a failed start fails.
        ASSERT_TRUE(server->start(0)) << "the room stand-in did not start";

        user = std::make_shared<LRCurrentUserItem>(home.services());
        user->ID.set(1234567);
        user->setName(std::string("bob"));
        user->password.set(std::string("pw"));
        delegate = std::make_shared<RecordingRoomDelegate>(home.loop);
        services::room::LRRoomBridgeServices s;
        s.mainLoop = &home.loop;
        s.center = &home.centre;
        s.strings = &strings;
        s.currentUserItem = [this] { return user; };
        // Hands out a bare pointer. The fixture keeps the ownership, so the kernel must outlive
        // the bridge's use of it.
        s.createKernel = [this]() -> ISdkKernel* { return kernel.get(); };
        // Says yes and does nothing more. No address will follow by itself, so the test fills it
        // in and calls enterRoom.
        s.requestRoomAddress = [](int64_t) { return true; };
        s.deviceIdentifier = [] { return std::string("02:00:00:00:00:01"); };
        bridge = std::make_shared<services::room::LRRoomWebClientManager>(s);
        home.centre.addObserver(this, "RoomLostReConnection",
                                [this](const platform::Notification&) { ++lostNotices; });
    }
    void TearDown() override {
        home.centre.removeObserver(this);
        kernel->Stop();
        server->stop();
    }

    size_t count(const std::string& line) const {
        return static_cast<size_t>(
            std::count(delegate->lines.begin(), delegate->lines.end(), line));
    }
    // The network answers in its own time and not by the manual clock, so the test runs the loop
    // until the condition holds. False means that it did not come about within the limit.
    bool runUntil(const std::function<bool()>& done) { return home.loop.runUntil(done, 10000); }

    // The order matters, as members are destroyed from the last to the first: the bridge goes
    // before the kernel, the small room before its server, and the kernel before the clock it was
    // given.
    CurrentUserHome home;
    platform::StringsTable strings;
    platform::ManualClock kernelClock;
    std::unique_ptr<CKernel> kernel = std::make_unique<CKernel>(kernelClock);
    std::unique_ptr<room::RoomServer> server;
    std::unique_ptr<room::SmallRoom> smallRoom;
    std::shared_ptr<LRCurrentUserItem> user;
    std::shared_ptr<RecordingRoomDelegate> delegate;
    std::shared_ptr<services::room::LRRoomWebClientManager> bridge;
    int lostNotices = 0;
};

TEST_F(BridgeE2E, EntersLosesTheConnectionGetsBackInAndLeaves) {
    bridge->createRoomObject();
    auto hallRoom = std::make_shared<LRRoomItem>();
    hallRoom->ID.set(7);
    hallRoom->name.set(std::string("lobby"));
    ASSERT_TRUE(bridge->loginRoom(hallRoom));
    // Set after loginRoom, because entering a room while in another one drops the delegate.
    bridge->setDelegate(delegate);
    user->setCurrentRoomValuesWithDic(
        {{"ip", "127.0.0.1"}, {"port", server->port()}, {"lock", false}, {"roomName", "lobby"}});
    bridge->enterRoom();

    ASSERT_TRUE(runUntil([&] { return count("OnLoginRoomSucc") == 1; }));
    EXPECT_TRUE(bridge->isSuc());
    EXPECT_TRUE(server->events().waitFor("room-welcome 1234567"));
    EXPECT_EQ(server->events().count("login-mismatch"), 0u);
    EXPECT_TRUE(user->isRecentRoomWithRoomID(7));

    // The stand-in drops the connection.
    auto session = server->session();
    ASSERT_NE(session, nullptr);
    session->close();
    // Two notices belong to one loss: the first for the lost connection, the second when the
    // reconnection is scheduled.
    ASSERT_TRUE(runUntil([&] { return lostNotices == 2; }));
    EXPECT_FALSE(bridge->isSuc());
    EXPECT_EQ(count("OnExceptionInfo [与房间失去连接，稍后重连！] 0"), 1u);

    // Nothing before the 5 s of the schedule, the login at 5 s.
    home.loop.advance(4999);
    // One welcome is the one from the first entry, so no second login has got through yet.
    EXPECT_EQ(server->events().count("room-welcome 1234567"), 1u);
    home.loop.advance(1);
    ASSERT_TRUE(runUntil([&] { return count("OnLoginRoomSucc") == 2; }));
    EXPECT_TRUE(bridge->isSuc());
    EXPECT_TRUE(server->events().waitFor("room-welcome 1234567", 2));
    // Looks through all lines from the start, so a failure reported between the loss and the
    // second success would also be found.
    EXPECT_THAT(delegate->lines,
                ::testing::Not(::testing::Contains(::testing::HasSubstr("OnLoginRoomFailed"))));
    EXPECT_EQ(delegate->offMain, 0);

    // Leaving closes the room connection; nothing more reaches the screen.
    const size_t closedBefore = server->events().count("closed ");
    bridge->LogOutRoom();
    EXPECT_FALSE(bridge->isSuc());
    EXPECT_TRUE(server->events().waitFor("closed ", closedBefore + 1));
    home.loop.runUntilIdle();
    // Thirty seconds go well past the 5 s after which a reconnection would log in, so a timer left
    // behind would show up as a third welcome.
    home.loop.advance(30000);
    EXPECT_EQ(server->events().count("room-welcome 1234567"), 2u);
    EXPECT_EQ(user->currentRoomItem.get(), nullptr);
}

}  // namespace
}  // namespace rctest
