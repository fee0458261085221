// CKernel: services by id, the user record, the network thread's parking and
// keep-alive pacing, and the room connection's open and close.
#include <gtest/gtest.h>

#include "RoomKernel/CKernel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "tests/RoomKernel/KernelTestSupport.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;

// Runs a real CKernel, with its own network thread, over loopback sockets and a clock that moves
// only when a test advances it. The fixture installs rx as the receiver, then watches the thread
// from outside through its counters: loop passes, parks and keep-alive steps. Since that thread
// runs on its own, a test first waits for a state and only then samples a counter and compares.
// Later tests cover the shared instance handed out by CreateSdkKernel and a push connect held in
// progress by a listener with a full queue.
class KernelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kernel = std::make_unique<CKernel>(clock);
        // The receiver gets its kernel pointer before it is installed, because OnTaskReady runs
        // tasks through that pointer and does nothing while it is null.
        rx.kernel = kernel.get();
        kernel->SetProcess(&rx);
    }
    // Passes of the loop settle: no pass happens within the window.
    bool idleFor(std::chrono::milliseconds window) {
        // The wait is turned round: it looks for a changed pass count, and running out of time
        // without one is the success. A true result therefore takes the whole window in real time.
        const uint64_t before = kernel->LoopPasses();
        return !rctest::waitUntil([&] { return kernel->LoopPasses() != before; }, window);
    }
    // Idle for a whole window once the passes that follow a state change are
    // over; a busy loop never is.
    bool settlesIdle(std::chrono::milliseconds window) {
        // Ten windows at most, so a loop that keeps passing fails after about 3 s for a 300 ms
        // window instead of hanging the test.
        for (int i = 0; i < 10; ++i)
            if (idleFor(window)) return true;
        return false;
    }

    // The kernel is declared last and so destroyed first, while the clock and the receiver it
    // works with still exist.
    platform::ManualClock clock;
    rctest::TestRootReceiver rx;
    std::unique_ptr<CKernel> kernel;
};

TEST_F(KernelTest, ServicesAreFoundByTheirIds) {
    // A non-null start value shows that the failed lookup writes null and does not merely leave
    // the pointer alone.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(kernel->QueryKernel(500, &out));
    EXPECT_EQ(nullptr, out);
    ASSERT_TRUE(kernel->QueryKernel(400, &out));
    // The cast picks the IMpsKernel part of the object. Callers cast the void pointer back to
    // exactly that type, so any other base address would be wrong.
    EXPECT_EQ(static_cast<IMpsKernel*>(&kernel->MpsKernel()), out);
    EXPECT_EQ(0u, kernel->GetLastError());
    kernel->SetLastError(9);
    EXPECT_EQ(9u, kernel->GetLastError());
}

TEST_F(KernelTest, UserInfoKeepsTheDigestSliceNotThePassword) {
    kernel->SetUserInfo(77, "nick", "", 5);
    KernelUserInfo info = kernel->GetUserInfo();
    EXPECT_EQ(77, info.miUserId);
    EXPECT_EQ(5, info.miPhotoNum);
    EXPECT_EQ("nick", info.mstrUserName);
    // MD5("") = d41d8cd98f00b204e9800998ecf8427e; characters 6 to 29.
    EXPECT_EQ("cd98f00b204e9800998ecf84", info.mstrPassDigest);
    // Dropping the first five characters (90015) and the last three (f72) of the 32 leaves the 24
    // expected below.
    kernel->SetUserInfo(78, "nick", "abc", 5);
    // MD5("abc") = 900150983cd24fb0d6963f7d28e17f72
    EXPECT_EQ("0983cd24fb0d6963f7d28e17", kernel->GetUserInfo().mstrPassDigest);
}

TEST_F(KernelTest, PasswordAndDigestAreMaskedInLogs) {
    platform::LogCapture log;
    kernel->SetUserInfo(78, "nick", "hunter2secret", 5);
    // The digest is read back from the kernel, so the check uses exactly the text it stores.
    const std::string digest = kernel->GetUserInfo().mstrPassDigest;
    // Both texts are logged on purpose: the masking has to happen in the logging itself, not by
    // callers leaving them out.
    RC_LOGW("test line %s %s", "hunter2secret", digest.c_str());
    EXPECT_FALSE(log.contains("hunter2secret"));
    EXPECT_FALSE(log.contains(digest));
}

TEST_F(KernelTest, NetworkThreadParksWithoutSocketsAndMakesNoPasses) {
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->IsParked(); }));
    EXPECT_TRUE(idleFor(300ms));
    // A clock jump does not wake a parked thread either: nothing to time.
    clock.advance(60000);
    EXPECT_TRUE(idleFor(100ms));
    EXPECT_TRUE(kernel->IsParked());
}

TEST_F(KernelTest, RoomConnectWakesTheThreadAndCloseParksItAgain) {
    rctest::Listener server;
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->IsParked(); }));
    // Sampled after the first park, so that parks + 1 at the end proves exactly one more park,
    // with no brief parking in between.
    const uint64_t parks = kernel->ParkCount();
    // A return of 1 only means the connect has started; the connected state comes later from the
    // network thread and is waited for below.
    EXPECT_EQ(1, kernel->ConnectCRS("127.0.0.1", server.port()));
    ASSERT_GE(server.accept(), 0);
    ASSERT_TRUE(rctest::waitUntil([&] { return !kernel->IsParked(); }));
    ASSERT_TRUE(rctest::waitUntil(
        [&] { return kernel->RoomSocketState() == CNetSocket::STATE_CONNECTED; }));
    // An idle open connection costs no passes either.
    EXPECT_TRUE(settlesIdle(300ms));
    kernel->CloseCRS();
    // Checked without a wait: the socket is unregistered by the time CloseCRS returns. Parking is
    // the thread's own step and needs one.
    EXPECT_EQ(0, kernel->RegisteredSockets());
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->IsParked(); }));
    EXPECT_EQ(parks + 1, kernel->ParkCount());
}

TEST_F(KernelTest, ConnectThatFailsAtOnceLeavesNothingRegistered) {
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->IsParked(); }));
    // A host name, an octet above 255 and an empty text: each is refused inside the call, so the
    // state can be checked right away.
    for (const char* host : {"room.example", "256.0.0.1", ""}) {
        EXPECT_EQ(0, kernel->ConnectCRS(host, 4100)) << host;
        EXPECT_EQ(0, kernel->RegisteredSockets()) << host;
        EXPECT_EQ(CNetSocket::STATE_CLOSED, kernel->RoomSocketState()) << host;
    }
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->IsParked(); }));
}

TEST_F(KernelTest, RoomConnectionClosedByTheServerIsUnregistered) {
    rctest::Listener server;
    ASSERT_EQ(1, kernel->ConnectCRS("127.0.0.1", server.port()));
    ASSERT_GE(server.accept(), 0);
    ASSERT_TRUE(rctest::waitUntil(
        [&] { return kernel->RoomSocketState() == CNetSocket::STATE_CONNECTED; }));
    server.closePeer();
    // The network thread unregisters the socket first and closes it right
    // after, so both are waited for.
    ASSERT_TRUE(rctest::waitUntil([&] {
        return kernel->RegisteredSockets() == 0 &&
               kernel->RoomSocketState() == CNetSocket::STATE_CLOSED;
    }));
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->IsParked(); }));
}

TEST_F(KernelTest, SendOnAClosedRoomSocketIsRefused) {
    // The array has eleven bytes with its terminating zero; the length of 10 passes the digits
    // only.
    const char msg[] = "0123456789";
    EXPECT_EQ(0, kernel->SendCRSData(msg, 10));
    EXPECT_EQ(0, kernel->SendMPSData(msg, 10));
}

TEST_F(KernelTest, KeepAliveStepRunsOnlyAfterMoreThanThirtySeconds) {
    rctest::Listener server;
    ASSERT_EQ(1, kernel->ConnectCRS("127.0.0.1", server.port()));
    ASSERT_GE(server.accept(), 0);
    ASSERT_TRUE(rctest::waitUntil([&] { return !kernel->IsParked(); }));
    EXPECT_EQ(0u, kernel->KeepAliveSteps());
    // Waiting for a pass beyond this sample lets the loop run before the zero is checked. Without
    // it, zero steps could just mean that the thread had not woken yet.
    uint64_t passes = kernel->LoopPasses();
    clock.advance(30000);  // exactly 30 s: not yet
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->LoopPasses() > passes; }));
    EXPECT_EQ(0u, kernel->KeepAliveSteps());
    clock.advance(1);
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->KeepAliveSteps() == 1; }));
    passes = kernel->LoopPasses();
    // The second interval counts from the first step. With that step at 30001 ms, 60001 ms is
    // still too early and 60002 ms brings the second.
    clock.advance(30000);
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->LoopPasses() > passes; }));
    EXPECT_EQ(1u, kernel->KeepAliveSteps());
    clock.advance(1);
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->KeepAliveSteps() == 2; }));
}

TEST_F(KernelTest, StopJoinsTheThreadWithConnectionsOpen) {
    rctest::Listener server;
    ASSERT_EQ(1, kernel->ConnectCRS("127.0.0.1", server.port()));
    ASSERT_GE(server.accept(), 0);
    // No CloseCRS comes first: Stop itself has to end a thread that is still serving an open
    // connection.
    kernel->Stop();
    kernel->Stop();  // idempotent
    kernel.reset();
}

TEST(CreateSdkKernel, HandsOutOneInstanceAndPrintsTheVersion) {
    platform::LogCapture log;
    ISdkKernel* a = nullptr;
    ISdkKernel* b = nullptr;
    CreateSdkKernel(&a);
    CreateSdkKernel(&b);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    // Two lines for one instance: the version is printed by each call, not once at creation.
    EXPECT_EQ(2u, log.count("SDKKernel Version 1.0.0.3 Build"));
}

}  // namespace

namespace {

// A listener whose accept queue is full: further connects stay in progress.
class FullListener {
  public:
    // Binding to port 0 lets the system choose a free port, which getsockname then reads back.
    FullListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 0);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Nobody accepts, so these connects use up the queue. They are non-blocking because one
        // that cannot complete would otherwise hang the constructor.
        for (int& c : fillers_) {
            c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
    }
    ~FullListener() {
        for (int c : fillers_) ::close(c);
        ::close(fd_);
    }
    uint16_t port() const { return port_; }

  private:
    int fd_;
    int fillers_[2];
    uint16_t port_;
};

TEST_F(KernelTest, PushConnectWhileConnectingReturnsFiveAndChangesNothing) {
    FullListener server;
    ASSERT_EQ(1, kernel->ConnectMPS("127.0.0.1", server.port()));
    if (kernel->PushSocketState() != CNetSocket::STATE_CONNECTING)
        GTEST_SKIP() << "this machine completed the connect at once";
    // The answer is the current state instead of 1, and the count below shows that no second
    // socket was registered.
    EXPECT_EQ(CNetSocket::STATE_CONNECTING, kernel->ConnectMPS("127.0.0.1", server.port()));
    EXPECT_EQ(1, kernel->RegisteredSockets());
    kernel->CloseMPS();
    EXPECT_EQ(0, kernel->RegisteredSockets());
}

}  // namespace
