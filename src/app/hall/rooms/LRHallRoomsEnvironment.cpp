/*
 * Supplies the default router, looked up afresh on each call.
 */
#include "app/hall/rooms/LRHallRoomsEnvironment.h"

#include "app/router/LRViewUitily.h"

LRViewUitily& LRHallRoomsEnvironment::router() {
    return LRViewUitily::defaultUitily();
}
