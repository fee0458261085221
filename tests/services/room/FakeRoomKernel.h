// A room kernel for the bridge's tests: it records every call the bridge
// makes (as one text line each) and delivers scripted callbacks from a
// network thread of its own, the way the real kernel does: the callback is
// queued, OnTaskReady is called on the network thread, and the callback runs
// inside RunTasks.
//
// Threads: the recording operations may be called from any thread; deliver()
// from any thread; the callbacks run on the fake's network thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RoomKernel/api/IBaseKernel.h"
#include "RoomKernel/api/IBaseProcess.h"
#include "RoomKernel/api/IMediaKernel.h"
#include "RoomKernel/api/IMediaProcess.h"
#include "RoomKernel/api/IMpsKernel.h"
#include "RoomKernel/api/IMpsProcess.h"
#include "RoomKernel/api/ISdkKernel.h"
#include "RoomKernel/api/ISdkProcess.h"
#include "RoomKernel/api/IValueAddedKernel.h"
#include "RoomKernel/api/IValueAddedProcess.h"

namespace rctest {

class FakeRoomKernel : public ISdkKernel,
                       public IBaseKernel,
                       public IMediaKernel,
                       public IValueAddedKernel,
                       public IMpsKernel {
  public:
    struct Parts {
        IBaseProcess* base = nullptr;
        IMediaProcess* media = nullptr;
        IValueAddedProcess* valueAdded = nullptr;
        IMpsProcess* mps = nullptr;
    };
    using Callback = std::function<void(const Parts&)>;

    FakeRoomKernel();
    ~FakeRoomKernel() override;

    // Queues a callback and wakes the network thread.
    void deliver(Callback callback);
    // Ends the network thread (after the callback running now).
    void stop();
    // Waits until every delivered callback has run (true) or 5 s passed.
    bool waitIdle();
    bool onNetThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    std::vector<std::string> calls() const;
    size_t count(const std::string& prefix) const;
    void clearCalls();
    int loginResult = 1;

    // ISdkKernel
    unsigned int GetLastError() override { return 0; }
    bool QueryKernel(int serviceId, void** out) override;
    void SetProcess(ISdkProcess* process) override;
    void RunTasks() override;
    void SetUserInfo(int64_t userId, const char* name, const char* password,
                     unsigned short photoNum) override;

    // IBaseKernel
    void SetClientInfo(const char* version, uint8_t flag, uint8_t productId) override;
    int LoginRoom(uint32_t roomId, const char* host, unsigned short port, const char* roomPassword,
                  const char* deviceId) override;
    void LogoutRoom(uint32_t roomId) override;
    int SendFlowers(int64_t toId, uint32_t index) override;
    int SendChat(uint8_t chatType, int64_t toId, const char* mood, const char* control,
                 const char* content) override;
    int ChangeHermitState(bool hermit) override;
    int OperateOnUser(int64_t, uint8_t, uint32_t, const char*) override { return 1; }
    int QueryBlackList() override { return 1; }
    int QueryBlackIPList() override { return 1; }
    int ChangeHallState(uint16_t, uint32_t) override { return 1; }
    int SendBroadcast(const char*) override { return 1; }
    int ChangeRoomProperty(uint8_t, const char*, const char*, const char*) override { return 1; }
    int SendGeneralPack(int64_t, uint16_t) override { return 1; }
    int ChangeUserInfo(const UserInfoChangeItem* items, int count) override;

    // IMediaKernel
    int ApplyMicrophone() override { return 1; }
    int ManageMicrophone(int64_t, uint16_t, uint8_t) override { return 1; }
    int InsertIntoMicrophone(int64_t, uint8_t) override { return 1; }
    int StopSpeak() override { return 1; }
    int ChangeMicTimeLimit(uint8_t, uint8_t) override { return 1; }
    int ControlMicState(uint16_t, uint8_t, uint16_t) override { return 1; }
    int ChangeUserRecvState(uint8_t, uint8_t, uint8_t) override { return 1; }
    int QueryUserState(int64_t) override { return 1; }
    int ChangeUserState(uint16_t, uint8_t) override { return 1; }
    int SendSpeakerInfoList(const SpeakerInfo&) override { return 1; }
    int RequestVoiceChat(int64_t) override { return 1; }
    int RespondVoiceChat(int64_t) override { return 1; }
    int StopVoiceChat(int64_t) override { return 1; }
    int ChangeUserAVS(uint32_t, uint16_t) override { return 1; }

    // IValueAddedKernel
    int UseGiftProp(int64_t, uint32_t, const char*, uint32_t) override { return 1; }
    int UseGiftPropEx(int64_t toId, uint32_t giftId, const char* giftName, uint32_t count,
                      uint8_t kind, const char* extra) override;
    int SendLoudSpeaker(uint8_t kind, const char* text, const char* control) override;

    // IMpsKernel
    int Connect(const char* host, unsigned short port) override;
    void Close() override;
    void SetClientType(unsigned short clientType) override;

  private:
    void record(std::string line);
    void run();

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> calls_;
    std::deque<Callback> tasks_;
    int kicks_ = 0;
    int pending_ = 0;
    bool stop_ = false;
    ISdkProcess* process_ = nullptr;
    Parts parts_;
    std::thread thread_;
};

}  // namespace rctest
