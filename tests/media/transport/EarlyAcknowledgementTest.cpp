// An acknowledgement that the receive thread takes while the send that asked
// for it has not yet returned: the peer on loopback can answer that fast.
// A socket of the test's own answers every reliable record from inside the
// send and holds the send until the receive thread has handled the answer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>

#include "localservice/common/Bytes.h"
#include "localservice/media/MediaService.h"
#include "media/engine/proxies/CUDP.h"
#include "media/engine/transfer/CRTPDataTransfer.h"
#include "platform/foundation/Clock.h"
#include "tests/support/Wait.h"

namespace {

class AnsweringSocket final : public IUDP {
  public:
    // Has to be set before a record that asks for acknowledgement is sent, since SendTo polls it
    // on the sending thread.
    std::function<bool()> handled;  // true once the receive thread has taken the answer

    // The sending thread queues the answer here, wakes RecvFrom and stays until handled reports
    // true. The acknowledgement is therefore taken while the caller's send is still under way, the
    // order this test is about.
    int SendTo(const void* data, int length, const char*, unsigned short) override {
        const auto* b = static_cast<const uint8_t*>(data);
        // Counted ahead of the check below, so the total covers whatever is sent, a resend
        // included.
        ++sent;
        // A control record that asks for acknowledgement: marker and extension.
        if (length < 16 || (b[1] & 0x7f) != 104 || !(b[1] & 0x80) || !(b[0] & 0x10)) return 1;
        ls::RtpHeader a;
        a.payloadType = 110;
        // The answer bears the sequence number of the record it answers, read low byte first:
        // bytes 0x05 0x01 give 0x0105, or 261.
        a.sequence = static_cast<uint16_t>(b[2] | b[3] << 8);
        a.extension = true;
        a.extensionValue = 1;
        {
            // The lock ends with this block. RecvFrom needs the same mutex, so holding it through
            // the wait below would keep the answer from being fetched and the wait would run its
            // full two seconds.
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(ls::makeRtp(a, ls::Bytes{'E', 'C', 'H', 'O'}));
        }
        cv_.notify_all();
        // The time limit turns a missed answer into false and a failed expectation instead of a
        // hang.
        answeredInTime = rctest::waitUntil(handled, std::chrono::milliseconds(2000));
        return 1;
    }
    int RecvFrom(void* buffer, int* size, char* address, unsigned short* port,
                 unsigned short* direct) override {
        std::unique_lock<std::mutex> lock(mutex_);
        // The 5 ms limit brings a receive loop round when nothing is queued. WakeUp alone does not
        // end this wait, because the predicate is still false with an empty queue.
        if (!cv_.wait_for(lock, std::chrono::milliseconds(5), [&] { return !queue_.empty(); }))
            return 0;
        ls::Bytes d = std::move(queue_.front());
        queue_.pop_front();
        // The datagram has already left the queue, so one too large for the buffer is dropped, not
        // kept for a later call.
        if (static_cast<int>(d.size()) > *size) return 0;
        memcpy(buffer, d.data(), d.size());
        *size = static_cast<int>(d.size());
        // Nine characters and the terminator; the caller's address buffer must hold at least ten
        // bytes.
        memcpy(address, "127.0.0.1", 10);
        *port = kPeerPort;
        if (direct) *direct = 0;
        return 1;
    }
    // The numeric and direct forms all lead to the first SendTo, so a record is answered whichever
    // one the transfer uses.
    int SendTo(const void* d, int n, uint32_t, unsigned short p) override {
        return SendTo(d, n, "", p);
    }
    int SendToDirect(const void* d, int n, const char* h, unsigned short p) override {
        return SendTo(d, n, h, p);
    }
    int SendToDirect(const void* d, int n, uint32_t, unsigned short p) override {
        return SendTo(d, n, "", p);
    }
    // Answers come out through the text form of RecvFrom alone; this one has nothing to give.
    int RecvFrom(void*, int*, uint32_t*, unsigned short*, unsigned short*) override { return 0; }
    void WakeUp() override { cv_.notify_all(); }

    // The counts are fixed because the socket lives on the test's stack: no Release may delete it.
    int AddRef() override { return 1; }
    int Release() override { return 0; }
    int SetProxyType(unsigned short) override { return 1; }
    int SetProxyInfo(const char*, unsigned short, const char*, const char*) override { return 1; }
    int Create() override { return 1; }
    int Reserved() override { return 0; }
    int Bind(const char*, unsigned short) override { return 1; }
    int SetSockOpt(int, int, const void*, int) override { return 1; }
    int Close() override { return 1; }
    int Destroy() override { return 1; }
    int SetTimeout(int) override { return 1; }
    int GetTimeout() override { return 0; }
    int GetError() override { return 0; }
    const char* GetBindAddress() override { return "127.0.0.1"; }
    unsigned short GetReservedValue() override { return 0; }
    const char* GetPeerAddress() override { return "127.0.0.1"; }
    unsigned short GetPeerPort() override { return kPeerPort; }
    // No system socket stands behind this port number; it is just reported, here and in
    // GetBindPort.
    unsigned short GetPort() override { return 4410; }
    int IsBound() override { return 1; }
    const char* GetLocalAddress(int) override { return "127.0.0.1"; }
    int GetLocalAddressCount() override { return 1; }
    const char* GetHostName() override { return "localhost"; }
    const char* GetLocalAddressText() override { return "127.0.0.1"; }
    unsigned short GetBindPort() override { return 4410; }
    int IsSocks5Alive() override { return 0; }
    int Reserved2() override { return 0; }
    int HasSocket() override { return 1; }

    static constexpr unsigned short kPeerPort = 5000;
    // Atomic because SendTo writes these on whichever thread sends, while the test reads them from
    // its own.
    std::atomic<int> sent{0};
    std::atomic<bool> answeredInTime{false};

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<ls::Bytes> queue_;
};

// Accepts each sender it is asked about, so the answer from loopback is not turned away as
// foreign. The other events are ignored.
class EveryPeer final : public IDataTransferEvents {
  public:
    void CheckPeers(PeerCheck* checks, int count) override {
        for (int i = 0; i < count; ++i) checks[i].accepted = true;
    }
    void OnRtcp(const uint8_t*, int, const char*, uint16_t, uint16_t) override {}
    void OnPacket(const transfer::PacketView&, const char*, uint16_t, uint16_t) override {}
    void OnMediaPackets(const transfer::ReceivedPacket*, int, uint16_t) override {}
};

TEST(EarlyAcknowledgement, AnAnswerTakenBeforeTheSendReturnsEndsTheResends) {
    // Locals are destroyed in reverse order, so the transfer goes first and the clock, socket and
    // events it was given outlive it.
    platform::ManualClock clock;
    AnsweringSocket socket;
    EveryPeer events;
    CRTPDataTransfer transfer(clock);
    // Set before Start, so no send can find it empty. The counter moves when the receive side has
    // taken the answer.
    socket.handled = [&] { return transfer.Counters().acknowledgementsTaken.load() >= 1; };
    transfer.ResendTable().Start(&transfer);
    ASSERT_EQ(1, transfer.Start(&events, &socket));
    const STRU_SEND_OPTIONS options{1, 3, 800};
    // The length is passed apart because the data holds a zero byte, at which a string function
    // would stop after one.
    ASSERT_EQ(1, transfer.SendControl("\x01\x00", 2, "127.0.0.1", AnsweringSocket::kPeerPort, 0,
                                      &options));
    EXPECT_TRUE(socket.answeredInTime.load());
    EXPECT_EQ(1u, transfer.Counters().acknowledgementsTaken.load());
    // The answer came while the send was still inside the socket, so the record must not be left
    // in the table, or entered there afterwards.
    EXPECT_EQ(0u, transfer.ResendTable().Size());
    // Nothing is left to resend however much time passes.
    clock.advance(2000);
    // The pass is run by hand after the clock has moved; a record still in the table could go out
    // again here and raise sent to 2.
    transfer.ResendPass();
    EXPECT_EQ(1, socket.sent.load());
    transfer.Stop();
}

}  // namespace
