// What the media-server session and the mic slots use of the endpoint. The
// endpoint (CEndPoint) implements it; the session's tests put a recording
// stand-in in its place.
#pragma once

#include <cstdint>

// Control packets (payload types 104 and 106) handed to the session:
// (context, payload, payload length, number, source address, source port,
// direct flag, payload type). number is the payload length for 104 and the
// packet's RTP sequence number for 106.
using MediaControlCallback = int (*)(void* context, const uint8_t* payload, int length, int number,
                                     const char* address, uint16_t port, int direct,
                                     int payloadType);

struct STRU_PROXY_INFO;

class IMediaEndPoint {
  public:
    virtual ~IMediaEndPoint() = default;
    virtual int IsOpened() = 0;
    virtual int AddTerminal(int64_t terminalId) = 0;
    virtual int SetTerminalAddress(int64_t terminalId, const char* address, uint16_t port,
                                   int direct) = 0;
    virtual int RemoveTerminal(int64_t terminalId) = 0;
    virtual void SetControlCallback(MediaControlCallback fn, void* context) = 0;
    virtual void SetProxy(uint8_t type, const char* host, uint16_t port, const char* user,
                          const char* password) = 0;
    // Datagrams from this server are taken although it is no terminal (a
    // server being joined).
    virtual void AllowPeer(const char* address, uint16_t port) = 0;
    // A control record, acknowledged and resent by the transfer: nonzero when
    // handed to it.
    virtual int SendControl(const char* address, uint16_t port, int direct, const void* data,
                            int length, int repeat, int tries) = 0;
};

// The proxy settings a caller may give with the join.
struct STRU_PROXY_INFO {
    uint8_t mbyProxyType = 0;
    char mszHost[21] = {};
    uint16_t musPort = 0;
    char mszUser[128] = {};
    char mszPassword[50] = {};
};
