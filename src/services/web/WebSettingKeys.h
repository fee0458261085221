// Setting keys of the web area (config/web.json) and their defaults. Every
// role of the service's HTTP interfaces is one full base: scheme, host and
// port, no path. The defaults point at the local service's web stand-in; the
// hall-information and media-server-address roles keep their fixed ports.
#pragma once

#include <cstdint>

namespace services::web::keys {

// The stand-in's port in the local service, and the extra ports it also
// listens on (so the fixed-port roles reach it).
inline constexpr const char* kStandinPort = "/web/port";
inline constexpr int64_t kStandinPortDefault = 8080;
inline constexpr const char* kStandinExtraPorts = "/web/extraPorts";

// Time-out of a hub request, in milliseconds of the main loop's clock.
inline constexpr const char* kRequestTimeoutMs = "/web/requestTimeoutMs";
inline constexpr int64_t kRequestTimeoutMsDefault = 10000;

// Largest answer body read, in bytes: a transfer whose body (announced or
// received) passes it is stopped and reported as a failure.
inline constexpr const char* kMaxAnswerBytes = "/web/maxAnswerBytes";
inline constexpr int64_t kMaxAnswerBytesDefault = int64_t(8) << 20;

// The analytics client's application key (24 hexadecimal digits).
inline constexpr const char* kAnalyticsKey = "/web/analyticsKey";
inline constexpr const char* kAnalyticsKeyDefault = "5f1d2e3c4b5a69788796a5b4";

// Host bases, one per role: "/web/hosts/<role name>" (see WebHosts.h).
inline constexpr const char* kHostsPrefix = "/web/hosts/";
inline constexpr const char* kDefaultBase = "http://127.0.0.1:8080";
inline constexpr const char* kMobileHallInfoDefault = "http://127.0.0.1:18010";
inline constexpr const char* kAddressDefault = "http://127.0.0.1:19807";

// Signing keys shared with the hosts. Secrets: register them before use.
inline constexpr const char* kRechargeKey = "/web/keys/recharge";
inline constexpr const char* kRechargeKeyDefault = "rk7Q2mZp9XvL4sTb8NwE1cYhJ6uGfD3aK0o";
inline constexpr const char* kStatisticsKey = "/web/keys/statistics";
inline constexpr const char* kStatisticsKeyDefault = "st5Hq8Lw2Zr9Xc4Vb7Nm1";
inline constexpr const char* kStatisticsClientId = "/web/keys/statisticsClientId";
inline constexpr const char* kStatisticsClientIdDefault = "1000000000000000019";
inline constexpr const char* kPassportKey = "/web/keys/passport";
inline constexpr const char* kPassportKeyDefault = "0f3e5d7c9b1a2f4e6d8c0b2a4f6e8d0c";
inline constexpr const char* kQQKey = "/web/keys/qq";
inline constexpr const char* kQQKeyDefault = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
inline constexpr const char* kTolviSalt = "/web/keys/tolviSalt";
inline constexpr const char* kTolviSaltDefault = "kv-salt-local";
inline constexpr const char* kLoginKey = "/web/keys/login";
inline constexpr const char* kLoginKeyDefault = "Lg4Rt8Yp2Qw6Es0Zx3Cv7Bn1Mk5Jh9Gf";
inline constexpr const char* kPayKey = "/web/keys/pay";
inline constexpr const char* kPayKeyDefault = "Py3Wq7Er1Ty5Ui9Op2As6Df0Gh4Jk8Lz";
inline constexpr const char* kGameKey = "/web/keys/game";
inline constexpr const char* kGameKeyDefault = "Gm6Tk2Lp8Zq4Xr0Cv5Bn1Mw7Hs3Jd";

}  // namespace services::web::keys
