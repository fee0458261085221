// The transfer as the endpoint holds it: makes the "UDP" socket object,
// opens the core on it and forwards sends and buffer requests. Opened,
// stopped and closed on the owner's thread; sends from any engine thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "media/engine/transfer/CRXTransfer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"

class IUDP;
class RtpPacketBuffer;
namespace media {
struct TransportSettings;
}

class ITransfer {
  public:
    virtual ~ITransfer() = default;
    virtual uint16_t GetLocalPort() = 0;
    virtual const char* GetLocalAddress() = 0;
    virtual void RaiseEvent(int code, void* data) = 0;
    virtual int SendRtpPacket(const char* address, uint16_t port, uint16_t direct,
                              const uint8_t* packet, int length) = 0;
    virtual int SendControl(const char* address, uint16_t port, uint16_t direct, const void* data,
                            int length, int repeat, int tries) = 0;
    virtual int SendRaw(const void* data, int length, const char* address, uint16_t port,
                        uint16_t direct) = 0;
    virtual int AddTerminal(int64_t id) = 0;
    virtual int SetTerminalAddress(int64_t id, const char* address, uint16_t port,
                                   uint16_t direct) = 0;
    virtual int RemoveTerminal(int64_t id) = 0;
    // mode 2: keep the window but do not deliver.
    virtual int CreateReceiveBuffer(int64_t terminalId, uint32_t channelId, uint8_t mediaType,
                                    int ringSize, uint8_t mode) = 0;
    virtual int DeleteReceiveBuffer(uint32_t channelId) = 0;
    virtual int CreateSendBuffer(uint32_t channelId, uint8_t mediaType, int ringSize) = 0;
    virtual int DeleteSendBuffer(uint32_t channelId) = 0;
    virtual int NodeNotice(int a, int b) = 0;
    virtual void SetEventCallback(TransferEventCallback fn, void* context) = 0;
    virtual uint16_t GetSocketPort() = 0;
};

class CTransfer final : public ITransfer {
  public:
    // The transport (direct, relay or a proxy) is chosen from settings as it
    // opens, unless SetProxyInfo chose one; where the relay is, always from
    // settings.
    explicit CTransfer(platform::Clock& clock = platform::steadyClock(),
                       const platform::Settings& settings = platform::Settings::instance());
    ~CTransfer() override;
    CTransfer(const CTransfer&) = delete;
    CTransfer& operator=(const CTransfer&) = delete;

    uint16_t GetLocalPort() override;
    const char* GetLocalAddress() override;
    void RaiseEvent(int code, void* data) override;
    int SendRtpPacket(const char* address, uint16_t port, uint16_t direct, const uint8_t* packet,
                      int length) override;
    int SendControl(const char* address, uint16_t port, uint16_t direct, const void* data,
                    int length, int repeat, int tries) override;
    int SendRaw(const void* data, int length, const char* address, uint16_t port,
                uint16_t direct) override;
    int AddTerminal(int64_t id) override;
    int SetTerminalAddress(int64_t id, const char* address, uint16_t port,
                           uint16_t direct) override;
    int RemoveTerminal(int64_t id) override;
    int CreateReceiveBuffer(int64_t terminalId, uint32_t channelId, uint8_t mediaType, int ringSize,
                            uint8_t mode) override;
    int DeleteReceiveBuffer(uint32_t channelId) override;
    int CreateSendBuffer(uint32_t channelId, uint8_t mediaType, int ringSize) override;
    int DeleteSendBuffer(uint32_t channelId) override;
    int NodeNotice(int a, int b) override;
    void SetEventCallback(TransferEventCallback fn, void* context) override;
    uint16_t GetSocketPort() override;

    int SendRtpPacket(const char* address, uint16_t port, uint16_t direct,
                      const RtpPacketBuffer& packet);

    // Before open. User and password only when given.
    void SetProxyInfo(uint8_t type, const char* host, uint16_t port, const char* user,
                      const char* password);
    // Must precede the open.
    void SetDataCallback(TransferDataCallback fn, void* context);
    // Must precede the open; media then goes here, a receive pass's run at a
    // time, not to the data callback.
    void SetMediaCallback(TransferMediaCallback fn, void* context);
    // Binds the first free port of port .. port + 49 (4410 when port is 0).
    // Through a proxy or the relay the system chooses the local port and one
    // bind is tried: its failure is the proxy's (refused, wrong credentials,
    // not there), and kOpenProxyFailed says that no other port would help.
    static constexpr int kOpenProxyFailed = -1;
    int Open(const char* localAddress, uint16_t port);
    // Moves the socket from every interface to the local address that routes
    // to this server, once, before anything goes to it (its port changes: a
    // datagram still on the way to the old one is lost). Nothing to move
    // through a proxy or the relay. 1 when moved.
    int BindToward(const char* address, uint16_t port);
    // Ends the timer and receive threads and closes the socket.
    void Stop();
    // Stops, frees the core and releases the socket.
    void Close();
    IUDP* Socket() { return socket_; }
    // The receive buffer asked of the system: three mics' key frames at the
    // largest picture the engine takes (1920x1088, a compressed frame up to a
    // quarter of its 24-bit size) arriving together must all fit.
    static constexpr int kReceiveBufferBytes = 3 * (1920 * 1088 * 3 / 4);
    // What the system granted for the receive buffer (bytes of payload room
    // it reports), 0 when not open.
    int ReceiveBufferBytes();
    int P2PConnect(int kind, int value);
    void SetNodeFlag(int value);
    void SetStoredValues(int a, int b) {
        storedA_ = a;
        storedB_ = b;
    }
    int TransferValue() { return 1; }
    int SetTransferMode(int) { return 1; }

    CRXTransfer* Core() { return core_.get(); }

  private:
    platform::Clock& clock_;
    const platform::Settings& settings_;
    std::unique_ptr<CRXTransfer> core_;
    IUDP* socket_ = nullptr;
    TransferDataCallback dataCallback_ = nullptr;
    void* dataContext_ = nullptr;
    TransferMediaCallback mediaCallback_ = nullptr;
    void* mediaContext_ = nullptr;
    TransferEventCallback eventCallback_ = nullptr;
    void* eventContext_ = nullptr;
    void ApplyTransportSetting(const media::TransportSettings& t);
    static void SizeReceiveBuffer(IUDP* socket);
    static int GrantedReceiveBuffer(IUDP* socket);
    uint8_t proxyType_ = 0;
    std::string proxyHost_;
    uint16_t proxyPort_ = 0;
    std::string proxyUser_;
    std::string proxyPassword_;
    int storedA_ = 0;
    int storedB_ = 0;
    bool boundToward_ = false;  // owner's thread
};
