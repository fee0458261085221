/*
 * Runs one input through three chat record types in turn; an input over 65535 bytes reaches none
 * of them.
 */
#include "RoomKernel/base/pack/ChatRecords.h"
#include "fuzz/RoomKernel/RecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzrec::ReadAll<STRU_RX_CL_CRS_DATA_ID_350, STRU_RX_CL_CRS_FLOWERS_ID,
                     STRU_CL_CRS_CHATROOM_BROADCAST_RQ>(data, size);
    return 0;
}
