// The base room service (100): client info, entering and leaving rooms, and
// the after-connect step that sends the visitor-id request or the room login.
//
// Threads: the application calls the IBaseKernel operations on its thread;
// OnRoomConnected runs on the room network thread. The stored texts are
// under their own mutex.
#pragma once

#include <string>

#include "RoomKernel/api/IBaseKernel.h"
#include "RoomKernel/api/IRoomKernel.h"
#include "RoomKernel/base/CMutex.h"
#include "platform/foundation/ThreadAnnotations.h"

class CBaseKernel : public IBaseKernel, public IRoomKernel {
  public:
    static constexpr const char* kVisitorVersion = "1.01";

    CBaseKernel() = default;
    ~CBaseKernel() override;

    void SetClientInfo(const char* version, uint8_t flag, uint8_t productId) override;
    int LoginRoom(uint32_t roomId, const char* host, unsigned short port, const char* roomPassword,
                  const char* deviceId) override;
    void LogoutRoom(uint32_t roomId) override;
    int SendFlowers(int64_t receiver, uint32_t flowerIndex) override;
    int SendChat(uint8_t chatType, int64_t receiver, const char* mood, const char* control,
                 const char* content) override;
    int ChangeHermitState(bool hidden) override;
    int OperateOnUser(int64_t target, uint8_t operation, uint32_t value,
                      const char* reason) override;
    int QueryBlackList() override;
    int QueryBlackIPList() override;
    int ChangeHallState(uint16_t propertyType, uint32_t value) override;
    int SendBroadcast(const char* text) override;
    int ChangeRoomProperty(uint8_t locked, const char* password, const char* topic,
                           const char* salutatory) override;
    int SendGeneralPack(int64_t target, uint16_t kind) override;
    int ChangeUserInfo(const UserInfoChangeItem* items, int count) override;

    // The room connection is open for the current room (or a visitor id was
    // just assigned): without a user id, ask for a visitor id; otherwise send
    // the room login.
    void OnRoomConnected();

  private:
    CMutex m_mutex;
    std::string m_strVersion GUARDED_BY(m_mutex);
    uint8_t m_byFlag GUARDED_BY(m_mutex) = 0;
    uint8_t m_byProductId GUARDED_BY(m_mutex) = 0;
    std::string m_strRoomPassword GUARDED_BY(m_mutex);
    std::string m_strDeviceId GUARDED_BY(m_mutex);
};
