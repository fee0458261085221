// Datagrams carried over one TCP connection to the service's relay, in the
// relay's enciphered frames: bind connects and learns the public address,
// each send is one frame, each receive returns one relayed datagram.
// CUdpByHttpProxy reaches the relay through an HTTP CONNECT tunnel.
//
// Threads: as CUDPSocket; frames from several senders never interleave.
#pragma once

#include <string>

#include "media/engine/proxies/CRelayFrameCodec.h"
#include "media/engine/proxies/HttpProxyTunnel.h"
#include "media/engine/sockets/CUDPSocket.h"
#include "platform/foundation/Mutex.h"

// The relay's messages (integers little-endian, addresses in network order).
namespace relaymsg {
std::vector<uint8_t> Hello(uint32_t ownAddress);
std::vector<uint8_t> ConnectByAddress(uint32_t address, uint16_t port);
std::vector<uint8_t> ConnectByName(const std::string& host, uint16_t port);
std::vector<uint8_t> SendToAddress(uint32_t address, uint16_t port, const void* data, int length);
std::vector<uint8_t> SendToName(const std::string& host, uint16_t port, const void* data,
                                int length);
}  // namespace relaymsg

class CUdpSocketByTcp : public CUDPSocket {
  public:
    CUdpSocketByTcp();
    ~CUdpSocketByTcp() override;

    int Create() override;
    int SetProxyInfo(const char* host, uint16_t port, const char* user,
                     const char* password) override;
    // Where Bind finds the relay; before Bind, on the owner's thread.
    void SetRelayLocation(const media::RelayLocation& relay) { relay_ = relay; }
    // Connects to the relay and says hello; *port receives the public port.
    int Bind(const char* address, uint16_t* port) override;
    int Reserved() override { return 0; }
    int SendTo(const char* host, uint16_t port, const void* data, int length) override;
    int SendTo(uint32_t address, uint16_t port, const void* data, int length) override;
    int RecvFrom(char* address, uint16_t* port, void* buffer, int size) override;
    int RecvFrom(uint32_t* address, uint16_t* port, void* buffer, int size) override;
    bool IsPlain() const override { return false; }

    const std::string& PublicAddress() const { return publicAddress_; }

  protected:
    // Says hello over the connected descriptor and reads the answer.
    int Hello(uint16_t* port);
    int SendMessage(const std::vector<uint8_t>& message);
    // Reads one relayed message into message; its length, 0 when none came.
    int ReadMessage(std::vector<uint8_t>* message);
    void Adopt(int fd);

    media::RelayLocation relay_;  // the owner's thread
    CRelayFrameCodec codec_;
    platform::Mutex sendMutex_;
    std::string publicAddress_;
};

class CUdpByHttpProxy : public CUdpSocketByTcp {
  public:
    int Create() override;
    int SetProxyInfo(const char* host, uint16_t port, const char* user,
                     const char* password) override;
    int Bind(const char* address, uint16_t* port) override;

  private:
    STRU_HTTP_PROXY proxy_;
};
