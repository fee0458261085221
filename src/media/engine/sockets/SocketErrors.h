// Last-error codes of the engine's socket objects.
#pragma once

enum SocketError : unsigned char {
    kSocketOk = 0,
    kSocketOptionFailed = 4,  // also a SOCKS5 request that failed otherwise
    kSocketAlreadyCreated = 5,
    kSocketNotCreated = 6,
    kSocketAlreadyBound = 7,
    kSocketNotBound = 8,
    kSocks5Unreachable = 9,
    kSocks5BadServer = 10,
    kSocks5RelaySendFailed = 19,
    kSocks5NotAllowed = 23,
    kSocks5BadVersion = 24,
};

// Proxy type codes chosen before a socket object is created.
enum ProxyType : unsigned short {
    kProxyNone = 0,
    kProxySocks5 = 2,
    kProxyHttpRelay = 6,
    kProxyTcpRelay = 7,
};
