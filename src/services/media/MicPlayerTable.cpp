/*
 * Fills the table with the media/micplayer functions on the first call of realMicPlayer() and
 * returns that same constant table from then on.
 */
#include "services/media/MicPlayerTable.h"

namespace services::media {

const MicPlayerTable& realMicPlayer() {
    static const MicPlayerTable table = [] {
        MicPlayerTable t;
        t.create = &::micplayer::Create;
        t.startMic = &::micplayer_start_mic;
        t.setMicState = &::micplayer_set_mic_state;
        t.stopMic = &::micplayer_stop_mic;
        t.destroy = &::micplayer_destroy;
        return t;
    }();
    return table;
}

}  // namespace services::media
