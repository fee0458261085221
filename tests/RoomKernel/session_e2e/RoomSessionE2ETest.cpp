// Entering a room end to end: the real client core and room session over
// loopback TCP against the room-server stand-in, which has its own framing,
// Blowfish (OpenSSL), big numbers (OpenSSL) and AES.
#include <gtest/gtest.h>

#include <memory>

#include "RoomKernel/CKernel.h"
#include "RoomKernel/api/IBaseKernel.h"
#include "localservice/room/RoomServer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "tests/RoomKernel/session/RecordingReceivers.h"
#include "tests/support/Wait.h"

namespace {

using ls::Bytes;
namespace room = ls::room;
using namespace std::chrono_literals;

// Drives the real client kernel against a room server in the same process and checks both sides
// through their event logs. A test sets the user and the server's script first, then enters, and
// waits for log events before it looks at counts, since the network work goes on beside the test.
// Client callbacks end up in the fixture's log, while the server keeps its own record of requests,
// logins and key exchange. Time for the client comes from a manual clock, so timed behaviour
// happens only when a test advances it.
class RoomSessionE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        server = std::make_unique<room::RoomServer>(
            platform::Settings::instance().getString("/crypto/sharedKey"));
        // Port 0 lets the system pick a free port; Enter asks the server for the actual number.
        ASSERT_TRUE(server->start(0));
        kernel = std::make_unique<CKernel>(clock);
        // The root receiver needs the kernel before it is registered, because a task signalled
        // earlier would find no kernel to run it.
        root.SetKernel(kernel.get());
        kernel->SetProcess(&root);
        void* service = nullptr;
        ASSERT_TRUE(kernel->QueryKernel(100, &service));
        baseKernel = static_cast<IBaseKernel*>(service);
        baseKernel->SetClientInfo("2.41.390", 0, 19);
    }
    void TearDown() override {
        // The client stops before the server, so the server's shutdown does not reach a running
        // client as a lost connection.
        kernel->Stop();
        server->stop();
    }
    int Enter(uint32_t roomId = 7) {
        // A return of 1 only means that the entry was started. The outcome arrives later as
        // "login-ok" or "login-failed" in the log.
        return baseKernel->LoginRoom(roomId, "127.0.0.1", server->port(), "", "AA:BB:CC:DD:EE:FF");
    }
    // Enters as a guest, logs in and waits for the agreed key on both sides.
    void EnterAndAgree() {
        // A test that calls SetUserInfo beforehand enters as that user, and no visitor id is
        // requested.
        ASSERT_EQ(Enter(), 1);
        ASSERT_TRUE(log.waitFor("login-ok"));
        ASSERT_TRUE(server->events().waitFor("key-agreed"));
    }

    // Members are destroyed in reverse order, so the kernel goes before the receivers, log and
    // clock that it refers to. Keep it declared after them.
    platform::ManualClock clock;
    rctest::EventLog log;
    RecordingBase base{log};
    RecordingRoot<CKernel> root{&base};
    std::unique_ptr<room::RoomServer> server;
    std::unique_ptr<CKernel> kernel;
    IBaseKernel* baseKernel = nullptr;
};

TEST_F(RoomSessionE2E, GuestGetsAVisitorIdLogsInAndAgreesTheKey) {
    room::RoomScript script;
    script.visitorId = 90007;
    script.visitorNick = "guest90007";
    script.room = 7;
    // The same number as the visitor id above: a guest must log in with the id, name and photo the
    // server has just assigned. If the client kept its old values, the server would log a
    // mismatch.
    script.user = 90007;
    script.name = "guest90007";
    script.photo = 3;
    script.roomPassword = "";
    script.deviceId = "AA:BB:CC:DD:EE:FF";
    script.answer.token = 4242;
    script.answer.topic = "welcome topic";
    server->setScript(script);
    EnterAndAgree();
    EXPECT_EQ(log.count("visitor 90007 [guest90007] 3"), 1u);
    EXPECT_EQ(log.count("login-ok 4242 0 0 [welcome topic] [] []"), 1u);
    EXPECT_EQ(server->events().count("visitor-request 1.01"), 1u);
    EXPECT_EQ(server->events().count("login 7 90007"), 1u);
    EXPECT_EQ(server->events().count("login-mismatch"), 0u);
    EXPECT_EQ(server->events().count("key-prime ok"), 1u);
    EXPECT_EQ(server->events().count("key-mismatch"), 0u);

    // A message enciphered with the agreed key reaches the receiver as text.
    Bytes inner = ls::Writer()
                      .u16(5424)
                      .text16(ls::gb("房间公告"))
                      .u16(1)
                      .u16(1)
                      .text16("alice")
                      .text16(ls::gb("你好"))
                      .text16("bob")
                      .text16("hi")
                      .take();
    auto session = server->session();
    ASSERT_TRUE(session);
    session->sendEnciphered(inner);
    ASSERT_TRUE(log.waitFor("5424"));
    EXPECT_EQ(
        log.count("5424 [" + ls::gb("房间公告") + "] A:alice=" + ls::gb("你好") + " B:bob=hi"), 1u);
}

// A chat line (5383) as the server relays it: room, target, body length B,
// body (mood, control, content, sender, receiver, chat type), final sender.
Bytes chatLine(int64_t sender, const std::string& mood, const std::string& control,
               const std::string& content) {
    // The content has no length of its own, so a reader derives it from B. The two 2s are the
    // length fields of mood and control, and 17 is sender 8, receiver 8 and chat type 1. An empty
    // mood, control "|0" and 10 content bytes give 2 + 0 + 2 + 2 + 10 + 17 = 33.
    const size_t b = 2 + mood.size() + 2 + control.size() + content.size() + 17;
    ls::Writer w;
    w.u16(5383).u32(7).i64(0).u16(b);
    w.text16(mood).text16(control).raw(content).i64(sender).i64(0).u8(0);
    // This last sender lies behind the body and is not counted in B.
    w.i64(sender);
    return w.take();
}

TEST_F(RoomSessionE2E, ChatLineThatTravelledEncipheredReachesTheReceiverAsText) {
    kernel->SetUserInfo(5, "bob", "", 1);
    EnterAndAgree();
    const std::string content = ls::gb("大家好，我是爱丽丝");
    server->session()->sendEnciphered(chatLine(1234, "", "|0", content));
    ASSERT_TRUE(log.waitFor("chat "));
    EXPECT_EQ(log.count("chat 0 1234 0 [] [|0] [" + content + "]"), 1u);
}

TEST_F(RoomSessionE2E, RegisteredUserLoginIsCheckedFieldByField) {
    kernel->SetUserInfo(1234567, "alice", "secret-pw", 9);
    room::RoomScript script;
    script.room = 7;
    script.user = 1234567;
    script.name = "alice";
    script.photo = 9;
    script.password = "secret-pw";
    script.deviceId = "AA:BB:CC:DD:EE:FF";
    server->setScript(script);
    EnterAndAgree();
    EXPECT_EQ(server->events().count("visitor-request"), 0u);
    // The server compares the login with the script, so a single zero here covers room, user,
    // name, photo, password and device id together.
    EXPECT_EQ(server->events().count("login-mismatch"), 0u);
    EXPECT_EQ(log.count("visitor"), 0u);
}

TEST_F(RoomSessionE2E, FailedLoginReportsItsCodeAndStartsNoAgreement) {
    kernel->SetUserInfo(5, "bob", "", 1);
    room::RoomScript script;
    // A result other than 0 makes the answer a refusal; the code and the reason must both reach
    // the receiver unchanged.
    script.answer.result = 3;
    script.answer.reason = ls::gb("房间已满");
    server->setScript(script);
    ASSERT_EQ(Enter(), 1);
    ASSERT_TRUE(log.waitFor("login-failed"));
    EXPECT_EQ(log.events().back(), "login-failed 3 [" + ls::gb("房间已满") + "]");
    // Anything the server sends after the answer arrives behind it.
    server->session()->sendInner(ls::Writer().u16(5533).i64(1).u32(2).take());
    ASSERT_TRUE(log.waitFor("5533 1 2"));
    EXPECT_EQ(server->events().count("key-prime"), 0u);
}

TEST_F(RoomSessionE2E, CipherBeforeTheKeyIsIgnored) {
    kernel->SetUserInfo(5, "bob", "", 1);
    room::RoomScript script;
    script.agreeKey = false;  // the server never answers the prime
    server->setScript(script);
    ASSERT_EQ(Enter(), 1);
    // Waiting for the prime puts the client in the middle of the agreement: it has sent its part
    // but holds no key yet.
    ASSERT_TRUE(server->events().waitFor("key-prime ok"));
    auto session = server->session();
    // Enciphered under some key before any agreement: dropped.
    Bytes secret = ls::Writer().u16(5533).i64(1).u32(1).take();
    session->sendInner(
        room::cipherMessage(room::RoomKeyAgreement::encipher(Bytes(16, 7), secret), 16));
    // A plain message behind it shows that the first one was handled.
    session->sendInner(ls::Writer().u16(5533).i64(2).u32(2).take());
    // Messages on one connection are handled in order, so once the second has arrived the first
    // has already been dealt with. Their different values, 1 1 and 2 2, tell them apart in the
    // log.
    ASSERT_TRUE(log.waitFor("5533 2 2"));
    EXPECT_EQ(log.count("5533 1 1"), 0u);
}

TEST_F(RoomSessionE2E, ServerReKeyMidSessionIsAnsweredAndTheNewKeyReads) {
    kernel->SetUserInfo(5, "bob", "", 1);
    EnterAndAgree();
    auto session = server->session();
    // Kept as a copy, because the session's key is replaced by the second agreement.
    const Bytes first = session->key();
    session->sendEnciphered(ls::Writer().u16(5533).i64(1).u32(2).take());
    ASSERT_TRUE(log.waitFor("5533 1 2"));
    // A second server number of kind 1 for the same login.
    ASSERT_TRUE(session->rekey());
    ASSERT_TRUE(server->events().waitFor("key-agreed", 2));
    // The keys must differ, otherwise the next message would also be readable with the old key and
    // would prove nothing about the change.
    ASSERT_NE(session->key(), first);
    session->sendEnciphered(ls::Writer().u16(5533).i64(3).u32(4).take());
    ASSERT_TRUE(log.waitFor("5533 3 4"));
    EXPECT_EQ(server->events().count("key-kind"), 0u);
    EXPECT_EQ(server->events().count("key-mismatch"), 0u);
}

TEST_F(RoomSessionE2E, KeepAliveGoesOutOnlyWhileARoomIsCurrent) {
    kernel->SetUserInfo(5, "bob", "", 1);
    ASSERT_EQ(Enter(8), 1);
    ASSERT_TRUE(log.waitFor("login-ok"));
    EXPECT_EQ(server->events().count("keepalive"), 0u);
    clock.advance(30001);
    // User 5 and room 8, both taken from this login.
    ASSERT_TRUE(server->events().waitFor("keepalive 5 8"));
    baseKernel->LogoutRoom(8);
    // The second advance must come after the room is really left, or a keep-alive could still be
    // due for it.
    ASSERT_TRUE(server->events().waitFor("closed"));
    // Read before the clock moves, so that a higher number later shows a loop pass since then. A
    // parked loop makes no passes, which is why the wait accepts that state as well.
    const uint64_t passes = kernel->LoopPasses();
    clock.advance(30001);
    ASSERT_TRUE(
        rctest::waitUntil([&] { return kernel->LoopPasses() > passes || kernel->IsParked(); }));
    EXPECT_EQ(server->events().count("keepalive"), 1u);
}

TEST_F(RoomSessionE2E, AbruptCloseGivesExactlyOneConnectionLost) {
    kernel->SetUserInfo(5, "bob", "", 1);
    EnterAndAgree();
    server->session()->close();
    ASSERT_TRUE(log.waitFor("aborted"));
    // Once the loop is parked no further callback is on its way, so a second "aborted" would
    // already be in the log.
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->IsParked(); }));
    EXPECT_EQ(log.count("aborted"), 1u);
    // The current room has to be cleared, because LoginRoom for a room that is still current would
    // succeed without connecting again.
    EXPECT_EQ(kernel->RoomKernel().GetCurrRoomID(), 0u);
    // Entering again works and gets its own login.
    ASSERT_EQ(Enter(7), 1);
    ASSERT_TRUE(log.waitFor("login-ok", 2));
}

TEST_F(RoomSessionE2E, LeavingClosesTheSocketWithoutAConnectionLost) {
    kernel->SetUserInfo(5, "bob", "", 1);
    EnterAndAgree();
    baseKernel->LogoutRoom(7);
    ASSERT_TRUE(server->events().waitFor("closed"));
    // An event that must not happen cannot be waited for, so the test lets the client settle first
    // and then checks that the log holds none.
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->IsParked(); }));
    EXPECT_EQ(log.count("aborted"), 0u);
    EXPECT_EQ(kernel->RoomKernel().GetCurrRoomID(), 0u);
}

}  // namespace
