// Datagrams carried over one TCP connection to the service's relay, in the
// relay's enciphered frames: bind connects and learns the public address,
// each send is one frame, each receive returns one relayed datagram.
// CUdpByHttpProxy reaches the relay through an HTTP CONNECT tunnel.
//
// The connection is a byte stream: a frame may come in pieces over several
// reads, several frames in one, and empty frames between them; every read
// (the hello's answer included) takes frames from the stream, with a
// deadline. Every wait (connect, hello, receive, a send the relay does not
// take) is a PollWithWake on the socket's wake event, so WakeUp ends it.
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
    // The relay's answer to the hello comes within this.
    static constexpr int kHelloWaitMs = 5000;
    // A frame the relay does not take within this is given up.
    static constexpr int kSendWaitMs = 5000;
    // A receive on a connection the relay closed waits this long (or until
    // woken) before it reports nothing, so its reader does not spin.
    static constexpr int kClosedPauseMs = 100;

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
    // How a read ended.
    enum class ReadEnd { kMessage, kTimedOut, kWoken, kClosed };
    // Reads one relayed message into message within waitMs; its length, 0
    // when none came (*end says why).
    int ReadMessage(std::vector<uint8_t>* message, int waitMs, ReadEnd* end);
    void Adopt(int fd);
    // Waits for the events on the connection, at most ms, or until woken.
    platform::PollResult Wait(short events, int ms);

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
