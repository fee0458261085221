// The room session over a fake client core: carrier, dispatch as tasks,
// login results, visitor id, key agreement, enciphered messages, keep-alive
// and leaving.
#include <gtest/gtest.h>

#include <cstring>

#include "RoomKernel/CRoomKernel.h"
#include "RoomKernel/api/IBaseProcess.h"
#include "RoomKernel/api/ISdkProcess.h"
#include "localservice/room/RoomKeyAgreement.h"
#include "localservice/room/RoomWire.h"
#include "platform/foundation/Log.h"
#include "tests/RoomKernel/session/FakeKernelService.h"
#include "tests/RoomKernel/session/RecordingReceivers.h"

namespace {

using ls::Bytes;
using ls::unhex;
namespace room = ls::room;

// The lowest word comes first: 0xFFFFFF61 is 2^32 - 159, and the other three words are all ones.
const uint32_t kPrime[4] = {0xFFFFFF61u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};  // 2^128 - 159

// Offers the kernel the base receiver under id 100 and nothing else. For other ids it clears the
// output and returns false.
class Root : public ISdkProcess {
  public:
    explicit Root(IBaseProcess* base) : base_(base) {}
    bool QueryInterface(int id, void** out) override {
        *out = id == 100 ? static_cast<void*>(base_) : nullptr;
        return *out != nullptr;
    }
    void OnTaskReady() override {}

  private:
    // Not owned; the fixture keeps the receiver alive longer than this object.
    IBaseProcess* base_;
};

// Joins a kernel to a fake service on one side and a recording receiver on the other. Tests feed
// in server messages, then check what was sent in service.sent and what was reported in log. No
// room is entered here, so a test can also look at the kernel before login.
class RoomSessionTest : public ::testing::Test {
  protected:
    RoomSessionTest() : base(log), root(&base) {
        kernel.SetKernelService(&service);
        kernel.SetProcess(&root);
        kernel.BaseKernel().SetClientInfo("2.41.390", 0, 19);
        service.user.miUserId = 90001;
        service.user.mstrUserName = "tester";
    }

    // Delivers one server message as the framer would, then runs the tasks.
    void Receive(const Bytes& message) {
        // OnRecvData takes a pointer to writable bytes, so it gets a copy and the caller's message
        // stays as it was.
        Bytes copy = message;
        kernel.OnRecvData(reinterpret_cast<char*>(copy.data()),
                          static_cast<unsigned short>(copy.size()));
        // OnRecvData only queues a task; receivers are called when the tasks run. Tests about late
        // dispatch therefore call OnRecvData directly.
        service.RunTasks();
    }
    // Wraps the message in the carrier for room 7, the room that Enter takes by default.
    void ReceiveInner(const Bytes& inner) { Receive(room::generalPack(inner, 7)); }

    // The ASSERT inside leaves only this helper, not the test that called it.
    void Enter(uint32_t roomId = 7) {
        ASSERT_EQ(kernel.BaseKernel().LoginRoom(roomId, "127.0.0.1", 4100, "", "AA:BB"), 1);
    }

    // Logs in and agrees a key with the server side of the stand-in.
    Bytes AgreeKey(room::RoomKeyAgreement& server) {
        // The client opens by sending its prime. The server answers with its number B, the client
        // replies with A, and from A the server computes the key.
        Enter();
        kernel.OnConnected();
        room::LoginAnswer ok;
        ReceiveInner(room::loginAnswer(ok));
        auto primes = service.SentWithId(room::kKeyClient);
        EXPECT_EQ(primes.size(), 1u);
        // ASSERT cannot be used in a function that returns a value, so a failure gives back empty
        // bytes. Callers check for a size of 16 before they use the key.
        if (primes.empty()) return {};
        ls::Reader r(primes[0]);
        // Skips the message id, kind, user and two four-byte fields, 22 bytes in all. The 16 bytes
        // of the prime follow.
        r.skip(2 + 4 + 8 + 4 + 4);
        Bytes b = server.start(r.raw(16));
        ReceiveInner(room::keyAnswer(1, 90001, b));
        auto answers = service.SentWithId(room::kKeyClient);
        EXPECT_EQ(answers.size(), 2u);
        if (answers.size() < 2) return {};
        // Entry 0 is still the prime message; entry 1 is the reply that carries A in the same
        // layout.
        ls::Reader a(answers[1]);
        a.skip(2 + 4 + 8 + 4 + 4);
        return server.finish(a.raw(16));
    }

    // The order of these members matters: base is built from log and root from base. The kernel
    // comes last so that it is destroyed first, while all it points to still exists.
    rctest::EventLog log;
    RecordingBase base;
    Root root;
    FakeKernelService service;
    CRoomKernel kernel;
};

TEST_F(RoomSessionTest, OnlyTheCarrierIsAcceptedAtTheOuterLevel) {
    Enter();
    Receive(room::visitorAnswer(5, "x", 1));  // 5336 without the carrier
    // A message without the carrier is refused on arrival, before any task is queued.
    EXPECT_TRUE(service.tasks.empty());
    EXPECT_EQ(log.events().size(), 0u);
    ReceiveInner(unhex("0F 27 | 01 02 03"));  // 9999 in the carrier: no receiver called
    EXPECT_EQ(log.events().size(), 0u);
}

TEST_F(RoomSessionTest, BadCarriersAreDroppedWithALogLine) {
    Enter();
    // The carrier is id 0x14CE, the room in four bytes and the inner length in two. The second
    // message below claims 9 inner bytes but brings 3.
    platform::LogCapture capture;
    Receive(unhex("CE 14 | 07 00 00 00 | 00 00"));             // inner length 0
    Receive(unhex("CE 14 | 07 00 00 00 | 09 00 | 33 15 01"));  // more than arrived
    Receive(unhex("CE 14 | 07 00"));                           // cut inside the header
    EXPECT_TRUE(service.tasks.empty());
    EXPECT_GE(capture.count("CRoomKernel::OnRecvData dropped"), 2u);
    EXPECT_EQ(log.events().size(), 0u);
}

TEST_F(RoomSessionTest, GuestGetsAVisitorIdThenLogsIn) {
    // Clears the id set by the fixture, so the kernel has to ask for a visitor id before it can
    // log in.
    service.user = KernelUserInfo{};
    service.user.mstrPassDigest = "cd98f00b204e9800998ecf84";
    Enter();
    kernel.OnConnected();
    // Only the visitor request goes out on connecting; the login waits for the answer.
    ASSERT_EQ(service.sent.size(), 1u);
    EXPECT_EQ(ls::hex(service.sent[0]), ls::hex(unhex("D7 14 04 00 31 2E 30 31")));
    ReceiveInner(room::visitorAnswer(90002, "guest90002", 4));
    EXPECT_EQ(log.events(), std::vector<std::string>{"visitor 90002 [guest90002] 4"});
    EXPECT_EQ(service.user.miUserId, 90002);
    EXPECT_EQ(service.user.mstrUserName, "guest90002");
    EXPECT_EQ(service.user.miPhotoNum, 4);
    // The answer replaces the id, name and photo number but must leave the digest in place.
    EXPECT_EQ(service.user.mstrPassDigest, "cd98f00b204e9800998ecf84");
    // The login follows from the visitor answer itself, without a second OnConnected.
    auto logins = service.SentWithId(room::kLoginRequest);
    ASSERT_EQ(logins.size(), 1u);
    ls::Reader r(logins[0]);
    // readLoginRequest starts after the message id, so the two id bytes are skipped first.
    r.skip(2);
    room::LoginRequest q = room::readLoginRequest(r);
    EXPECT_EQ(q.user, 90002);
    EXPECT_EQ(q.room, 7u);
    EXPECT_EQ(q.name, "guest90002");
    EXPECT_EQ(q.items.size(), 17u);
}

TEST_F(RoomSessionTest, EachLoginResultMapsToItsCallbackCode) {
    Enter();
    // Results 1 and 2 share code 2, while 3 and 4 keep their own number. The other values tried,
    // up to 255, the largest the byte can hold, give code 1.
    const std::pair<int, std::string> cases[] = {{1, "login-failed 2"}, {2, "login-failed 2"},
                                                 {3, "login-failed 3"}, {4, "login-failed 4"},
                                                 {5, "login-failed 1"}, {7, "login-failed 1"},
                                                 {9, "login-failed 1"}, {255, "login-failed 1"}};
    for (const auto& [result, expect] : cases) {
        log.clear();
        room::LoginAnswer a;
        a.result = static_cast<uint8_t>(result);
        a.reason = "why";
        // All answers arrive after a single Enter, so a failed login must not end the current
        // room, or the later ones would be dropped.
        ReceiveInner(room::loginAnswer(a));
        EXPECT_EQ(log.events(), std::vector<std::string>{expect + " [why]"}) << result;
    }
    // None of the failures may start the key agreement.
    EXPECT_TRUE(service.SentWithId(room::kKeyClient).empty());
    log.clear();
    // A default LoginAnswer counts as success, which other tests rely on when they pass one
    // unchanged.
    room::LoginAnswer ok;
    ok.token = 77;
    ok.roomState = 3;
    // Negative on purpose, to show that the sign survives the trip.
    ok.roomProperty = -2;
    ok.topic = "topic";
    ok.salutatory = "hello";
    ok.roomPassword = "pw";
    ReceiveInner(room::loginAnswer(ok));
    EXPECT_EQ(log.events(), std::vector<std::string>{"login-ok 77 3 -2 [topic] [hello] [pw]"});
}

// Hostile peer: a text as long as its field (513 bytes for the topic) makes
// the whole answer fail; one byte less is taken, and nothing shifts.
TEST_F(RoomSessionTest, LoginAnswerWithATextOverItsCapIsDroppedWhole) {
    Enter();
    platform::LogCapture logs;
    struct Case {
        // One text of 513 is enough to drop the answer, whichever of the two it is. With both at
        // 512 it is delivered.
        size_t topic, salutatory;
        bool delivered;
    } cases[] = {{512, 512, true}, {513, 5, false}, {5, 513, false}, {600, 5, false}};
    for (const Case& c : cases) {
        log.clear();
        room::LoginAnswer a;
        // A failing result keeps the expected event short and starts no key agreement between the
        // cases.
        a.result = 2;
        a.reason = "why";
        a.topic = std::string(c.topic, 't');
        a.salutatory = std::string(c.salutatory, 's');
        ReceiveInner(room::loginAnswer(a));
        EXPECT_EQ(log.events(), c.delivered ? std::vector<std::string>{"login-failed 2 [why]"}
                                            : std::vector<std::string>{})
            << c.topic << " " << c.salutatory;
        EXPECT_EQ(logs.contains("a text passes its field"), !c.delivered);
        // Without this, the log line of one dropped case would still be found in the next.
        logs.clear();
    }
}

TEST_F(RoomSessionTest, LoginSuccessSendsThePrime) {
    Enter();
    ReceiveInner(room::loginAnswer(room::LoginAnswer{}));
    auto keys = service.SentWithId(room::kKeyClient);
    ASSERT_EQ(keys.size(), 1u);
    // Message id, kind, user, two four-byte fields and the prime: 38 bytes.
    ASSERT_EQ(keys[0].size(), 2u + 4 + 8 + 4 + 4 + 16);
    ls::Reader r(keys[0]);
    r.skip(2);
    EXPECT_EQ(r.u32(), 1u);
    EXPECT_EQ(r.i64(), 90001);
    EXPECT_EQ(r.u32(), 4u);
    EXPECT_EQ(r.u32(), 16u);
    // checkPrime returns a text that is empty when the prime passes, so a failure prints what it
    // returned.
    EXPECT_EQ(room::RoomKeyAgreement::checkPrime(r.raw(16)), "");
}

TEST_F(RoomSessionTest, KeyAgreementReproducedWithFixedExponentAndPrime) {
    ASSERT_EQ(kernel.WaitKeyMaterial(), 1);
    // A known prime together with a known exponent makes the client's reply predictable down to
    // the byte. It is set only after WaitKeyMaterial has returned 1.
    ASSERT_EQ(kernel.SessionCrypt().SetPrimeModulus(kPrime), 1);
    // Always yields 3, lowest word first, and ignores the modulus. It is installed before the
    // login answer so that it is in place when the agreement runs.
    kernel.SessionCrypt().SetExponentSource([](uint32_t x[4], const uint32_t*) {
        const uint32_t fixed[4] = {3, 0, 0, 0};
        std::memcpy(x, fixed, 16);
    });
    Enter();
    ReceiveInner(room::loginAnswer(room::LoginAnswer{}));
    // B = 2: A = 5^3 = 125, K = 2^3 = 8.
    Bytes b(16, 0);
    // Numbers travel lowest byte first, so this alone makes B equal to 2.
    b[0] = 2;
    ReceiveInner(room::keyAnswer(1, 90001, b));
    auto keys = service.SentWithId(room::kKeyClient);
    ASSERT_EQ(keys.size(), 2u);
    // Kind 2 marks the reply, 10 00 00 00 is the length 16, and 7D is 125. Both powers stay far
    // below the prime, so no reduction takes part.
    EXPECT_EQ(ls::hex(keys[1]),
              ls::hex(unhex("83 15 | 02 00 00 00 | 91 5F 01 00 00 00 00 00 | 04 00 00 00 |"
                            "10 00 00 00 | 7D 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")));
    // The key is K = 8 as 16 little-endian bytes: a message enciphered under it reads back.
    Bytes k(16, 0);
    k[0] = 8;
    // 9D 15 is id 5533, followed by 9 in eight bytes and 10 in four, which the receiver logs as
    // "5533 9 10".
    Bytes inner = unhex("9D 15 | 09 00 00 00 00 00 00 00 | 0A 00 00 00");
    Bytes enciphered = room::RoomKeyAgreement::encipher(k, inner);
    ReceiveInner(room::cipherMessage(enciphered, static_cast<uint32_t>(enciphered.size())));
    EXPECT_EQ(log.count("5533 9 10"), 1u);
}

TEST_F(RoomSessionTest, EncipheredMessageReachesTheReceiverAfterTheAgreement) {
    room::RoomKeyAgreement server;
    Bytes key = AgreeKey(server);
    // AgreeKey returns empty bytes when a step failed, so the test stops here instead of
    // enciphering under a missing key.
    ASSERT_EQ(key.size(), 16u);
    Bytes inner =
        ls::Writer().u16(5424).text16("title").u16(1).u16(0).text16("who").text16("what").take();
    // Enciphered under the key the server side worked out for itself, so the event below proves
    // that both sides hold the same one.
    Bytes enciphered = room::RoomKeyAgreement::encipher(key, inner);
    ReceiveInner(room::cipherMessage(enciphered, static_cast<uint32_t>(enciphered.size())));
    EXPECT_EQ(log.count("5424 [title] A:who=what"), 1u);
}

TEST_F(RoomSessionTest, CipherMessageBeforeAnyKeyIsDroppedWithALogLine) {
    Enter();
    platform::LogCapture capture;
    // Any key will do, since the kernel has none to decipher with.
    Bytes k(16, 1);
    Bytes enciphered =
        room::RoomKeyAgreement::encipher(k, unhex("9D 15 | 09 00 00 00 00 00 00 00 | 0A 00 00 00"));
    // The 14 bytes of the record fill one block of 16 once enciphered.
    ReceiveInner(room::cipherMessage(enciphered, 16));
    EXPECT_EQ(log.events().size(), 0u);
    EXPECT_TRUE(capture.contains("no key agreed yet"));
}

TEST_F(RoomSessionTest, EachServerNumberOfKindOneReplacesTheKey) {
    room::RoomKeyAgreement server;
    Bytes first = AgreeKey(server);
    ASSERT_EQ(first.size(), 16u);
    // The server re-keys mid-session: a new number for the same prime.
    auto primes = service.SentWithId(room::kKeyClient);
    // The prime was sent only once, so the server starts again from that first message.
    ls::Reader r(primes[0]);
    r.skip(2 + 4 + 8 + 4 + 4);
    Bytes b = server.start(r.raw(16));
    ReceiveInner(room::keyAnswer(1, 90001, b));
    auto answers = service.SentWithId(room::kKeyClient);
    // The prime, the first reply and now a second reply; the prime is not sent again.
    ASSERT_EQ(answers.size(), 3u);
    ls::Reader a(answers[2]);
    EXPECT_EQ(a.u16(), room::kKeyClient);
    EXPECT_EQ(a.u32(), 2u);  // kind 2
    EXPECT_EQ(a.i64(), 90001);
    a.skip(4 + 4);
    Bytes second = server.finish(a.raw(16));
    ASSERT_EQ(second.size(), 16u);
    // The checks below could not tell the keys apart if both were equal.
    ASSERT_NE(second, first);
    // The next enciphered message reads with the new key only.
    Bytes inner = unhex("9D 15 | 01 00 00 00 00 00 00 00 | 02 00 00 00");
    Bytes withNew = room::RoomKeyAgreement::encipher(second, inner);
    ReceiveInner(room::cipherMessage(withNew, 16));
    EXPECT_EQ(log.count("5533 1 2"), 1u);
    // With the first key gone, this deciphers to something other than the record, so no event for
    // it may appear.
    Bytes withOld = room::RoomKeyAgreement::encipher(
        first, unhex("9D 15 | 03 00 00 00 00 00 00 00 | 04 00 00 00"));
    ReceiveInner(room::cipherMessage(withOld, 16));
    EXPECT_EQ(log.count("5533 3 4"), 0u);
}

TEST_F(RoomSessionTest, KeyMessageOfAnotherKindChangesNothing) {
    room::RoomKeyAgreement server;
    Bytes key = AgreeKey(server);
    ASSERT_EQ(key.size(), 16u);
    // Taken after the agreement, so any reply to the messages below would raise it.
    const size_t sent = service.sent.size();
    Bytes b(16, 0);
    b[0] = 9;
    // Only kind 1 carries a server number; neither of these may bring a reply or a new key.
    ReceiveInner(room::keyAnswer(2, 90001, b));
    ReceiveInner(room::keyAnswer(0, 90001, b));
    EXPECT_EQ(service.sent.size(), sent);
    // The key agreed before still has to work, which shows that the 9 sent as B was never taken
    // up.
    Bytes enciphered = room::RoomKeyAgreement::encipher(
        key, unhex("9D 15 | 01 00 00 00 00 00 00 00 | 02 00 00 00"));
    ReceiveInner(room::cipherMessage(enciphered, 16));
    EXPECT_EQ(log.count("5533 1 2"), 1u);
}

TEST_F(RoomSessionTest, KeyAnswerWithAHugeLengthIsDroppedWithALogLine) {
    Enter();
    ReceiveInner(room::loginAnswer(room::LoginAnswer{}));
    const size_t sent = service.sent.size();
    platform::LogCapture capture;
    // The length field is 0x7FFFFFFF, the largest signed 32-bit value, while only two bytes follow
    // it. The message must be dropped and not answered.
    ReceiveInner(unhex(
        "84 15 | 01 00 00 00 | 91 5F 01 00 00 00 00 00 | 00 | 04 00 00 00 | FF FF FF 7F | 02 00"));
    EXPECT_EQ(service.sent.size(), sent);
    EXPECT_TRUE(capture.contains("CRoomKernel::OnKeyMessage dropped"));
}

TEST_F(RoomSessionTest, KeyAnswerWithoutANumberCountsAsZero) {
    Enter();
    ReceiveInner(room::loginAnswer(room::LoginAnswer{}));
    ReceiveInner(room::keyAnswer(1, 90001, Bytes{}));  // n = 0: B is all zeros
    // The prime and a reply: the kernel answers even though no number came.
    EXPECT_EQ(service.SentWithId(room::kKeyClient).size(), 2u);
}

TEST_F(RoomSessionTest, CipherCountOfTwentyIsDecipheredAsThirtyTwoBytes) {
    room::RoomKeyAgreement server;
    Bytes key = AgreeKey(server);
    ASSERT_EQ(key.size(), 16u);
    // 5533 is 14 bytes: its first block and 4 bytes of a second block that
    // is lost; the first block alone carries the whole record.
    Bytes inner = unhex("9D 15 | 2A 00 00 00 00 00 00 00 | 05 00 00 00");
    Bytes enciphered = room::RoomKeyAgreement::encipher(key, inner);  // 16 bytes
    Bytes longer = enciphered;
    longer.insert(longer.end(), {1, 2, 3, 4});  // n = 20: the second block is 4 bytes and zeros
    // A count of 20 is no multiple of 16 and is rounded up to 32. The second block deciphers to
    // noise, but the record needs only 14 bytes and the rest is ignored.
    ReceiveInner(room::cipherMessage(longer, 20));
    EXPECT_EQ(log.count("5533 42 5"), 1u);
}

TEST_F(RoomSessionTest, BadCipherMessagesAreDropped) {
    room::RoomKeyAgreement server;
    Bytes key = AgreeKey(server);
    ASSERT_EQ(key.size(), 16u);
    platform::LogCapture capture;
    Bytes e = room::RoomKeyAgreement::encipher(
        key, unhex("9D 15 | 01 00 00 00 00 00 00 00 | 02 00 00 00"));
    ReceiveInner(room::cipherMessage(e, 6145));  // above the array
    // e is 16 bytes long, so a count of 40 reaches past the end of the message.
    ReceiveInner(room::cipherMessage(e, 40));    // more than arrived
    // An enciphered message inside an enciphered message.
    Bytes nested = room::RoomKeyAgreement::encipher(key, room::cipherMessage(e, 16));
    // This one deciphers correctly under the agreed key and is refused because its inner id is
    // again that of an enciphered message.
    ReceiveInner(room::cipherMessage(nested, static_cast<uint32_t>(nested.size())));
    EXPECT_EQ(log.count("5533"), 0u);
    EXPECT_EQ(capture.count("CRoomKernel::OnCipherMessage dropped"), 3u);
}

TEST_F(RoomSessionTest, UnknownIdsAreCountedAndLoggedOncePerId) {
    room::RoomKeyAgreement server;
    Bytes key = AgreeKey(server);
    ASSERT_EQ(key.size(), 16u);
    platform::LogCapture capture;
    // The login has already logged an event, so the check at the end compares with this count and
    // not with zero.
    const size_t events = log.events().size();
    ReceiveInner(unhex("0f 27 | 01 02 03"));  // 9999, plain
    // Same id with one byte more: it raises the counter but adds no log line.
    ReceiveInner(unhex("0f 27 | 01 02 03 04"));
    // Enciphered under another key: deciphers to an id nobody knows.
    Bytes wrong(16, 0x5a);
    Bytes e = room::RoomKeyAgreement::encipher(wrong, unhex("0e 27 | 00 00 00 00"));
    ReceiveInner(room::cipherMessage(e, 16));
    // Repeats count too: two plain messages and the enciphered one.
    EXPECT_EQ(kernel.UnknownMessages(), 3u);
    // Two id bytes and three more make 5. The next check leaves out the size, so it would also
    // catch a line for the second message.
    EXPECT_EQ(capture.count("unknown id 9999 (5 bytes)"), 1u);
    EXPECT_EQ(capture.count("unknown id 9999"), 1u);
    EXPECT_EQ(capture.count("dropped an enciphered message of unknown id"), 1u);
    EXPECT_EQ(log.events().size(), events);
}

TEST_F(RoomSessionTest, KeepAliveOnlyWhileARoomIsCurrent) {
    // No room has been entered yet, so nothing may be sent.
    kernel.SendKeepAlive();
    EXPECT_TRUE(service.sent.empty());
    Enter(7);
    kernel.SendKeepAlive();
    ASSERT_EQ(service.sent.size(), 1u);
    // Id 0x15E3, then the user in eight bytes and the room in four.
    EXPECT_EQ(ls::hex(service.sent[0]),
              ls::hex(unhex("E3 15 | 91 5F 01 00 00 00 00 00 | 07 00 00 00")));
    kernel.BaseKernel().LogoutRoom(7);
    // Leaving the room stops the keep-alive again, so the count below stays at 1.
    kernel.SendKeepAlive();
    EXPECT_EQ(service.sent.size(), 1u);
}

TEST_F(RoomSessionTest, LeavingClosesAndDropsTasksQueuedForTheOldRoom) {
    Enter(7);
    Bytes msg = room::generalPack(unhex("9D 15 | 01 00 00 00 00 00 00 00 | 02 00 00 00"), 7);
    // Called directly and not through Receive, so that the task is still waiting when the room is
    // left.
    kernel.OnRecvData(reinterpret_cast<char*>(msg.data()), static_cast<unsigned short>(msg.size()));
    ASSERT_FALSE(service.tasks.empty());
    kernel.BaseKernel().LogoutRoom(7);
    EXPECT_EQ(service.closes, 1);
    service.RunTasks();
    EXPECT_EQ(log.count("5533"), 0u);
    // Queued for room 7, dispatched after entering room 8 (or 7 again): dropped.
    kernel.OnRecvData(reinterpret_cast<char*>(msg.data()), static_cast<unsigned short>(msg.size()));
    Enter(8);
    service.RunTasks();
    Bytes again = msg;
    kernel.OnRecvData(reinterpret_cast<char*>(again.data()),
                      static_cast<unsigned short>(again.size()));
    kernel.BaseKernel().LogoutRoom(8);
    // Room 7 is current again and the message names room 7, so comparing room numbers alone would
    // let it through. The task must be tied to the stay in which it was received.
    Enter(7);
    service.RunTasks();
    EXPECT_EQ(log.count("5533"), 0u);
    // Received for the room that is current: delivered.
    Receive(msg);
    // Counts over the whole test, so it also confirms that none of the earlier copies got through.
    EXPECT_EQ(log.count("5533"), 1u);
}

TEST_F(RoomSessionTest, ConnectionLostReportsOnceAndOnlyForACurrentRoom) {
    // Without a current room there is nothing to report.
    kernel.OnConnectionLost();
    service.RunTasks();
    EXPECT_EQ(log.count("aborted"), 0u);
    Enter(7);
    kernel.OnConnectionLost();
    // The first loss has already cleared the current room, so the second finds none and stays
    // silent.
    kernel.OnConnectionLost();
    service.RunTasks();
    EXPECT_EQ(log.count("aborted"), 1u);
    EXPECT_EQ(kernel.GetCurrRoomID(), 0u);
}

TEST_F(RoomSessionTest, EnterRoomThatCannotConnectLeavesNoRoomCurrent) {
    // Makes the fake refuse the connection.
    service.connectResult = 0;
    EXPECT_EQ(kernel.BaseKernel().LoginRoom(7, "127.0.0.1", 1, "", ""), 0);
    // The room has to be cleared again after the failure; 0 means that no room is current.
    EXPECT_EQ(kernel.GetCurrRoomID(), 0u);
    service.connectResult = 1;
    EXPECT_EQ(kernel.BaseKernel().LoginRoom(7, "127.0.0.1", 1, "", ""), 1);
    // Both attempts reached the service, so the first failure did not block the second.
    EXPECT_EQ(service.connects.size(), 2u);
}

TEST_F(RoomSessionTest, ConnectionWithoutACurrentRoomSendsNothing) {
    kernel.OnConnected();
    EXPECT_TRUE(service.sent.empty());
}

TEST_F(RoomSessionTest, ServiceLookup) {
    // Starts as a pointer that is neither null nor valid, so a lookup that wrote nothing would be
    // noticed.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_TRUE(kernel.QueryKernel(100, &out));
    EXPECT_EQ(out, static_cast<IBaseKernel*>(&kernel.BaseKernel()));
    EXPECT_FALSE(kernel.QueryKernel(500, &out));
    // The pointer from the successful lookup must not survive a failed one.
    EXPECT_EQ(out, nullptr);
}

TEST_F(RoomSessionTest, WithoutABaseReceiverLoginAnswersAreDropped) {
    // Takes away the receivers the fixture set. Entering a room still works without them.
    kernel.SetProcess(nullptr);
    Enter();
    ReceiveInner(room::loginAnswer(room::LoginAnswer{}));
    // The success answer is dropped before it can start the key agreement, so no prime goes out.
    EXPECT_TRUE(service.SentWithId(room::kKeyClient).empty());
}

}  // namespace
