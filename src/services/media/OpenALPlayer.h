// The mic player: one OpenAL streaming source per mic, each fed from a pool
// of buffers; a PCM block fills one buffer whole. Plain functions over a
// record; they are not thread-safe on their own: the media bridge calls every
// one of them under its player lock.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdint>
#include <vector>

namespace services::media {

struct OpenALSourceSlot {
    std::vector<ALuint> buffers;
    uint32_t free = 0;   // pool buffers not yet handed out; taken from index free - 1 down
    uint32_t count = 0;  // pool size
    ALuint source = 0;
    uint32_t rate = 0;
    ALenum format = AL_FORMAT_STEREO16;
    bool started = false;
};

struct OpenALPlayer {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<OpenALSourceSlot> slots;
    // The device's pause and resume (ALC_SOFT_pause_device), when it has them:
    // a paused device stops its mixing thread, so a player with nothing to
    // play costs no wake-ups.
    LPALCDEVICEPAUSESOFT pauseDevice = nullptr;
    LPALCDEVICERESUMESOFT resumeDevice = nullptr;
    bool devicePaused = false;
};

// Opens the device by name (default device when null) and one source per
// slot. mayPause: whether the device may pause while silent; a device that
// records the output (OpenAL Soft's wave writer) must not, as a recording
// keeps its silences and the writer starts its data again on resume.
OpenALPlayer* OpenALPlayerCreate(const char* deviceName, uint32_t sourceCount,
                                 bool mayPause = true);
int OpenALPlayerInitBuffers(OpenALPlayer* player, uint32_t row, uint32_t bufferCount);
int OpenALPlayerSetFormat(OpenALPlayer* player, uint32_t row, uint32_t rate, uint32_t channels,
                          uint32_t bits);
// Queues one block on the row's source (a paused device resumes first);
// returns the source state afterwards.
ALint OpenALPlayerQueuePCM(OpenALPlayer* player, uint32_t row, const void* pcm, uint32_t size);
void OpenALPlayerSetGain(OpenALPlayer* player, float gain);
// Pauses the device when no source is playing (a source that ran dry has
// stopped; one not yet started waits for more blocks, which resume the
// device). True when the device is paused afterwards.
bool OpenALPlayerPauseWhenSilent(OpenALPlayer* player);
bool OpenALPlayerDevicePaused(const OpenALPlayer* player);
void OpenALPlayerResetSources(OpenALPlayer* player);
// Deletes the sources and buffers in the player's own context; a context of
// another player that is current stays current.
void OpenALPlayerFree(OpenALPlayer* player);

// Observers for the bridge's tests and the driver.
ALint OpenALPlayerQueuedCount(OpenALPlayer* player, uint32_t row);
ALint OpenALPlayerState(OpenALPlayer* player, uint32_t row);

}  // namespace services::media
