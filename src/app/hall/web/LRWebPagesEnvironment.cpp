/*
 * Supplies the default clock reading, a microsecond part from 0 to 999999, and the default screen
 * router.
 */
#include "app/hall/web/LRWebPagesEnvironment.h"

#include <sys/time.h>

#include "app/router/LRViewUitily.h"

int64_t LRWebPagesEnvironment::timeOfDayMicroseconds() const {
    timeval now{};
    gettimeofday(&now, nullptr);
    return now.tv_usec;
}

LRViewUitily& LRWebPagesEnvironment::router() {
    return LRViewUitily::defaultUitily();
}
