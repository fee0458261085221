// The account base service (id 100) and its callback receiver, as the
// application sees them. Texts are zero-terminated GB 18030 byte strings,
// copied without conversion.
#pragma once

#include <cstdint>

// The argument of IOBaseKernel::ChangeSelfInfo.
struct ChangeInfoItem {
    uint32_t miField;     // the application's field code (a byte)
    const char* mpValue;  // the new value
};
struct ChangeInfoList {
    uint32_t miCount;  // a byte
    const ChangeInfoItem* mpItems;
};

// One entry of IOBaseProcess::OnStoreRoomList.
struct StoreRoomEntry {
    int miRoomId;
    const char* mpRoomName;
};

// One entry of IOBaseProcess::OnUserValue.
struct UserValueEntry {
    uint8_t mbyServiceType;
    uint8_t mbyUserLevel;
    int miGrowValue;
};

// Called by the application on its main thread (the automatic re-login also
// calls Login on the kernel's network thread).
class IOBaseKernel {
  public:
    virtual ~IOBaseKernel() = default;
    virtual void Login(const char* name, const char* password, const char* version,
                       const char* deviceId, const char* channel, int productId) = 0;
    virtual void GetUserInfo(int64_t userId) = 0;
    virtual void ChangeSelfInfo(const ChangeInfoList* list) = 0;
    virtual void GetStoreRoomList() = 0;
    virtual void GetUserValue(int64_t userId) = 0;
    virtual void StoreRoom(uint8_t operation, int roomId, const char* roomName) = 0;
    virtual void ChangeStatus(uint8_t kind, uint8_t value) = 0;
    virtual void Logout() = 0;
};

// Implemented by the application; called on the thread that runs
// IOMGKernel::RunTasks. Texts and arrays are valid during the call only.
class IOBaseProcess {
  public:
    virtual ~IOBaseProcess() = default;
    virtual void OnLoginRet(int result, int64_t userId, const char* failReason, uint8_t isNew) = 0;
    virtual void OnUserInfo(int64_t userId, const char* name, uint16_t photo, uint8_t sex,
                            uint32_t totalOnlineTime, uint16_t birthYear, uint8_t birthMonth,
                            uint8_t birthDay, uint8_t country, const char* province,
                            const char* city, const char* intro, const char* mood,
                            const char* bloodType) = 0;
    virtual void OnChgUserInfo(int result, int option, int64_t userId) = 0;
    virtual void OnStoreRoomList(const StoreRoomEntry* entries, int count) = 0;
    virtual void OnUserValue(int64_t userId, int valueSum, const UserValueEntry* entries,
                             int count) = 0;
    virtual void OnStoreRoom(int64_t userId, int roomId, uint8_t operation,
                             const char* roomName) = 0;
    virtual void OnStatusChg(int64_t userId, int type) = 0;
};
