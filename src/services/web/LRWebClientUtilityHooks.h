// The hub's hooks that the utility object answers: launch settings, the
// temporary folder, the channel ids and the saved accounts.
#pragma once

#include "services/web/LRWebClientManager.h"

class LRUitily;

namespace services::web {

void installUtilityHooks(LRWebClientCollaborators& hooks, LRUitily& utility);

}  // namespace services::web
