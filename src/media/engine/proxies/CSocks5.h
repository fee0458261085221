// SOCKS5 (RFC 1928) with the user name and password method (RFC 1929): the
// negotiation over a control connection, and the UDP association that wraps
// each datagram in the UDP request header and sends it to the server's
// relay port. The server must be given as a dotted IPv4 address.
//
// Threads: negotiation on the owner's thread; sends and receives of an
// association as for CUDPSocket.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/engine/sockets/CUDPSocket.h"
#include "platform/foundation/WakeEvent.h"

class CSocks5 {
  public:
    enum Command : uint8_t { kConnect = 1, kBind = 2, kUdpAssociate = 3 };

    void SetServer(int version, const char* address, uint16_t port, const char* user,
                   const char* password);
    // Connects *fd (replacing it) to the server and runs the request for
    // destination:port. 1 on success; else Error() tells why (0 when the
    // server did not answer in time).
    int Negotiate(int* fd, uint8_t command, const std::string& destination, uint16_t port);
    // Reads one reply (a request's, or the second of a BIND). 1 on success.
    // Bytes that came behind the reply in the same read (a BIND peer that
    // speaks at once) are kept for TakeLeftover().
    int ReadReply(int fd);
    // The same for a reply already read (n bytes at r).
    int ParseReply(const uint8_t* r, int n);
    std::vector<uint8_t> TakeLeftover() { return std::move(leftover_); }
    // The address of the last successful reply: dotted text, or the name.
    const std::string& ReplyAddress() const { return replyAddress_; }

    // Every wait of the negotiation also ends, as a failure without an
    // error code, when this event is signalled (null: none). The owner's
    // event outlives this object.
    void SetWakeEvent(const platform::WakeEvent* wake) { wake_ = wake; }

    unsigned char Error() const { return error_; }
    uint16_t RelayPort() const { return relayPort_; }
    const std::string& ServerAddress() const { return server_; }
    const std::string& LocalAddress() const { return localAddress_; }
    uint16_t LocalPort() const { return localPort_; }

    // The request (and UDP header) address: type 1 for a dotted IPv4
    // address, else type 3 with the name. Empty for names above 255 bytes.
    static std::vector<uint8_t> Address(const std::string& destination, uint16_t port);

  private:
    std::string server_;
    uint16_t serverPort_ = 1080;
    std::string user_, password_;
    int version_ = 5;
    uint16_t relayPort_ = 0;
    std::string localAddress_;
    uint16_t localPort_ = 0;
    unsigned char error_ = 0;
    const platform::WakeEvent* wake_ = nullptr;
    std::string replyAddress_;
    std::vector<uint8_t> leftover_;
};

class CSocks5Udp : public CUDPSocket {
  public:
    CSocks5Udp();
    ~CSocks5Udp() override;

    // Opens the UDP socket and the control socket.
    int Create() override;
    // The server, its port and the credentials.
    int SetProxyInfo(const char* host, uint16_t port, const char* user,
                     const char* password) override;
    // Binds the datagram socket and opens the association; *port receives
    // the server's relay port.
    int Bind(const char* address, uint16_t* port) override;
    int SendTo(const char* host, uint16_t port, const void* data, int length) override;
    int SendTo(uint32_t address, uint16_t port, const void* data, int length) override;
    int RecvFrom(char* address, uint16_t* port, void* buffer, int size) override;
    int RecvFrom(uint32_t* address, uint16_t* port, void* buffer, int size) override;
    bool IsPlain() const override { return false; }

    // Past the relay, straight to the destination; -1 when the control
    // connection is gone, 0 for an unresolved name.
    int SendDirect(const char* host, uint16_t port, const void* data, int length);
    int SendDirect(uint32_t address, uint16_t port, const void* data, int length);
    // A receive that also says whether the datagram came past the relay.
    // Text form: 0 on failure; value form: -1 on failure (and for a relayed
    // datagram that names its source by host name).
    int Receive(char* address, uint16_t* port, void* buffer, int size, uint16_t* direct);
    int Receive(uint32_t* address, uint16_t* port, void* buffer, int size, uint16_t* direct);
    // The control connection is still open.
    bool IsAlive();
    void CloseAll();

    CSocks5& Socks() { return socks_; }
    const std::string& BoundAddress() const { return boundAddress_; }

  private:
    int SendRelayed(const std::vector<uint8_t>& header, const void* data, int length);

    CSocks5 socks_;
    int control_ = -1;
    uint32_t serverAddress_ = 0;
    std::string boundAddress_;
};
