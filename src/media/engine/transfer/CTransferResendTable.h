// Sent packets kept for resending until the peer acknowledges them. Keeping
// and acknowledging run on any thread; the resend pass on the transfer's
// timer thread. The map mutex is held for a whole pass, sends included.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/ThreadAnnotations.h"

class ISendPacket;

struct STRU_RESEND_PACKET_INFO {
    char address[20];
    uint16_t port;
    uint8_t direct;
    int32_t repeat;
    int32_t tries;
    int32_t interval;
    int64_t lastSent;
    uint8_t data[2048];
    int32_t length;
};

class CTransferResendTable {
  public:
    static constexpr size_t kPoolLimit = 30;

    explicit CTransferResendTable(platform::Clock& clock);
    ~CTransferResendTable();

    void Start(ISendPacket* sender);
    void Stop();
    // Keeps the packet under (destination, port, sequence); 0 when not
    // started, the packet is too long or the destination is not IPv4.
    int Keep(const uint8_t* packet, int length, const char* address, uint16_t port, uint8_t direct,
             int repeat, int tries, int interval, uint16_t sequence);
    // Removes the entry an acknowledgement names; 0 when there is none.
    int Acknowledge(const char* address, uint16_t port, uint16_t sequence);
    // Resends what is due; works at most once per 300 ms.
    void ResendPass();
    // When the next pass may have work: kNever while nothing is kept.
    int64_t NextPassMs();
    // Called (on the keeping thread) when a record is kept in an empty table,
    // so a timer thread sleeping past it looks again. Set before Start.
    void SetWakeHook(std::function<void()> hook) { wakeHook_ = std::move(hook); }
    size_t Size();
    size_t PoolSize();

    static bool Key(const char* address, uint16_t port, uint16_t sequence, uint64_t* key);

  private:
    std::unique_ptr<STRU_RESEND_PACKET_INFO> Take();
    void GiveBack(std::unique_ptr<STRU_RESEND_PACKET_INFO> record);

    platform::Clock& clock_;
    platform::Mutex mapMutex_;
    std::unordered_map<uint64_t, std::unique_ptr<STRU_RESEND_PACKET_INFO>> map_
        GUARDED_BY(mapMutex_);
    platform::Mutex poolMutex_;
    std::vector<std::unique_ptr<STRU_RESEND_PACKET_INFO>> pool_ GUARDED_BY(poolMutex_);
    std::atomic<bool> started_{false};
    std::atomic<ISendPacket*> sender_{nullptr};
    std::atomic<int64_t> lastPassMs_{0};
    std::function<void()> wakeHook_;
};
