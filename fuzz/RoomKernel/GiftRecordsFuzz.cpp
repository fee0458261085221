/*
 * Tries the same bytes as eleven gift and notice records, left to right, each read into a newly
 * made record so nothing carries over from the one before.
 */
#include "RoomKernel/base/pack/GiftRecords.h"
#include "fuzz/RoomKernel/RecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzrec::ReadAll<GiftUseAnswer, RoomMessage5525, RoomMessage5528, BalanceNotify,
                     STRU_RX_CRS_CL_LOUDSPEAKER_NOTIFY, RoomMessage5531, AwardBigSurpriseNotify,
                     FireWorksNotify, AwardPropListNotify, RoomMessage5451,
                     STRU_RX_CL_CRS_GIFT_PROP_USE_RQ>(data, size);
    return 0;
}
