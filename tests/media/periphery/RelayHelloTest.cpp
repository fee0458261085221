// The relay connect against a scripted relay of the test's own: the answer
// to the hello arrives as a real network may hand it over (after an empty
// frame, in pieces over several reads, behind noise or another message), and
// a relay that closes or never answers, or stops taking frames, ends the
// wait without hanging it.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "ProxyPeers.h"
#include "localservice/relay/RelayService.h"
#include "media/engine/proxies/CUdpSocketByTcp.h"
#include "platform/foundation/Settings.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;

// The answer: kind 1, the public address 203.0.113.7, port 40001.
ls::Bytes helloAnswer() {
    return {1, 203, 0, 113, 7, uint8_t(40001 & 0xFF), uint8_t(40001 >> 8)};
}

// A frame without a message: markers, N = 0, the sequence, markers, N.
ls::Bytes emptyFrame() {
    return {1, 2, 3, 0, 0, 1, 9, 0, 4, 5, 6, 0, 0};
}

// How the relay hands its answer over: pieces, each sent once the client
// has read everything before it (so each piece is a read of its own).
struct HelloScript {
    const char* name;
    std::function<std::vector<ls::Bytes>(const ls::RelayService& framer)> pieces;
};

std::vector<ls::Bytes> splitAt(const ls::Bytes& b, std::initializer_list<size_t> cuts) {
    std::vector<ls::Bytes> out;
    size_t from = 0;
    for (size_t c : cuts) {
        out.emplace_back(b.begin() + long(from), b.begin() + long(c));
        from = c;
    }
    out.emplace_back(b.begin() + long(from), b.end());
    return out;
}

ls::Bytes join(std::initializer_list<ls::Bytes> parts) {
    ls::Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const HelloScript kAnswers[] = {
    {"Whole",
     [](const ls::RelayService& r) { return std::vector<ls::Bytes>{r.frame(helloAnswer(), 1)}; }},
    {"AfterAnEmptyFrame",
     [](const ls::RelayService& r) {
         return std::vector<ls::Bytes>{join({emptyFrame(), r.frame(helloAnswer(), 1)})};
     }},
    {"EmptyFrameAloneFirst",
     [](const ls::RelayService& r) {
         return std::vector<ls::Bytes>{emptyFrame(), r.frame(helloAnswer(), 1)};
     }},
    {"FiveBytesThenTheRest",
     [](const ls::RelayService& r) { return splitAt(r.frame(helloAnswer(), 1), {5}); }},
    {"ByteByByte",
     [](const ls::RelayService& r) {
         std::vector<ls::Bytes> out;
         for (uint8_t b : r.frame(helloAnswer(), 1)) out.push_back({b});
         return out;
     }},
    {"BehindNoise",
     [](const ls::RelayService& r) {
         return std::vector<ls::Bytes>{{'x', 'y', 4, 5}, r.frame(helloAnswer(), 1)};
     }},
    {"AfterAnotherMessage",
     [](const ls::RelayService& r) {
         return std::vector<ls::Bytes>{
             join({r.frame({3, 127, 0, 0, 1, 1, 0, 0, 0}, 1), r.frame(helloAnswer(), 2)})};
     }},
};

class RelayHello : public ::testing::TestWithParam<HelloScript> {
  protected:
    void SetUp() override {
        ASSERT_EQ(s.Create(), 1);
        s.SetRelayLocation(proxytest::WriteRelayIni(dir.path(), listener.port()));
    }
    // The client's connection has nothing unread: it took all it was sent
    // (or it is closed).
    bool clientReadAll() {
        return rctest::waitUntil([&] {
            int unread = -1;
            const int fd = s.Descriptor();
            return fd < 0 || (ioctl(fd, FIONREAD, &unread) == 0 && unread == 0);
        });
    }
    // Accepts the client, reads its hello frame, then runs script and waits
    // for the client to close.
    void serve(std::function<void(int fd)> script) {
        peer = std::thread([this, script = std::move(script)] {
            const int fd = listener.accept(10000);
            if (fd < 0) return;
            const ls::Bytes head = proxytest::ReadBytes(fd, 5, 10000);
            if (head.size() == 5)
                proxytest::ReadBytes(fd, size_t(head[3] | head[4] << 8) + 8, 10000);
            helloSeen = true;
            script(fd);
            proxytest::WaitClosed(fd, 10000);
            ::close(fd);
        });
    }
    void TearDown() override {
        s.Close();
        if (peer.joinable()) peer.join();
    }

    rctest::ScratchDir dir;
    proxytest::Listener listener;
    ls::RelayService framer{platform::Settings::instance().getString("/crypto/sharedKey")};
    CUdpSocketByTcp s;
    std::thread peer;
    std::atomic<bool> helloSeen{false};
    std::atomic<bool> released{false};
};

TEST_P(RelayHello, TheAnswerIsReadFromTheStream) {
    const std::vector<ls::Bytes> pieces = GetParam().pieces(framer);
    serve([this, pieces](int fd) {
        for (const auto& piece : pieces)
            if (!proxytest::SendBytes(fd, piece) || !clientReadAll()) return;
    });
    uint16_t port = 0;
    EXPECT_EQ(s.Bind(nullptr, &port), 1);
    EXPECT_EQ(port, 40001);
    EXPECT_EQ(s.PublicAddress(), "203.0.113.7");
}

INSTANTIATE_TEST_SUITE_P(Answers, RelayHello, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

class RelayHelloFailure : public RelayHello {};

TEST_F(RelayHelloFailure, ARelayThatClosesFailsTheOpen) {
    serve([](int fd) { ::shutdown(fd, SHUT_RDWR); });
    uint16_t port = 0;
    EXPECT_EQ(s.Bind(nullptr, &port), 0);
}

// A relay that never answers: the wait ends with a wake-up, long before the
// hello's deadline.
TEST_F(RelayHelloFailure, AWakeUpEndsTheHelloWait) {
    serve([this](int) { rctest::waitUntil([&] { return released.load(); }, 20s); });
    std::atomic<int> result{-1};
    std::thread opener([&] {
        uint16_t port = 0;
        result = s.Bind(nullptr, &port);
    });
    ASSERT_TRUE(rctest::waitUntil([&] { return helloSeen.load(); }));
    s.WakeUp();
    EXPECT_TRUE(rctest::waitUntil([&] { return result.load() != -1; },
                                  std::chrono::milliseconds(CUdpSocketByTcp::kHelloWaitMs / 2)));
    released = true;
    opener.join();
    EXPECT_EQ(result.load(), 0);
}

// A relay that stops taking frames: a send waits for room at most its
// deadline, and a wake-up ends the wait at once (it held the send lock).
TEST_F(RelayHelloFailure, AWakeUpEndsASendTheRelayDoesNotTake) {
    const ls::Bytes answer = framer.frame(helloAnswer(), 1);
    serve([this, answer](int fd) {
        proxytest::SendBytes(fd, answer);
        // Reads nothing more until released.
        rctest::waitUntil([&] { return released.load(); }, 30s);
    });
    uint16_t port = 0;
    ASSERT_EQ(s.Bind(nullptr, &port), 1);
    std::atomic<int> last{-1};
    std::thread sender([&] {
        const std::vector<uint8_t> datagram(60000, 0x5A);
        // Fills the connection's buffers until a send has to wait.
        for (int i = 0; i < 10000; ++i) {
            const int n = s.SendTo(0x0100007Fu, 9, datagram.data(), int(datagram.size()));
            if (n == 0) {
                last = 0;
                return;
            }
        }
        last = 1;
    });
    // Wakes the sender until it gives up (a wake-up before it has to wait
    // stays pending until then).
    ASSERT_TRUE(rctest::waitUntil(
        [&] {
            s.WakeUp();
            return last.load() != -1;
        },
        std::chrono::milliseconds(CUdpSocketByTcp::kSendWaitMs / 2)));
    EXPECT_EQ(last.load(), 0);
    released = true;
    sender.join();
}

}  // namespace
