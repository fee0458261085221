/*
 * Defines router() out of line, so the header needs only a forward declaration of LRViewUitily.
 */
#include "app/hall/game/LRGameEnvironment.h"

#include "app/router/LRViewUitily.h"

LRViewUitily& LRGameEnvironment::router() {
    return LRViewUitily::defaultUitily();
}
