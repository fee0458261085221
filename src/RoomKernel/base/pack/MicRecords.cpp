/*
 * Serializes the microphone, speaker and server lists in both directions. Entries vary in shape: a
 * field handled early decides which later ones are present.
 */
#include "RoomKernel/base/pack/MicRecords.h"

int MicOrderList::Serialize(CPackStream& s) {
    pack::List<uint8_t>(s, users, 8);
    return 1;
}

int MicInfoEntry::Serialize(CPackStream& s) {
    pack::Scalars(s, entryKind, micIndex);
    // The kind must come first, because a short entry ends after these two fields.
    if (entryKind == kKindShort) return 1;
    s.Scalar(videoSupported);
    audio.Serialize(s);
    // The video block is present only when the flag before it is nonzero.
    if (videoSupported) video.Serialize(s);
    pack::Scalars(s, micState, timeLength, manager, speakTime);
    return 1;
}

int MicInfoList::Serialize(CPackStream& s) {
    pack::List<uint16_t>(s, mics, MicInfoEntry::kMinWire);
    return 1;
}

int SpeakerInfoEntry::Serialize(CPackStream& s) {
    pack::Scalars(s, destination, micIndex, speaker);
    // A zero speaker ends the entry here, without even the audio and video flags.
    if (speaker == 0) return 1;
    s.Scalar(hasAudio);
    if (hasAudio) audio.Serialize(s);
    s.Scalar(hasVideo);
    if (hasVideo) video.Serialize(s);
    return 1;
}

int STRU_RX_CL_CRS_SPEAKER_INFO_LIST_ID::Serialize(CPackStream& s) {
    pack::List<uint8_t>(s, speakers, SpeakerInfoEntry::kMinWire);
    return 1;
}

int AvsListNotify::Serialize(CPackStream& s) {
    s.Scalar(listType);
    pack::List<uint16_t>(s, servers, AvsEntry::kMinWire);
    return 1;
}
