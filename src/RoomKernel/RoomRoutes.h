// Routing of the room message catalogue to the application's receivers: each
// family decodes its ids, applies the "to me" and per-id filters and calls the
// receiver operation with records built for the call. Runs on the task thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

class IBaseProcess;
class IMediaProcess;
class IValueAddedProcess;
class IRoomKernelService;

struct RoomRouteContext {
    IBaseProcess* base = nullptr;
    IMediaProcess* media = nullptr;
    IValueAddedProcess* valueAdded = nullptr;
    IRoomKernelService* session = nullptr;
    // The text that marks a broadcast as a chat verification request.
    std::string verifyPrefix;

    // The client's own user id, fetched once per message.
    int64_t Self();

  private:
    bool haveSelf_ = false;
    int64_t self_ = 0;
};

// Each returns false when the id is not one of its family.
bool RouteUserMessage(uint16_t id, const char* data, int length, RoomRouteContext& ctx);
bool RouteMicMessage(uint16_t id, const char* data, int length, RoomRouteContext& ctx);
bool RouteGiftMessage(uint16_t id, const char* data, int length, RoomRouteContext& ctx);

// The name a user is shown with: the received one (at most 20 bytes), or the
// user id in decimal when it arrived empty.
void UserNameOrId(char (&out)[21], const char* name, int64_t userId);
