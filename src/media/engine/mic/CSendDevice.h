// The send side of one mic slot. The engine object holds sixteen, attaches
// them to the endpoint when it opens and closes them when it closes (or when
// the sending mic is deleted). Attaching draws the slot's audio and video
// channel ids and lets the first free terminal entry (the room's, once it
// joins) take every media type; closing removes the send channels it made.
//
// The audio filter runs the filter-bank stage over a block and, when a mix
// source is set, adds that source in with saturation. No mix source or
// picture filter is set in this edition.
//
// Threads: attached, used and closed on the controlling thread under the
// engine lock; the filters run on whichever thread hands them a block.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "media/engine/mic/CMediaDevice.h"
#include "media/engine/send/CFirStage.h"
#include "media/engine/send/CSendChannel.h"

class CEndPoint;

class CSendDevice : public CMediaDevice {
  public:
    static constexpr uint32_t kClearedMaskBits = 0xDFFFEBC5u;
    // (buffer, bytes wanted) -> bytes delivered.
    using MixSource = std::function<int(uint8_t* buffer, int bytes)>;

    CSendDevice();
    ~CSendDevice() override;

    int Attach(CEndPoint* endpoint);
    void Close() override;
    void SetMixMode(int32_t mode) { mixMode_ = mode; }
    int32_t MixMode() const { return mixMode_; }

    int AudioFilter(STRU_AUDIO_BLOCK* block) override;
    int VideoFilter(STRU_VIDEO_FRAME* frame) override { return 1; }

    // A send channel of this slot under its drawn id (media 0 audio, 1 video).
    int CreateSendChannel(uint8_t mediaType, const STRU_SEND_CHANNEL_PARAMS& params);

    void SetMixSource(MixSource source) { mixSource_ = std::move(source); }
    void SetSendFlag(bool on) { sendFlag_ = on ? 1 : 0; }
    CFirStage& FilterBank() { return filterBank_; }
    uint32_t AudioChannelId() const { return audioChannelId_; }
    uint32_t VideoChannelId() const { return videoChannelId_; }
    uint32_t AudioSendChannel() const { return audioSendChannel_; }
    uint32_t VideoSendChannel() const { return videoSendChannel_; }
    bool Attached() const { return endpoint_ != nullptr; }
    float Gain(int i) const { return gains_[i & 1]; }

    // Adds b into a sample by sample: sums of 32768 or more give 32767, of
    // -32768 or less give -32767.
    static void MixSaturating(int16_t* a, const int16_t* b, size_t samples);

  private:
    uint32_t audioChannelId_ = 0;
    uint32_t videoChannelId_ = 0;
    CEndPoint* endpoint_ = nullptr;
    int64_t terminalId_ = 0;
    uint32_t sendFlag_ = 1;
    bool setMask_ = false;
    uint32_t audioSendChannel_ = 0;
    uint32_t videoSendChannel_ = 0;
    MixSource mixSource_;
    std::vector<uint8_t> scratch_;
    CFirStage filterBank_;
    int32_t mixMode_ = 0;
    float gains_[2] = {1.0f, 1.0f};
};
