// A stream socket to a destination reached through an HTTP proxy and the
// service's relay: CONNECT to the relay through the proxy, then one framed
// connect-onwards message naming the destination and one framed answer.
// From then on the connection carries the stream itself, unframed and in
// the clear, like a plain socket's.
//
// Threads: connect on the owner's thread; WakeUp() from any thread ends its
// waits at once. Sends and receives as for CTCPSocket.
#pragma once

#include <cstdint>
#include <vector>

#include "media/engine/proxies/HttpProxyTunnel.h"
#include "media/engine/sockets/CTCPSocket.h"

class CBlowfish;

class CTcpByHttpProxy : public CTCPSocket {
  public:
    // The proxy's host, port and credentials.
    int SetProxyInfo(const char* host, uint16_t port, const char* user,
                     const char* password) override;
    // Where Connect finds the relay; before Connect, on the owner's thread.
    void SetRelayLocation(const media::RelayLocation& relay) { relay_ = relay; }
    // 1 when the relay has connected onwards to host:port; 0 closes the socket.
    int Connect(const char* host, uint16_t port) override;
    int Reserved() { return 0; }

    // Reads the relay's answer to connect-onwards from the bytes of one
    // receive: 1 when a frame reads and its second byte is 1. *rest receives
    // what came behind the frame (the start of the stream). cipher: null for
    // the shared-key cipher.
    static int ReadConnectAnswer(const uint8_t* data, int length, std::vector<uint8_t>* rest,
                                 const CBlowfish* cipher = nullptr);
    // The connect-onwards message: by address for dotted text, else by name
    // (empty for a name longer than 255 bytes).
    static std::vector<uint8_t> ConnectMessage(const char* host, uint16_t port);

  private:
    int Fail();

    STRU_HTTP_PROXY proxy_;
    media::RelayLocation relay_;  // the owner's thread
};
