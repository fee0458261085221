/*
 * Plays PCM blocks through OpenAL, with one streaming source and one buffer pool per row. Create
 * opens the device and generates the sources; InitBuffers and SetFormat then prepare a row, as a
 * row without a pool drops its blocks. QueuePCM fills and queues the buffers, starts a source once
 * enough blocks wait, begins again after one ran dry and wakes a device that PauseWhenSilent put
 * to sleep. A null player or a row out of range does nothing and yields a neutral value.
 */
#include "services/media/OpenALPlayer.h"

#include <new>

namespace services::media {

namespace {

OpenALSourceSlot* slotOf(OpenALPlayer* player, uint32_t row) {
    if (!player || row >= player->slots.size()) return nullptr;
    return &player->slots[row];
}

// value starts at 0, so a query that fails reads as no buffers, or as a state that is not
// AL_PLAYING.
ALint sourceInt(ALuint source, ALenum what) {
    ALint value = 0;
    alGetSourcei(source, what, &value);
    return value;
}

}  // namespace

// Null only when the record cannot be allocated. A device that fails to open still gives a player,
// with device and context null.
OpenALPlayer* OpenALPlayerCreate(const char* deviceName, uint32_t sourceCount, bool mayPause) {
    auto* player = new (std::nothrow) OpenALPlayer;
    if (!player) return nullptr;
    player->slots.resize(sourceCount);
    player->device = alcOpenDevice(deviceName);
    if (player->device) {
        player->context = alcCreateContext(player->device, nullptr);
        alcMakeContextCurrent(player->context);
        // Without mayPause or the extension both pointers stay null, and
        // OpenALPlayerPauseWhenSilent then returns false each time.
        if (mayPause && alcIsExtensionPresent(player->device, "ALC_SOFT_pause_device")) {
            player->pauseDevice = reinterpret_cast<LPALCDEVICEPAUSESOFT>(
                alcGetProcAddress(player->device, "alcDevicePauseSOFT"));
            player->resumeDevice = reinterpret_cast<LPALCDEVICERESUMESOFT>(
                alcGetProcAddress(player->device, "alcDeviceResumeSOFT"));
        }
    }
    for (auto& slot : player->slots) {
        slot.started = false;
        alGenSources(1, &slot.source);
    }
    return player;
}

// Replaces the row's pool. OpenAL refuses to delete buffers still queued on a source, so call this
// before blocks are queued or after OpenALPlayerResetSources.
int OpenALPlayerInitBuffers(OpenALPlayer* player, uint32_t row, uint32_t bufferCount) {
    OpenALSourceSlot* slot = slotOf(player, row);
    if (!slot) return 0;
    if (!slot->buffers.empty())
        alDeleteBuffers(static_cast<ALsizei>(slot->buffers.size()), slot->buffers.data());
    slot->buffers.assign(bufferCount, 0);
    if (bufferCount) alGenBuffers(static_cast<ALsizei>(bufferCount), slot->buffers.data());
    slot->free = slot->count = bufferCount;
    return 1;
}

// Rate and format go along with each block as it is queued, so a change affects later blocks only.
int OpenALPlayerSetFormat(OpenALPlayer* player, uint32_t row, uint32_t rate, uint32_t channels,
                          uint32_t bits) {
    OpenALSourceSlot* slot = slotOf(player, row);
    if (!slot) return 0;
    slot->rate = rate;
    if (bits == 16) {
        if (channels == 2)
            slot->format = AL_FORMAT_STEREO16;
        else if (channels == 1)
            slot->format = AL_FORMAT_MONO16;
    } else if (bits == 8) {
        if (channels == 2)
            slot->format = AL_FORMAT_STEREO8;
        else if (channels == 1)
            slot->format = AL_FORMAT_MONO8;
    }
    return 1;
}

ALint OpenALPlayerQueuePCM(OpenALPlayer* player, uint32_t row, const void* pcm, uint32_t size) {
    OpenALSourceSlot* slot = slotOf(player, row);
    if (!slot || !pcm) return AL_INITIAL;
    // devicePaused is set only where resumeDevice is known to be present, so the pointer needs no
    // check here.
    if (player->devicePaused) {
        player->resumeDevice(player->device);
        player->devicePaused = false;
    }
    const ALuint src = slot->source;
    ALint state = sourceInt(src, AL_SOURCE_STATE);
    if (state != AL_PLAYING && slot->started) {
        // Ran dry after it had been started: begin again with the whole pool.
        slot->started = false;
        ALint processed = sourceInt(src, AL_BUFFERS_PROCESSED);
        while (processed-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(src, 1, &buffer);
        }
        // A stopped source counts all its buffers as processed, so the loop has emptied the queue
        // and the pool is taken from its top again.
        slot->free = slot->count;
    }
    const ALint processed = sourceInt(src, AL_BUFFERS_PROCESSED);
    const ALint queued = sourceInt(src, AL_BUFFERS_QUEUED);
    const auto bytes = static_cast<ALsizei>(size);
    const auto rate = static_cast<ALsizei>(slot->rate);
    // With seven or more blocks queued, the oldest played buffer is refilled and goes to the back
    // of the queue. Below seven a fresh pool buffer is used even if a played one is waiting: a
    // pool of 10 hands out index 9 first, then 8, and so on.
    if (processed >= 1 && queued >= 7) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(src, 1, &buffer);
        alBufferData(buffer, slot->format, pcm, bytes, rate);
        alSourceQueueBuffers(src, 1, &buffer);
    } else {
        // A buffer that could not be filled is spent without being queued; once the queue is empty
        // the whole pool counts as free again.
        if (slot->free == 0 && queued == 0) slot->free = slot->count;
        if (slot->free > 0) {
            slot->free -= 1;
            ALuint buffer = slot->buffers[slot->free];
            // Clears an older error, so that the check below speaks of this alBufferData alone.
            alGetError();
            alBufferData(buffer, slot->format, pcm, bytes, rate);
            if (alGetError() == AL_NO_ERROR) alSourceQueueBuffers(src, 1, &buffer);
        }
        // No free buffer while some are queued: the block is dropped.
    }
    const ALint queuedNow = sourceInt(src, AL_BUFFERS_QUEUED);
    state = sourceInt(src, AL_SOURCE_STATE);
    // Playback begins with the fourth queued block, which gives a small reserve against gaps. A
    // pool of fewer than four buffers would therefore never start. started marks a later stop as
    // running dry.
    if (state != AL_PLAYING && queuedNow > 3) {
        slot->started = true;
        alSourcePlay(src);
    }
    return state;
}

void OpenALPlayerSetGain(OpenALPlayer* player, float gain) {
    if (!player) return;
    for (auto& slot : player->slots) alSourcef(slot.source, AL_GAIN, gain);
}

bool OpenALPlayerPauseWhenSilent(OpenALPlayer* player) {
    // Both functions are required, as a device that could be paused but not resumed would stay
    // silent.
    if (!player || !player->context || !player->pauseDevice || !player->resumeDevice) return false;
    if (player->devicePaused) return true;
    for (const auto& slot : player->slots)
        if (sourceInt(slot.source, AL_SOURCE_STATE) == AL_PLAYING) return false;
    player->pauseDevice(player->device);
    player->devicePaused = true;
    return true;
}

bool OpenALPlayerDevicePaused(const OpenALPlayer* player) {
    return player && player->devicePaused;
}

// Deleting a source releases the buffers queued on it, so each pool is whole again and keeps its
// buffers, rate and format. The new sources have OpenAL's default gain; a gain set earlier has to
// be set again.
void OpenALPlayerResetSources(OpenALPlayer* player) {
    if (!player) return;
    for (auto& slot : player->slots) {
        alSourceStop(slot.source);
        alDeleteSources(1, &slot.source);
        slot.source = 0;
        alGenSources(1, &slot.source);
        slot.started = false;
        slot.free = slot.count;
    }
}

void OpenALPlayerFree(OpenALPlayer* player) {
    if (!player) return;
    // Source names belong to a context: delete this player's in its own, not
    // in whatever context another player made current since.
    ALCcontext* const current = alcGetCurrentContext();
    if (player->context) {
        alcMakeContextCurrent(player->context);
        // Sources go before their buffers, since a buffer attached to a source cannot be deleted.
        for (auto& slot : player->slots) {
            alSourceStop(slot.source);
            alDeleteSources(1, &slot.source);
            if (!slot.buffers.empty())
                alDeleteBuffers(static_cast<ALsizei>(slot.buffers.size()), slot.buffers.data());
        }
    }
    // Another player's context stays current; this one's leaves none.
    alcMakeContextCurrent(current != player->context ? current : nullptr);
    // The context goes before its device: a device with a context left on it does not close.
    if (player->context) alcDestroyContext(player->context);
    if (player->device) alcCloseDevice(player->device);
    delete player;
}

ALint OpenALPlayerQueuedCount(OpenALPlayer* player, uint32_t row) {
    OpenALSourceSlot* slot = slotOf(player, row);
    return slot ? sourceInt(slot->source, AL_BUFFERS_QUEUED) : 0;
}

ALint OpenALPlayerState(OpenALPlayer* player, uint32_t row) {
    OpenALSourceSlot* slot = slotOf(player, row);
    return slot ? sourceInt(slot->source, AL_SOURCE_STATE) : AL_INITIAL;
}

}  // namespace services::media
