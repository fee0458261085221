/*
 * Ties a media session to a network transfer: received data flows from the transfer into the
 * session, and a thread owned here drives the session's statistics. Open builds the transfer,
 * connects the two and starts the thread; Close undoes this in reverse but keeps the session
 * object, so the endpoint can be opened again. Calls on a send channel go through the session's
 * WithSendChannel, where a lambda picks the device that fits the media type. Events from both
 * sides meet in Raise, which passes them to a single sink.
 */
#include "media/engine/session/CEndPoint.h"

#include <algorithm>
#include <chrono>

#include "media/engine/send/CAudioInputDevice.h"
#include "media/engine/send/CVideoInputDevice.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadName.h"

CEndPoint::CEndPoint(platform::Clock& clock, const platform::Settings& settings)
    : clock_(clock),
      settings_(settings),
      session_(std::make_unique<CRtpSession>(clock)),
      waiter_(clock) {
    session_->SetEventCallback(&CEndPoint::SessionEvent, this);
}

// Close joins the thread and drops the transfer first, because both use the session that is
// released next.
CEndPoint::~CEndPoint() {
    Close();
    session_.reset();
}

// Returns 1 when already running, kOpenProxyFailed when the transfer reports a proxy failure, and
// 0 for other failures. The session is missing here only if an earlier Open could not start its
// thread.
int CEndPoint::Open(uint16_t port) {
    if (running_) return 1;
    if (!session_) {
        session_ = std::make_unique<CRtpSession>(clock_);
        session_->SetEventCallback(&CEndPoint::SessionEvent, this);
    }
    transfer_ = std::make_unique<CTransfer>(clock_, settings_);
    // Connected before the transfer opens, so that data has somewhere to go as soon as the port is
    // live.
    transfer_->SetDataCallback(&CRtpSession::RecvData, session_.get());
    transfer_->SetMediaCallback(&CRtpSession::RecvMedia, session_.get());
    if (const int opened = transfer_->Open(nullptr, port); opened != 1) {
        transfer_.reset();
        return opened == CTransfer::kOpenProxyFailed ? kOpenProxyFailed : 0;
    }
    transfer_->SetEventCallback(&CEndPoint::TransferEvent, this);
    session_->Start(transfer_.get());
    // The flag and the first tick time must be set before the thread starts. Thread tests running_
    // at once and would end immediately if it were still false.
    running_ = true;
    nextTickMs_ = clock_.nowMs() + kTickMs;
    // Clears the stop left by an earlier Stop or Close, which would otherwise end the new thread
    // at its first wait.
    waiter_.restart();
    try {
        thread_ = std::thread([this] {
            platform::NameThisThread("CEndPoint");
            Thread();
        });
    } catch (...) {
        // Without a thread nothing may stay half open, so the transfer and the session are both
        // dropped and the next Open builds new ones.
        running_ = false;
        transfer_->Close();
        transfer_.reset();
        session_.reset();
        return 0;
    }
    return 1;
}

// Halts the work but keeps the session and transfer objects, whereas Close also destroys the
// transfer. The thread is joined before the session stops because it calls into the session.
void CEndPoint::Stop() {
    running_ = false;
    waiter_.stop();
    if (thread_.joinable()) thread_.join();
    if (session_) session_->Stop();
    if (transfer_) transfer_->Stop();
}

int CEndPoint::Close() {
    if (running_) {
        running_ = false;
        waiter_.stop();
    }
    // Outside the running_ test because a thread that ended on an exception is still joinable, and
    // destroying a joinable std::thread terminates the program.
    if (thread_.joinable()) thread_.join();
    if (transfer_) transfer_->Stop();  // no datagram reaches the channels being closed
    if (session_) session_->CloseAll();
    if (transfer_) {
        transfer_->Close();
        transfer_.reset();
    }
    return 0;
}

void CEndPoint::Thread() {
    try {
        while (running_) {
            // Before the clock: a jump after this read still ends the wait.
            const uint64_t jumps = waiter_.jumps();
            const int64_t now = clock_.nowMs();
            // Moves on by whole periods from the planned time, not from now, so a late wake-up
            // makes up each missed tick without drift. With a period of 10, a next tick at 100 and
            // the clock at 125, it runs three ticks and leaves 130.
            while (running_ && nextTickMs_ <= now) {
                nextTickMs_ += kTickMs;
                session_->StatisticsTick(kTickMs);
                ++ticks_;
            }
            // Sleeps past ticks on which no statistics are due; the loop above makes them up on
            // waking. One tick to go gives nextTickMs_ itself, five give four periods later.
            const int64_t due =
                nextTickMs_ + int64_t(session_->TicksToStatistics(kTickMs) - 1) * kTickMs;
            if (waiter_.waitUntil(due, true, jumps) == platform::ClockWaiter::Result::Stopped)
                break;
        }
    } catch (...) {
        // An exception leaving the thread function would terminate the process, so it ends here
        // with a log line.
        RC_LOGE("CEndPoint::Thread ends on an exception");
    }
}

// The session decides first, and the transfer learns of the terminal only if it was accepted. Send
// states are updated last, once both know it.
int CEndPoint::AddTerminal(int64_t id) {
    if (!running_ || session_->AddTerminal(id) != 1) return 0;
    transfer_->AddTerminal(id);
    session_->UpdateSendStates();
    return 1;
}

int CEndPoint::SetTerminalMask(int64_t id, uint32_t mask) {
    if (!running_ || session_->SetTerminalMask(id, mask) != 1) return 0;
    session_->UpdateSendStates();
    return 1;
}

int CEndPoint::GetTerminalMask(int64_t id, uint32_t* mask) {
    if (!running_) return 0;
    return session_->GetTerminalMask(id, mask);
}

// Both sides keep the address, but the result is the session's alone.
int CEndPoint::SetTerminalAddress(int64_t id, const char* address, uint16_t port, int direct) {
    if (!running_) return 0;
    transfer_->SetTerminalAddress(id, address, port, uint16_t(direct));
    return session_->SetTerminalAddress(id, address, port, direct);
}

// Needs only the session, not a running endpoint, so terminals can still be removed after Stop or
// Close.
int CEndPoint::RemoveTerminal(int64_t id) {
    if (!session_) return 0;
    return session_->RemoveTerminal(id);
}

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

// The password is registered as a secret before it is passed on; a null or empty one is not. The
// values are not stored here, so a transfer must already exist.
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

int CEndPoint::BindToward(const char* address, uint16_t port) {
    if (!running_ || !transfer_) return 0;
    return transfer_->BindToward(address, port);
}

void CEndPoint::SetControlCallback(MediaControlCallback fn, void* context) {
    if (session_) session_->SetControlCallback(fn, context);
}

void CEndPoint::SetEventCallback(EngineEventSink fn, void* context) {
    // Function and context change under one lock, so Raise cannot pair a new function with an old
    // context.
    platform::MutexLock lock(sinkMutex_);
    sink_ = fn;
    sinkContext_ = context;
}

void CEndPoint::SetMixerParameters(int a, int b) {
    if (session_) session_->SetMixerParameters(a, b);
}

// Only hands the user id to the session, and returns 1 even when there is none.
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
    if (transfer_ && transfer_->Core() && address) transfer_->Core()->AllowPeer(address, port);
}

void CEndPoint::SetRtcpPeerFilter(std::function<bool(const char*, uint16_t)> filter) {
    if (transfer_ && transfer_->Core()) transfer_->Core()->SetRtcpPeerFilter(std::move(filter));
}

void CEndPoint::ReadPromptlyFor(int64_t ms) {
    if (transfer_ && transfer_->Core() && transfer_->Core()->DataTransfer())
        transfer_->Core()->DataTransfer()->ReadPromptlyFor(ms);
}

// The context is the endpoint pointer given at registration, which turns the plain function
// callback back into a member call.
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
        // The sink is copied under the lock and called outside it, so a callback may itself call
        // SetEventCallback without deadlock. An event already in flight can therefore still reach
        // the sink that was just replaced.
        platform::MutexLock lock(sinkMutex_);
        fn = sink_;
        context = sinkContext_;
    }
    if (fn) fn(context, code, data);
}

int CEndPoint::CreateSendChannelByType(uint8_t mediaType, const STRU_SEND_CHANNEL_PARAMS& params,
                                       uint32_t* id) {
    if (!running_ || !session_) return 0;
    const uint32_t made = session_->CreateSendChannelByType(mediaType, params);
    // The session reports failure as id 0. The caller's id and the capture type are written only
    // on success.
    if (made == 0) return 0;
    captureType_ = uint8_t(session_->CaptureType());
    if (id) *id = made;
    return 1;
}

int CEndPoint::CreateSendChannel(uint32_t id, uint8_t mediaType,
                                 const STRU_SEND_CHANNEL_PARAMS& params) {
    if (!running_ || !session_) return 0;
    const int r = session_->CreateSendChannel(id, mediaType, params);
    if (r == 1) captureType_ = uint8_t(session_->CaptureType());
    return r;
}

int CEndPoint::RemoveSendChannel(uint32_t id) {
    if (!session_) return 0;
    return session_->RemoveSendChannel(id);
}

namespace {

// The cast is valid because CSendChannel sets its media type only after building the matching
// device. A channel of the other type gives null, which the callers turn into 0.
CVideoInputDevice* videoDevice(CSendChannel& c) {
    return c.MediaType() == kMediaVideo ? static_cast<CVideoInputDevice*>(c.CaptureDevice())
                                        : nullptr;
}
CAudioInputDevice* audioDevice(CSendChannel& c) {
    return c.MediaType() == kMediaAudio ? static_cast<CAudioInputDevice*>(c.CaptureDevice())
                                        : nullptr;
}

}  // namespace

int CEndPoint::SetVideoCaptureValues(int width, int height, int bitCount) {
    if (!session_) return 0;
    return SetVideoCaptureValues(session_->VideoSendChannelId(), width, height, bitCount);
}

// Changes the size and depth the device reports, not the capture size or the encode buffer that
// Open allocated.
int CEndPoint::SetVideoCaptureValues(uint32_t id, int width, int height, int bitCount) {
    if (!session_) return 0;
    return session_->WithSendChannel(id, [&](CSendChannel& c) {
        CVideoInputDevice* d = videoDevice(c);
        return d ? d->SetSize(width, height, bitCount) : 0;
    });
}

int CEndPoint::GetVideoCaptureValues(int* width, int* height, int* bitCount) {
    if (!session_) return 0;
    return GetVideoCaptureValues(session_->VideoSendChannelId(), width, height, bitCount);
}

int CEndPoint::GetVideoCaptureValues(uint32_t id, int* width, int* height, int* bitCount) {
    if (!session_) return 0;
    return session_->WithSendChannel(id, [&](CSendChannel& c) {
        CVideoInputDevice* d = videoDevice(c);
        return d ? d->GetSize(width, height, bitCount) : 0;
    });
}

int CEndPoint::SendAudioFrame(uint32_t id, const uint8_t* data, int length, int) {
    if (!session_) return 0;
    const uint32_t current = session_->AudioSendChannelId();
    if (current == 0) return 0;
    // Only the session's current audio channel accepts data; a frame with an outdated id is logged
    // and refused. The unnamed last argument is ignored.
    if (id != current) {
        RC_LOGW("CSendDevice::SendAudioFrame 通道ID不匹配 传入ID：%lu,当前ID：%lu",
                static_cast<unsigned long>(id), static_cast<unsigned long>(current));
        return 0;
    }
    return session_->WithSendChannel(id, [&](CSendChannel& c) {
        CAudioInputDevice* d = audioDevice(c);
        return d ? d->SendAudioFrame(data, length) : 0;
    });
}

int CEndPoint::SendVideoFrame(uint32_t id, const uint8_t* data, int length, int) {
    RC_LOGD("CEndPoint::SendVideoFrame 发送视频数据 auiChannelID:%u", id);
    if (!session_) return 0;
    const uint32_t current = session_->VideoSendChannelId();
    // No video channel is logged here, while the audio path returns 0 silently in the same case.
    if (current == 0) {
        RC_LOGW("CEndPoint::SendVideoFrame 发送视频数据 没有找到发送通道");
        return 0;
    }
    if (id != current) {
        RC_LOGW("CSendDevice::SendAudioFrame 通道ID不匹配 传入ID：%lu,当前ID：%lu",
                static_cast<unsigned long>(id), static_cast<unsigned long>(current));
        return 0;
    }
    return session_->WithSendChannel(id, [&](CSendChannel& c) {
        CVideoInputDevice* d = videoDevice(c);
        return d ? d->SendFrame(data, length) : 0;
    });
}

int CEndPoint::AudioCaptureQuery(int* silent) {
    if (!session_) return 0;
    return session_->WithSendChannel(session_->AudioSendChannelId(), [&](CSendChannel& c) {
        CAudioInputDevice* d = audioDevice(c);
        if (!d) return 0;
        // Writes 1 for silence and 0 for speech. The return value only says whether an audio
        // device answered, and a null pointer is accepted.
        if (silent) *silent = d->Analyser().State();
        return 1;
    });
}

// Replaces the one frame per packet that CreateAudio sets at creation.
int CEndPoint::SetAudioFramesPerPacket(uint32_t id, int frames, const uint16_t* processing) {
    if (!session_) return 0;
    return session_->WithSendChannel(id, [&](CSendChannel& c) {
        CAudioInputDevice* d = audioDevice(c);
        return d ? d->SetFramesPerPacket(frames, processing) : 0;
    });
}

// This call addresses the device; the codec got its own channel count, rate and bit depth in
// CreateAudio.
int CEndPoint::SetAudioFormat(uint32_t id, int channels, int sampleRate, int bits) {
    if (!session_) return 0;
    return session_->WithSendChannel(id, [&](CSendChannel& c) {
        CAudioInputDevice* d = audioDevice(c);
        return d ? d->SetFormat(channels, sampleRate, bits) : 0;
    });
}

int CEndPoint::SetAudioNoiseReduse(uint32_t id, int value) {
    if (!session_) return 0;
    return session_->WithSendChannel(id, [&](CSendChannel& c) {
        CAudioInputDevice* d = audioDevice(c);
        return d ? d->SetNoiseReduse(value) : 0;
    });
}

int CEndPoint::SetAudioMute(uint32_t id, uint8_t mute) {
    if (!session_) return 0;
    return session_->WithSendChannel(id, [&](CSendChannel& c) {
        CAudioInputDevice* d = audioDevice(c);
        // The explicit results tell a missing audio device, 0, from a mute that was applied, 1.
        if (!d) return 0;
        d->SetMute(mute);
        return 1;
    });
}
