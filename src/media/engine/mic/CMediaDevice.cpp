/*
 * Stands between the output devices and the caller's callbacks. The static trampolines get the
 * device back from the context pointer, take the lock of their medium and call what the caller has
 * set. Audio and video have separate locks, so a slow picture callback does not hold up sound.
 */
#include "media/engine/mic/CMediaDevice.h"

void CMediaDevice::SetAudioCallback(AvsAudioCallback fn, void* context) {
    CAutoLock lock(&audioLock_);
    audioCallback_ = fn;
    audioContext_ = context;
}

void CMediaDevice::SetVideoCallback(AvsVideoCallback fn, void* context) {
    CAutoLock lock(&videoLock_);
    videoCallback_ = fn;
    videoContext_ = context;
    // Cleared under the same lock, so a trampoline never finds both forms set.
    planesCallback_ = nullptr;
    planesContext_ = nullptr;
}

void CMediaDevice::SetVideoPlanesCallback(AvsVideoPlanesCallback fn, void* context) {
    CAutoLock lock(&videoLock_);
    planesCallback_ = fn;
    planesContext_ = context;
    videoCallback_ = nullptr;
    videoContext_ = nullptr;
}

bool CMediaDevice::WantsVideoPlanes() {
    CAutoLock lock(&videoLock_);
    return planesCallback_ != nullptr;
}

int CMediaDevice::AudioTrampoline(void* device, STRU_AUDIO_BLOCK* block) {
    auto* self = static_cast<CMediaDevice*>(device);
    if (self == nullptr || block == nullptr) return 0;
    // The filter works on a copy of the record, so a length it changes does not alter the sender's
    // own.
    STRU_AUDIO_BLOCK copy = *block;
    CAutoLock lock(&self->audioLock_);
    if (self->AudioFilter(&copy) == 1 && self->audioCallback_)
        self->audioCallback_(self->audioContext_, copy.mpData, copy.miLength);
    return 0;
}

int CMediaDevice::VideoTrampoline(void* device, STRU_VIDEO_FRAME* frame) {
    auto* self = static_cast<CMediaDevice*>(device);
    if (self == nullptr) return 0;
    CAutoLock lock(&self->videoLock_);
    if (self->VideoFilter(frame) == 1 && self->videoCallback_)
        self->videoCallback_(self->videoContext_, frame);
    return 0;
}

int CMediaDevice::VideoPlanesTrampoline(void* device, const STRU_VIDEO_PLANES* planes) {
    auto* self = static_cast<CMediaDevice*>(device);
    if (self == nullptr) return 0;
    CAutoLock lock(&self->videoLock_);
    // Planes go out unfiltered: VideoFilter takes a packed frame and has no part in this path.
    if (self->planesCallback_) self->planesCallback_(self->planesContext_, planes);
    return 0;
}

void CMediaDevice::ClearAudio() {
    CAutoLock lock(&audioLock_);
    // Null data with length 0 marks the end. The callback stays set and can be used again when a
    // channel reopens.
    if (audioCallback_) audioCallback_(audioContext_, nullptr, 0);
}

void CMediaDevice::ClearVideo() {
    CAutoLock lock(&videoLock_);
    // At most one of the two is set, so the caller hears of the end once.
    if (videoCallback_) videoCallback_(videoContext_, nullptr);
    if (planesCallback_) planesCallback_(planesContext_, nullptr);
}
