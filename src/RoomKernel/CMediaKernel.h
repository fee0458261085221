// The mic service (200). Threads: called on the application's thread; it
// keeps no state of its own beyond the session pointer, and sending only
// appends to the room socket's send buffer.
#pragma once

#include "RoomKernel/api/IMediaKernel.h"
#include "RoomKernel/api/IRoomKernel.h"
#include "platform/foundation/ThreadChecker.h"

class CMediaKernel : public IMediaKernel, public IRoomKernel {
  public:
    int ApplyMicrophone() override;
    int ManageMicrophone(int64_t target, uint16_t operation, uint8_t value) override;
    int InsertIntoMicrophone(int64_t target, uint8_t value) override;
    int StopSpeak() override;
    int ChangeMicTimeLimit(uint8_t micIndex, uint8_t minutes) override;
    int ControlMicState(uint16_t controlType, uint8_t micIndex, uint16_t state) override;
    int ChangeUserRecvState(uint8_t first, uint8_t second, uint8_t third) override;
    int QueryUserState(int64_t userId) override;
    int ChangeUserState(uint16_t stateKind, uint8_t value) override;
    int SendSpeakerInfoList(const SpeakerInfo& speaker) override;
    int RequestVoiceChat(int64_t userId) override;
    int RespondVoiceChat(int64_t userId) override;
    int StopVoiceChat(int64_t userId) override;
    int ChangeUserAVS(uint32_t value1, uint16_t value2) override;

  private:
    platform::ThreadChecker thread_;  // the one thread named above
};
