// A speaker's video and audio channel parameters, one field for each member
// of the room records STRU_VIDEO_INFO and STRU_AUDIO_INFO. A speaker's
// LRUserItem holds one of each under its own locks.
//
// Threads: written by the room manager on the room network thread, read by
// the media manager and the main thread; every field is a Property.
#pragma once

#include <cstdint>
#include <memory>

#include "RoomKernel/base/pack/MicRecords.h"
#include "model/items/LRBaseItem.h"

class LRAvsVideoInfoItem : public LRBaseItem {
  public:
    model::Property<uint8_t> mbyCodecType;  // video codec id
    model::Property<uint8_t> mbyFramePerSecond;
    model::Property<int16_t> mwFrameWidth;
    model::Property<int16_t> mwFrameHeight;
    model::Property<int16_t> mwBitCount;
    model::Property<uint32_t> mulChannelID;  // media channel id

    static std::shared_ptr<LRAvsVideoInfoItem> fromRecord(const STRU_VIDEO_INFO& r);
    STRU_VIDEO_INFO toRecord() const;
};

class LRAvsAudioInfoItem : public LRBaseItem {
  public:
    model::Property<uint8_t> mbyCodecType;  // audio codec id
    model::Property<int32_t> mlSamplesPerSec;
    model::Property<uint16_t> mwKBitsPerSec;  // kbit/s
    model::Property<uint8_t> mbyChannels;
    model::Property<uint8_t> mbyBitsPerSample;
    model::Property<uint32_t> mulChannelID;

    static std::shared_ptr<LRAvsAudioInfoItem> fromRecord(const STRU_AUDIO_INFO& r);
    STRU_AUDIO_INFO toRecord() const;
};
