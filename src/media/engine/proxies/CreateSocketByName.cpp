/*
 * Maps a name to a new object, cast to its interface before becoming void*, so callers must cast
 * back to that interface.
 */
#include "media/engine/proxies/CreateSocketByName.h"

#include <cstring>

#include "media/engine/proxies/CTCP.h"
#include "media/engine/proxies/CUDP.h"

int CreateSocketByName(const char* name, void** out) {
    if (!name || !out) return 0;
    if (strcmp(name, "TCP") == 0)
        *out = static_cast<ITCP*>(new CTCP());
    else if (strcmp(name, "UDP") == 0)
        *out = static_cast<IUDP*>(new CUDP());
    return 1;
}
