// The common base of the room services: the room session they send through,
// and the one sending path for records.
#pragma once

#include <cstdint>

#include "RoomKernel/IRoomKernelService.h"

class IRoomKernel {
public:
    static constexpr int kSendBufferSize = 6144;

    virtual ~IRoomKernel() = default;

    void SetRoomKernelService(IRoomKernelService* service) { m_pRoomKernelService = service; }
    IRoomKernelService* RoomKernelService() const { return m_pRoomKernelService; }

    // Packs the record into a stack buffer and queues it; a record that packs
    // to nothing (or fails) or a session that is not bound sends nothing.
    // 1 queued, 0 not.
    template <class T>
    int AutoSendPack(T& record) {
        char buffer[kSendBufferSize];
        const int n = record.PackMessage(buffer, sizeof(buffer));
        if (n <= 0 || static_cast<uint16_t>(n) == 0 || n > 0xFFFF) return 0;
        if (!m_pRoomKernelService) return 0;
        return m_pRoomKernelService->SendData(buffer, static_cast<unsigned short>(n));
    }

protected:
    IRoomKernelService* m_pRoomKernelService = nullptr;
};
