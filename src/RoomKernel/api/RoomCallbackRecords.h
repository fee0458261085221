#pragma once
// The records the room client hands to the application's receivers, built by
// the dispatcher from the decoded server messages. Texts are zero-terminated
// GB 18030; every pointer and array lives only for the call that gets it.
#include <cstdint>

#include "RoomKernel/base/pack/DpMessages.h"
#include "RoomKernel/base/pack/GiftRecords.h"
#include "RoomKernel/base/pack/MicRecords.h"
#include "RoomKernel/base/pack/UserRecords.h"

// One user of IBaseProcess::OnUserEnter and IBaseProcess::OnUserList.
struct UserEntry {
    int64_t userId = 0;
    const char* name = nullptr;  // the received name, or the user id in decimal when empty
    uint16_t photoNumber = 0;
    uint8_t afterPhoto = 0;  // the byte after the photo number in the record
    uint32_t stateBits = 0;
    uint32_t stateWord2 = 0;
    uint8_t enterByte =
        0;  // 1 for an entering user; for the list the first byte after the state bits
    uint8_t stateHigh = 0;  // state bits >> 24
    uint8_t stateFlag = 0;  // 1 when (state bits & 12) == 8
};

// One user of IBaseProcess::OnUserDataEx.
struct UserExtraEntry {
    int64_t userId = 0;
    uint8_t peerLevel = 0;
    uint8_t vipLevel = 0;
    uint8_t seller = 0;
    uint8_t field4 = 0;
    uint32_t field5 = 0;
    uint32_t applaudCount = 0;
    uint32_t babyCount = 0;
    uint32_t masterCount = 0;
    uint32_t wealthGodCount = 0;
    uint32_t professionCount = 0;
    const USER_PROFESSION_INFO* professions = nullptr;
};

// One user of IBaseProcess::OnUserEnterEx.
struct UserEnterExEntry {
    int64_t userId = 0;
    char name[21] = {};  // at most 20 bytes and a terminator
    uint16_t photoNumber = 0;
    uint32_t userState = 0;
    uint8_t voiceState = 0;
    uint8_t power = 0;
};

struct UserInfoChangeItem {
    uint8_t kind = 0;
    const char* value = nullptr;  // at most 200 bytes
};

// IBaseProcess::OnUserInfoChanged.
struct UserInfoChange {
    int64_t userId = 0;
    uint8_t itemCount = 0;
    const UserInfoChangeItem* items = nullptr;
};

// One slot of IMediaProcess::OnMicInfoList: the mic entry without its kind.
struct MicInfo {
    uint8_t micIndex = 0;
    uint8_t videoSupported = 0;
    MicAudioConfig audio;
    MicVideoConfig video;
    uint16_t micState = 0;
    uint16_t timeLength = 0;
    int64_t manager = 0;
    uint32_t speakTime = 0;
};

// A speaker of IMediaProcess::OnSpeakerList, and the argument of
// IMediaKernel::SendSpeakerInfoList.
struct SpeakerInfo {
    int64_t destination = 0;
    int64_t speaker = 0;
    uint8_t micIndex = 0;
    uint8_t hasAudio = 0;
    uint8_t hasVideo = 0;
    STRU_AUDIO_INFO audio;
    STRU_VIDEO_INFO video;
};

// One media server of IMediaProcess::OnAVSChanged.
struct STRU_AVS_INFO {
    const char* name = nullptr;  // at most 50 bytes
    uint32_t address = 0;        // IPv4 as the server sent it
    uint16_t port = 0;
};

// IValueAddedProcess::OnMessage5528 and IValueAddedProcess::OnGiftInfoNotify.
struct GiftInfo {
    int64_t sender = 0;
    const char* senderName = nullptr;  // at most 20 bytes
    uint8_t senderLevels[5] = {};
    int64_t receiver = 0;
    const char* receiverName = nullptr;
    uint8_t receiverLevels[5] = {};
    uint32_t giftId = 0;
    uint32_t useCount = 0;
    const char* giftName = nullptr;  // at most 255 bytes
    uint32_t value = 0;              // field 10 of 5528, field 11 of 5589
    const char* text = nullptr;      // field 18 of 5589; null for 5528
};

// IValueAddedProcess::OnLoudSpeakerNotify.
struct LoudSpeakerInfo {
    int64_t sender = 0;
    const char* senderName = nullptr;  // at most 20 bytes
    uint8_t levels[5] = {};
    uint8_t speakerType = 0;
    const char* control = nullptr;  // at most 1024 bytes
    const char* content = nullptr;  // at most 1024 bytes
};

// IValueAddedProcess::OnMessage5451.
struct NoticeInfo5451 {
    int64_t sender = 0;
    int64_t receiver = 0;
    const char* receiverName = nullptr;  // at most 20 bytes
    const char* senderName = nullptr;
    uint8_t bytes6[6] = {};
    char text[257] = {};         // the text field's n bytes (at most 256), zero-filled after them
    const char* mood = nullptr;  // at most 1024 bytes each
    const char* control = nullptr;
    const char* content = nullptr;
};
