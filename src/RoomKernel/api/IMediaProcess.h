// The application's receiver of the mic service (service id 200). Runs on the
// thread that runs the room client's tasks; texts and arrays live only for
// the call. Operations have empty bodies.
#pragma once

#include <cstdint>

#include "RoomKernel/api/RoomCallbackRecords.h"

class IMediaProcess {
  public:
    virtual ~IMediaProcess() = default;

    // 0: the mic queue, first in line first.
    virtual void OnMicOrderList(const int64_t* users, uint8_t count) {}
    // 1: the mic slots; also sent for an empty list.
    virtual void OnMicInfoList(const MicInfo* mics, uint16_t count) {}
    // 2: the speakers with their stream descriptions.
    virtual void OnSpeakerList(const SpeakerInfo* speakers, uint8_t count) {}
    // 3: the low byte of the message's value.
    virtual void OnMessage5341(uint8_t value) {}
    // 4
    virtual void OnMessage5414(uint8_t value) {}
    // 5: a user asks the client for a voice chat.
    virtual void OnVoiceChatRequest(int64_t requester) {}
    // 6
    virtual void OnMessage5332(uint8_t value, int64_t first, int64_t second) {}
    // 7
    virtual void OnVoiceChatStop(int64_t stopper) {}
    // 8
    virtual void OnMessage5512(int64_t first, int64_t second, uint8_t value) {}
    // 9: a mic is given.
    virtual void OnGiveMic(int64_t firstUser, int64_t secondUser) {}
    // 10
    virtual void OnMicTimeChanged(int64_t userId, uint8_t micIndex, uint8_t minutes) {}
    // 11
    virtual void OnMessage5412(int64_t userId, uint32_t value) {}
    // 12: a manager changed a mic's state.
    virtual void OnManageMicStateNotify(int64_t userId, uint8_t micIndex, uint8_t controlType,
                                        bool state) {}
    // 13
    virtual void OnMessage5374(int64_t userId, uint8_t value) {}
    // 14: the room's media servers.
    virtual void OnAVSChanged(uint32_t listType, uint16_t count, const STRU_AVS_INFO* servers) {}
};
