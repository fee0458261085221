// The mic service (service id 200) as the application calls it. Each
// operation queues one record; results: 1 queued, 0 dropped.
#pragma once

#include <cstdint>

struct SpeakerInfo;

class IMediaKernel {
  public:
    virtual ~IMediaKernel() = default;

    virtual int ApplyMicrophone() = 0;                                                        // 0
    virtual int ManageMicrophone(int64_t target, uint16_t operation, uint8_t value) = 0;      // 1
    virtual int InsertIntoMicrophone(int64_t target, uint8_t value) = 0;                      // 2
    virtual int StopSpeak() = 0;                                                              // 3
    virtual int ChangeMicTimeLimit(uint8_t micIndex, uint8_t minutes) = 0;                    // 4
    virtual int ControlMicState(uint16_t controlType, uint8_t micIndex, uint16_t state) = 0;  // 5
    virtual int ChangeUserRecvState(uint8_t first, uint8_t second, uint8_t third) = 0;        // 6
    virtual int QueryUserState(int64_t userId) = 0;                                           // 7
    virtual int ChangeUserState(uint16_t stateKind, uint8_t value) = 0;                       // 8
    // 9: a speaker list of one entry; the descriptions go only when their
    // has-flags are set, and nothing follows an empty mic (speaker 0).
    virtual int SendSpeakerInfoList(const SpeakerInfo& speaker) = 0;
    virtual int RequestVoiceChat(int64_t userId) = 0;                 // 10
    virtual int RespondVoiceChat(int64_t userId) = 0;                 // 11
    virtual int StopVoiceChat(int64_t userId) = 0;                    // 12
    virtual int ChangeUserAVS(uint32_t value1, uint16_t value2) = 0;  // 13
};
