/*
 * Decides which datagrams are taken, sorts them into RTCP, control, resend requests and media, and
 * runs a timer thread for resends, buffer scans and a stall check. CheckPeers marks the senders
 * first; media then has to pass the buffer manager's ReceiveCheck before it reaches a callback.
 * The resend table and the manager wake the timer through waiter_, so an earlier deadline is not
 * slept through. The data and media callbacks are read without a lock, while eventMutex_ and
 * peerMutex_ guard the event callback and the peer rules.
 */
#include "media/engine/transfer/CRXTransfer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>

#include "media/engine/proxies/CUDP.h"
#include "media/engine/rtp/ControlPayloadType.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadName.h"

using namespace transfer;

void CMyP2PNodeEvents::OnPacket(const uint8_t* data, int length) {
    if (!running_ || !data || length <= 12) return;
    PacketView p;
    if (!p.Parse(data, static_cast<size_t>(length))) return;
    // The mask clears the two low bits, which does not change the comparison because 100 is a
    // multiple of four: 103 becomes 100 and is delivered, 99 becomes 96 and goes to ReceiveCheck.
    if ((p.PayloadType() & 0x7c) >= 100) {
        core_.Deliver(data, length, "", 0, 0);
    } else if (core_.Manager().ReceiveCheck(data, length)) {
        core_.Deliver(data, length, "", 0, 0);
    }
}

void CMyP2PNodeEvents::OnNotice(int which, int value) {
    // The callback gets a pointer to this local copy, so it must read the value before it returns.
    int v = value;
    core_.RaiseEvent(which == 0 ? kTransferEventNodeA : kTransferEventNodeB, &v);
}

CRXTransfer::CRXTransfer(platform::Clock& clock) : clock_(clock), manager_(clock), waiter_(clock) {
    manager_.SetWakeHook([this] { waiter_.wake(); });
}

CRXTransfer::~CRXTransfer() {
    Close();
}

void CRXTransfer::SetDataCallback(TransferDataCallback fn, void* context) {
    dataCallback_ = fn;
    dataContext_ = context;
}

void CRXTransfer::SetMediaCallback(TransferMediaCallback fn, void* context) {
    mediaCallback_ = fn;
    mediaContext_ = context;
}

void CRXTransfer::SetEventCallback(TransferEventCallback fn, void* context) {
    platform::MutexLock lock(eventMutex_);
    eventCallback_ = fn;
    eventContext_ = context;
}

int CRXTransfer::Open(IUDP* socket) {
    if (!socket) return 0;
    if (running_) return 1;
    data_ = std::make_unique<CRTPDataTransfer>(clock_);
    data_->ResendTable().SetWakeHook([this] { waiter_.wake(); });
    data_->ResendTable().Start(data_.get());
    // A failure goes through Close, which also clears the callbacks; they have to be set again
    // before another try.
    if (!data_->Start(this, socket) || !manager_.Start(data_.get())) {
        Close();
        return 0;
    }
    lastStallCheckMs_ = clock_.nowMs();
    mediaPackets_ = 0;
    // Set before the thread starts, because TimeThread tests running_ first and would leave at
    // once. The waiter is restarted because an earlier Close leaves it stopped.
    running_ = true;
    waiter_.restart();
    timeThread_ = std::thread([this] {
        platform::NameThisThread("mhTimeThread");
        TimeThread();
    });
    return 1;
}

void CRXTransfer::Close() {
    // The exchange lets a single caller stop and join the timer thread. The join comes before
    // data_ is destroyed, because TimerPass and NextDeadlineMs use data_ without a lock.
    if (running_.exchange(false)) {
        waiter_.stop();
        if (timeThread_.joinable()) {
            // The event callback of a stall runs on the timer thread and can lead here. A thread
            // cannot join itself, so it is detached instead.
            if (timeThread_.get_id() == std::this_thread::get_id()) {
                RC_LOGE("CRXTransfer::Close mhTimeThread 线程退出失败");
                timeThread_.detach();
            } else {
                timeThread_.join();
            }
        }
    }
    if (data_) {
        data_->Stop();
        data_.reset();
    }
    manager_.Stop();
    dataCallback_ = nullptr;
    dataContext_ = nullptr;
    mediaCallback_ = nullptr;
    mediaContext_ = nullptr;
    SetEventCallback(nullptr, nullptr);
}

namespace {
// Dotted text to a network-order number; false for anything else (a name
// never equals a datagram's source).
bool Numeric(const std::string& text, uint32_t* address) {
    in_addr ia{};
    if (inet_pton(AF_INET, text.c_str(), &ia) != 1) return false;
    *address = ia.s_addr;
    return true;
}
}  // namespace

void CRXTransfer::AllowPeer(const std::string& address, uint16_t port) {
    uint32_t a = 0;
    if (!Numeric(address, &a)) {
        RC_LOGW("CRXTransfer::AllowPeer %s is not a dotted address: no datagram matches it",
                address.c_str());
        return;
    }
    platform::MutexLock lock(peerMutex_);
    // The set holds each pair once, so a single ForgetPeer undoes repeated AllowPeer calls for the
    // same address and port.
    peers_.emplace(a, port);
}

void CRXTransfer::ForgetPeer(const std::string& address, uint16_t port) {
    uint32_t a = 0;
    if (!Numeric(address, &a)) return;
    platform::MutexLock lock(peerMutex_);
    peers_.erase({a, port});
}

void CRXTransfer::SetRtcpPeerFilter(std::function<bool(const char*, uint16_t)> filter) {
    platform::MutexLock lock(peerMutex_);
    rtcpFilter_ = std::move(filter);
}

void CRXTransfer::CheckPeers(PeerCheck* checks, int count) {
    manager_.MarkTerminalAddresses(checks, count);
    bool others = false;
    for (int i = 0; i < count && !others; ++i) others = !checks[i].accepted;
    if (!others) return;
    platform::MutexLock lock(peerMutex_);
    for (int i = 0; i < count; ++i) {
        PeerCheck& c = checks[i];
        if (c.accepted) continue;
        if (peers_.count({c.address, c.port})) {
            c.accepted = true;
            continue;
        }
        // Only RTCP senders get as far as the filter. It is called with peerMutex_ held, so it
        // must not call AllowPeer, ForgetPeer or SetRtcpPeerFilter, which take the same lock.
        if (!c.rtcp || !rtcpFilter_) continue;
        char text[INET_ADDRSTRLEN] = {};
        in_addr ia{};
        ia.s_addr = c.address;
        inet_ntop(AF_INET, &ia, text, sizeof text);
        c.accepted = rtcpFilter_(text, c.port);
    }
}

void CRXTransfer::Deliver(const uint8_t* data, int length, const char* address, uint16_t port,
                          uint16_t direct) {
    TransferDataCallback fn = dataCallback_;
    if (fn) fn(dataContext_, data, length, address, port, direct);
}

void CRXTransfer::OnRtcp(const uint8_t* data, int length, const char* address, uint16_t port,
                         uint16_t direct) {
    Deliver(data, length, address, port, direct);
}

void CRXTransfer::OnPacket(const PacketView& p, const char* address, uint16_t port,
                           uint16_t direct) {
    const uint8_t pt = p.PayloadType();
    if (pt == kPayloadResendRequest) {
        // Channel id and sequence number take 6 bytes; the engine's own
        // requests carry 8, so any payload of at least 6 is read.
        if (p.PayloadLength() < 6) return;
        // An exception from the resend must not travel up into the receive thread. Both numbers
        // are little-endian: the bytes 02 00 00 00 05 01 ask for sequence 261 of channel 2.
        try {
            const uint32_t channel = LoadLe32(p.Payload());
            const uint16_t seq = LoadLe16(p.Payload() + 4);
            manager_.Resend(1, channel, seq, address, port, direct);
        } catch (...) {
        }
        return;
    }
    if (pt >= 100) {
        Deliver(p.data, static_cast<int>(p.length), address, port, direct);
        return;
    }
    mediaPackets_.fetch_add(1, std::memory_order_relaxed);
    if (manager_.ReceiveCheck(p.data, static_cast<int>(p.length)) == 1)
        Deliver(p.data, static_cast<int>(p.length), address, port, direct);
}

void CRXTransfer::OnMediaPackets(const ReceivedPacket* packets, int count, uint16_t direct) {
    mediaPackets_.fetch_add(count, std::memory_order_relaxed);
    bool deliver[CRTPDataTransfer::kBatch];
    // The two local arrays hold kBatch (32) entries, the most one receive pass takes, so the count
    // is limited before either is indexed.
    if (count > CRTPDataTransfer::kBatch) count = CRTPDataTransfer::kBatch;
    manager_.ReceiveCheck(packets, count, deliver);
    ReceivedPacket taken[CRTPDataTransfer::kBatch];
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (deliver[i]) taken[n++] = packets[i];
    if (n == 0) return;
    if (TransferMediaCallback fn = mediaCallback_) {
        fn(mediaContext_, taken, n, direct);
        return;
    }
    // One by one to the data callback, which takes the sender as text.
    char text[INET_ADDRSTRLEN] = {};
    uint32_t converted = 0;
    for (int i = 0; i < n; ++i) {
        // Converts once per run of the same sender. The test on i is needed because address 0
        // would equal the initial value and leave the text empty.
        if (i == 0 || taken[i].address != converted) {
            in_addr ia{};
            ia.s_addr = taken[i].address;
            inet_ntop(AF_INET, &ia, text, sizeof text);
            converted = taken[i].address;
        }
        Deliver(taken[i].view.data, static_cast<int>(taken[i].view.length), text, taken[i].port,
                direct);
    }
}

void CRXTransfer::RaiseEvent(int code, void* data) {
    TransferEventCallback fn;
    void* context;
    {
        // Copied under the lock but called after its release, so the callback may itself call
        // SetEventCallback.
        platform::MutexLock lock(eventMutex_);
        fn = eventCallback_;
        context = eventContext_;
    }
    if (fn) fn(context, code, data);
}

void CRXTransfer::TimerPass() {
    if (data_ && data_->Running()) data_->ResendPass();
    manager_.Scan();
    const int64_t now = clock_.nowMs();
    if (now - lastStallCheckMs_ > kStallCheckMs) {
        const int buffers = manager_.CountReceiveBuffers(0) + manager_.CountReceiveBuffers(1);
        // Reading and zeroing in one step loses no packet the receive thread counts meanwhile.
        // Four or fewer since the last check, with at least one receive buffer present, raise the
        // stall event, which carries the number.
        int packets = mediaPackets_.exchange(0);
        if (buffers > 0 && packets <= 4) RaiseEvent(kTransferEventStall, &packets);
        lastStallCheckMs_ = now;
    }
}

int64_t CRXTransfer::NextDeadlineMs() {
    // The extra 1 matches the strict comparison in TimerPass: after a check at 10000 the next is
    // due at 15001, and a wake at 15000 would find nothing to do.
    int64_t next = lastStallCheckMs_ + kStallCheckMs + 1;
    if (data_ && data_->Running()) next = std::min(next, data_->ResendTable().NextPassMs());
    return std::min(next, manager_.NextScanMs());
}

// Sleeps until the next pass has work instead of passing every 10 ms; a
// clock jump (a test's manual clock) also brings a pass, on the new time.
void CRXTransfer::TimeThread() {
    while (running_) {
        // Before the clock: a jump after this read still ends the wait.
        const uint64_t jumps = waiter_.jumps();
        const int64_t at = clock_.nowMs();
        try {
            TimerPass();
        } catch (...) {
            // A pass never ends the loop.
        }
        // Written before the counter, so whoever sees timerPasses_ grow then reads the time of
        // that pass or a later one.
        lastPassClockMs_ = at;
        ++timerPasses_;
        int64_t next = at;
        try {
            next = NextDeadlineMs();
        } catch (...) {
        }
        // A deadline already passed still leaves the processor for a moment.
        if (next <= at) next = at + 1;
        if (waiter_.waitUntil(next, true, jumps) == platform::ClockWaiter::Result::Stopped) break;
    }
}
