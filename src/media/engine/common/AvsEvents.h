// What the engine hands to the application: the event codes of the one event
// callback (SetAvsMsgBus), the record behind each event's data pointer, the
// decoded video frame record and the three callback types. The media bridge
// reads these structs by name, never by byte offsets.
//
// Every record is only valid during the callback that carries it; a receiver
// copies what it keeps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/engine/common/MediaRecords.h"

// Event codes of the event callback.
enum AvsEventType : uint32_t {
    kAvsChannelNetState = 2,      // STRU_CHANNEL_NET_STATE, every 2000 ms per channel
    kAvsConnMediaServerDone = 3,  // STRU_CONN_MEDIA_SERVER_DONE (u16 result first)
    kAvsTransferStall = 4,        // never reaches the application
    kAvsMediaServerSilent = 5,    // uint16_t (0)
    kAvsCalcRTTDone = 6,          // STRU_RTT_RESULT (media/engine/MediaServer.h)
    kAvsRecvStateConfirmed = 7,   // STRU_RECV_STATE_CONFIRMED
    kAvsRecvStatistics = 8,       // STRU_RECV_STATISTICS
    kAvsTokenChanged = 9,         // STRU_TOKEN_CHANGED (u16 result first)
    kAvsMicNotify = 10,           // STRU_MIC_NOTIFY
};

// Event 2: one receive channel's loss over the last 2000 ms. A send channel
// reports -1 in the first two figures.
struct STRU_CHANNEL_NET_STATE {
    uint32_t channelId = 0;
    float lossFraction = 0;  // lost / (received + lost) of the interval
    float smoothedLoss = 0;  // before this update
    float peerLoss = 0;      // last reported by the server in RTCP
    float smoothedPeerLoss = 0;
};

// Event 3: 1 joined, 0 no answer in time, other values the server's refusal.
struct STRU_CONN_MEDIA_SERVER_DONE {
    uint16_t result = 0;
};

// Event 7: the server confirmed a receive-state change.
struct STRU_RECV_STATE_CONFIRMED {
    int64_t userId = 0;
    uint32_t micIndex = 0;
    uint32_t channel = 0;
    uint32_t mediaType = 0;  // 1 audio, 2 video
    uint32_t state = 0;      // 1 on, 0 off
};

// Event 8: raised seven times in a row: index 0 all datagrams, 1..6 the audio
// and video packets of terminals 1, 2 and 3.
#pragma pack(push, 4)
struct STRU_RECV_STATISTICS {
    uint32_t index = 0;
    uint64_t count = 0;
};
#pragma pack(pop)
static_assert(sizeof(STRU_RECV_STATISTICS) == 12);

// Event 9: a join answer granted another token than the one in use.
struct STRU_TOKEN_CHANGED {
    uint16_t result = 0;
    uint32_t token = 0;
};

// Event 10: the media server's mic notice, untouched, with its length.
// Bytes 0-1 are not read; then one 16-byte record per mic from mic 1 on.
struct STRU_MIC_NOTIFY {
    const uint8_t* payload = nullptr;
    uint32_t length = 0;
    uint16_t sequence = 0;
};

// One record of a mic notice.
struct STRU_MIC_NOTIFY_ENTRY {
    int64_t userId = 0;
    uint32_t audioChannelId = 0;
    uint32_t videoChannelId = 0;
};

constexpr size_t kMicNotifyHeaderBytes = 2;
constexpr size_t kMicNotifyEntryBytes = 16;

// Reads the records the notice holds (little-endian), at most max of them;
// returns how many. A notice too short for one record holds none.
int ReadMicNotify(const STRU_MIC_NOTIFY& notice, STRU_MIC_NOTIFY_ENTRY* out, int max);

// The video callback's record is STRU_VIDEO_FRAME (media/engine/MediaRecords.h):
// one decoded picture, planar YUV 4:2:0 (I420), Y then U then V, tightly
// packed. A null record pointer tells that no more video comes from the mic.

// (user data, event type, data). The result is ignored.
using AvsMsgBusCallback = int (*)(void* userData, uint32_t eventType, void* data);
// (video context, frame or null). The result is ignored.
using AvsVideoCallback = int (*)(void* context, STRU_VIDEO_FRAME* frame);
// (video context, the picture's planes lent for the call, or null). The
// result is ignored.
using AvsVideoPlanesCallback = int (*)(void* context, const STRU_VIDEO_PLANES* planes);
// (audio context, 16-bit PCM or null, size in bytes). The result is ignored.
using AvsAudioCallback = int (*)(void* context, const uint8_t* pcm, uint32_t size);
