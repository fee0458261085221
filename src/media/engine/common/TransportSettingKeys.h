// Setting keys of the media transport (config/media-transport.json), with
// the defaults used when a key is missing.
#pragma once

namespace media::transportkeys {

// direct (UDP), relay (the service's TCP relay), http (the relay through an
// HTTP CONNECT proxy) or socks5 (a SOCKS5 UDP association).
inline constexpr const char* kVia = "/mediaTransport/via";
inline constexpr const char* kViaDefault = "direct";
// The relay's address: [Server] IP and Port of this file, else relayHost.
inline constexpr const char* kRelayIni = "/mediaTransport/relayIni";
inline constexpr const char* kRelayIniDefault = "./RXSocket.ini";
inline constexpr const char* kRelayHost = "/mediaTransport/relayHost";
inline constexpr const char* kRelayHostDefault = "127.0.0.1";
// The proxy in front of the relay (http) or the media server (socks5).
inline constexpr const char* kProxyHost = "/mediaTransport/proxyHost";
inline constexpr const char* kProxyHostDefault = "127.0.0.1";
inline constexpr const char* kProxyPort = "/mediaTransport/proxyPort";
// 0: the usual port of the proxy type, below.
inline constexpr int kProxyPortDefault = 0;
inline constexpr int kSocks5PortDefault = 1080;
inline constexpr int kHttpPortDefault = 8080;
inline constexpr const char* kProxyUser = "/mediaTransport/proxyUser";
// Secret: registered for redaction when read.
inline constexpr const char* kProxyPassword = "/mediaTransport/proxyPassword";

}  // namespace media::transportkeys
