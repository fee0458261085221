// The account kernel's callback receiver: one object of two parts, the
// IOMGProcess (told on the kernel's network thread that replies are queued)
// and the IOBaseProcess (one call per reply, run on the main loop by
// IOMGKernel::RunTasks). It decides nothing: it brings the kernel onto the
// main loop and hands each reply, with its texts converted, to the bridge.
//
// Threads: OnTaskReady on the kernel's network thread (it only posts);
// everything else on the main loop. The target is under a lock because the
// network thread reads it.
#pragma once

#include <memory>

#include "omgSDK/RoomKernel/IOBaseKernel.h"
#include "omgSDK/RoomKernel/IOMGKernel.h"
#include "platform/foundation/Mutex.h"

namespace platform {
class RunLoop;
}

class LROMGWebClientManager;

class PIOBaseProcess : public IOBaseProcess {
  public:
    explicit PIOBaseProcess(class OPOMGProcess& owner) : owner_(owner) {}
    void OnLoginRet(int result, int64_t userId, const char* failReason, uint8_t isNew) override;
    void OnUserInfo(int64_t userId, const char* name, uint16_t photo, uint8_t sex,
                    uint32_t totalOnlineTime, uint16_t birthYear, uint8_t birthMonth,
                    uint8_t birthDay, uint8_t country, const char* province, const char* city,
                    const char* intro, const char* mood, const char* bloodType) override;
    void OnChgUserInfo(int result, int option, int64_t userId) override;
    void OnStoreRoomList(const StoreRoomEntry* entries, int count) override;
    void OnUserValue(int64_t userId, int valueSum, const UserValueEntry* entries,
                     int count) override;
    void OnStoreRoom(int64_t userId, int roomId, uint8_t operation, const char* roomName) override;
    void OnStatusChg(int64_t userId, int type) override;

  private:
    OPOMGProcess& owner_;
};

class OPOMGProcess : public IOMGProcess {
  public:
    OPOMGProcess() = default;
    OPOMGProcess(const OPOMGProcess&) = delete;
    OPOMGProcess& operator=(const OPOMGProcess&) = delete;

    // The process's receiver; never destroyed, as the kernel keeps it.
    static std::shared_ptr<OPOMGProcess> shared();

    // The bridge that hears the replies and the loop it lives on; an empty
    // target drops every reply.
    void setTarget(const std::weak_ptr<LROMGWebClientManager>& target, platform::RunLoop* loop);

    int QueryInterface(int id, void** receiver) override;
    void OnTaskReady() override;

    std::shared_ptr<LROMGWebClientManager> target() const;

  private:
    mutable platform::Mutex mutex_;
    std::weak_ptr<LROMGWebClientManager> target_ GUARDED_BY(mutex_);
    platform::RunLoop* loop_ GUARDED_BY(mutex_) = nullptr;
    PIOBaseProcess base_{*this};
};
