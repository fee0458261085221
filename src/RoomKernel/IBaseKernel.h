// The base room service (service id 100) as the application calls it.
// Texts are zero-terminated GB 18030.
#pragma once

#include <cstdint>

class IBaseKernel {
public:
    virtual ~IBaseKernel() = default;

    // The client version text, the client flag byte and the product id of
    // the room login ("2.41.390", 0 and 19 in this client).
    virtual void SetClientInfo(const char* version, uint8_t flag, uint8_t productId) = 0;
    // Stores the room password and the device id, then enters the room (the
    // connection opens and the login follows). 0 when no session is bound or
    // the connection could not be started; 1 otherwise, also when the room
    // is current already (then nothing more happens).
    virtual int LoginRoom(uint32_t roomId, const char* host, unsigned short port, const char* roomPassword,
                          const char* deviceId) = 0;
    // Leaves the room when it is the current one: its connection closes; no
    // message goes to the server.
    virtual void LogoutRoom(uint32_t roomId) = 0;
};
