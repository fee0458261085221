// Round-trip probes to candidate media servers. A probe is a bare sender
// report; the server's receiver report echoes the middle bits of its NTP
// time, and the match gives the round trip in milliseconds. Probes are added
// on the caller's thread and matched on the transfer's receive thread, both
// under the list's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

#include "media/engine/rtp/RtcpPackets.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/ThreadAnnotations.h"

struct MediaServer {
    int64_t serverId = 0;
    char address[16] = {};
    uint16_t port = 0;
    int64_t sendTimeMs = 0;
    uint8_t report[kRtcpProbeBytes] = {};
    uint32_t Middle() const;
};

// Data of the round-trip event: filled by the receive path, the time set by
// a match.
struct STRU_RTT_RESULT {
    const char* address = nullptr;
    int32_t port = 0;
    int32_t rttMs = 0;
    const RtcpReportBlock* block = nullptr;
};

class MediaServerList {
  public:
    // (datagram, length, address, port) -> the raw send's result.
    using RawSend = std::function<int(const uint8_t*, int, const char*, uint16_t)>;

    explicit MediaServerList(platform::Clock& clock = platform::steadyClock());

    // The endpoint's raw send, given when the engine opens.
    void SetSender(RawSend send);
    // 0 when no sender is known or the address is longer than 15 characters.
    int Probe(int64_t serverId, const char* address, uint16_t port);
    // 1 when the record answers a probe; writes the round trip and forgets
    // the probe.
    int Match(STRU_RTT_RESULT* record);
    void Clear();
    // A probe to this address and port is outstanding.
    bool HasProbeFor(const char* address, uint16_t port);
    size_t Count();

  private:
    platform::Clock& clock_;
    platform::Mutex mutex_;
    std::list<MediaServer> probes_ GUARDED_BY(mutex_);
    RawSend send_ GUARDED_BY(mutex_);
};
