// The HTTP CONNECT tunnel through which the relay transports reach the
// relay: connect to the proxy, send the CONNECT request with basic
// authorisation, read the status. Each step runs on the caller's thread
// with bounded waits.
#pragma once

#include <cstdint>
#include <string>

#include "media/engine/common/TransportSettings.h"
#include "platform/foundation/WakeEvent.h"

struct STRU_HTTP_PROXY {
    char host[64] = {};
    uint16_t port = 0;
    char user[128] = {};
    char password[128] = {};
};

void SetHttpProxy(STRU_HTTP_PROXY* record, const char* host, uint16_t port, const char* user,
                  const char* password);

// Standard Base64 on one line (a header value must not break).
std::string Base64Encode(const std::string& data);
// The request text exactly as sent.
std::string HttpConnectRequest(const STRU_HTTP_PROXY& record, const char* host, uint16_t port);

// Every wait below also ends, as a failure, when wake (none when null) is
// signalled; the wake-up is left for the owner to drain.

// A blocking TCP connection to host:port, waited for at most waitMs; -1 on failure.
int ConnectTcp(const char* host, uint16_t port, int waitMs,
               const platform::WakeEvent* wake = nullptr);
// 1 when connected; *fd receives the descriptor.
int HttpProxyConnect(const STRU_HTTP_PROXY& record, int* fd,
                     const platform::WakeEvent* wake = nullptr);
// 1 when the whole request was sent.
int HttpProxySendConnect(const STRU_HTTP_PROXY& record, int fd, const char* host, uint16_t port);
// The status code of the answer, 0 when nothing usable arrived within 5 s.
int HttpProxyReadAnswer(int fd, const platform::WakeEvent* wake = nullptr);

// Where the relay is: "IP" and "Port" of section "Server" in the relay's
// configuration file, else relay.host and defaultPort.
void ReadRelayAddress(const media::RelayLocation& relay, uint16_t defaultPort, std::string* host,
                      uint16_t* port);
