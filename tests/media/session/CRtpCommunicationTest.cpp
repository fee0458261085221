// The media-server session against a recording endpoint and a manual clock:
// the join and its edge cases, the keep-alive, the stall probe, receive-state
// answers and mic notices. Sent records are read back with the stand-ins'
// own byte reader.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "localservice/common/Bytes.h"
#include "media/engine/session/CRtpCommunication.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "tests/support/Wait.h"

namespace {

// One control record as the session handed it over. The type is also kept in the first two entries
// of bytes, so readers of bytes must step over it.
struct Sent {
    std::string address;
    uint16_t port;
    uint16_t packType;
    std::vector<uint8_t> bytes;
    int repeat;
    int tries;
};

// Takes the endpoint's place and puts nothing on a network. The session sends from its alive
// passes while the test reads, so the list of sent records is used only under the mutex.
class RecordingEndPoint : public IMediaEndPoint {
  public:
    int IsOpened() override { return opened; }
    int AddTerminal(int64_t id) override {
        terminals.push_back(id);
        return 1;
    }
    int SetTerminalAddress(int64_t, const char* a, uint16_t p, int) override {
        terminalAddress = std::string(a) + ":" + std::to_string(p);
        return 1;
    }
    int RemoveTerminal(int64_t) override { return 1; }
    // Keeps the session's callback so that Answer can call it. Answer therefore needs a
    // ConnectServer first; until then the pointer is null.
    void SetControlCallback(MediaControlCallback fn, void* ctx) override {
        callback = fn;
        context = ctx;
    }
    void SetProxy(uint8_t, const char*, uint16_t, const char*, const char*) override {}
    void AllowPeer(const char*, uint16_t) override {}
    int SendControl(const char* address, uint16_t port, int, const void* data, int length,
                    int repeat, int tries) override {
        std::lock_guard<std::mutex> lock(mutex);
        const auto* b = static_cast<const uint8_t*>(data);
        // The type is the first two bytes, little-endian, so 15 00 reads as 21. The record must
        // hold at least those two bytes. The payload is copied, since only the call itself lends
        // the buffer.
        sent.push_back({address, port, uint16_t(b[0] | b[1] << 8), {b, b + length}, repeat, tries});
        return 1;
    }
    size_t Count(uint16_t packType, const std::string& to = "") {
        std::lock_guard<std::mutex> lock(mutex);
        size_t n = 0;
        for (auto& s : sent)
            if (s.packType == packType &&
                (to.empty() || s.address + ":" + std::to_string(s.port) == to))
                ++n;
        return n;
    }
    // Returns copies, so a test can read them without the lock while the session goes on sending.
    std::vector<Sent> Of(uint16_t packType) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Sent> out;
        for (auto& s : sent)
            if (s.packType == packType) out.push_back(s);
        return out;
    }
    // An answer from the server at address:port.
    void Answer(const ls::Bytes& payload, const char* address = "127.0.0.1", uint16_t port = 7000,
                int payloadType = 104, int number = -1) {
        callback(context, payload.data(), int(payload.size()),
                 number < 0 ? int(payload.size()) : number, address, port, 0, payloadType);
    }

    // Tests set this to 0 to play an endpoint that has stopped.
    int opened = 1;
    std::vector<int64_t> terminals;
    std::string terminalAddress;
    MediaControlCallback callback = nullptr;
    void* context = nullptr;
    std::mutex mutex;
    std::vector<Sent> sent;
};

// Turns each event into one short string so that tests can compare whole sequences: the code
// first, then the fields that matter. A join accepted with result 1 reads "3:1", and a changed
// token 778 with result 1 reads "9:1:778".
struct EventRecorder {
    static int Sink(void* ctx, uint32_t code, void* data) {
        auto* self = static_cast<EventRecorder*>(ctx);
        std::string e = std::to_string(code);
        if (code == kAvsConnMediaServerDone || code == kAvsTokenChanged)
            e += ":" + std::to_string(static_cast<STRU_CONN_MEDIA_SERVER_DONE*>(data)->result);
        if (code == kAvsTokenChanged)
            e += ":" + std::to_string(static_cast<STRU_TOKEN_CHANGED*>(data)->token);
        if (code == kAvsRecvStateConfirmed) {
            auto* c = static_cast<STRU_RECV_STATE_CONFIRMED*>(data);
            e += ":" + std::to_string(c->micIndex) + "/" + std::to_string(c->mediaType) + "/" +
                 std::to_string(c->state);
        }
        if (code == kAvsMicNotify) {
            auto* n = static_cast<STRU_MIC_NOTIFY*>(data);
            STRU_MIC_NOTIFY_ENTRY entries[4];
            // ReadMicNotify returns how many records it read, four at most here. Three of them
            // with video channels 11, 21 and 31 give "10:3/11/21/31".
            const int k = ReadMicNotify(*n, entries, 4);
            e += ":" + std::to_string(k);
            for (int i = 0; i < k; ++i) e += "/" + std::to_string(entries[i].videoChannelId);
        }
        self->log.add(e);
        return 0;
    }
    rctest::EventLog log;
};

constexpr int64_t kUser = 4242;
constexpr int64_t kRoom = 99;

class RtpCommunicationTest : public ::testing::Test {
  protected:
    void SetUp() override { session.SetEventCallback(&EventRecorder::Sink, &events); }
    // Members are destroyed in reverse order, so events and ep go before session. Closing here
    // ends the session's use of both while they still exist.
    void TearDown() override { session.Close(); }

    // Advances the clock one alive pass at a time, waiting for each.
    void Passes(int n) {
        // One step per pass keeps the passes countable: a single large jump need not run one pass
        // for each 50 ms. The counter is read before the clock moves, or a quick pass would be
        // missed and the wait would fail.
        for (int i = 0; i < n; ++i) {
            const uint64_t before = session.AlivePasses();
            clock.advance(CRtpCommunication::kAlivePassMs);
            ASSERT_TRUE(rctest::waitUntil([&] { return session.AlivePasses() > before; }));
        }
    }
    void Connect() {
        ASSERT_EQ(session.ConnectServer(&ep, kUser, "127.0.0.1", 7000, nullptr, kRoom), 1);
    }
    // The 16-byte join answer: type 21 (2 bytes), user (8), result (2) and token (4).
    static ls::Bytes JoinAnswer(uint16_t result, uint32_t token, int64_t user = kUser) {
        return ls::Writer().u16(21).i64(user).u16(result).u32(token).take();
    }

    // The session keeps using this clock, so the clock is declared first and destroyed last.
    platform::ManualClock clock;
    CRtpCommunication session{clock};
    RecordingEndPoint ep;
    EventRecorder events;
};

TEST_F(RtpCommunicationTest, NoAnswerSendsSixtyJoinsThenReportsZero) {
    session.SetTocken(777);
    Connect();
    EXPECT_EQ(ep.terminals, std::vector<int64_t>{CRtpCommunication::RoomTerminalId(kRoom)});
    EXPECT_EQ(ep.terminalAddress, "127.0.0.1:7000");
    // One join goes out in ConnectServer and one in each of the 59 passes, 60 in all. The 60th
    // pass sends nothing more and reports result 0, 60 x 50 ms = 3 s after the start.
    Passes(59);
    EXPECT_EQ(ep.Count(kPackEnterBroadcastRq), 60u);
    EXPECT_EQ(events.log.count("3"), 0u);
    Passes(1);
    EXPECT_EQ(events.log.events(), std::vector<std::string>{"3:0"});
    EXPECT_EQ(ep.Count(kPackEnterBroadcastRq), 60u);
    auto joins = ep.Of(kPackEnterBroadcastRq);
    ls::Reader r(joins[0].bytes);
    // Steps over the record type; the user, a fixed 734 and the token follow.
    r.u16();
    EXPECT_EQ(r.i64(), kUser);
    EXPECT_EQ(r.u16(), 734);
    EXPECT_EQ(r.u32(), 777u);
    EXPECT_EQ(joins[0].repeat, 1);
    EXPECT_EQ(joins[0].tries, 3);
    // The keep-alive goes on every 200 passes (10 s).
    Passes(140);
    EXPECT_EQ(ep.Count(kPackAliveRq), 1u);
    Passes(200);
    EXPECT_EQ(ep.Count(kPackAliveRq), 2u);
}

TEST_F(RtpCommunicationTest, AcceptedJoinRaisesOneEventAndStopsResending) {
    session.SetTocken(777);
    Connect();
    Passes(3);
    ep.Answer(JoinAnswer(1, 777));
    EXPECT_EQ(events.log.events(), std::vector<std::string>{"3:1"});
    EXPECT_EQ(session.JoinResult(), 1);
    ep.Answer(JoinAnswer(1, 777));  // the same result again: no event
    // 80 passes reach beyond the 57 left of the first 60, so neither a resend nor a late "3:0" can
    // hide. The four joins are the one at the connect and one for each of the three passes.
    Passes(80);
    EXPECT_EQ(events.log.events(), std::vector<std::string>{"3:1"});
    EXPECT_EQ(ep.Count(kPackEnterBroadcastRq), 4u);
}

// Each answer meets a fresh session that waits with token 777. A join that is still pending shows
// in the next pass, which sends another join.
TEST_F(RtpCommunicationTest, JoinEdgeCases) {
    struct Case {
        const char* name;
        ls::Bytes answer;
        std::vector<std::string> events;
        bool stillPending;
    };
    // A refusal ends the join just as an acceptance does. A join answer with another token raises
    // event 9 and leaves the join open, while the token record decides it although its 900 is not
    // 777. The result record stops the resends without an event. The truncated answer has 5 of its
    // 16 bytes and counts as no answer.
    const std::vector<Case> cases = {
        {"refused", JoinAnswer(5, 777), {"3:5"}, false},
        {"other token", JoinAnswer(1, 778), {"9:1:778"}, true},
        {"another user", JoinAnswer(1, 777, kUser + 1), {}, true},
        {"result record", ls::Writer().u16(20).i64(kUser).u16(1).take(), {}, false},
        {"token record",
         ls::Writer().u16(71).i64(kUser).u16(1).u32(900).u32(0).u32(0).take(),
         {"3:1"},
         false},
        {"truncated", ls::Bytes{21, 0, 1, 2, 3}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRtpCommunication s(clock);
        EventRecorder ev;
        RecordingEndPoint e;
        s.SetEventCallback(&EventRecorder::Sink, &ev);
        s.SetTocken(777);
        ASSERT_EQ(s.ConnectServer(&e, kUser, "127.0.0.1", 7000, nullptr, kRoom), 1);
        e.Answer(c.answer);
        EXPECT_EQ(ev.log.events(), c.events);
        // Taken after the answer and before the pass, so the comparison sees only what that one
        // pass sends.
        const size_t joins = e.Count(kPackEnterBroadcastRq);
        const uint64_t before = s.AlivePasses();
        clock.advance(50);
        ASSERT_TRUE(rctest::waitUntil([&] { return s.AlivePasses() > before; }));
        EXPECT_EQ(e.Count(kPackEnterBroadcastRq) > joins, c.stillPending);
        // The session was declared before ev and e and is destroyed after them, so it has to be
        // closed while both exist.
        s.Close();
    }
}

TEST_F(RtpCommunicationTest, AlternateServerJoinLeavesThePrimary) {
    session.SetTocken(777);
    Connect();
    ep.Answer(JoinAnswer(1, 777));
    // Connecting again without a Close moves the join to the second server. The first server gets
    // its leave once the second has accepted.
    ASSERT_EQ(session.ConnectServer(&ep, kUser, "127.0.0.2", 7100, nullptr, kRoom), 1);
    EXPECT_EQ(session.JoinBudgetMs(), CRtpCommunication::kLaterJoinBudgetMs);
    Passes(2);  // resends go to the new server
    // One join from the connect and one from each of the two passes.
    EXPECT_EQ(ep.Count(kPackEnterBroadcastRq, "127.0.0.2:7100"), 3u);
    ep.Answer(JoinAnswer(1, 777), "127.0.0.2", 7100);
    EXPECT_EQ(events.log.events(), (std::vector<std::string>{"3:1", "3:1"}));
    EXPECT_EQ(ep.Count(kPackLeaveBroadcastRq, "127.0.0.1:7000"), 1u);
}

// The first server's token answer comes after the caller moved on: it
// neither decides the join to the second server nor stops its resends.
TEST_F(RtpCommunicationTest, LateAnswerFromTheFirstServerLeavesTheSecondJoinPending) {
    session.SetTocken(777);
    Connect();
    ep.Answer(JoinAnswer(1, 777));
    ASSERT_EQ(session.ConnectServer(&ep, kUser, "127.0.0.2", 7100, nullptr, kRoom), 1);
    // Right user, right token and result 1, but sent from the first server's address, which is all
    // that marks it as late.
    ep.Answer(ls::Writer().u16(71).i64(kUser).u16(1).u32(777).u32(0).u32(0).take());
    ep.Answer(ls::Writer().u16(20).i64(kUser).u16(1).take());
    EXPECT_EQ(events.log.events(), std::vector<std::string>{"3:1"});
    // 0 means the join to the second server is still undecided; the earlier result 1 no longer
    // counts.
    EXPECT_EQ(session.JoinResult(), 0);
    Passes(1);
    EXPECT_EQ(ep.Count(kPackEnterBroadcastRq, "127.0.0.2:7100"), 2u);
    ep.Answer(JoinAnswer(1, 777), "127.0.0.2", 7100);
    EXPECT_EQ(events.log.events(), (std::vector<std::string>{"3:1", "3:1"}));
    EXPECT_EQ(ep.Count(kPackLeaveBroadcastRq, "127.0.0.1:7000"), 1u);
}

// A caller that connects to the next server as soon as the join event
// arrives (the answer's handling not yet finished) gets that join pending
// and answered, for every form of the first answer.
TEST_F(RtpCommunicationTest, ConnectMadeOnTheJoinEventStartsAFreshJoin) {
    const std::vector<std::pair<const char*, ls::Bytes>> answers = {
        {"pack 21", JoinAnswer(1, 777)},
        {"pack 71", ls::Writer().u16(71).i64(kUser).u16(1).u32(777).u32(0).u32(0).take()},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        CRtpCommunication s(clock);
        RecordingEndPoint e;
        // Connects to the second server from inside the event callback, while the session is still
        // handling the first answer. The flag allows this once; otherwise the second "3:1" would
        // start yet another join.
        struct OnJoin {
            CRtpCommunication* session;
            RecordingEndPoint* endpoint;
            EventRecorder recorder;
            bool moved = false;
            static int Sink(void* ctx, uint32_t code, void* data) {
                auto* self = static_cast<OnJoin*>(ctx);
                EventRecorder::Sink(&self->recorder, code, data);
                if (code == kAvsConnMediaServerDone && !self->moved) {
                    self->moved = true;
                    self->session->ConnectServer(self->endpoint, kUser, "127.0.0.2", 7100, nullptr,
                                                 kRoom);
                }
                return 0;
            }
        } onJoin{&s, &e};
        s.SetEventCallback(&OnJoin::Sink, &onJoin);
        s.SetTocken(777);
        ASSERT_EQ(s.ConnectServer(&e, kUser, "127.0.0.1", 7000, nullptr, kRoom), 1);
        // The nested ConnectServer runs within this call and has returned when it ends. The rest
        // of the first answer's handling must not write its result over the new join, which is why
        // JoinResult has to read 0 next.
        e.Answer(answer);
        ASSERT_TRUE(onJoin.moved);
        EXPECT_EQ(s.JoinResult(), 0);
        EXPECT_EQ(s.JoinBudgetMs(), CRtpCommunication::kLaterJoinBudgetMs);
        e.Answer(JoinAnswer(1, 777), "127.0.0.2", 7100);
        EXPECT_EQ(onJoin.recorder.log.events(), (std::vector<std::string>{"3:1", "3:1"}));
        EXPECT_EQ(e.Count(kPackLeaveBroadcastRq, "127.0.0.1:7000"), 1u);
        s.Close();
    }
}

TEST_F(RtpCommunicationTest, StringTokenJoinAndAnswer) {
    // Set up before the session gets its token, so that the log lines of the whole exchange are
    // caught.
    platform::LogCapture logs;
    session.SetTocken(123456, "device-identifier-1", 19);
    Connect();
    auto joins = ep.Of(kPackEnterBroadcast700Rq);
    ASSERT_EQ(joins.size(), 1u);
    // 2 (type) + 8 (user) + 2 + 4 (token) + 64 (device string) + 4 (its number) = 84. The
    // three-argument SetTocken selects this longer record.
    ASSERT_EQ(joins[0].bytes.size(), 84u);
    ls::Reader r(joins[0].bytes);
    r.skip(2 + 8 + 2);
    EXPECT_EQ(r.u32(), 123456u);
    EXPECT_EQ(r.fixed(64), "device-identifier-1");
    EXPECT_EQ(r.u32(), 19u);
    // Type 102 carries 0 in its 16-bit field and 1 in its last one; the caller still sees the same
    // "3:1" as for the other answers.
    ep.Answer(ls::Writer().u16(102).i64(kUser).u16(0).u32(0).fixed("granted", 64).u32(1).take());
    EXPECT_EQ(events.log.events(), std::vector<std::string>{"3:1"});
    // Closed first so that lines logged on the way out are searched as well. Neither the token nor
    // the device string may appear in a log.
    session.Close();
    for (const auto& line : logs.lines()) {
        EXPECT_EQ(line.find("123456"), std::string::npos) << line;
        EXPECT_EQ(line.find("device-identifier-1"), std::string::npos) << line;
    }
}

TEST_F(RtpCommunicationTest, LongAddressStartsNothing) {
    // The port within the string makes it 20 characters, while a dotted IPv4 address has 15 at
    // most. Both refusals must come before a terminal is added or the alive thread starts.
    EXPECT_EQ(session.ConnectServer(&ep, kUser, "127.000.000.001:7000", 7000, nullptr, kRoom), 0);
    EXPECT_EQ(session.ConnectServer(nullptr, kUser, "127.0.0.1", 7000, nullptr, kRoom), 0);
    EXPECT_TRUE(ep.terminals.empty());
    EXPECT_FALSE(session.AliveRunning());
}

TEST_F(RtpCommunicationTest, ReceiveStateAnswersMatchTheLatestAck) {
    Connect();
    // Mic 2, channel 500, media type 2, state 0, then the same with state 1. Each request takes
    // the mic's next ack number, here 1 and 2.
    ASSERT_EQ(session.ChangeUserRecvState(2, 500, 2, 0), 1);
    ASSERT_EQ(session.ChangeUserRecvState(2, 500, 2, 1), 1);
    auto rq = ep.Of(kPackRecAvsStateRq);
    ASSERT_EQ(rq.size(), 2u);
    EXPECT_EQ(rq[1].repeat, 10);
    EXPECT_EQ(rq[1].tries, 3);
    ls::Reader r(rq[1].bytes);
    // Steps over the type (2), the user (8) and four 32-bit fields: mic, channel, media type and
    // state.
    r.skip(2 + 8 + 16);
    EXPECT_EQ(r.u32(), 2u);  // ackID
    auto answer = [&](uint32_t state, uint32_t ack) {
        ep.Answer(
            ls::Writer().u16(101).i64(kUser).u32(2).u32(500).u32(2).u32(state).u32(ack).take());
    };
    // Taking this answer would report state 0 after the caller had already asked for state 1. The
    // ack number tells the two apart.
    answer(0, 1);  // older: no event
    answer(1, 2);
    EXPECT_EQ(events.log.events(), std::vector<std::string>{"7:2/2/1"});
    EXPECT_EQ(session.ChangeUserRecvState(4, 1, 1, 1), 0);  // mic 4 has no counter
}

TEST_F(RtpCommunicationTest, MicNoticesAreTakenOnceAndAcknowledged) {
    Connect();
    ls::Writer w;
    w.u16(0);
    // Each record is 16 bytes: a 64-bit id and two 32-bit channels, the second being the video
    // channel that the event string shows.
    for (uint32_t mic = 1; mic <= 3; ++mic) w.i64(1000 + mic).u32(10 * mic).u32(10 * mic + 1);
    ep.Answer(w.bytes(), "127.0.0.1", 7000, 106, 1);  // numbers 0 and 1 are ignored
    EXPECT_EQ(ep.Count(kPackMicNotifyRs), 0u);
    // Number 5 is taken, its repeat and the older 4 are not, yet all three are acknowledged. That
    // gives one event and three replies.
    ep.Answer(w.bytes(), "127.0.0.1", 7000, 106, 5);
    ep.Answer(w.bytes(), "127.0.0.1", 7000, 106, 5);
    ep.Answer(w.bytes(), "127.0.0.1", 7000, 106, 4);
    EXPECT_EQ(events.log.events(), std::vector<std::string>{"10:3/11/21/31"});
    EXPECT_EQ(ep.Count(kPackMicNotifyRs), 3u);
    // A short notice holds only the records it has.
    ep.Answer(ls::Bytes(2 + 16 + 5, 0), "127.0.0.1", 7000, 106, 6);
    EXPECT_EQ(events.log.count("10:1"), 1u);
}

// Hostile peer: a notice numbered 65535 must not block every later one.
TEST_F(RtpCommunicationTest, MicNoticeNumbersWrapAfter65535) {
    Connect();
    const ls::Bytes notice = ls::Writer().u16(0).i64(1001).u32(10).u32(11).take();
    // The step from 65535 to 2 skips 0 and 1, which are ignored as notice numbers. Counted modulo
    // 65536, 2 is 3 ahead of 65535 and so newer, while 65535 is 4 behind 3. 40000 is 39997 ahead
    // of 3, more than half the range, and so counts as behind.
    for (int number : {65534, 65535, 2, 3, 3, 65535, 40000}) {
        ep.Answer(notice, "127.0.0.1", 7000, 106, number);
    }
    // Taken: 65534, 65535, 2, 3; the repeat of 3, the old 65535 and the
    // number half the space behind are acknowledged only.
    EXPECT_EQ(events.log.count("10:"), 4u);
    EXPECT_EQ(ep.Count(kPackMicNotifyRs), 7u);
}

TEST_F(RtpCommunicationTest, RoomTerminalNeverTakesAMicTerminalId) {
    // The rooms use the same numbers as the mics on purpose. 1000 belongs in the list because mic
    // 0 uses it as its terminal id.
    for (int64_t room : {1, 2, 3, 1000}) {
        ep.terminals.clear();
        ASSERT_EQ(session.ConnectServer(&ep, kUser, "127.0.0.1", 7000, nullptr, room), 1);
        ASSERT_EQ(ep.terminals.size(), 1u);
        for (int64_t mic : {1, 2, 3, 1000}) EXPECT_NE(ep.terminals[0], mic) << room;
        session.Close();
    }
}

TEST_F(RtpCommunicationTest, ThreeUnansweredStallsRaiseSilence) {
    Connect();
    ep.Answer(ls::Writer().u16(71).i64(kUser).u16(1).u32(0).u32(0).u32(0).take());
    events.log.clear();
    // Three stalls start a wait of 20 passes, 1000 ms. The probes go out at 900, 600 and 300 ms
    // left, that is in passes 2, 8 and 14, and the event comes only when the wait runs out in pass
    // 20.
    for (int i = 0; i < 3; ++i) session.OnTransferStall();
    Passes(19);
    EXPECT_EQ(ep.Count(kPackAliveRq), 3u);  // probes at 900, 600 and 300 ms left
    EXPECT_EQ(events.log.count("5"), 0u);
    Passes(1);
    EXPECT_EQ(events.log.count("5"), 1u);

    // An alive answer within the second cancels it.
    for (int i = 0; i < 3; ++i) session.OnTransferStall();
    // Five passes let the first probe go out, so the answer falls inside the wait. The 20 passes
    // after it reach beyond the end of the wait, where the event would have come.
    Passes(5);
    ep.Answer(ls::Writer().u16(70).i64(kUser).u16(0).u32(0).u32(0).take());
    Passes(20);
    EXPECT_EQ(events.log.count("5"), 1u);
}

// A server joined without a token answer (the 16-byte join answer, no
// session number): three stalls in a row whose checks saw no media, and no
// probe answered, are a lost server as well.
struct SilenceCase {
    const char* name;
    bool joined;                    // the join answer says 1
    std::vector<int> mediaPackets;  // what each stall check counted
    bool probeAnswered;             // a keep-alive answer during the last wait
    int events;                     // event 5 raised
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the struct's raw
// bytes.
void PrintTo(const SilenceCase& c, std::ostream* os) {
    *os << c.name;
}

class StallWithoutTokenAnswer : public RtpCommunicationTest,
                                public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(StallWithoutTokenAnswer, SilenceNeedsTheStreamSilentToo) {
    const SilenceCase& c = GetParam();
    Connect();
    ep.Answer(ls::Writer().u16(21).i64(kUser).u16(c.joined ? 1 : 5).u32(0).take());
    // The wait for silence counts only on a joined server, so the test first makes sure that the
    // answer was taken as meant.
    ASSERT_EQ(session.JoinResult(), c.joined ? 1 : 5);
    events.log.clear();
    for (size_t i = 0; i < c.mediaPackets.size(); ++i) {
        // Each check gets its full wait of 5 + 15 = 20 passes before the next one, so its probes
        // have had their time. The answer, where the case has one, comes in the last wait only.
        session.OnTransferStall(c.mediaPackets[i]);
        Passes(5);
        if (i + 1 == c.mediaPackets.size() && c.probeAnswered)
            ep.Answer(ls::Writer().u16(70).i64(kUser).u16(100).u32(0).u32(0).take());
        Passes(15);
    }
    EXPECT_EQ(events.log.count("5"), size_t(c.events))
        << ::testing::PrintToString(events.log.events());
}

// Media in a check starts the run of empty ones anew: 0, 3, 0 ends with a run of one, while 2, 0,
// 0, 0 reaches three and raises the event. A probe answer or a refused join keeps the event away
// in spite of three empty checks.
INSTANTIATE_TEST_SUITE_P(
    Cases, StallWithoutTokenAnswer,
    ::testing::Values(SilenceCase{"ThreeEmptyChecks", true, {0, 0, 0}, false, 1},
                      SilenceCase{"TwoEmptyChecks", true, {0, 0}, false, 0},
                      SilenceCase{"SomeMediaInOne", true, {0, 3, 0}, false, 0},
                      SilenceCase{"EmptyAgainAfterMedia", true, {2, 0, 0, 0}, false, 1},
                      SilenceCase{"ProbeAnswered", true, {0, 0, 0}, true, 0},
                      SilenceCase{"NotJoined", false, {0, 0, 0}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RtpCommunicationTest, CloseSendsTheLeaveOnlyWhileTheEndpointRuns) {
    Connect();
    // With the endpoint stopped there is nothing to send through, so Close must skip the leave.
    ep.opened = 0;
    session.Close();
    EXPECT_EQ(ep.Count(kPackLeaveBroadcastRq), 0u);
    ep.opened = 1;
    // The same session can connect again after a Close. The leave goes out although no server
    // answered the join.
    Connect();
    EXPECT_EQ(session.Leave(), 1);
    EXPECT_EQ(ep.Count(kPackLeaveBroadcastRq), 1u);
}

}  // namespace
