// The message catalogue beyond the login phase: each id decoded with its
// record and handed to its receiver operation. Ids not listed here are
// dropped without a trace.
#include "RoomKernel/CRoomKernel.h"

bool CRoomKernel::RouteCatalogue(uint16_t id, const char* data, int length) {
    switch (id) {
        default: return false;
    }
}
