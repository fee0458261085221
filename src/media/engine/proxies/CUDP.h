// The engine's reference-counted datagram socket object ("UDP" of
// CreateSocketByName). It wraps one concrete socket chosen by the proxy type
// at create time. No lock of its own: the owner creates, binds and closes it
// after the threads that send and receive through it have stopped.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/engine/common/TransportSettings.h"
#include "media/engine/proxies/CProxiedSocket.h"
#include "media/engine/sockets/CUDPSocket.h"
#include "media/engine/sockets/SocketErrors.h"

class IUDP {
  public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual int SetProxyType(unsigned short type) = 0;
    virtual int SetProxyInfo(const char* host, unsigned short port, const char* user,
                             const char* password) = 0;
    // Where the relay transports (proxy types 6 and 7) find the relay; the
    // shipped location unless set. Before Create, like the proxy settings;
    // 1 when taken.
    virtual int SetRelayLocation(const media::RelayLocation&) { return 0; }
    virtual int Create() = 0;
    virtual int Reserved() = 0;
    virtual int Bind(const char* address, unsigned short port) = 0;
    virtual int SendTo(const void* data, int length, const char* host, unsigned short port) = 0;
    virtual int SendTo(const void* data, int length, uint32_t address, unsigned short port) = 0;
    virtual int SendToDirect(const void* data, int length, const char* host,
                             unsigned short port) = 0;
    virtual int SendToDirect(const void* data, int length, uint32_t address,
                             unsigned short port) = 0;
    // address needs 16 bytes. *size: buffer size in, datagram length out.
    virtual int RecvFrom(void* buffer, int* size, char* address, unsigned short* port,
                         unsigned short* direct) = 0;
    virtual int RecvFrom(void* buffer, int* size, uint32_t* address, unsigned short* port,
                         unsigned short* direct) = 0;
    virtual int SetSockOpt(int level, int name, const void* value, int length) = 0;
    virtual int Close() = 0;
    virtual int Destroy() = 0;
    virtual int SetTimeout(int ms) = 0;
    virtual int GetTimeout() = 0;
    virtual int GetError() = 0;
    virtual const char* GetBindAddress() = 0;
    virtual unsigned short GetReservedValue() = 0;
    virtual const char* GetPeerAddress() = 0;
    virtual unsigned short GetPeerPort() = 0;
    virtual unsigned short GetPort() = 0;
    virtual int IsBound() = 0;
    virtual const char* GetLocalAddress(int index) = 0;
    virtual int GetLocalAddressCount() = 0;
    virtual const char* GetHostName() = 0;
    virtual const char* GetLocalAddressText() = 0;
    virtual unsigned short GetBindPort() = 0;
    virtual int IsSocks5Alive() = 0;
    virtual int Reserved2() = 0;
    virtual int HasSocket() = 0;
    // Wakes a thread waiting in RecvFrom so that it can see a stop request.
    virtual void WakeUp() = 0;
    // Moves a bound plain socket to one local address (its port may change);
    // 0 when not moved. Senders must be held off meanwhile and a waiting
    // receiver woken afterwards.
    virtual int Rebind(const char*) { return 0; }
    // Receives up to count datagrams after one wait (see
    // CUDPSocket::RecvBatch); *direct applies to all of them. The number of
    // entries filled, 0 when nothing came.
    // This form takes one datagram through the text receive.
    virtual int RecvBatch(UdpDatagram* out, int count, unsigned short* direct);
    // True when datagrams queue in the kernel and RecvBatch takes many of
    // them at once; false for a transport that hands them over one by one.
    virtual bool ReadsInBatches() { return false; }
    // Reads a socket option of the datagram socket below; 0 when there is none.
    virtual int GetSockOpt(int, int, void*, int*) { return 0; }

  protected:
    virtual ~IUDP() = default;
};

class CSocks5Udp;

class CUDP final : public CProxiedSocket<IUDP> {
  public:
    CUDP();

    int Create() override;
    int Reserved() override { return 1; }
    int Bind(const char* address, unsigned short port) override;
    int SendTo(const void* data, int length, const char* host, unsigned short port) override;
    int SendTo(const void* data, int length, uint32_t address, unsigned short port) override;
    int SendToDirect(const void* data, int length, const char* host, unsigned short port) override;
    int SendToDirect(const void* data, int length, uint32_t address, unsigned short port) override;
    int RecvFrom(void* buffer, int* size, char* address, unsigned short* port,
                 unsigned short* direct) override;
    int RecvFrom(void* buffer, int* size, uint32_t* address, unsigned short* port,
                 unsigned short* direct) override;
    int SetSockOpt(int level, int name, const void* value, int length) override;
    int GetSockOpt(int level, int name, void* value, int* length) override;
    int RecvBatch(UdpDatagram* out, int count, unsigned short* direct) override;
    bool ReadsInBatches() override;
    int Close() override;
    int Destroy() override;
    int SetTimeout(int ms) override;
    const char* GetBindAddress() override { return bindAddress_.c_str(); }
    unsigned short GetReservedValue() override { return 0; }
    const char* GetPeerAddress() override;
    unsigned short GetPeerPort() override { return peerPort_; }
    unsigned short GetPort() override { return proxyPort_; }
    int IsBound() override { return bound_ ? 1 : 0; }
    const char* GetLocalAddress(int index) override;
    int GetLocalAddressCount() override { return static_cast<int>(localAddresses_.size()); }
    const char* GetHostName() override { return hostName_.c_str(); }
    const char* GetLocalAddressText() override { return localAddress_.c_str(); }
    unsigned short GetBindPort() override { return bindPort_; }
    int IsSocks5Alive() override;
    int Reserved2() override;
    int HasSocket() override;
    void WakeUp() override;
    int Rebind(const char* address) override;

  private:
    ~CUDP() override;
    bool NeedsBound();
    int SocksSent(int result);
    void ReadHostAddresses();

    std::unique_ptr<CUDPSocket> socket_;
    CSocks5Udp* socks5_ = nullptr;  // socket_ itself for proxy type 2
    std::string bindAddress_;
    // Written by the receiving thread only. The last sender's address as
    // text is made when asked (on that thread too), not for every batch.
    char peerAddress_[16] = {};
    uint32_t peerIp_ = 0;  // network order
    bool peerTextOwed_ = false;
    unsigned short peerPort_ = 0;
    std::string hostName_;
    std::vector<std::string> localAddresses_;
    std::string localAddress_;
    unsigned short bindPort_ = 0;
};
