// A room end to end: the real client core, session, services and routing over
// loopback TCP against the small room of the room-server stand-in, which has
// its own framing, cipher and byte writer.
#include <gtest/gtest.h>

#include <memory>

#include "RoomKernel/CKernel.h"
#include "RoomKernel/api/IBaseKernel.h"
#include "RoomKernel/api/IMediaKernel.h"
#include "RoomKernel/api/IValueAddedKernel.h"
#include "localservice/room/RoomServer.h"
#include "localservice/room/SmallRoom.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "tests/RoomKernel/routing/RoomRecorders.h"
#include "tests/support/Wait.h"

namespace {

namespace room = ls::room;
using rectest::BaseRecorder;
using rectest::MediaRecorder;
using rectest::ValueAddedRecorder;

// One client: the core with recorders that run the tasks on the network
// thread, as the application does.
struct Client {
    // OnTaskReady runs the queued tasks at once on the signalling thread, so each recorder line is
    // written without a separate message loop. The null check covers a signal that comes before
    // the Client constructor has set the pointer.
    class Root : public rectest::RecorderRoot {
      public:
        using RecorderRoot::RecorderRoot;
        CKernel* kernel = nullptr;
        void OnTaskReady() override {
            if (kernel) kernel->RunTasks();
        }
    };

    // The kernel is built in the initializer list, and the root gets its pointer before SetProcess
    // makes the root reachable. The base interface has to be fetched before SetClientInfo can be
    // called on it.
    explicit Client(platform::Clock& clock) : kernel(std::make_unique<CKernel>(clock)) {
        root.kernel = kernel.get();
        kernel->SetProcess(&root);
        void* p = nullptr;
        // The ids 100, 200 and 300 pick base, media and value-added, the same numbering
        // RecorderRoot::QueryInterface answers to. A cast from void* adjusts nothing, so each id
        // must be paired with its own interface type.
        kernel->QueryKernel(100, &p);
        base = static_cast<IBaseKernel*>(p);
        kernel->QueryKernel(200, &p);
        mic = static_cast<IMediaKernel*>(p);
        kernel->QueryKernel(300, &p);
        valueAdded = static_cast<IValueAddedKernel*>(p);
        base->SetClientInfo("2.41.390", 0, 19);
    }
    // Stop runs in the destructor body, while the root, the recorders and the log still exist for
    // late callbacks.
    ~Client() { kernel->Stop(); }

    // Declared first because the recorders below keep a reference to it. Members are destroyed in
    // reverse order, so the kernel goes first and the log last.
    rctest::EventLog log;
    BaseRecorder baseRecorder{log};
    MediaRecorder mediaRecorder{log};
    ValueAddedRecorder valueAddedRecorder{log};
    Root root{&baseRecorder, &mediaRecorder, &valueAddedRecorder};
    std::unique_ptr<CKernel> kernel;
    IBaseKernel* base = nullptr;
    IMediaKernel* mic = nullptr;
    IValueAddedKernel* valueAdded = nullptr;
};

class SmallRoomE2E : public ::testing::Test {
  protected:
    // The resident is added and seated on mic 1 before the server starts, so the first client
    // already finds her there. Port 0 leaves the choice of a free port to the system, and Enter
    // asks the server which one it got.
    void SetUp() override {
        server = std::make_unique<room::RoomServer>(
            platform::Settings::instance().getString("/crypto/sharedKey"));
        room::SmallRoomConfig config;
        config.startBalance = 5000;
        smallRoom = std::make_unique<room::SmallRoom>(*server, config);
        smallRoom->addResident(777, "alice", 2);
        smallRoom->putOnMic(1, 777);
        ASSERT_TRUE(server->start(0));
    }
    void TearDown() override { server->stop(); }

    // Logs a client in and returns once both the client and the server have reported the entry.
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value; a
    // client is returned even after a failed check.
    std::unique_ptr<Client> Enter(int64_t userId, const char* name) {
        auto c = std::make_unique<Client>(clock);
        c->kernel->SetUserInfo(userId, name, "pw", 9);
        EXPECT_EQ(c->base->LoginRoom(7, "127.0.0.1", server->port(), "", "AA:BB:CC:DD:EE:FF"), 1);
        EXPECT_TRUE(c->log.waitFor("OnLoginSucc"));
        EXPECT_TRUE(server->events().waitFor("room-welcome " + std::to_string(userId)));
        return c;
    }

    // Waits up to ten seconds for one matching line. Tests may pass just the start of a line, as
    // with OnUserEnter, where the recorder writes more fields than the test names.
    static bool Has(rctest::EventLog& log, const std::string& line) {
        return log.waitFor(line, 1, std::chrono::seconds(10));
    }

    // One clock is shared by the clients of a test, and no test here advances it.
    platform::ManualClock clock;
    std::unique_ptr<room::RoomServer> server;
    // Built on *server and declared after it, so it is destroyed before the server.
    std::unique_ptr<room::SmallRoom> smallRoom;
};

TEST_F(SmallRoomE2E, EnteringDeliversTheRoomsState) {
    auto bob = Enter(1234567, "bob");
    EXPECT_TRUE(Has(bob->log, "OnUserList 2 777[alice]1 1234567[bob]1"));
    EXPECT_TRUE(Has(bob->log, "OnMicInfoList 3 0:1 1:1 2:1"));
    // Each mic reads index:speaker:sample rate:video width. Mic 1 holds the seated resident, and
    // the two free mics show zeros.
    EXPECT_TRUE(Has(bob->log, "OnSpeakerList 3 0:0:0:0 1:777:44100:320 2:0:0:0"));
    // 16777343 is 0x0100007f, the loopback address with its first octet in the lowest byte.
    EXPECT_TRUE(Has(bob->log, "OnAVSChanged 1 1 [avs-local]16777343:7100"));
    // Two users are counted, but the recorder writes out just the first entry of this list.
    EXPECT_TRUE(Has(bob->log, "OnUserEnterEx 2 1 777[alice]"));
    EXPECT_TRUE(Has(bob->log, "OnUserDataEx 2 1 777 0"));
    EXPECT_TRUE(Has(bob->log, "OnBalanceNotify 5000"));
    EXPECT_EQ(server->events().count("login-mismatch"), 0u);
}

// Chat and flowers reach the others in the room, never their sender (his
// client shows its own lines as it sends them); a broadcast comes back to
// everybody.
TEST_F(SmallRoomE2E, ChatAndFlowersReachTheOthersAndBroadcastComesBack) {
    auto bob = Enter(1234567, "bob");
    auto carol = Enter(7654321, "carol");
    ASSERT_TRUE(server->events().waitFor("key-agreed", 2));
    EXPECT_EQ(bob->base->SendChat(0, 0, "", "", "hello"), 1);
    EXPECT_TRUE(Has(carol->log, "OnChatMessage 0 1234567 0 [][][hello]"));
    EXPECT_EQ(bob->base->SendChat(2, 7654321, "", "", "psst"), 1);
    EXPECT_TRUE(Has(carol->log, "OnChatMessage 2 1234567 7654321 [][][psst]"));
    EXPECT_EQ(bob->base->SendFlowers(777, 1), 1);
    EXPECT_TRUE(Has(carol->log, "OnFlower 1234567 777 1"));
    EXPECT_EQ(bob->base->SendBroadcast("hi all"), 1);
    // The broadcast is the last thing the room sends bob: anything of his
    // own chat or flower would have come before it.
    EXPECT_TRUE(Has(bob->log, "OnBroadCast 1234567 [hi all] 7"));
    // The 7 is the text length with its terminating zero: six characters plus one.
    EXPECT_TRUE(Has(carol->log, "OnBroadCast 1234567 [hi all] 7"));
    EXPECT_EQ(bob->log.count("OnChatMessage"), 0u);
    EXPECT_EQ(bob->log.count("OnFlower"), 0u);
}

TEST_F(SmallRoomE2E, GiftsAnswerWithNoticesAndTheNewBalance) {
    auto bob = Enter(1234567, "bob");
    // Ten roses take the balance from 5000 to 4900, so one costs 10.
    EXPECT_EQ(bob->valueAdded->UseGiftProp(777, 12, "rose", 10), 1);
    EXPECT_TRUE(Has(bob->log, "OnSendGiftResult 0 777 12 [rose] 10"));
    EXPECT_TRUE(Has(bob->log, "OnBalanceNotify 4900"));
    EXPECT_TRUE(Has(bob->log, "OnGiftInfoNotify 1234567[bob] 777[alice] 12 10 [rose]"));
    EXPECT_TRUE(Has(bob->log, "OnAwardPropList "));
    EXPECT_TRUE(Has(bob->log, "OnAwardBIGsurprise "));

    // 99 lilies at 10 each cost 990, which leaves 4900 - 990 = 3910. The fireworks lines carry the
    // same 990.
    EXPECT_EQ(bob->valueAdded->UseGiftPropEx(777, 13, "lily", 99, 0, ""), 1);
    EXPECT_TRUE(Has(bob->log, "OnGiftNotify 1234567 777 13 [lily] 99"));
    EXPECT_TRUE(Has(bob->log, "OnBalanceNotify 3910"));
    EXPECT_TRUE(Has(bob->log, "OnFireWorksNotify 1234567 [bob] 13 99 990"));
    EXPECT_TRUE(Has(bob->log, "OnFireWorksNotifyEx 1234567 [bob] 13 99 990 []"));
    EXPECT_EQ(smallRoom->balance(1234567), 3910);

    // More than the balance: refused, no notice.
    EXPECT_EQ(bob->valueAdded->UseGiftProp(777, 12, "rose", 1000), 1);
    EXPECT_TRUE(Has(bob->log, "OnSendGiftResult 1 777 12 [rose] 1000"));
    EXPECT_EQ(smallRoom->balance(1234567), 3910);

    // The loudspeaker costs 50: 3910 becomes 3860.
    EXPECT_EQ(bob->valueAdded->SendLoudSpeaker(1, "abc", ""), 1);
    EXPECT_TRUE(Has(bob->log, "OnLoudSpeakerNotify 1234567 [bob] 1 [][abc]"));
    EXPECT_TRUE(Has(bob->log, "OnBalanceNotify 3860"));
}

TEST_F(SmallRoomE2E, EntersLeavesAndMicsReachTheOthers) {
    auto bob = Enter(1234567, "bob");
    auto carol = Enter(2345678, "carol");
    EXPECT_TRUE(Has(bob->log, "OnUserEnter 2345678 [carol] 9"));
    // The call names no mic. The room seats her on mic 0, as mic 1 is taken.
    EXPECT_EQ(carol->mic->ApplyMicrophone(), 1);
    EXPECT_TRUE(Has(bob->log, "OnSpeakerList 3 0:2345678:44100:320 1:777:44100:320"));
    carol->base->LogoutRoom(7);
    EXPECT_TRUE(Has(bob->log, "OnUserLeave 2345678 0 []"));
    EXPECT_TRUE(Has(bob->log, "OnSpeakerList 3 0:0:0:0 1:777:44100:320"));
}

}  // namespace
