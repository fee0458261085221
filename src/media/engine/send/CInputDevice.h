// The base of the send side's capture devices: a device takes what the
// caller captured (PCM blocks or pictures), shows it to the caller's draw
// callback, encodes it with its codec and hands the encoded frame to its
// send channel.
//
// Threads: made, opened and closed by the thread that creates the send
// channel (engine lock held); fed on the caller's thread under the session's
// send lock. The send state may be switched from any engine thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "media/engine/send/SendChannelParams.h"
#include "platform/foundation/Clock.h"

class CCodec;

// Where a device hands its encoded frames (the send channel).
class IFrameSender {
  public:
    virtual ~IFrameSender() = default;
    // 1 when the frame went out to at least one terminal.
    virtual int SendFrame(const uint8_t* data, int length, bool key, uint32_t timestamp) = 0;
};

class CInputDevice {
  public:
    explicit CInputDevice(platform::Clock& clock) : clock_(clock) {}
    virtual ~CInputDevice() = default;
    CInputDevice(const CInputDevice&) = delete;
    CInputDevice& operator=(const CInputDevice&) = delete;

    virtual int Open() = 0;
    virtual int Close() = 0;

    void SetDeviceID(uint32_t id) { deviceId_ = id; }
    uint32_t GetDeviceID() const { return deviceId_; }
    void SetDrawProc(InputDrawCallback fn, void* context) {
        draw_ = fn;
        drawContext_ = context;
    }
    void SetCodecPtr(CCodec* codec) { codec_ = codec; }
    void SetChannelPtr(IFrameSender* channel) { channel_ = channel; }
    // 1: frames go out; 0: they are shown but not encoded (no terminal
    // takes this media type).
    void ChgSendState(uint8_t on) { sendState_ = on ? 1 : 0; }
    uint8_t SendState() const { return sendState_; }

  protected:
    void Draw(const uint8_t* data, uint32_t length, uint32_t width, uint32_t height) {
        if (draw_) draw_(drawContext_, data, length, width, height);
    }

    platform::Clock& clock_;
    InputDrawCallback draw_ = nullptr;
    void* drawContext_ = nullptr;
    CCodec* codec_ = nullptr;
    IFrameSender* channel_ = nullptr;
    uint32_t deviceId_ = 0;
    std::atomic<uint8_t> sendState_{1};
};
