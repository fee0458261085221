// The message catalogue beyond the login phase: each id decoded with its
// record and handed to its receiver operation. Ids not listed here are
// dropped without a trace.
#include <cinttypes>
#include <cstdio>

#include "RoomKernel/CRoomKernel.h"
#include "RoomKernel/RoomKernelSettingKeys.h"
#include "RoomKernel/RoomRoutes.h"
#include "platform/foundation/Settings.h"

int64_t RoomRouteContext::Self() {
    if (!haveSelf_) {
        self_ = session ? session->GetUserInfo().miUserId : 0;
        haveSelf_ = true;
    }
    return self_;
}

void UserNameOrId(char (&out)[21], const char* name, int64_t userId) {
    const size_t n = name ? strnlen(name, 20) : 0;
    if (n == 0) {
        std::snprintf(out, sizeof out, "%" PRId64, userId);
        return;
    }
    std::memcpy(out, name, n);
    out[n] = 0;
}

bool CRoomKernel::RouteCatalogue(uint16_t id, const char* data, int length) {
    RoomRouteContext ctx;
    ctx.base = m_pBaseProcess.load();
    ctx.media = m_pMediaProcess.load();
    ctx.valueAdded = m_pValueAddedProcess.load();
    ctx.session = this;
    if (id == 5360)
        ctx.verifyPrefix = m_settings.getString(roomkernel::keys::kChatVerifyPrefix,
                                                roomkernel::keys::kChatVerifyPrefixDefault);
    return RouteUserMessage(id, data, length, ctx) || RouteMicMessage(id, data, length, ctx) ||
           RouteGiftMessage(id, data, length, ctx);
}
