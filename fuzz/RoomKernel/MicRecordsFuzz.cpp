/*
 * Puts one input through the read, pack and read-again check of sixteen microphone and voice chat
 * records.
 */
#include "RoomKernel/base/pack/MicRecords.h"
#include "fuzz/RoomKernel/RecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first record whose two packings differ aborts the process, so the types listed after it
    // do not see that input.
    fuzzrec::ReadAll<MicOrderList, MicInfoList, STRU_RX_CL_CRS_SPEAKER_INFO_LIST_ID, AvsListNotify,
                     RoomMessage5332, RoomMessage5341, GiveMicNotify, MicTimeNotify,
                     RoomMessage5374, RoomMessage5412, RoomMessage5414, MicManagerNotify,
                     STRU_RX_CL_CRS_MIC_STATE_CONTROL_ID, RoomMessage5512,
                     STRU_CL_CRS_VOICE_CHAT_RQ, STRU_CL_CRS_VOICE_CHAT_STOP_ID>(data, size);
    return 0;
}
