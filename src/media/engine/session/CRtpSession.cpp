/*
 * Sorts the packets of an RTP session into receive channels by SSRC, hands audio channels to a
 * mixer, and sends media, control packets and RTCP to the terminals in a fixed table. Start takes
 * the transfer that carries it all; a terminal has to be in the table before CreateRecvChannel
 * accepts a channel for it. StatisticsTick, called on a timer, raises loss figures and sends the
 * RTCP reports. recvLock_ covers the receive channels and the mixer, sendLock_ the send channels,
 * tableLock_ the terminals and callbackLock_ the two callbacks. Where the receive and send locks
 * are held together, the receive lock is taken first.
 */
#include "media/engine/session/CRtpSession.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "media/engine/common/AvsEvents.h"
#include "media/engine/common/SendRandom.h"
#include "media/engine/rtp/ControlPayloadType.h"
#include "media/engine/rtp/RtcpPackets.h"
#include "media/engine/rtp/RtpPacketBuffer.h"
#include "media/engine/rtp/TransferPacket.h"
#include "media/engine/session/MediaServer.h"
#include "media/engine/transfer/CTransfer.h"
#include "platform/foundation/Log.h"

CRtpSession::CRtpSession(platform::Clock& clock)
    : clock_(clock), lastStatisticsMs_(clock.nowMs()) {}

// CloseAll empties the mixer but keeps the object, since a running session may use it again; here
// it is released after the last channel has left it.
CRtpSession::~CRtpSession() {
    CloseAll();
    CAutoLock lock(&recvLock_);
    if (mixer_) {
        mixer_->CloseDevice();
        mixer_.reset();
    }
}

// Brings the session back to an empty state, so it can be called again on a session already in
// use. The counters restart at zero, and the result is 1 in every case.
int CRtpSession::Start(CTransfer* transfer) {
    datagrams_ = 0;
    std::fill(std::begin(terminalPackets_), std::end(terminalPackets_), 0);
    {
        CAutoLock lock(&sendLock_);
        // The old channels go while transfer_ still names the old transfer, because
        // DestroySendChannel deletes their send buffers there. Storing the new pointer earlier
        // would send those deletions to the wrong transfer.
        for (CSendChannel* c : sendChannels_) DestroySendChannel(c);
        sendChannels_.clear();
        audioSendId_ = 0;
        videoSendId_ = 0;
    }
    {
        CAutoLock lock(&recvLock_);
        for (CRecvChannel* c : recvChannels_) DestroyChannel(c);
        recvChannels_.clear();
    }
    ResetTerminals();
    transfer_ = transfer;
    return 1;
}

// Stops playback and the receive channels but frees nothing: the channels stay in the list until
// they are removed, or until CloseAll or Start destroys them.
void CRtpSession::Stop() {
    CAutoLock lock(&recvLock_);
    if (mixer_) mixer_->Stop();
    for (CRecvChannel* c : recvChannels_) c->Stop();
}

// Destroys all channels, frees the table and drops the control callback, so no control packet is
// passed on afterwards. The event callback stays set.
void CRtpSession::CloseAll() {
    {
        CAutoLock lock(&sendLock_);
        for (CSendChannel* c : sendChannels_) DestroySendChannel(c);
        sendChannels_.clear();
        audioSendId_ = 0;
        videoSendId_ = 0;
    }
    {
        CAutoLock lock(&recvLock_);
        if (mixer_) mixer_->CloseDevice();
        for (CRecvChannel* c : recvChannels_) DestroyChannel(c);
        recvChannels_.clear();
    }
    ResetTerminals();
    SetControlCallback(nullptr, nullptr);
}

// The caller holds recvLock_ and takes the pointer out of recvChannels_ itself. The mixer was
// given this raw pointer, so the channel leaves the mixer before it is deleted. Its counts since
// the last statistics interval are added to the totals here, as StatisticsTick will not see the
// channel again.
void CRtpSession::DestroyChannel(CRecvChannel* channel) {
    if (mixer_ && channel->MediaType() == kMediaAudio) mixer_->RemoveChannel(channel->ChannelId());
    receivedTotal_ += channel->Received();
    lostTotal_ += channel->Lost();
    channel->Close();
    delete channel;
}

void CRtpSession::RecvData(void* context, const uint8_t* data, int length, const char* address,
                           uint16_t port, uint16_t direct) {
    auto* self = static_cast<CRtpSession*>(context);
    if (self) self->OnDatagram(data, length, address, port, direct);
}

// Takes one datagram of any kind. The result is 1 for an RTP packet that could be parsed, even
// when no channel wanted it, and 0 for RTCP, a datagram shorter than the RTP header, or one that
// does not parse.
int CRtpSession::OnDatagram(const uint8_t* data, int length, const char* address, uint16_t port,
                            uint16_t direct) {
    if (data == nullptr || length < int(transfer::kRtpHeader)) return 0;
    // Counted before parsing, so RTCP and datagrams dropped below are part of the total as well.
    ++datagrams_;
    if (transfer::IsRtcp(data, size_t(length))) {
        HandleRtcp(data, length, address, port);
        return 0;
    }
    // Read where it lies, not copied: a header longer than the datagram is
    // dropped before anything reads it.
    transfer::PacketView packet;
    if (!packet.Parse(data, size_t(length))) return 0;
    const uint8_t type = packet.PayloadType();
    // Payload types below this bound are media and go to a channel; those from it upwards are
    // control packets and never reach one.
    if (type < kFirstControlPayloadType) {
        const uint32_t ssrc = packet.Ssrc();
        CAutoLock lock(&recvLock_);
        RaiseRecvStatistics();
        CRecvChannel* channel = nullptr;
        for (CRecvChannel* c : recvChannels_)
            if (c->ChannelId() == ssrc) {
                channel = c;
                break;
            }
        if (channel != nullptr) {
            // Each mic has two counters, audio then video: terminal 1 uses 0 and 1, and video of
            // terminal 2 lands at 2 * (2 - 1) + 1 = 3. Terminals outside 1 to kCountedMics, such
            // as the room's own, are not counted here, which also keeps the index inside the
            // array.
            const int64_t t = channel->TerminalId();
            if (t >= 1 && t <= kCountedMics)
                ++terminalPackets_[size_t(2 * (t - 1) + (channel->MediaType() == kMediaVideo))];
            if (channel->Insert(packet) != 1)
                RC_LOGD("把RTP包分检到对应的接收通道中 插入到通道中失败！");
        } else {
            WrongChannel(ssrc, address, port);
        }
        return 1;
    }
    RC_LOGD(
        "CRtpSession::DealRtcpFrame:Received e_RtcpSenderReport packet!:Sender:%s,"
        "ChannelID:%u，apRtpFrame->GetPayloadType()：%d.",
        address ? address : "", packet.Ssrc(), type);
    // The callback is copied under its lock and called after the lock is released, so the handler
    // may itself set or clear the callback.
    MediaControlCallback fn;
    void* context;
    {
        CAutoLock lock(&callbackLock_);
        fn = controlCallback_;
        context = controlContext_;
    }
    switch (type) {
        case kPayloadChannelGone:
            // The server's notice names the lost channel by the packet's own SSRC. This branch
            // needs no callback, and recvLock_ is not held here, so RemoveRecvChannel can take it.
            RemoveRecvChannel(packet.Ssrc(), 2);
            break;
        case kPayloadControl:
            // The payload pointer leads into the received datagram, so a handler has to copy what
            // it wants to keep. For this type the number argument repeats the payload length.
            if (fn)
                fn(context, packet.Payload(), int(packet.PayloadLength()),
                   int(packet.PayloadLength()), address, port, direct, kPayloadControl);
            break;
        case kPayloadMicNotify:
            // Here the number argument is the RTP sequence number, by which the receiver can tell
            // a repeated notice from a new one.
            if (fn)
                fn(context, packet.Payload(), int(packet.PayloadLength()), int(packet.Sequence()),
                   address, port, direct, kPayloadMicNotify);
            break;
        default:
            break;
    }
    return 1;
}

// The caller holds recvLock_, which guards lastStatisticsMs_. Arriving packets drive this check,
// so no event comes while nothing arrives. The counts run since Start and are not reset after an
// event.
void CRtpSession::RaiseRecvStatistics() {
    const int64_t now = clock_.nowMs();
    if (now - lastStatisticsMs_ <= kRecvStatisticsMs) return;
    lastStatisticsMs_ = now;
    STRU_RECV_STATISTICS s;
    s.index = 0;
    s.count = datagrams_;
    Raise(kAvsRecvStatistics, &s);
    // Index 0 carried the total, so the streams follow one higher than their counter: video of mic
    // 2, counter 3, is reported as index 4.
    for (uint32_t i = 0; i < kCountedStreams; ++i) {
        s.index = i + 1;
        s.count = terminalPackets_[i];
        Raise(kAvsRecvStatistics, &s);
    }
}

void CRtpSession::WrongChannel(uint32_t ssrc, const char* address, uint16_t port) {
    const uint32_t n = ++wrongChannel_;
    // The first kWrongChannelLogFirst packets are all logged, and after that one in each
    // kWrongChannelLogEvery, so that a stream without a channel cannot flood the log.
    if (n <= kWrongChannelLogFirst || n % kWrongChannelLogEvery == 1)
        RC_LOGD(
            "CRtpSeession::RecvData: the frame ChannalID is Wrong! throw away! "
            "From:%s,%d,ChannelID:%u.",
            address ? address : "", port, ssrc);
}

void CRtpSession::RecvMedia(void* context, const transfer::ReceivedPacket* packets, int count,
                            uint16_t) {
    auto* self = static_cast<CRtpSession*>(context);
    if (!self || !packets) return;
    // A longer run than one pass holds goes on in parts: nothing is dropped.
    for (int at = 0; at < count; at += kMediaRunMost)
        self->OnMediaPackets(packets + at, std::min(count - at, kMediaRunMost));
}

// Sorts a run of media packets under a single hold of recvLock_, so each channel gets its packets
// in one batch instead of one call per packet.
void CRtpSession::OnMediaPackets(const transfer::ReceivedPacket* packets, int count) {
    // The two arrays below have kMediaRunMost entries, so a longer run has to be split by the
    // caller, as RecvMedia does.
    if (count <= 0 || count > kMediaRunMost) return;
    datagrams_ += uint64_t(count);
    constexpr int kMost = kMediaRunMost;
    bool done[kMost] = {};
    const transfer::PacketView* run[kMost];
    CAutoLock lock(&recvLock_);
    RaiseRecvStatistics();
    // Channel by channel, in the order each first appears; a channel's
    // packets in their own order.
    for (int i = 0; i < count; ++i) {
        // Packets already gathered for an earlier SSRC are skipped. With SSRCs A B A C B the
        // passes give A its packets 0 and 2, then B 1 and 4, then C 3.
        if (done[i]) continue;
        const uint32_t ssrc = packets[i].view.Ssrc();
        int n = 0;
        for (int j = i; j < count; ++j)
            if (!done[j] && packets[j].view.Ssrc() == ssrc) {
                done[j] = true;
                run[n++] = &packets[j].view;
            }
        CRecvChannel* channel = nullptr;
        for (CRecvChannel* c : recvChannels_)
            if (c->ChannelId() == ssrc) {
                channel = c;
                break;
            }
        if (!channel) {
            char text[INET_ADDRSTRLEN] = {};
            in_addr ia{};
            // The address goes in unchanged, so it has to be in network byte order, as in_addr
            // expects. The text is only needed for the log, so it is built only for a run without
            // a channel.
            ia.s_addr = packets[i].address;
            inet_ntop(AF_INET, &ia, text, sizeof text);
            // Called once for each packet, so the count of strays stays the same as if they had
            // come one by one through OnDatagram. The sender named is that of the run's first
            // packet.
            for (int k = 0; k < n; ++k) WrongChannel(ssrc, text, packets[i].port);
            continue;
        }
        const int64_t t = channel->TerminalId();
        if (t >= 1 && t <= kCountedMics)
            terminalPackets_[size_t(2 * (t - 1) + (channel->MediaType() == kMediaVideo))] +=
                uint64_t(n);
        // InsertBatch returns how many packets it took; the loop logs one failure for each of the
        // rest.
        const int stored = channel->InsertBatch(run, n);
        for (int k = stored; k < n; ++k)
            RC_LOGD("把RTP包分检到对应的接收通道中 插入到通道中失败！");
    }
}

// Runs the lambda for each report block in the compound. A block's SSRC names the channel it
// concerns; the receive and send lists are searched one after the other, each under its own lock,
// so the two locks are not nested here.
void CRtpSession::HandleRtcp(const uint8_t* data, int length, const char* address, uint16_t port) {
    try {
        RtcpHandleReports(
            data, size_t(length),
            [&](const RtcpReportBlock& block, const uint8_t* packet, size_t packetBytes) {
                {
                    CAutoLock lock(&recvLock_);
                    // The channel reads the report that holds the block, wherever
                    // it stands in the compound.
                    for (CRecvChannel* c : recvChannels_)
                        if (c->ChannelId() == block.ssrc) {
                            c->TakeRtcp(packet, uint32_t(packetBytes));
                            c->LossFraction();  // one more smoothing step
                        }
                }
                {
                    CAutoLock lock(&sendLock_);
                    for (CSendChannel* c : sendChannels_)
                        if (c->DeviceId() == block.ssrc) c->TakeRtcp(block);
                }
                // The event goes out for each block, whether or not a channel matched, and after
                // both locks are released. The record and the block it points to live only during
                // the call.
                STRU_RTT_RESULT record;
                record.address = address;
                record.port = port;
                record.rttMs = 0;
                record.block = &block;
                Raise(kAvsCalcRTTDone, &record);
            });
    } catch (...) {
        // A bad report ends the walk, never the receive thread.
    }
}

// The caller holds recvLock_. A mixer that was closed when its last channel left is started again
// here; it keeps the block size it got from the channel that first created it.
int CRtpSession::EnsureMixer(const STRU_CHANNEL_PARAMS& params) {
    if (mixer_) {
        if (!mixer_->IsRunning()) return mixer_->Start();
        return 1;
    }
    mixer_ = std::make_unique<CWaveMixPlay>(clock_);
    mixer_->SetParameters(mixerParameters_[0], mixerParameters_[1]);
    // Bytes in 20 ms of sound: channels * rate * bits gives bits per second, and 20 / 8000 turns
    // that into bytes per 20 ms. Two channels at 16000 Hz with 16 bits give 1280.
    const uint32_t block =
        uint32_t(params.miChannels) * params.miSampleRate * params.miBitsPerSample * 20u / 8000u;
    mixer_->SetBlockBytes(block);
    return mixer_->Start();
}

// Opens a channel for a terminal already in the table and asks the transfer for a matching buffer.
// A channel id already in use keeps its channel and counts as success.
int CRtpSession::CreateRecvChannel(int64_t terminalId, uint32_t channelId, uint8_t mediaType,
                                   const STRU_CHANNEL_PARAMS& params, uint8_t state) {
    STRU_TERMINAL_AUDIO_REF* reference = nullptr;
    int index = -1;
    {
        CAutoLock lock(&tableLock_);
        Terminal* t = Find(terminalId);
        // An id of 0 marks a free slot, so Find(0) could return one; the extra test keeps a
        // channel from being tied to an unused slot.
        if (t == nullptr || terminalId == 0) return 0;
        // The pointer leads into table_, an array that never moves, so it stays valid after the
        // lock is released.
        reference = &t->audio;
        index = int(t - table_);
    }
    {
        CAutoLock lock(&recvLock_);
        bool exists = false;
        for (CRecvChannel* c : recvChannels_) exists = exists || c->ChannelId() == channelId;
        if (!exists) {
            auto channel = std::make_unique<CRecvChannel>(terminalId, clock_);
            channel->SetTableIndex(index);
            channel->SetAudioReference(reference);
            // On this and the later failures the unique_ptr deletes the channel; the list takes
            // ownership only through release(), once everything has succeeded.
            if (channel->Open(mediaType, params) != 1) return 0;
            if (params.mbyVideo == 0) {
                if (EnsureMixer(params) != 1) {
                    RC_LOGW("CRtpSession::CreateRecvChannel CreateWavePlayer 失败");
                    channel->Close();
                    return 0;
                }
                RC_LOGD("CRtpSession::CreateRecvChannel CreateWavePlayer 成功");
            }
            // The id is set before the channel joins the mixer and the list, because
            // DestroyChannel removes it from the mixer by this id and packets are matched against
            // it.
            channel->SetChannelId(channelId);
            if (channel->Start() != 1) return 0;
            if (params.mbyVideo == 0) mixer_->AddChannel(channel.get());
            recvChannels_.push_back(channel.release());
        }
    }
    // Reached for an existing channel too, so the buffer is requested again. Video lower than
    // kMediumVideoHeight leaves size at 0 and gets no request.
    if (transfer_ != nullptr) {
        int size = 0;
        if (mediaType == kMediaAudio)
            size = kAudioReceiveSlots;
        else if (params.miHeight >= kLargeVideoHeight)
            size = kLargeVideoReceiveSlots;
        else if (params.miHeight >= kMediumVideoHeight)
            size = kMediumVideoReceiveSlots;
        if (size > 0) transfer_->CreateReceiveBuffer(terminalId, channelId, mediaType, size, state);
    }
    return 1;
}

// Returns 0 when no channel has the id, so a repeated notice for a channel already gone does no
// harm.
int CRtpSession::RemoveRecvChannel(uint32_t channelId, int kind) {
    CAutoLock lock(&recvLock_);
    auto it = std::find_if(recvChannels_.begin(), recvChannels_.end(),
                           [&](CRecvChannel* c) { return c->ChannelId() == channelId; });
    if (it == recvChannels_.end()) return 0;
    CRecvChannel* channel = *it;
    if (transfer_ != nullptr) transfer_->DeleteReceiveBuffer(channelId);
    recvChannels_.erase(it);
    RC_LOGD("CRtpSession::RemoveRecvChannel 找到了要删除的通道：%u", channelId);
    // Read before DestroyChannel, which deletes the object. The mixer's device is closed once its
    // last channel has left, and EnsureMixer starts it again for the next audio channel.
    const bool audio = channel->MediaType() == kMediaAudio;
    DestroyChannel(channel);
    if (audio && mixer_ && mixer_->ChannelCount() == 0) mixer_->CloseDevice();
    RC_LOGD("CRtpSession::RemoveRecvChannel 找到了要删除的通道：%u,已删除并释放", channelId);
    return 1;
}

bool CRtpSession::HasRecvChannel(uint32_t channelId) {
    CAutoLock lock(&recvLock_);
    for (CRecvChannel* c : recvChannels_)
        if (c->ChannelId() == channelId) return true;
    return false;
}

int CRtpSession::RecvChannelCount() {
    CAutoLock lock(&recvLock_);
    return int(recvChannels_.size());
}

int CRtpSession::SetOutputPause(uint32_t channelId, uint8_t value) {
    CAutoLock lock(&recvLock_);
    for (CRecvChannel* c : recvChannels_)
        if (c->ChannelId() == channelId) {
            c->SetOutputStop(value);
            return 1;
        }
    return 0;
}

// The caller holds tableLock_. Since free slots carry id 0, Find(0) returns the first free slot,
// or null when the table is full.
CRtpSession::Terminal* CRtpSession::Find(int64_t id) {
    for (auto& t : table_)
        if (t.id == id) return &t;
    return nullptr;
}

// Returns 0 when the id is already present or no slot is free. The new slot has port 0, so nothing
// is sent to the terminal until SetTerminalAddress gives it one.
int CRtpSession::AddTerminal(int64_t id) {
    CAutoLock lock(&tableLock_);
    if (id != 0 && Find(id) != nullptr) return 0;
    Terminal* t = Find(0);
    if (t == nullptr) return 0;
    t->id = id;
    std::memset(t->address, 0, sizeof t->address);
    t->port = 0;
    t->direct = 0;
    t->audio.Reset();
    ++terminalCount_;
    return 1;
}

int CRtpSession::SetTerminalAddress(int64_t id, const char* address, uint16_t port, int direct) {
    CAutoLock lock(&tableLock_);
    Terminal* t = Find(id);
    if (t == nullptr) return 0;
    std::snprintf(t->address, sizeof t->address, "%s", address ? address : "");
    t->port = port;
    t->direct = direct;
    return 1;
}

int CRtpSession::GetTerminalMask(int64_t id, uint32_t* mask) {
    CAutoLock lock(&tableLock_);
    Terminal* t = Find(id);
    if (t == nullptr || mask == nullptr) return 0;
    *mask = t->mask;
    return 1;
}

// Only stores the mask. SendToAllTerminals reads it for the next packet, while the capture devices
// follow at the next UpdateSendStates.
int CRtpSession::SetTerminalMask(int64_t id, uint32_t mask) {
    CAutoLock lock(&tableLock_);
    Terminal* t = Find(id);
    if (t == nullptr) return 0;
    t->mask = mask;
    return 1;
}

// Frees the slot first, then lets go of what depended on it: the transfer's entry, the send states
// and the terminal's receive channels. The table lock is released before that, since
// UpdateSendStates takes it again.
int CRtpSession::RemoveTerminal(int64_t id) {
    if (id == 0) return 0;
    {
        CAutoLock lock(&tableLock_);
        Terminal* t = Find(id);
        if (t == nullptr) return 0;
        t->id = 0;
        std::memset(t->address, 0, sizeof t->address);
        t->port = 0;
        t->direct = 0;
        --terminalCount_;
    }
    if (transfer_ != nullptr) transfer_->RemoveTerminal(id);
    // Runs after the slot is freed, so a medium that only this terminal wanted is now switched off
    // at its capture device.
    UpdateSendStates();
    CAutoLock lock(&recvLock_);
    for (auto it = recvChannels_.begin(); it != recvChannels_.end();) {
        if ((*it)->TerminalId() == id) {
            DestroyChannel(*it);
            it = recvChannels_.erase(it);
        } else {
            ++it;
        }
    }
    if (mixer_ && mixer_->ChannelCount() == 0) mixer_->CloseDevice();
    return 1;
}

int CRtpSession::IndexOfTerminal(int64_t id) {
    CAutoLock lock(&tableLock_);
    Terminal* t = Find(id);
    return t ? int(t - table_) : -1;
}

int CRtpSession::TerminalCount() {
    CAutoLock lock(&tableLock_);
    return terminalCount_;
}

// The union of the masks of the terminals in use: masks 2 and 4 give 6. The walk ends as soon as
// terminalCount_ used slots were seen, and slots may lie anywhere in the table because removal
// leaves gaps.
uint32_t CRtpSession::SendMask() {
    CAutoLock lock(&tableLock_);
    uint32_t mask = 0;
    int seen = 0;
    for (auto& t : table_) {
        if (seen >= terminalCount_) break;
        if (t.id != 0) {
            mask |= t.mask;
            ++seen;
        }
    }
    return mask;
}

void CRtpSession::ResetTerminals() {
    CAutoLock lock(&tableLock_);
    for (auto& t : table_) {
        t.id = 0;
        std::memset(t.address, 0, sizeof t.address);
        t.port = 0;
        t.direct = 0;
    }
    terminalCount_ = 0;
}

// How many ticks of elapsedMs remain until StatisticsTick next has work, found by playing the
// counter forward. With the counter 150 short of a multiple of kStatisticsMs and ticks of 50, the
// result is 3.
int CRtpSession::TicksToStatistics(int elapsedMs) const {
    if (elapsedMs <= 0) return 1;
    // The counter wraps at 2^32, which is no multiple of the interval: count
    // (a few dozen steps at most) rather than divide.
    const int most = 2 * kStatisticsMs / elapsedMs + 1;
    uint32_t counter = tickCounter_;
    for (int n = 1; n < most; ++n) {
        counter += uint32_t(elapsedMs);
        if (counter % kStatisticsMs == 0) return n;
    }
    // No multiple was met within two intervals, so the bound itself is returned and the caller
    // wakes at the latest then.
    return most;
}

void CRtpSession::StatisticsTick(int elapsedMs) {
    tickCounter_ += uint32_t(elapsedMs);
    // Work is done only when the counter lands exactly on a multiple of the interval, so the step
    // sizes have to add up to one.
    if (tickCounter_ % kStatisticsMs != 0) return;
    // The reports go out before recvLock_ is taken, as they take the locks themselves, and before
    // the loop below resets the received and lost counts they are built from.
    if (tickCounter_ % kRtcpMs == 0) SendReports();
    CAutoLock lock(&recvLock_);
    uint32_t audioReceived = 0, audioLost = 0, videoReceived = 0, videoLost = 0;
    for (CRecvChannel* c : recvChannels_) {
        STRU_CHANNEL_NET_STATE state;
        state.channelId = c->ChannelId();
        // Read before LossFraction(), which moves the smoothing on by a step, so the event carries
        // the smoothed value from before this tick. The event is raised with recvLock_ held.
        state.smoothedLoss = c->SmoothedLoss();
        state.lossFraction = c->LossFraction();
        state.peerLoss = c->PeerLoss();
        state.smoothedPeerLoss = c->SmoothedPeerLoss();
        Raise(kAvsChannelNetState, &state);
    }
    {
        CAutoLock sendLock(&sendLock_);
        for (CSendChannel* c : sendChannels_) {
            STRU_CHANNEL_NET_STATE state;
            state.channelId = c->DeviceId();
            // A send channel has no receive loss of its own, so both fields are filled with -1 and
            // only the peer's figures count.
            state.lossFraction = -1.0f;
            state.smoothedLoss = -1.0f;
            state.peerLoss = c->PeerLoss();
            state.smoothedPeerLoss = c->SmoothedPeerLoss();
            Raise(kAvsChannelNetState, &state);
        }
    }
    // A second pass, because ResetInterval may clear the counts only after they have been added up
    // here.
    for (CRecvChannel* c : recvChannels_) {
        if (c->MediaType() == kMediaVideo) {
            videoReceived += c->Received();
            videoLost += c->Lost();
        } else {
            audioReceived += c->Received();
            audioLost += c->Lost();
        }
        c->ResetInterval();
    }
    receivedTotal_ += audioReceived + videoReceived;
    lostTotal_ += audioLost + videoLost;
    if (transfer_ != nullptr)
        transfer_->SetStoredValues(int(audioLost & 0xff), int(videoLost & 0xff));
}

// One block for each receive channel of the medium, built from the counts since the last reset.
// The list may be longer than one report holds; the callers deal with that.
std::vector<RtcpReportBlock> CRtpSession::ReportBlocks(uint8_t media) {
    std::vector<RtcpReportBlock> blocks;
    CAutoLock lock(&recvLock_);
    for (CRecvChannel* c : recvChannels_) {
        if (c->MediaType() != media) continue;
        RtcpReportBlock b;
        const auto figures = c->Rtcp();
        b.ssrc = c->ChannelId();
        b.fractionLost = RtcpFractionLost(c->Received(), c->Lost());
        // The cumulative loss is a 24-bit field in RTCP, so the upper byte is cut off: -1 becomes
        // 0xFFFFFF.
        b.cumulativeLost = c->CumulativeLost() & 0xFFFFFF;
        // The cycles are added without a shift, so they have to count in steps of 65536: one wrap
        // and sequence 5 make 65541.
        b.extendedHighest = figures.cycles + figures.highest;
        b.jitter = figures.jitterInt;
        blocks.push_back(b);
    }
    return blocks;
}

uint32_t CRtpSession::FirstSendChannelId() {
    CAutoLock lock(&sendLock_);
    return sendChannels_.empty() ? 0 : sendChannels_.front()->DeviceId();
}

// Builds one compound packet: the sender report, the blocks for the received streams of the same
// medium, then the SDES. False means that there is no send channel of this medium, the SDES did
// not fit, or no terminal was sent to.
bool CRtpSession::SendSenderReport(uint8_t media) {
    uint8_t out[kRtcpReportCapacity] = {};
    {
        CAutoLock lock(&sendLock_);
        CSendChannel* channel = nullptr;
        for (CSendChannel* c : sendChannels_)
            if (c->MediaType() == media) {
                channel = c;
                break;
            }
        if (channel == nullptr) return false;
        channel->SenderReport(out);
    }
    std::vector<RtcpReportBlock> blocks = ReportBlocks(media);
    // The blocks may use only what is left after the sender report and the largest SDES, so the
    // list is cut to both this and the protocol's limit.
    const size_t room =
        (sizeof out - CSendChannel::kSenderReportBytes - kMaxSdesBytes) / kRtcpBlockBytes;
    if (blocks.size() > kMaxReportBlocks) blocks.resize(kMaxReportBlocks);
    if (blocks.size() > room) blocks.resize(room);
    size_t at = CSendChannel::kSenderReportBytes;
    for (const auto& b : blocks) {
        RtcpWriteBlock(out + at, b);
        at += kRtcpBlockBytes;
    }
    // The low five bits of the first byte hold the block count and the upper three the version and
    // padding: 0x80 with two blocks becomes 0x82.
    out[0] = uint8_t((out[0] & 0xE0) | (((out[0] & 0x1F) + blocks.size()) & 0x1F));
    // RTCP gives the length in 32-bit words less one, so a report of 52 bytes says 12. It is
    // written before the SDES is added, as that is a packet with its own header.
    transfer::StoreBe16(out + 2, uint16_t(at / 4 - 1));
    const size_t sdes = RtcpBuildSdes(out + at, sizeof out - at, FirstSendChannelId(), userId_,
                                      transfer_ ? transfer_->GetLocalAddress() : "");
    if (sdes == 0) return false;
    return SendRtcpToAllTerminals(out, int(at + sdes)) > 0;
}

// An audio sender report that reached a terminal ends the round. Otherwise receiver reports for
// both media follow, so that the peers still learn of the losses when no audio is sent.
void CRtpSession::SendReports() {
    if (transfer_ == nullptr) return;
    SendSenderReport(kMediaVideo);
    if (SendSenderReport(kMediaAudio)) return;
    const uint32_t sdesSsrc = FirstSendChannelId();
    for (uint8_t media : {uint8_t(kMediaVideo), uint8_t(kMediaAudio)}) {
        std::vector<RtcpReportBlock> blocks = ReportBlocks(media);
        const uint32_t ssrc = media == kMediaVideo ? videoSendId_.load() : audioSendId_.load();
        uint8_t out[kRtcpReportCapacity];
        const size_t n =
            RtcpBuildReceiverReport(out, sizeof out, ssrc, blocks.data(), blocks.size(), sdesSsrc,
                                    userId_, transfer_->GetLocalAddress());
        if (n == 0) continue;
        SendRtcpToAllTerminals(out, int(n));
    }
}

// Goes to terminals that have an address and take at least one medium, and returns how many sends
// succeeded.
int CRtpSession::SendRtcpToAllTerminals(const uint8_t* data, int length) {
    if (transfer_ == nullptr) return 0;
    CAutoLock lock(&tableLock_);
    int seen = 0, sent = 0;
    for (auto& t : table_) {
        if (seen >= terminalCount_) break;
        if (t.id == 0) continue;
        ++seen;
        if (t.port != 0 && t.mask != 0 &&
            transfer_->SendRaw(data, length, t.address, t.port, uint16_t(t.direct)) > 0)
            ++sent;
    }
    return sent;
}

// Control packets go to each terminal with a port; media only where the mask has the medium's bit,
// so a mask of 6 takes types 1 and 2. A type of 32 or more gets no bit, as the shift would be
// undefined.
int CRtpSession::SendToAllTerminals(const RtpPacketBuffer& packet, uint8_t mediaType) {
    if (transfer_ == nullptr) return 0;
    const bool control = packet.GetPayloadType() >= kFirstControlPayloadType;
    const uint32_t bit = mediaType < 32 ? 1u << mediaType : 0;
    CAutoLock lock(&tableLock_);
    int seen = 0, sent = 0;
    for (auto& t : table_) {
        if (seen >= terminalCount_) break;
        if (t.id == 0) continue;
        ++seen;
        if (t.port == 0 || !(control || (t.mask & bit))) continue;
        if (transfer_->SendRtpPacket(t.address, t.port, uint16_t(t.direct), packet) > 0) ++sent;
    }
    return sent;
}

// Switches each capture device on while at least one terminal wants its medium, and off otherwise.
// The mask is gathered first, so the table lock is not held together with the send lock.
void CRtpSession::UpdateSendStates() {
    const uint32_t mask = SendMask();
    CAutoLock lock(&sendLock_);
    for (CSendChannel* c : sendChannels_) {
        const uint8_t media = c->MediaType();
        if (c->CaptureDevice())
            c->CaptureDevice()->ChgSendState(media < 32 && (mask & (1u << media)) ? 1 : 0);
    }
}

void CRtpSession::DestroySendChannel(CSendChannel* channel) {
    if (transfer_ != nullptr) transfer_->DeleteSendBuffer(channel->DeviceId());
    channel->Close();
    delete channel;
}

// The channel is built, named and opened before it enters the list, so a failure on the way only
// deletes it and leaves the list as it was.
int CRtpSession::CreateSendChannel(uint32_t id, uint8_t mediaType,
                                   const STRU_SEND_CHANNEL_PARAMS& params) {
    if (mediaType != kMediaAudio && mediaType != kMediaVideo) {
        RC_LOGW("CRtpSession::CreateSendChannel AddSendChannel失败");
        return 0;
    }
    {
        // One SSRC, one channel: a second channel with an id in use would
        // interleave two streams under one sequence space.
        CAutoLock lock(&sendLock_);
        for (CSendChannel* c : sendChannels_)
            if (c->DeviceId() == id) {
                RC_LOGW("CRtpSession::CreateSendChannel AddSendChannel失败");
                return 0;
            }
    }
    std::unique_ptr<CSendChannel> channel(new (std::nothrow) CSendChannel(this, clock_));
    if (!channel) {
        RC_LOGE("CSendChannel::CreateChannel: Malloc Memory failed!");
        return 0;
    }
    if (channel->CreateChannel(mediaType, params) != 1) {
        RC_LOGW("CRtpSession::CreateSendChannel CreateChannel失败");
        return 0;
    }
    captureType_ = channel->CaptureType();
    channel->SetDeviceId(id);
    if (channel->Open() != 1) {
        RC_LOGW("CRtpSession::CreateSendChannel OpenChannel失败");
        return 0;
    }
    // The first ids are taken only by channels that opened, so a failed
    // creation leaves no id behind that names no channel.
    if (mediaType == kMediaAudio && audioSendId_ == 0) audioSendId_ = id;
    if (mediaType == kMediaVideo && videoSendId_ == 0) videoSendId_ = id;
    {
        CAutoLock lock(&sendLock_);
        sendChannels_.push_back(channel.release());
    }
    if (transfer_ != nullptr)
        transfer_->CreateSendBuffer(id, mediaType,
                                    mediaType == kMediaVideo ? kVideoSendSlots : kAudioSendSlots);
    return 1;
}

// Creates the first channel of a medium under a random id and returns that id, or 0 when the
// medium already has one, no free id was drawn, or the creation failed.
uint32_t CRtpSession::CreateSendChannelByType(uint8_t mediaType,
                                              const STRU_SEND_CHANNEL_PARAMS& params) {
    if ((mediaType == kMediaAudio && audioSendId_ != 0) ||
        (mediaType == kMediaVideo && videoSendId_ != 0))
        return 0;
    uint32_t id = 0;
    for (int tries = 0; tries < kChannelIdTries && id == 0; ++tries) {
        id = media::RandomChannelId();
        CAutoLock lock(&sendLock_);
        // A clash sets the id back to 0, which makes the outer loop draw again, up to
        // kChannelIdTries times.
        for (CSendChannel* c : sendChannels_)
            if (c->DeviceId() == id) id = 0;
    }
    if (id == 0) return 0;
    return CreateSendChannel(id, mediaType, params) == 1 ? id : 0;
}

int CRtpSession::RemoveSendChannel(uint32_t id) {
    CAutoLock lock(&sendLock_);
    auto it = std::find_if(sendChannels_.begin(), sendChannels_.end(),
                           [&](CSendChannel* c) { return c->DeviceId() == id; });
    if (it == sendChannels_.end()) return 0;
    CSendChannel* channel = *it;
    sendChannels_.erase(it);
    // Clearing the first id lets CreateSendChannelByType make a channel of this medium again;
    // another channel still in the list does not move up into its place.
    if (audioSendId_ == id) audioSendId_ = 0;
    if (videoSendId_ == id) videoSendId_ = 0;
    DestroySendChannel(channel);
    return 1;
}

int CRtpSession::SendChannelCount() {
    CAutoLock lock(&sendLock_);
    return int(sendChannels_.size());
}

void CRtpSession::SetControlCallback(MediaControlCallback fn, void* context) {
    CAutoLock lock(&callbackLock_);
    controlCallback_ = fn;
    controlContext_ = context;
}

void CRtpSession::SetEventCallback(SessionEventCallback fn, void* context) {
    CAutoLock lock(&callbackLock_);
    eventCallback_ = fn;
    eventContext_ = context;
}

// The values are kept for a mixer created later and passed at once to one that exists.
void CRtpSession::SetMixerParameters(int a, int b) {
    CAutoLock lock(&recvLock_);  // EnsureMixer reads them on the receive side
    mixerParameters_[0] = a;
    mixerParameters_[1] = b;
    if (mixer_) mixer_->SetParameters(a, b);
}

// The callback runs outside callbackLock_, but RaiseRecvStatistics and StatisticsTick call this
// with recvLock_ held, the latter also with sendLock_ for the send channels. A handler therefore
// has to be brief, and to copy the data, which lives on the caller's stack.
void CRtpSession::Raise(uint32_t code, void* data) {
    SessionEventCallback fn;
    void* context;
    {
        CAutoLock lock(&callbackLock_);
        fn = eventCallback_;
        context = eventContext_;
    }
    if (fn) fn(context, code, data);
}
