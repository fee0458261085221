/*
 * Puts one input through sixteen user and room state records, with no byte of it set aside to
 * choose the type.
 */
#include "RoomKernel/base/pack/UserRecords.h"
#include "fuzz/RoomKernel/RecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // ReadAll ignores what the unpacking returns, so a record is packed and compared even when the
    // input was too short to fill it.
    fuzzrec::ReadAll<UserEnterNotify, UserListNotify, UserLeaveNotify,
                     STRU_CL_CRS_OPERATION_ON_USER_RQ, UserOperatedNotify, RoomMessage5362,
                     STRU_RX_CL_CRS_CHG_USER_INFO_ID, STRU_RX_CL_CRS_GENERAL_PACK_350,
                     STRU_CL_CRS_CHATROOM_USER_STATE_CHG_ID, STRU_RX_CL_CRS_HALL_STAT_CHG_ID,
                     STRU_CL_CRS_CHATROOM_PROPERTY_CHG_RQ, RoomPropertyNotify, RoomTextNotify,
                     BlackListAnswer, BlackIPListAnswer, UserLevelNotify>(data, size);
    return 0;
}
