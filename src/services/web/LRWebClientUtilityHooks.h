// The hub's hooks that the utility object answers: launch settings, the
// temporary folder, the channel ids, the saved accounts and their passwords,
// and the archived traffic counters.
#pragma once

#include "services/web/LRWebClientManager.h"

class LRUitily;

namespace services::web {

void installUtilityHooks(LRWebClientCollaborators& hooks, LRUitily& utility);
// The hooks the platform answers: the analytics client.
void installPlatformHooks(LRWebClientCollaborators& hooks);

}  // namespace services::web
