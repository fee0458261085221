/*
 * Supplies the defaults that need other headers: the reply status from the setting keys and the
 * default router.
 */
#include "app/hall/side/LRSidePagesEnvironment.h"

#include "app/hall/side/SidePagesSettingKeys.h"
#include "app/router/LRViewUitily.h"

std::string LRSidePagesEnvironment::twitterReplyStatusId() const {
    return sidepages::keys::kTwitterReplyStatusIdDefault;
}

LRViewUitily& LRSidePagesEnvironment::router() {
    return LRViewUitily::defaultUitily();
}
