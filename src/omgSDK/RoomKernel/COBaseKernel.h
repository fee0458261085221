// The account base service (id 100): turns the application's calls into
// request records. A member of the kernel; lives as long as it.
//
// Threads: the application's main thread; Login also from the network thread
// (the automatic re-login). Shared state lives in the kernel, under its lock.
#pragma once

#include <cstdint>

#include "omgSDK/RoomKernel/IOBaseKernel.h"
#include "omgSDK/RoomKernel/base/OLog.h"
#include "omgSDK/RoomKernel/base/pack/AccountMessages.h"
#include "omgSDK/RoomKernel/base/pack/CSendPack.h"
#include "omgSDK/RoomKernel/base/pack/IOKernelService.h"

class COMGKernel;

// The service's link to the kernel that owns it.
class IOKernel {
  public:
    explicit IOKernel(IOKernelService* service) : m_pService(service) {}

    // Packs the record behind its id into a datagram-sized buffer and sends
    // it with a 5 s time-out and the next sequence number. A record that packs
    // to nothing (or does not fit) is not sent.
    template <class T>
    void AutoSendPack(T& record, bool needReply, uint8_t retries) {
        char buffer[OPACK_MAX_DATAGRAM];
        int n = OPackMessage(record, buffer, sizeof buffer);
        if (n <= 0) {
            OMG_LOG(Warn, "message %u does not fit a datagram; not sent", unsigned(T::kId));
            return;
        }
        if (m_pService == nullptr) return;
        m_pService->SendData(2, buffer, n, needReply ? 1 : 0, retries, 5, 0);
    }

  protected:
    IOKernelService* const m_pService;
};

class COBaseKernel : public virtual IOBaseKernel, public IOKernel {
  public:
    explicit COBaseKernel(COMGKernel* kernel);

    void Login(const char* name, const char* password, const char* version, const char* deviceId,
               const char* channel, int productId) override;
    void GetUserInfo(int64_t userId) override;
    void ChangeSelfInfo(const ChangeInfoList* list) override;
    void GetStoreRoomList() override;
    void GetUserValue(int64_t userId) override;
    void StoreRoom(uint8_t operation, int roomId, const char* roomName) override;
    void ChangeStatus(uint8_t kind, uint8_t value) override;
    void Logout() override;

  private:
    // The user id and token when a user id is known; false otherwise.
    bool Session(int64_t* userId, uint32_t* token) const;

    COMGKernel* const m_pKernel;
};
