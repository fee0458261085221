// The network type every network command consults, and the change handler
// that follows the reachability notices.
//
// networkType(): 0 no network, 1 reachable without a connection step, 2
// reachable over cellular (only a change notice gives 2). Read from any
// thread; probes may run on any thread. The notices are handed from the back
// end's thread to the main loop, where the handler runs; the object lives on
// the main thread and its destructor stops the watch.
#pragma once

#include <atomic>
#include <memory>

#include "model/device/Reachability.h"
#include "platform/foundation/RunLoop.h"

namespace model {

inline constexpr const char* kReachabilityChangedNotification = "MYReachabilityChangedNotification";
inline constexpr int kVibrateSystemSound = 4095;

// What the change handler tells the rest of the client; every hook is
// optional (empty by default).
class NetworkStatusListener {
  public:
    virtual ~NetworkStatusListener() = default;
    // Post kReachabilityChangedNotification with the number as its object.
    virtual void postNotification(const char* name, int number) {}
    // The media manager's cellular traffic period.
    virtual void isWWANEnd() {}
    virtual void isWWANStart() {}
    // The user's "sound tip when on cellular" setting.
    virtual bool getSoundTipWhenWWAN() { return false; }
    virtual void playSystemSound(int soundId) {}
    // The HTTP hub's delegate, told when the type changes.
    virtual void OnNetWorkStatus(int networkType) {}
};

class NetworkStatus {
  public:
    // Reads the flags once (setNetworkStatus) to start the type.
    NetworkStatus(std::unique_ptr<ReachabilityBackend> backend, platform::RunLoop& mainLoop,
                  std::shared_ptr<NetworkStatusListener> listener);
    ~NetworkStatus();
    NetworkStatus(const NetworkStatus&) = delete;
    NetworkStatus& operator=(const NetworkStatus&) = delete;

    void setNetworkStatus();
    // Probes the "any address" flags: 0 or 1 (never 2); 0 when unreadable,
    // leaving the type as it was.
    int examineNetWorkStatus();
    bool startNotifier();
    void stopNotifier();
    // The change handler; main loop.
    void postReachabilityChangedNotification(int number);

    int networkType() const { return networkType_.load(); }
    void setNetworkType(int type) { networkType_.store(type); }
    bool isWWANStatu() const { return isWWANStatu_.load(); }
    void setIsWWANStatu(bool on) { isWWANStatu_.store(on); }

  private:
    std::unique_ptr<ReachabilityBackend> backend_;
    platform::RunLoop& mainLoop_;
    std::shared_ptr<NetworkStatusListener> listener_;
    std::atomic<int> networkType_{0};
    std::atomic<bool> isWWANStatu_{false};
    // Tasks posted to the main loop hold a weak reference to this: once the
    // object is gone they do nothing.
    std::shared_ptr<NetworkStatus*> self_;
};

}  // namespace model
