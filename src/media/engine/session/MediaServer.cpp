/*
 * Measures round trips by remembering what was sent: Probe stores the address, send time and
 * report of each probe, and Match looks for the stored one that a receiver report block echoes,
 * then removes it. SetSender has to come first, since Probe refuses without a sender. A probe
 * without an answer stays in the list until Clear.
 */
#include "media/engine/session/MediaServer.h"

#include <cstring>

#include "media/engine/rtp/TransferPacket.h"

uint32_t MediaServer::Middle() const {
    RtcpNtpTime t;
    t.seconds = transfer::LoadBe32(report + 8);
    t.fraction = transfer::LoadBe32(report + 12);
    return t.Middle();
}

MediaServerList::MediaServerList(platform::Clock& clock) : clock_(clock) {}

void MediaServerList::SetSender(RawSend send) {
    platform::MutexLock lock(mutex_);
    send_ = std::move(send);
}

int MediaServerList::Probe(int64_t serverId, const char* address, uint16_t port) {
    platform::MutexLock lock(mutex_);
    if (!send_ || !address || strlen(address) > 15) return 0;
    MediaServer entry;
    entry.serverId = serverId;
    strncpy(entry.address, address, sizeof entry.address - 1);
    entry.port = port;
    entry.sendTimeMs = clock_.nowMs();
    // The report carries wall time, while sendTimeMs comes from nowMs(), the clock Match subtracts
    // from.
    RtcpBuildProbe(entry.report, RtcpNtpFromWallMs(clock_.wallMs()));
    probes_.push_back(entry);
    // Sent with the lock held, so a quick answer waits in Match; the sender must not call back
    // into this list.
    return send_(probes_.back().report, static_cast<int>(kRtcpProbeBytes), address, port);
}

int MediaServerList::Match(STRU_RTT_RESULT* record) {
    if (!record || !record->address || !record->block) return 0;
    platform::MutexLock lock(mutex_);
    for (auto it = probes_.begin(); it != probes_.end(); ++it) {
        if (it->port != static_cast<uint16_t>(record->port)) continue;
        if (strcmp(it->address, record->address) != 0) continue;
        // Tells apart several probes outstanding to the same address and port.
        if (record->block->lastSr != it->Middle()) continue;
        record->rttMs = static_cast<int32_t>(clock_.nowMs() - it->sendTimeMs);
        probes_.erase(it);
        return 1;
    }
    return 0;
}

void MediaServerList::Clear() {
    platform::MutexLock lock(mutex_);
    probes_.clear();
}

bool MediaServerList::HasProbeFor(const char* address, uint16_t port) {
    if (!address) return false;
    platform::MutexLock lock(mutex_);
    for (auto& p : probes_)
        if (p.port == port && strcmp(p.address, address) == 0) return true;
    return false;
}

size_t MediaServerList::Count() {
    platform::MutexLock lock(mutex_);
    return probes_.size();
}
