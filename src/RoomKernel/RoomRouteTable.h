// The room catalogue's routes: one Decode for every record (the record's own
// coder, CPackStream or Dp), and tables that name, for each message id, the
// record it carries and the receiver it goes to. A family file defines one
// Deliver(receiver, record, context) per record, as a static function at
// file scope (found by argument lookup), and lists Route<Record, Receiver>()
// in its table. A message whose receiver is not set is not decoded.
#pragma once

#include <cstdint>
#include <memory>

#include "RoomKernel/RoomRoutes.h"
#include "platform/foundation/Log.h"

class IBaseProcess;
class IMediaProcess;
class IValueAddedProcess;

namespace roomroutes {

// The record decoded from the message's bytes, or null (dropped: a text that
// passes its field, or a Dp record that does not read whole).
template <class R>
std::unique_ptr<R> Decode(const char* data, int length) {
    auto r = std::make_unique<R>();
    if constexpr (requires { r->UnpackMessage(data, length); }) {
        if (r->UnpackMessage(data, length) < 0) {
            RC_LOGW(
                "CRoomKernel::DealInner message %u of %d bytes dropped: a text passes its field",
                unsigned(R::kMessageId), length);
            if constexpr (requires { r->Clean(); }) r->Clean();
            return nullptr;
        }
    } else {
        if (!r->Decode(data, uint32_t(length))) return nullptr;
    }
    return r;
}

template <class Receiver>
Receiver* ReceiverIn(RoomRouteContext& ctx);
template <>
inline IBaseProcess* ReceiverIn<IBaseProcess>(RoomRouteContext& ctx) {
    return ctx.base;
}
template <>
inline IMediaProcess* ReceiverIn<IMediaProcess>(RoomRouteContext& ctx) {
    return ctx.media;
}
template <>
inline IValueAddedProcess* ReceiverIn<IValueAddedProcess>(RoomRouteContext& ctx) {
    return ctx.valueAdded;
}

struct Route {
    uint16_t id;
    void (*handle)(const char* data, int length, RoomRouteContext& ctx);
};

template <class R, class Receiver>
constexpr Route To() {
    return {R::ID, [](const char* data, int length, RoomRouteContext& ctx) {
                Receiver* to = ReceiverIn<Receiver>(ctx);
                if (!to) return;
                if (auto r = Decode<R>(data, length)) Deliver(to, *r, ctx);
            }};
}

// Runs the route of id from the table; false when the table has none.
template <size_t N>
bool Dispatch(const Route (&table)[N], uint16_t id, const char* data, int length,
              RoomRouteContext& ctx) {
    for (const Route& route : table) {
        if (route.id != id) continue;
        route.handle(data, length, ctx);
        return true;
    }
    return false;
}

}  // namespace roomroutes
