#pragma once
// Room-server records about the mic slots and the media behind them: mic
// requests and management, the mic queue, each slot's configuration, the
// speakers with their stream descriptions, voice chat and the media servers.
#include <cstdint>
#include <vector>

#include "RoomKernel/base/pack/RecordFields.h"

struct STRU_CL_CRS_VOICE_CHAT_RQ {
    int64_t requester = 0;
    int64_t requested = 0;
    RC_SCALAR_RECORD(5330, requester, requested)
};

struct STRU_CL_CRS_VOICE_CHAT_RS {
    int64_t answerer = 0;
    int64_t other = 0;
    RC_SCALAR_RECORD(5331, answerer, other)
};

struct RoomMessage5332 {
    uint8_t value = 0;
    int64_t first = 0;
    int64_t second = 0;
    RC_SCALAR_RECORD(5332, value, first, second)
};

struct STRU_CL_CRS_VOICE_CHAT_STOP_ID {
    int64_t stopper = 0;
    int64_t other = 0;
    RC_SCALAR_RECORD(5333, stopper, other)
};

struct STRU_CL_CRS_CHATROOM_APPLY_MICROPHONE_RQ {
    int64_t userId = 0;
    RC_SCALAR_RECORD(5340, userId)
};

struct RoomMessage5341 {
    int64_t userId = 0;
    uint16_t value = 0;
    RC_SCALAR_RECORD(5341, userId, value)
};

struct STRU_CL_CRS_CHATROOM_STOP_SPEAK_ID {
    int64_t userId = 0;
    RC_SCALAR_RECORD(5347, userId)
};

struct MicOrderList {
    RC_RECORD(5348);
    std::vector<int64_t> users;  // byte count; first in line first
};

struct GiveMicNotify {
    int64_t userId = 0;
    int64_t secondUser = 0;
    RC_SCALAR_RECORD(5349, userId, secondUser)
};

struct STRU_CL_CRS_CHATROOM_MANAGER_TIMELIMIT_CHG_RQ {
    int64_t manager = 0;
    uint8_t minutes = 0;
    uint8_t micIndex = 0;
    RC_SCALAR_RECORD(5353, manager, minutes, micIndex)
};

struct MicTimeNotify {
    int64_t userId = 0;
    uint8_t minutes = 0;
    uint8_t micIndex = 0;
    RC_SCALAR_RECORD(5354, userId, minutes, micIndex)
};

struct STRU_CL_CRS_CHATROOM_MANAGER_INSERTINTO_MICROFPHONE_RQ {
    int64_t manager = 0;
    int64_t userId = 0;
    uint8_t value = 0;
    RC_SCALAR_RECORD(5355, manager, userId, value)
};

struct RoomMessage5374 {
    int64_t userId = 0;
    uint8_t value = 0;
    RC_SCALAR_RECORD(5374, userId, value)
};

struct STRU_RX_CL_CRS_USER_STATE_CHG_ID_390 {
    int64_t userId = 0;
    uint16_t stateKind = 0;
    uint8_t stateValue = 0;
    RC_SCALAR_RECORD(5403, userId, stateKind, stateValue)
};

struct STRU_RX_CL_CRS_USER_STATE_RQ {
    int64_t userId = 0;
    RC_SCALAR_RECORD(5411, userId)
};

struct RoomMessage5412 {
    int64_t userId = 0;
    uint32_t value = 0;
    RC_SCALAR_RECORD(5412, userId, value)
};

struct RoomMessage5414 {
    uint8_t value = 0;
    int64_t userId = 0;
    RC_SCALAR_RECORD(5414, value, userId)
};

struct STRU_RX_CL_CRS_MICROPHONE_MANAGER_RQ {
    int64_t manager = 0;
    uint16_t operation = 0;
    int64_t target = 0;
    uint8_t value = 0;
    RC_SCALAR_RECORD(5418, manager, operation, target, value)
};

struct MicManagerNotify {
    int64_t userId = 0;
    uint16_t operation = 0;
    uint8_t value = 0;
    int64_t secondUser = 0;
    RC_SCALAR_RECORD(5419, userId, operation, value, secondUser)
};

struct STRU_RX_CL_CRS_MIC_STATE_CONTROL_ID {
    int64_t userId = 0;
    uint8_t micIndex = 0;
    uint16_t controlType = 0;
    uint16_t state = 0;
    RC_SCALAR_RECORD(5420, userId, micIndex, controlType, state)
};

struct STRU_RX_CL_CRS_USER_RECV_STATE_CHG_ID {
    int64_t userId = 0;
    uint8_t value1 = 0;
    uint8_t value2 = 0;
    uint8_t value3 = 0;
    RC_SCALAR_RECORD(5421, userId, value1, value2, value3)
};

struct RoomMessage5512 {
    int64_t first = 0;
    int64_t second = 0;
    uint8_t value = 0;
    RC_SCALAR_RECORD(5512, first, second, value)
};

struct STRU_RX_CL_CRS_USER_AVS_CHANGE_ID {
    int64_t userId = 0;
    uint32_t value1 = 0;
    uint16_t value2 = 0;
    RC_SCALAR_RECORD(5542, userId, value1, value2)
};

// One slot's audio configuration (9 bytes on the wire).
struct MicAudioConfig {
    uint8_t codecId = 0;
    uint32_t samplesPerSecond = 0;
    uint16_t bitRateKbps = 0;
    uint8_t channels = 0;
    uint8_t bitsPerSample = 0;
    int Serialize(CPackStream& s) {
        pack::Scalars(s, codecId, samplesPerSecond, bitRateKbps, channels, bitsPerSample);
        return 1;
    }
};

// One slot's video configuration (7 bytes on the wire).
struct MicVideoConfig {
    uint8_t codecId = 0;
    uint8_t sizeClass = 0;  // 1 to 5
    uint32_t bitRate = 0;
    uint8_t framesPerSecond = 0;
    int Serialize(CPackStream& s) {
        pack::Scalars(s, codecId, sizeClass, bitRate, framesPerSecond);
        return 1;
    }
};

struct MicInfoEntry {
    static constexpr uint8_t kKindShort = 2;  // an entry of this kind is two bytes
    static constexpr int kMinWire = 2;
    uint8_t entryKind = 0;
    uint8_t micIndex = 0;
    uint8_t videoSupported = 0;
    MicAudioConfig audio;
    MicVideoConfig video;
    uint16_t micState = 0;
    uint16_t timeLength = 0;
    int64_t manager = 0;
    uint32_t speakTime = 0;
    int Serialize(CPackStream& s);
};

struct MicInfoList {
    RC_RECORD(5413);
    std::vector<MicInfoEntry> mics;  // u16 count
};

// A speaker's audio stream, handed on to the media engine.
struct STRU_AUDIO_INFO {
    uint8_t codecId = 0;  // 1 mp3, 2 g7231, 3 g7221, 4 aac, 5 opus
    int32_t samplesPerSecond = 0;
    uint16_t bitRateKbps = 0;
    uint8_t channels = 0;
    uint8_t bitsPerSample = 0;
    uint32_t channelId = 0;
    int Serialize(CPackStream& s) {
        pack::Scalars(s, codecId, samplesPerSecond, bitRateKbps, channels, bitsPerSample,
                      channelId);
        return 1;
    }
};

// A speaker's video stream, handed on to the media engine.
struct STRU_VIDEO_INFO {
    uint8_t codecId = 0;  // 1 mpeg4, 2 h263, 3 vcm, 4 divx, 5 h264, 6 vp8, 7 x264
    uint8_t framesPerSecond = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t bitCount = 0;
    uint32_t channelId = 0;
    int Serialize(CPackStream& s) {
        pack::Scalars(s, codecId, framesPerSecond, width, height, bitCount, channelId);
        return 1;
    }
};

struct SpeakerInfoEntry {
    static constexpr int kMinWire = 17;
    int64_t destination = 0;
    uint8_t micIndex = 0;
    int64_t speaker = 0;  // 0: the mic is empty and the entry ends here
    uint8_t hasAudio = 0;
    STRU_AUDIO_INFO audio;
    uint8_t hasVideo = 0;
    STRU_VIDEO_INFO video;
    int Serialize(CPackStream& s);
};

struct STRU_RX_CL_CRS_SPEAKER_INFO_LIST_ID {
    RC_RECORD(5415);
    std::vector<SpeakerInfoEntry> speakers;  // byte count
};

struct AvsEntry {
    static constexpr int kMinWire = 8;
    char name[51] = {};
    uint32_t address = 0;  // IPv4 as the server sends it
    uint16_t port = 0;
    int Serialize(CPackStream& s) {
        pack::Text(s, name);
        pack::Scalars(s, address, port);
        return 1;
    }
};

struct AvsListNotify {
    RC_RECORD(5541);
    uint32_t listType = 0;
    std::vector<AvsEntry> servers;  // u16 count
};
