// Where saved passwords are kept outside the credentials file: the desktop's
// Secret Service (libsecret; GNOME Keyring, KWallet) when the session has
// one. Each secret is stored under its account name and the store it
// belongs to (the credentials file's path), so stores of several homes never
// meet.
//
// Threads: every method may be called from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

class SecretKeeper {
  public:
    virtual ~SecretKeeper() = default;
    // Whether secrets can be kept now (asked once; false when the session
    // has no Secret Service or it refuses).
    virtual bool available() = 0;
    virtual bool store(const std::string& store, const std::string& account,
                       const std::string& secret) = 0;
    // nullopt when nothing is kept for the account (or on failure).
    virtual std::optional<std::string> lookup(const std::string& store,
                                              const std::string& account) = 0;
    // True when nothing is kept for the account afterwards.
    virtual bool clear(const std::string& store, const std::string& account) = 0;
};

// The session's Secret Service over libsecret, asked only when the session
// bus is there and the service's name has an owner (no service is started
// for it, nothing waits on a prompt). The process keeps one.
std::shared_ptr<SecretKeeper> desktopSecretService();
// A keeper of its own over the same service, asked afresh (tests: after
// they started a private session bus and a Secret Service on it).
std::shared_ptr<SecretKeeper> makeDesktopSecretService();

}  // namespace platform
