// The common base of the room services: the room session they send through,
// and the one sending path for records.
#pragma once

#include <cstdint>

#include "RoomKernel/api/IRoomKernelService.h"
#include "RoomKernel/base/pack/DpCoder.h"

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

    // The Dp-coded form: the record writes itself; nothing is sent when the
    // written size taken as u16 is 0 or no session is bound. 1 queued, 0 not.
    template <class T>
    int AutoSendPackEx(const T& record) {
        Dp::Writer writer;
        record.Write(writer);
        const size_t n = writer.size();
        if (n == 0 || n > 0xFFFF || !m_pRoomKernelService) return 0;
        return m_pRoomKernelService->SendData(reinterpret_cast<const char*>(writer.data()),
                                              static_cast<unsigned short>(n));
    }

    // The client's own user id ("self"), 0 without a session.
    int64_t SelfId() const {
        return m_pRoomKernelService ? m_pRoomKernelService->GetUserInfo().miUserId : 0;
    }
    // The current room, 0 without a session.
    uint32_t CurrentRoom() const {
        return m_pRoomKernelService ? m_pRoomKernelService->GetCurrRoomID() : 0;
    }

  protected:
    IRoomKernelService* m_pRoomKernelService = nullptr;
};
