/*
 * Copies video and audio channel parameters between room records and shared items, field by field
 * in both directions. fromRecord() fills a new item before handing it out, so no other thread sees
 * it half set.
 */
#include "model/items/LRAvsChannelInfoItems.h"

std::shared_ptr<LRAvsVideoInfoItem> LRAvsVideoInfoItem::fromRecord(const STRU_VIDEO_INFO& r) {
    auto v = std::make_shared<LRAvsVideoInfoItem>();
    v->mbyCodecType.set(r.codecId);
    v->mbyFramePerSecond.set(r.framesPerSecond);
    // The record's sizes are unsigned but the fields are signed 16-bit: 40000 is held as -25536,
    // and the cast in toRecord() restores 40000.
    v->mwFrameWidth.set(static_cast<int16_t>(r.width));
    v->mwFrameHeight.set(static_cast<int16_t>(r.height));
    v->mwBitCount.set(static_cast<int16_t>(r.bitCount));
    v->mulChannelID.set(r.channelId);
    return v;
}

STRU_VIDEO_INFO LRAvsVideoInfoItem::toRecord() const {
    STRU_VIDEO_INFO r;
    r.codecId = mbyCodecType;
    r.framesPerSecond = mbyFramePerSecond;
    r.width = static_cast<uint16_t>(mwFrameWidth.get());
    r.height = static_cast<uint16_t>(mwFrameHeight.get());
    r.bitCount = static_cast<uint16_t>(mwBitCount.get());
    r.channelId = mulChannelID;
    return r;
}

std::shared_ptr<LRAvsAudioInfoItem> LRAvsAudioInfoItem::fromRecord(const STRU_AUDIO_INFO& r) {
    auto a = std::make_shared<LRAvsAudioInfoItem>();
    a->mbyCodecType.set(r.codecId);
    a->mlSamplesPerSec.set(r.samplesPerSecond);
    a->mwKBitsPerSec.set(r.bitRateKbps);
    a->mbyChannels.set(r.channels);
    a->mbyBitsPerSample.set(r.bitsPerSample);
    a->mulChannelID.set(r.channelId);
    return a;
}

// Each field is read on its own, so a record taken while another thread updates the item can mix
// old and new values.
STRU_AUDIO_INFO LRAvsAudioInfoItem::toRecord() const {
    STRU_AUDIO_INFO r;
    r.codecId = mbyCodecType;
    r.samplesPerSecond = mlSamplesPerSec;
    r.bitRateKbps = mwKBitsPerSec;
    r.channels = mbyChannels;
    r.bitsPerSample = mbyBitsPerSample;
    r.channelId = mulChannelID;
    return r;
}
