// Owns the transfer buffers of every channel and the terminals that resend
// requests go to. Lives inside the transfer core: the receive thread checks
// and resends, the timer thread scans, the application thread creates and
// deletes buffers and terminals. Lock order: a map mutex before a buffer's
// own mutex; the terminal mutex is never held with another.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "media/engine/transfer/CTransferBuffer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/ThreadAnnotations.h"

class ISendPacket;
class RtpPacketBuffer;
namespace transfer {
struct ReceivedPacket;
}

// One sender of a receive pass, checked as a peer.
struct PeerCheck {
    uint32_t address = 0;  // network order
    uint16_t port = 0;
    bool rtcp = false;
    bool accepted = false;
};

class CTransferBufferManager {
  public:
    explicit CTransferBufferManager(platform::Clock& clock = platform::steadyClock());
    ~CTransferBufferManager();

    int Start(ISendPacket* sender);
    void Stop();
    bool Running() const { return running_; }

    int AddTerminal(int64_t id);
    int SetTerminalAddress(int64_t id, const char* address, uint16_t port, uint16_t direct);
    int RemoveTerminal(int64_t id);
    // True when a terminal has this address and port (the media server).
    bool IsTerminalAddress(const char* address, uint16_t port);
    // The same for a network-order address, compared as a number.
    bool IsTerminalAddress(uint32_t address, uint16_t port);
    // Marks accepted each check whose sender is a terminal; one look at the
    // terminals for all of them.
    void MarkTerminalAddresses(PeerCheck* checks, int count);

    int CreateReceiveBuffer(int64_t terminalId, uint32_t channelId, uint8_t mediaType, int ringSize,
                            bool deliver);
    int DeleteReceiveBuffer(uint32_t channelId);
    int CreateSendBuffer(uint32_t channelId, uint8_t mediaType, int ringSize);
    int DeleteSendBuffer(uint32_t channelId);

    // 1 when the packet is new on a channel that delivers.
    int ReceiveCheck(const uint8_t* packet, int length);
    // The same for each packet of a receive pass (deliver[i] for packet i),
    // with one hold of the map lock and one of each channel's lock.
    void ReceiveCheck(const transfer::ReceivedPacket* packets, int count, bool* deliver);
    int StoreSentPacket(const uint8_t* packet, int length);
    int ReceiveCheck(const RtpPacketBuffer& packet);
    int StoreSentPacket(const RtpPacketBuffer& packet);
    // kind 1: from the send buffers, else the receive buffers. Audio twice.
    int Resend(int kind, uint32_t channelId, uint16_t sequence, const char* address, uint16_t port,
               uint16_t direct);
    int CountReceiveBuffers(uint8_t mediaType);
    int CountSendBuffers(uint8_t mediaType);
    // Scans every receive buffer every 40 ms, counted from the last scan,
    // while any buffer has holes: a scan without them would change nothing,
    // so it is not run. Holes that open after such a skipped scan wait for
    // the next 40 ms step, as they would have.
    void Scan();
    // When the next scan has work: kNever while no buffer has holes.
    int64_t NextScanMs();
    // Called when a receive buffer's holes open, so a timer thread sleeping
    // without a scan due looks again. Set before Start.
    void SetWakeHook(std::function<void()> hook) { wakeHook_ = std::move(hook); }

    void SetNodeFlag(int value) { nodeFlag_ = value; }
    // Scans run so far (tests wait on it).
    uint64_t ScanCount() const { return scans_; }
    // The buffer of a channel, for tests; valid while it is not deleted.
    CRTPTransferBuffer* ReceiveBufferForTest(uint32_t channelId);

  private:
    using BufferMap = std::unordered_map<uint32_t, std::unique_ptr<CRTPTransferBuffer>>;
    static constexpr int64_t kScanMs = 40;

    int64_t NextScanLocked() REQUIRES(receiveMapMutex_);

    platform::Clock& clock_;
    platform::Mutex sendMapMutex_;
    BufferMap sendBuffers_ GUARDED_BY(sendMapMutex_);
    platform::Mutex receiveMapMutex_;
    BufferMap receiveBuffers_ GUARDED_BY(receiveMapMutex_);
    platform::Mutex terminalMutex_;
    std::list<STRU_EndpointInfo> terminals_ GUARDED_BY(terminalMutex_);
    std::atomic<ISendPacket*> sender_{nullptr};
    std::atomic<int> nodeFlag_{1};
    std::atomic<int64_t> lastScanMs_{0};
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> scans_{0};
    std::function<void()> wakeHook_;
};
