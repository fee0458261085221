#include "media/engine/transfer/CRXTransfer.h"

#include <chrono>

#include "media/engine/proxies/CUDP.h"
#include "media/engine/rtp/ControlPayloadType.h"
#include "platform/foundation/Log.h"

using namespace transfer;

void CMyP2PNodeEvents::OnPacket(const uint8_t* data, int length) {
    if (!running_ || !data || length <= 12) return;
    PacketView p;
    if (!p.Parse(data, static_cast<size_t>(length))) return;
    if ((p.PayloadType() & 0x7c) >= 100) {
        core_.Deliver(data, length, "", 0, 0);
    } else if (core_.Manager().ReceiveCheck(data, length)) {
        core_.Deliver(data, length, "", 0, 0);
    }
}

void CMyP2PNodeEvents::OnNotice(int which, int value) {
    int v = value;
    core_.RaiseEvent(which == 0 ? kTransferEventNodeA : kTransferEventNodeB, &v);
}

CRXTransfer::CRXTransfer(platform::Clock& clock) : clock_(clock), manager_(clock) {}

CRXTransfer::~CRXTransfer() {
    Close();
}

void CRXTransfer::SetDataCallback(TransferDataCallback fn, void* context) {
    dataCallback_ = fn;
    dataContext_ = context;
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
    data_->ResendTable().Start(data_.get());
    if (!data_->Start(this, socket) || !manager_.Start(data_.get())) {
        Close();
        return 0;
    }
    lastStallCheckMs_ = clock_.nowMs();
    mediaPackets_ = 0;
    running_ = true;
    std::shared_ptr<Waker> waker = waker_;
    clockListener_ = clock_.addListener([waker] { waker->Wake(); });
    timeThread_ = std::thread([this] { TimeThread(); });
    return 1;
}

void CRXTransfer::Close() {
    if (running_.exchange(false)) {
        waker_->Wake();
        if (timeThread_.joinable()) {
            if (timeThread_.get_id() == std::this_thread::get_id()) {
                RC_LOGE("CRXTransfer::Close mhTimeThread 线程退出失败");
                timeThread_.detach();
            } else {
                timeThread_.join();
            }
        }
        clock_.removeListener(clockListener_);
    }
    if (data_) {
        data_->Stop();
        data_.reset();
    }
    manager_.Stop();
    dataCallback_ = nullptr;
    dataContext_ = nullptr;
    SetEventCallback(nullptr, nullptr);
}

void CRXTransfer::AllowPeer(const std::string& address, uint16_t port) {
    platform::MutexLock lock(peerMutex_);
    peers_.emplace(address, port);
}

void CRXTransfer::ForgetPeer(const std::string& address, uint16_t port) {
    platform::MutexLock lock(peerMutex_);
    peers_.erase({address, port});
}

void CRXTransfer::SetRtcpPeerFilter(std::function<bool(const char*, uint16_t)> filter) {
    platform::MutexLock lock(peerMutex_);
    rtcpFilter_ = std::move(filter);
}

bool CRXTransfer::AcceptsPeer(const char* address, uint16_t port, bool rtcp) {
    if (manager_.IsTerminalAddress(address, port)) return true;
    platform::MutexLock lock(peerMutex_);
    if (peers_.count({address, port})) return true;
    return rtcp && rtcpFilter_ && rtcpFilter_(address, port);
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

void CRXTransfer::RaiseEvent(int code, void* data) {
    TransferEventCallback fn;
    void* context;
    {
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
    if (now - lastStallCheckMs_ > 5000) {
        const int buffers = manager_.CountReceiveBuffers(0) + manager_.CountReceiveBuffers(1);
        int packets = mediaPackets_.exchange(0);
        if (buffers > 0 && packets <= 4) RaiseEvent(kTransferEventStall, &packets);
        lastStallCheckMs_ = now;
    }
}

void CRXTransfer::TimeThread() {
    uint64_t seen;
    {
        std::lock_guard<std::mutex> lock(waker_->mutex);
        seen = waker_->generation;
    }
    while (running_) {
        try {
            TimerPass();
        } catch (...) {
            // A pass never ends the loop.
        }
        ++timerPasses_;
        std::unique_lock<std::mutex> lock(waker_->mutex);
        waker_->cv.wait_for(lock, std::chrono::milliseconds(10),
                            [&] { return waker_->generation != seen || !running_; });
        seen = waker_->generation;
    }
}
