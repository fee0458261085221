// The application's receiver of the base room service (service id 100).
// Every operation runs on the thread that runs the room client's tasks (the
// network thread in this client) and must not block it for long. Texts and
// records live only for the call. Operations have empty bodies, so a
// receiver implements the ones it cares about.
#pragma once

#include <cstdint>

struct RoomMessage5424;

class IBaseProcess {
public:
    virtual ~IBaseProcess() = default;

    // The room connection closed while a room was current.
    virtual void OnConnetAborted() {}
    // Room login answer, success.
    virtual void OnLoginSucc(uint32_t token, uint32_t roomState, int64_t roomProperty, const char* topic,
                             const char* salutatory, const char* roomPassword) {}
    // Room login answer, failure: code 2 for results 1 and 2, 3 for 3, 4 for
    // 4, 1 for 5 and above.
    virtual void OnLoginFailed(int code, const char* reason) {}
    // The server assigned a visitor id to a client without a user id.
    virtual void OnVisitorUserInfo(int64_t visitorId, const char* nickName, uint16_t photoNum) {}
    virtual void OnMessage5424(const RoomMessage5424* message) {}
    virtual void OnMessage5533(int64_t value1, uint32_t value2) {}
};
