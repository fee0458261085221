/*
 * Runs a media endpoint: a CTransfer carries the datagrams, a CRtpSession handles terminals and
 * channels, and a thread drives the session's statistics. Open wires received data from the
 * transfer into the session, starts both and then the thread; Close takes them down with the
 * thread first. Events from both sides meet in Raise, which passes them to one sink. The session
 * exists from construction, whereas the transfer is made anew by Open, so calls that need the
 * network test running_ or transfer_.
 */
#include "media/engine/CEndPoint.h"

#include <algorithm>
#include <chrono>

#include "platform/foundation/Log.h"

CEndPoint::CEndPoint(platform::Clock& clock)
    : clock_(clock), session_(std::make_unique<CRtpSession>(clock)) {
    // The clock wakes the waiting thread through this. Taking wakeMutex_ keeps the wake from
    // falling between the thread's reading of the time and its wait, when it would be lost.
    listener_ = clock_.addListener([this] {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        wakeCv_.notify_all();
    });
    session_->SetEventCallback(&CEndPoint::SessionEvent, this);
}

CEndPoint::~CEndPoint() {
    Close();
    // The listener captured this, so it must be gone before the members it touches are destroyed.
    clock_.removeListener(listener_);
    session_.reset();
}

int CEndPoint::Open(uint16_t port) {
    // A second Open succeeds without looking at the port; the first one stays in use.
    if (running_) return 1;
    // The session is missing after a failed thread start below. The new one knows no callback, so
    // it is wired again.
    if (!session_) {
        session_ = std::make_unique<CRtpSession>(clock_);
        session_->SetEventCallback(&CEndPoint::SessionEvent, this);
    }
    transfer_ = std::make_unique<CTransfer>(clock_);
    // Set before the transfer opens, so that data arriving at once has somewhere to go. The
    // transfer holds a plain pointer, so the session must outlive its use.
    transfer_->SetDataCallback(&CRtpSession::RecvData, session_.get());
    if (transfer_->Open(nullptr, port) != 1) {
        transfer_.reset();
        return 0;
    }
    transfer_->SetEventCallback(&CEndPoint::TransferEvent, this);
    session_->Start(transfer_.get());
    // Both this flag and the first due time must be set before the thread starts: it reads them at
    // once and would end on a false flag.
    running_ = true;
    nextTickMs_ = clock_.nowMs() + kTickMs;
    try {
        thread_ = std::thread([this] { Thread(); });
    } catch (...) {
        running_ = false;
        transfer_->Close();
        transfer_.reset();
        session_.reset();
        return 0;
    }
    return 1;
}

// Halts the thread, session and transfer but keeps the objects, so Close can still release the
// channels and the transfer afterwards.
void CEndPoint::Stop() {
    running_ = false;
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        wakeCv_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    if (session_) session_->Stop();
    if (transfer_) transfer_->Stop();
}

int CEndPoint::Close() {
    if (running_) {
        running_ = false;
        {
            std::lock_guard<std::mutex> lock(wakeMutex_);
            wakeCv_.notify_all();
        }
    }
    // Joined even when Stop has already cleared running_. The thread calls into the session, so it
    // must have ended before the channels are closed.
    if (thread_.joinable()) thread_.join();
    if (transfer_) transfer_->Stop();  // no datagram reaches the channels being closed
    if (session_) session_->CloseAll();
    if (transfer_) {
        transfer_->Close();
        transfer_.reset();
    }
    return 0;
}

// Nothing may escape a thread function, since an uncaught exception there would end the process.
void CEndPoint::Thread() {
    try {
        while (running_) {
            {
                std::unique_lock<std::mutex> lock(wakeMutex_);
                const int64_t now = clock_.nowMs();
                if (now < nextTickMs_) {
                    // The wait is at most one period, so a changed clock or a missed wake is
                    // noticed by then. The loop then reads the time again, which also covers
                    // spurious wakes.
                    wakeCv_.wait_for(lock, std::chrono::milliseconds(
                                               std::min<int64_t>(nextTickMs_ - now, kTickMs)));
                    continue;
                }
            }
            // Counted from the due time, not from now, so delays do not add up. A thread that
            // wakes 2.5 periods late runs three ticks in a row. The session is called with
            // wakeMutex_ released.
            nextTickMs_ += kTickMs;
            session_->StatisticsTick(kTickMs);
            ++ticks_;
        }
    } catch (...) {
        RC_LOGE("CEndPoint::Thread ends on an exception");
    }
}

int CEndPoint::AddTerminal(int64_t id) {
    // running_ implies that both objects exist. The transfer hears of the terminal after the
    // session has accepted it.
    if (!running_ || session_->AddTerminal(id) != 1) return 0;
    transfer_->AddTerminal(id);
    return 1;
}

int CEndPoint::SetTerminalMask(int64_t id, uint32_t mask) {
    if (!running_) return 0;
    return session_->SetTerminalMask(id, mask);
}

int CEndPoint::GetTerminalMask(int64_t id, uint32_t* mask) {
    if (!running_) return 0;
    return session_->GetTerminalMask(id, mask);
}

int CEndPoint::SetTerminalAddress(int64_t id, const char* address, uint16_t port, int direct) {
    if (!running_) return 0;
    // Both sides keep the address, but the answer is the session's alone.
    transfer_->SetTerminalAddress(id, address, port, uint16_t(direct));
    return session_->SetTerminalAddress(id, address, port, direct);
}

int CEndPoint::RemoveTerminal(int64_t id) {
    if (!session_) return 0;
    return session_->RemoveTerminal(id);
}

// Needs the session but not a running endpoint, so channels can be created before Open.
int CEndPoint::CreateRecvChannel(int64_t terminalId, uint32_t channelId, uint8_t mediaType,
                                 const STRU_CHANNEL_PARAMS& params, uint8_t state) {
    if (!session_) return 0;
    return session_->CreateRecvChannel(terminalId, channelId, mediaType, params, state);
}

int CEndPoint::RemoveRecvChannel(uint32_t channelId, int kind) {
    if (!session_) return 0;
    const int r = session_->RemoveRecvChannel(channelId, kind);
    RC_LOGD("CEndPoint::the special Recvchannel (ID=%u) has been removed!", channelId);
    return r;
}

int CEndPoint::MaxPacketSize(int* out) {
    if (out) *out = kMaxPacketSize;
    return kMaxPacketSize;
}

// The proxy details go to the present transfer, so call this after Open, and again after a later
// Open, which makes a new one. The password is registered with the log even when there is no
// transfer.
void CEndPoint::SetProxy(uint8_t type, const char* host, uint16_t port, const char* user,
                         const char* password) {
    if (password && *password) platform::registerSecret(password);
    if (transfer_) transfer_->SetProxyInfo(type, host, port, user, password);
}

int CEndPoint::LocalPort(uint16_t* out) {
    if (!running_ || !transfer_) return 0;
    if (out) *out = transfer_->GetLocalPort();
    return 1;
}

void CEndPoint::SetControlCallback(MediaControlCallback fn, void* context) {
    if (session_) session_->SetControlCallback(fn, context);
}

void CEndPoint::SetEventCallback(EngineEventSink fn, void* context) {
    // Function and context change under one lock, so Raise never pairs one sink's function with
    // another's context.
    std::lock_guard<std::mutex> lock(sinkMutex_);
    sink_ = fn;
    sinkContext_ = context;
}

void CEndPoint::SetMixerParameters(int a, int b) {
    if (session_) session_->SetMixerParameters(a, b);
}

// Hands the user id to the session, and answers 1 even when there is none.
int CEndPoint::Connect(int64_t userId) {
    if (session_) session_->SetUserId(userId);
    return 1;
}

int CEndPoint::SendControl(const char* address, uint16_t port, int direct, const void* data,
                           int length, int repeat, int tries) {
    if (!running_ || !transfer_) return 0;
    return transfer_->SendControl(address, port, uint16_t(direct), data, length, repeat, tries);
}

int CEndPoint::SendRaw(const void* data, int length, const char* address, uint16_t port,
                       int direct) {
    if (!running_ || !transfer_) return 0;
    return transfer_->SendRaw(data, length, address, port, uint16_t(direct));
}

int CEndPoint::SetOutputPause(uint32_t channelId, uint8_t value) {
    if (!session_) return 0;
    return session_->SetOutputPause(channelId, value);
}

void CEndPoint::AllowPeer(const char* address, uint16_t port) {
    // Without a transfer, a core or an address the call does nothing and reports nothing.
    if (transfer_ && transfer_->Core() && address) transfer_->Core()->AllowPeer(address, port);
}

void CEndPoint::SetRtcpPeerFilter(std::function<bool(const char*, uint16_t)> filter) {
    if (transfer_ && transfer_->Core()) transfer_->Core()->SetRtcpPeerFilter(std::move(filter));
}

int CEndPoint::TransferEvent(void* context, int code, void* data) {
    static_cast<CEndPoint*>(context)->Raise(uint32_t(code), data);
    return 0;
}

int CEndPoint::SessionEvent(void* context, uint32_t code, void* data) {
    static_cast<CEndPoint*>(context)->Raise(code, data);
    return 0;
}

void CEndPoint::Raise(uint32_t code, void* data) {
    EngineEventSink fn;
    void* context;
    {
        // The lock covers the copying alone, so the sink may itself call SetEventCallback without
        // a deadlock. A call already under way can still reach the old sink after a change, so its
        // context must live that long.
        std::lock_guard<std::mutex> lock(sinkMutex_);
        fn = sink_;
        context = sinkContext_;
    }
    if (fn) fn(context, code, data);
}
