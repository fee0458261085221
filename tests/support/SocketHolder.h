// Holds the one reference a test owns to an engine socket object (ITCP,
// IUDP: anything with Close, Destroy and Release) and on scope exit closes,
// destroys and releases it, so a failed ASSERT leaks neither the object nor
// its descriptor. Header-only: it names no engine type itself.
#pragma once

#include <utility>

namespace rctest {

template <class Socket>
class SocketHolder {
  public:
    SocketHolder() = default;
    explicit SocketHolder(Socket* socket) : socket_(socket) {}
    ~SocketHolder() { reset(); }
    SocketHolder(SocketHolder&& other) noexcept : socket_(std::exchange(other.socket_, nullptr)) {}
    SocketHolder& operator=(SocketHolder&& other) noexcept {
        if (this != &other) reset(std::exchange(other.socket_, nullptr));
        return *this;
    }
    SocketHolder(const SocketHolder&) = delete;
    SocketHolder& operator=(const SocketHolder&) = delete;

    Socket* get() const { return socket_; }
    Socket* operator->() const { return socket_; }
    explicit operator bool() const { return socket_ != nullptr; }

    // Gives the reference back to the caller, who releases it.
    Socket* release() { return std::exchange(socket_, nullptr); }

    // Closing and destroying twice is harmless: both only report the state.
    void reset(Socket* socket = nullptr) {
        if (socket_) {
            socket_->Close();
            socket_->Destroy();
            socket_->Release();
        }
        socket_ = socket;
    }

  private:
    Socket* socket_ = nullptr;
};

}  // namespace rctest
