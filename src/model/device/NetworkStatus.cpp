/*
 * Keeps the current network type in an atomic, set by direct probes and by change notices. A
 * notice is converted to a type on the back end's thread and then posted to the main loop, where
 * the listener is told and the type stored.
 */
#include "model/device/NetworkStatus.h"

#include "platform/foundation/Log.h"

namespace model {

// A null listener is replaced by one with empty hooks, so the handler needs no check. The back end
// is read at once and must not be null.
NetworkStatus::NetworkStatus(std::unique_ptr<ReachabilityBackend> backend,
                             platform::RunLoop& mainLoop,
                             std::shared_ptr<NetworkStatusListener> listener)
    : backend_(std::move(backend)),
      mainLoop_(mainLoop),
      listener_(listener ? std::move(listener) : std::make_shared<NetworkStatusListener>()),
      self_(std::make_shared<NetworkStatus*>(this)) {
    setNetworkStatus();
}

NetworkStatus::~NetworkStatus() {
    stopNotifier();
    self_.reset();
}

void NetworkStatus::setNetworkStatus() {
    auto flags = backend_->flags();
    // Unreadable flags reset the type to 0 here, whereas examineNetWorkStatus() leaves it alone.
    networkType_.store(flags ? probedNetworkType(*flags) : 0);
}

int NetworkStatus::examineNetWorkStatus() {
    auto flags = backend_->anyAddressFlags();
    if (!flags) return 0;
    int type = probedNetworkType(*flags);
    networkType_.store(type);
    return type;
}

bool NetworkStatus::startNotifier() {
    // A posted task can outlive this object, so it holds a weak reference and does nothing once
    // the destructor has reset self_.
    std::weak_ptr<NetworkStatus*> weak = self_;
    platform::RunLoop* loop = &mainLoop_;
    return backend_->start([weak, loop](uint32_t flags) {
        int value = changedNetworkType(flags);
        loop->post([weak, value] {
            if (auto self = weak.lock()) (*self)->postReachabilityChangedNotification(value);
        });
    });
}

void NetworkStatus::stopNotifier() {
    if (backend_) backend_->stop();
}

void NetworkStatus::postReachabilityChangedNotification(int number) {
    if (number < 0 || number > 2) {
        RC_LOGW("NetworkStatus: change notice %d is no network type; dropped", number);
        return;
    }
    listener_->postNotification(kReachabilityChangedNotification, number);
    if (number == 2) {
        // The period is ended before it is started, so a repeated 2 closes the running one first.
        listener_->isWWANEnd();
        isWWANStatu_.store(true);
        listener_->isWWANStart();
        if (listener_->getSoundTipWhenWWAN()) listener_->playSystemSound(kVibrateSystemSound);
    } else {
        listener_->isWWANEnd();
        isWWANStatu_.store(false);
    }
    // The notification above goes out for each valid notice, this hook only on a change: notices
    // 1, 1, 2 from type 0 call it twice, with 1 and 2.
    if (networkType_.load() != number) {
        networkType_.store(number);
        listener_->OnNetWorkStatus(number);
    }
    networkType_.store(number);
}

}  // namespace model
