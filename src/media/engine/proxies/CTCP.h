// The engine's reference-counted stream socket object ("TCP" of
// CreateSocketByName). It wraps a plain socket, a socket through an HTTP
// proxy and the relay (proxy type 6) or a SOCKS5 socket (type 2). Nothing in
// the receive path creates one. No lock of its own, like CUDP: the owner
// creates, connects and closes it; Close() and WakeUp() from another thread
// end a wait in progress (a connect through a proxy that went silent).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "media/engine/common/TransportSettings.h"
#include "media/engine/proxies/CProxiedSocket.h"
#include "media/engine/proxies/CSocks5Tcp.h"
#include "media/engine/sockets/CTCPSocket.h"
#include "media/engine/sockets/SocketErrors.h"

class ITCP {
  public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual int SetProxyType(unsigned short type) = 0;
    virtual int SetProxyInfo(const char* host, unsigned short port, const char* user,
                             const char* password) = 0;
    // Where proxy type 6 finds the relay; the shipped location unless set.
    // Before Create, like the proxy settings; 1 when taken.
    virtual int SetRelayLocation(const media::RelayLocation&) { return 0; }
    virtual int Create(unsigned short type, const char* host, unsigned short port, const char* user,
                       const char* password) = 0;
    virtual int Bind(const char* address, unsigned short* port) = 0;
    virtual int Accept() = 0;
    virtual int Connect(const char* host, unsigned short* port) = 0;
    virtual int Send(const void* data, int length) = 0;
    virtual int Receive(void* buffer, int size) = 0;
    virtual int Close() = 0;
    virtual int Destroy() = 0;
    virtual int SetTimeout(int ms) = 0;
    virtual int GetTimeout() = 0;
    virtual int GetError() = 0;
    virtual const char* GetLocalAddress() = 0;
    virtual unsigned short GetLocalPort() = 0;
    virtual const char* GetPeerAddress() = 0;
    virtual unsigned short GetPeerPort() = 0;
    virtual int EstabishConnection() = 0;
    virtual int SetSockOpt(int level, int name, const void* value, int length) = 0;
    virtual int Descriptor() = 0;
    virtual void Reset() = 0;
    virtual int ErrorFromState() = 0;
    virtual void WakeUp() = 0;

  protected:
    virtual ~ITCP() = default;
};

class CTCP final : public CProxiedSocket<ITCP> {
  public:
    CTCP();

    int Create(unsigned short type, const char* host, unsigned short port, const char* user,
               const char* password) override;
    int Bind(const char* address, unsigned short* port) override;
    int Accept() override;
    int Connect(const char* host, unsigned short* port) override;
    int Send(const void* data, int length) override;
    int Receive(void* buffer, int size) override;
    int Close() override;
    int Destroy() override;
    int SetTimeout(int ms) override;
    const char* GetLocalAddress() override { return localAddress_.c_str(); }
    unsigned short GetLocalPort() override { return localPort_; }
    const char* GetPeerAddress() override { return peerAddress_.c_str(); }
    unsigned short GetPeerPort() override { return peerPort_; }
    int EstabishConnection() override { return established_ ? 1 : 0; }
    int SetSockOpt(int level, int name, const void* value, int length) override;
    int Descriptor() override;
    void Reset() override;
    int ErrorFromState() override;
    void WakeUp() override;

  private:
    ~CTCP() override;
    int Fail();
    bool HasSocket() const { return socket_ || socks5_; }

    std::unique_ptr<CTCPSocket> socket_;  // plain, or through the HTTP proxy
    std::unique_ptr<CSocks5Tcp> socks5_;  // proxy type 2
    std::string localAddress_;
    unsigned short localPort_ = 0;
    std::string peerAddress_;
    unsigned short peerPort_ = 0;
    bool established_ = false;
};
