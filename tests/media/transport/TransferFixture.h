// Two ends on loopback: the client's transfer on a manual clock and the
// media stand-in, with the transfer's deliveries and events recorded.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "localservice/common/Bytes.h"
#include "localservice/media/MediaService.h"
#include "media/engine/transfer/CTransfer.h"
#include "platform/foundation/Clock.h"
#include "tests/support/Wait.h"

namespace transfertest {

// A port the system just had free; the transfer moves on when it is taken.
inline uint16_t FreeUdpPort() {
    // The address starts zeroed, so sin_port is 0 and bind lets the system choose a port;
    // getsockname then reads back which one. The socket is closed before returning, because the
    // caller has to bind the same port itself.
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

struct Delivered {
    ls::Bytes bytes;
    std::string address;
    uint16_t port;
};

// Both callbacks are static and get the Recorder back through ctx. What they see becomes short
// text tags in the log, which the tests wait for and count.
class Recorder {
  public:
    static void OnData(void* ctx, const uint8_t* data, int length, const char* address,
                       uint16_t port, uint16_t) {
        auto* self = static_cast<Recorder*>(ctx);
        ls::Bytes b(data, data + length);
        {
            // The delivery is stored before its tag is logged, so a test that waited for the tag
            // already finds the bytes in delivered().
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->delivered_.push_back({b, address, port});
        }
        std::string tag;
        // Version 2 with a second byte of 200 to 204 is taken as RTCP: 81 c9 has 0xc9 = 201 and is
        // logged as "rtcp".
        if (length >= 2 && (data[0] >> 6) == 2 && data[1] >= 200 && data[1] <= 204) {
            tag = "rtcp";
        } else {
            // The marker bit is masked off and the sequence number is little-endian: 68 34 12
            // after the first byte gives "pt104:4660".
            tag = "pt" + std::to_string(data[1] & 0x7f) + ":" +
                  std::to_string(data[2] | data[3] << 8);
        }
        self->log.add(tag);
    }
    static int OnEvent(void* ctx, int code, void* data) {
        auto* self = static_cast<Recorder*>(ctx);
        // The event's data is read as an int; a null pointer is logged as -1.
        self->log.add("event" + std::to_string(code) + ":" +
                      std::to_string(data ? *static_cast<int*>(data) : -1));
        return 0;
    }
    std::vector<Delivered> delivered() {
        std::lock_guard<std::mutex> lock(mutex_);
        return delivered_;
    }
    rctest::EventLog log;

  private:
    std::mutex mutex_;
    std::vector<Delivered> delivered_;
};

class TwoEnds : public ::testing::Test {
  protected:
    static constexpr int64_t kServerTerminal = 77;

    void SetUp() override {
        transfer_ = std::make_unique<CTransfer>(clock_);
        transfer_->SetDataCallback(&Recorder::OnData, &rec_);
        ASSERT_EQ(1, transfer_->Open("127.0.0.1", FreeUdpPort()));
        transfer_->SetEventCallback(&Recorder::OnEvent, &rec_);
        // The port is asked of the transfer, not kept from FreeUdpPort, since Open may have moved
        // to another one.
        server_.setClient("127.0.0.1", transfer_->GetLocalPort());
        ASSERT_EQ(1, transfer_->AddTerminal(kServerTerminal));
        ASSERT_EQ(1,
                  transfer_->SetTerminalAddress(kServerTerminal, "127.0.0.1", server_.port(), 0));
    }
    void TearDown() override {
        transfer_->Close();
        server_.stop();
    }
    CRXTransfer& core() { return *transfer_->Core(); }
    // Advances the manual clock and waits until the timer thread has run a
    // full pass on the new time.
    void Advance(int64_t ms) {
        clock_.advance(ms);
        const int64_t now = clock_.nowMs();
        ASSERT_TRUE(rctest::waitUntil([&] { return core().LastPassClockMs() >= now; }));
    }

    // The clock and the recorder are declared before transfer_, so they are destroyed after it and
    // outlive the object that refers to them.
    platform::ManualClock clock_;
    Recorder rec_;
    ls::MediaService server_;
    std::unique_ptr<CTransfer> transfer_;
};

}  // namespace transfertest
