/*
 * Routes packets to per-channel windows, found by the SSRC in the RTP header, and keeps the list
 * of terminals that resend requests go to. Arriving packets pass through ReceiveCheck, which may
 * wake the timer through wakeHook_; the timer's Scan then sends the requests, while
 * StoreSentPacket and Resend serve the other side's requests. Start must come first, and a
 * terminal must exist before a receive buffer is created for it. The send map, the receive map and
 * the terminal list have a lock each; the terminal lock is released before a map lock is taken,
 * and a buffer's own locks are taken inside the map lock.
 */
#include "media/engine/transfer/CTransferBufferManager.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/engine/rtp/RtpPacketBuffer.h"
#include "media/engine/rtp/TransferPacket.h"

CTransferBufferManager::CTransferBufferManager(platform::Clock& clock) : clock_(clock) {
    platform::MutexLock sendLock(sendMapMutex_);
    platform::MutexLock receiveLock(receiveMapMutex_);
    // With a load factor of 1, this is room for at least 193 channels in each map before it has to
    // rehash.
    sendBuffers_.rehash(193);
    receiveBuffers_.rehash(193);
    sendBuffers_.max_load_factor(1.0f);
    receiveBuffers_.max_load_factor(1.0f);
}

CTransferBufferManager::~CTransferBufferManager() {
    Stop();
}

int CTransferBufferManager::Start(ISendPacket* sender) {
    if (running_) return 0;
    sender_ = sender;
    // The scan steps are counted from here until the first scan has run.
    lastScanMs_ = clock_.nowMs();
    running_ = true;
    return 1;
}

void CTransferBufferManager::Stop() {
    running_ = false;
    {
        platform::MutexLock lock(terminalMutex_);
        terminals_.clear();
    }
    // The maps are emptied under their locks but the buffers are closed after, so a packet
    // arriving meanwhile finds no channel and does not wait for the closing. A second Stop, as
    // from the destructor, finds nothing left to close.
    BufferMap sends, receives;
    {
        platform::MutexLock lock(sendMapMutex_);
        sends.swap(sendBuffers_);
    }
    {
        platform::MutexLock lock(receiveMapMutex_);
        receives.swap(receiveBuffers_);
    }
    for (auto& [id, b] : sends) b->Close();
    for (auto& [id, b] : receives) b->Close();
    sender_ = nullptr;
}

int CTransferBufferManager::AddTerminal(int64_t id) {
    if (!running_) return 0;
    platform::MutexLock lock(terminalMutex_);
    for (auto& t : terminals_)
        if (t.terminalId == id) return 0;
    // The new terminal has port 0 and no address, so neither IsTerminalAddress overload matches it
    // until SetTerminalAddress has run.
    STRU_EndpointInfo info;
    info.terminalId = id;
    terminals_.push_back(info);
    return 1;
}

int CTransferBufferManager::SetTerminalAddress(int64_t id, const char* address, uint16_t port,
                                               uint16_t direct) {
    if (!running_) return 0;
    platform::MutexLock lock(terminalMutex_);
    for (auto& t : terminals_) {
        if (t.terminalId != id) continue;
        memset(t.address, 0, sizeof t.address);
        // At most 19 characters, so that the text stays terminated.
        if (address) strncpy(t.address, address, sizeof t.address - 1);
        in_addr ia{};
        // Stays 0 for a host name, an empty text or a null address; such a terminal can be matched
        // by its text but not by number.
        t.numeric = inet_pton(AF_INET, t.address, &ia) == 1 ? ia.s_addr : 0;
        t.port = port;
        t.direct = direct;
        return 1;
    }
    return 0;
}

int CTransferBufferManager::RemoveTerminal(int64_t id) {
    if (!running_) return 0;
    {
        platform::MutexLock lock(terminalMutex_);
        bool found = false;
        for (auto it = terminals_.begin(); it != terminals_.end(); ++it) {
            if (it->terminalId == id) {
                terminals_.erase(it);
                found = true;
                break;
            }
        }
        if (!found) return 0;
    }
    // Send buffers belong to no terminal and stay. The terminal lock is already released here, so
    // the two locks are never nested.
    platform::MutexLock lock(receiveMapMutex_);
    for (auto it = receiveBuffers_.begin(); it != receiveBuffers_.end();) {
        if (it->second->GetTerminalId() == id) {
            it->second->Close();
            it = receiveBuffers_.erase(it);
        } else {
            ++it;
        }
    }
    return 1;
}

bool CTransferBufferManager::IsTerminalAddress(const char* address, uint16_t port) {
    if (!address) return false;
    platform::MutexLock lock(terminalMutex_);
    for (auto& t : terminals_)
        if (t.port == port && port != 0 && strcmp(t.address, address) == 0) return true;
    return false;
}

bool CTransferBufferManager::IsTerminalAddress(uint32_t address, uint16_t port) {
    // 0 is also the stored number of a terminal without a dotted address, so letting it through
    // would match such a terminal on its port alone.
    if (port == 0 || address == 0) return false;
    platform::MutexLock lock(terminalMutex_);
    for (auto& t : terminals_)
        if (t.port == port && t.numeric == address) return true;
    return false;
}

// Checks a whole batch under one hold of the lock. It turns accepted on but never off, so entries
// accepted by the caller beforehand are skipped and keep their mark.
void CTransferBufferManager::MarkTerminalAddresses(PeerCheck* checks, int count) {
    platform::MutexLock lock(terminalMutex_);
    for (int i = 0; i < count; ++i) {
        PeerCheck& c = checks[i];
        if (c.accepted || c.port == 0 || c.address == 0) continue;
        for (auto& t : terminals_)
            if (t.port == c.port && t.numeric == c.address) {
                c.accepted = true;
                break;
            }
    }
}

int CTransferBufferManager::CreateReceiveBuffer(int64_t terminalId, uint32_t channelId,
                                                uint8_t mediaType, int ringSize, bool deliver) {
    if (!running_) return 0;
    {
        platform::MutexLock lock(receiveMapMutex_);
        auto it = receiveBuffers_.find(channelId);
        if (it != receiveBuffers_.end()) {
            // For an existing channel just the delivery changes; its terminal, media type, ring
            // size and window stay as they were.
            it->second->SetDeliver(deliver);
            return 1;
        }
    }
    STRU_EndpointInfo terminal;
    {
        platform::MutexLock lock(terminalMutex_);
        bool found = false;
        for (auto& t : terminals_) {
            if (t.terminalId == terminalId) {
                // A copy: a later SetTerminalAddress does not reach this buffer, so the address
                // has to be set before the buffer is created if its requests are to go there.
                terminal = t;
                found = true;
                break;
            }
        }
        if (!found) return 0;
    }
    // Built and configured before it enters the map, so the receive thread cannot see it half set
    // up and does not wait for the allocation. Init refuses sizes outside 1 to 65536.
    auto buffer = std::make_unique<CRTPTransferBuffer>(clock_);
    if (!buffer->Init(ringSize, sender_)) return 0;
    buffer->Configure(channelId, mediaType, &terminal);
    buffer->SetDeliver(deliver);
    {
        platform::MutexLock lock(receiveMapMutex_);
        // If another thread created the same channel since the lookup, emplace keeps that buffer
        // and this one is destroyed.
        receiveBuffers_.emplace(channelId, std::move(buffer));
    }
    return 1;
}

int CTransferBufferManager::DeleteReceiveBuffer(uint32_t channelId) {
    if (!running_) return 0;
    platform::MutexLock lock(receiveMapMutex_);
    auto it = receiveBuffers_.find(channelId);
    if (it == receiveBuffers_.end()) return 0;
    // ReceiveCheck holds the same map lock while it uses a buffer, so nothing there can still be
    // working on this one when it is erased.
    if (it->second->GetChannelId() == channelId) it->second->Close();
    receiveBuffers_.erase(it);
    return 1;
}

int CTransferBufferManager::CreateSendBuffer(uint32_t channelId, uint8_t mediaType, int ringSize) {
    if (!running_) return 0;
    platform::MutexLock lock(sendMapMutex_);
    // An existing channel counts as success and keeps its ring size and the packets stored so far.
    if (sendBuffers_.count(channelId)) return 1;
    auto buffer = std::make_unique<CRTPTransferBuffer>(clock_);
    if (!buffer->Init(ringSize, sender_)) return 0;
    buffer->Configure(channelId, mediaType, nullptr);
    sendBuffers_.emplace(channelId, std::move(buffer));
    return 1;
}

int CTransferBufferManager::DeleteSendBuffer(uint32_t channelId) {
    if (!running_) return 0;
    platform::MutexLock lock(sendMapMutex_);
    auto it = sendBuffers_.find(channelId);
    if (it == sendBuffers_.end()) return 0;
    if (it->second->GetChannelId() == channelId) it->second->Close();
    sendBuffers_.erase(it);
    return 1;
}

int CTransferBufferManager::ReceiveCheck(const uint8_t* packet, int length) {
    if (!running_ || length < static_cast<int>(transfer::kRtpHeader)) return 0;
    const uint32_t ssrc = transfer::LoadLe32(packet + 8);
    bool opened = false;
    int r = 0;
    {
        platform::MutexLock lock(receiveMapMutex_);
        auto it = receiveBuffers_.find(ssrc);
        if (it == receiveBuffers_.end()) return 0;
        // Accept runs first even for a channel that does not deliver, so that its window keeps
        // moving and its holes are still requested. The result is 1 for a packet that is both new
        // and wanted.
        if (it->second->Accept(packet, length, &opened)) r = it->second->Deliver() ? 1 : 0;
    }
    // Outside the map lock, which the woken timer thread takes first.
    if (opened && wakeHook_) wakeHook_();
    return r;
}

void CTransferBufferManager::ReceiveCheck(const transfer::ReceivedPacket* packets, int count,
                                          bool* deliver) {
    // Set before the early return, so packets of unknown channels, or those arriving while
    // stopped, read as not delivered.
    for (int i = 0; i < count; ++i) deliver[i] = false;
    if (!running_ || count <= 0) return;
    bool opened = false;
    {
        platform::MutexLock lock(receiveMapMutex_);
        // The pass's packets channel by channel, each channel's in their order.
        std::vector<bool> done(size_t(count), false);
        std::vector<int> run;
        run.reserve(size_t(count));
        // Each turn gathers the remaining packets of one channel. For channels A, B, A, C the runs
        // are 0 and 2, then 1, then 3, and each run costs one map lookup and one buffer lock.
        for (int i = 0; i < count; ++i) {
            if (done[size_t(i)]) continue;
            const uint32_t ssrc = packets[i].view.Ssrc();
            run.clear();
            for (int j = i; j < count; ++j)
                if (!done[size_t(j)] && packets[j].view.Ssrc() == ssrc) {
                    done[size_t(j)] = true;
                    run.push_back(j);
                }
            auto it = receiveBuffers_.find(ssrc);
            if (it == receiveBuffers_.end()) continue;
            it->second->AcceptRun(packets, run.data(), int(run.size()), deliver, &opened);
        }
    }
    // Outside the map lock, which the woken timer thread takes first.
    if (opened && wakeHook_) wakeHook_();
}

int CTransferBufferManager::StoreSentPacket(const uint8_t* packet, int length) {
    if (!running_ || length < static_cast<int>(transfer::kRtpHeader)) return 0;
    const uint32_t ssrc = transfer::LoadLe32(packet + 8);
    platform::MutexLock lock(sendMapMutex_);
    auto it = sendBuffers_.find(ssrc);
    // Without a send buffer the packet is simply not kept, and a later resend request for it
    // returns 0.
    if (it == sendBuffers_.end()) return 0;
    return it->second->Store(packet, length);
}

int CTransferBufferManager::Resend(int kind, uint32_t channelId, uint16_t sequence,
                                   const char* address, uint16_t port, uint16_t direct) {
    if (!running_) return 0;
    auto resend = [&](BufferMap& map) {
        auto it = map.find(channelId);
        if (it == map.end()) return 0;
        int r = it->second->Resend(sequence, address, port, direct);
        // Media type 0 is sent twice when the first send gives a nonzero result; the caller sees
        // the first result, not the second.
        if (r && it->second->GetMediaType() == 0)
            it->second->Resend(sequence, address, port, direct);
        return r;
    };
    if (kind == 1) {
        platform::MutexLock lock(sendMapMutex_);
        return resend(sendBuffers_);
    }
    platform::MutexLock lock(receiveMapMutex_);
    return resend(receiveBuffers_);
}

int CTransferBufferManager::CountReceiveBuffers(uint8_t mediaType) {
    platform::MutexLock lock(receiveMapMutex_);
    int n = 0;
    // The comparison adds 1 or 0. A closed buffer reports type 255.
    for (auto& [id, b] : receiveBuffers_) n += b->GetMediaType() == mediaType;
    return n;
}

int CTransferBufferManager::CountSendBuffers(uint8_t mediaType) {
    platform::MutexLock lock(sendMapMutex_);
    int n = 0;
    for (auto& [id, b] : sendBuffers_) n += b->GetMediaType() == mediaType;
    return n;
}

void CTransferBufferManager::Scan() {
    if (!running_) return;
    const int64_t now = clock_.nowMs();
    platform::MutexLock lock(receiveMapMutex_);
    // The timer may call more often than scans are due. Without holes the next scan is at
    // INT64_MAX, so this also returns when there is nothing to request.
    if (now < NextScanLocked()) return;
    // The actual time, not the planned one: after a late scan the following steps count from when
    // it really ran, so two scans are never closer than one step.
    lastScanMs_ = now;
    // Requests go out with the map lock held, so arriving packets wait in ReceiveCheck until the
    // scan has ended.
    for (auto& [id, b] : receiveBuffers_) b->Scan();
    ++scans_;
}

int64_t CTransferBufferManager::NextScanLocked() {
    const int64_t last = lastScanMs_;
    int64_t next = INT64_MAX;
    for (auto& [id, b] : receiveBuffers_) {
        int64_t since = 0;
        if (!b->Holes(&since)) continue;
        // The first 40 ms step after the last scan at which the holes exist.
        const int64_t steps = since <= last ? 1 : (since - last + kScanMs - 1) / kScanMs;
        // With the last scan at 1000, holes since 1050 take (50 + 39) / 40 = 2 steps and are due
        // at 1080; holes from 1000 or before are due at 1040. The earliest channel decides.
        next = std::min(next, last + std::max<int64_t>(1, steps) * kScanMs);
    }
    return next;
}

int64_t CTransferBufferManager::NextScanMs() {
    // INT64_MAX tells the caller that no scan is due. That can change when a packet opens holes,
    // which is when ReceiveCheck calls wakeHook_.
    if (!running_) return INT64_MAX;
    platform::MutexLock lock(receiveMapMutex_);
    return NextScanLocked();
}

// The pointer outlives the lock but not the buffer: it must not be used after the channel or its
// terminal is removed, or after Stop.
CRTPTransferBuffer* CTransferBufferManager::ReceiveBufferForTest(uint32_t channelId) {
    platform::MutexLock lock(receiveMapMutex_);
    auto it = receiveBuffers_.find(channelId);
    return it == receiveBuffers_.end() ? nullptr : it->second.get();
}

int CTransferBufferManager::ReceiveCheck(const RtpPacketBuffer& packet) {
    return ReceiveCheck(packet.GetBuffer(), static_cast<int>(packet.GetPacketSize()));
}

int CTransferBufferManager::StoreSentPacket(const RtpPacketBuffer& packet) {
    return StoreSentPacket(packet.GetBuffer(), static_cast<int>(packet.GetPacketSize()));
}
