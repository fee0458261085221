// What the engine's reference-counted socket objects (CTCP, CUDP) share: the
// count, the proxy and relay settings taken before Create, the state flags,
// the time-out and the last error. No lock: the owner sets them up before
// the threads that use the socket start.
#pragma once

#include <atomic>
#include <string>

#include "media/engine/common/TransportSettings.h"
#include "media/engine/sockets/SocketErrors.h"

template <class Interface>
class CProxiedSocket : public Interface {
  public:
    int AddRef() override { return ++refs_; }
    int Release() override {
        const int n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    int SetProxyType(unsigned short type) override {
        if (!Settable()) return 0;
        proxyType_ = type;
        return 1;
    }
    // Texts are cut to 256 bytes; a null user or password keeps the one set.
    int SetProxyInfo(const char* host, unsigned short port, const char* user,
                     const char* password) override {
        if (!Settable()) return 0;
        proxyHost_ = Cut(host);
        proxyPort_ = port;
        if (user) proxyUser_ = Cut(user);
        if (password) proxyPassword_ = Cut(password);
        return 1;
    }
    int SetRelayLocation(const media::RelayLocation& relay) override {
        if (!Settable()) return 0;
        relay_ = relay;
        return 1;
    }
    int GetTimeout() override { return timeoutMs_; }
    int GetError() override { return error_; }

  protected:
    CProxiedSocket() = default;
    ~CProxiedSocket() override = default;

    // The settings are taken before Create only.
    bool Settable() {
        if (!created_) return true;
        error_ = kSocketAlreadyCreated;
        return false;
    }
    static std::string Cut(const char* text) {
        return text ? std::string(text).substr(0, 256) : std::string();
    }

    std::atomic<int> refs_{1};
    bool created_ = false;
    std::atomic<bool> bound_{false};
    std::atomic<unsigned char> error_{kSocketOk};
    unsigned short proxyType_ = kProxyNone;
    std::string proxyHost_;
    unsigned short proxyPort_ = 1080;
    std::string proxyUser_;
    std::string proxyPassword_;
    media::RelayLocation relay_;
    int timeoutMs_ = 2000;
};
