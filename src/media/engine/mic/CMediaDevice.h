// The base of a mic slot's receive side (and of the send devices): the two
// caller callbacks, each under its own lock so that neither is replaced
// while it runs, and the trampolines the output devices call.
//
// Threads: the callbacks are set on the controlling thread; the audio
// trampoline runs on the mixer's thread, the video one on the channel's
// video thread.
#pragma once

#include "RoomKernel/base/CMutex.h"
#include "media/engine/common/AvsEvents.h"
#include "media/engine/common/MediaRecords.h"

class CMediaDevice {
  public:
    CMediaDevice() = default;
    virtual ~CMediaDevice() = default;
    CMediaDevice(const CMediaDevice&) = delete;
    CMediaDevice& operator=(const CMediaDevice&) = delete;

    virtual int AudioFilter(STRU_AUDIO_BLOCK*) { return 1; }
    virtual int VideoFilter(STRU_VIDEO_FRAME*) { return 1; }
    virtual void Close() {}

    void SetAudioCallback(AvsAudioCallback fn, void* context);
    // The caller takes either the packed picture or its planes: setting one
    // forgets the other.
    void SetVideoCallback(AvsVideoCallback fn, void* context);
    void SetVideoPlanesCallback(AvsVideoPlanesCallback fn, void* context);
    bool WantsVideoPlanes();

    // What the output devices call (context = the device).
    static int AudioTrampoline(void* device, STRU_AUDIO_BLOCK* block);
    static int VideoTrampoline(void* device, STRU_VIDEO_FRAME* frame);
    static int VideoPlanesTrampoline(void* device, const STRU_VIDEO_PLANES* planes);

    // Tells the caller that no more audio (video) comes.
    void ClearAudio();
    void ClearVideo();

  private:
    CMutex audioLock_;
    AvsAudioCallback audioCallback_ GUARDED_BY(audioLock_) = nullptr;
    void* audioContext_ GUARDED_BY(audioLock_) = nullptr;
    CMutex videoLock_;
    AvsVideoCallback videoCallback_ GUARDED_BY(videoLock_) = nullptr;
    void* videoContext_ GUARDED_BY(videoLock_) = nullptr;
    AvsVideoPlanesCallback planesCallback_ GUARDED_BY(videoLock_) = nullptr;
    void* planesContext_ GUARDED_BY(videoLock_) = nullptr;
};
