// What the current user item and the traffic counters stand on: the utility
// (user defaults, credential store, Documents archives, settings, network
// state, dates), the installation identifier, the main loop, the
// notification centre, and the hooks of the managers above the model (the
// account manager's login type, the HTTP hub delegate's refresh, the media
// manager's not yet counted bytes). The layer that owns the hub installs
// the process's set once at start-up; tests hand their own to the items.
//
// Threads: a set is immutable once handed to an item; shared() and
// setShared() may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class LRUitily;

namespace platform {
class NotificationCenter;
class RunLoop;
}  // namespace platform

struct LRCurrentUserServices {
    LRUitily* utility = nullptr;
    // The app shell's uniqueGlobalDeviceIdentifier ("" when unreadable).
    std::function<std::string()> deviceIdentifier;
    platform::RunLoop* mainLoop = nullptr;
    platform::NotificationCenter* notifications = nullptr;
    // The account manager's userLoginType (1: through an outside platform).
    std::function<int()> userLoginType;
    // The hub delegate's OnRefreshThemeList; unset when it has none.
    std::function<void()> OnRefreshThemeList;
    // The utility's isWWANStatu (a cellular network is in use).
    std::function<bool()> isWWANStatu;
    // The media manager's bytes not yet counted (always 0 in this system).
    std::function<int32_t()> getFlowAudio;
    std::function<int32_t()> getFlowVideo;

    // The installed set, or the process-wide utility, installation id, main
    // loop and notification centre with no manager hooks.
    static LRCurrentUserServices shared();
    static void setShared(LRCurrentUserServices services);
    // Unset pointers filled from shared(); when any was unset, unset hooks
    // too (a set with its four pointers given keeps its hooks as given).
    LRCurrentUserServices completed() const;
};

namespace model {

// The 32-bit text hash of the guest id: FNV-1a over the UTF-8 bytes
// (offset basis 2166136261, prime 16777619). Fixed here for good, so one
// installation keeps one guest id across launches and versions. The empty
// text hashes to 0, as a missing text does.
uint32_t guestTextHash(std::string_view text);

// The guest id of an installation identifier: "909" followed by the hash of
// the identifier's MD5 digest (32 lower-case hexadecimal digits) in decimal,
// cut to 9 characters, read as an integer. An empty identifier gives 9090.
int64_t guestUserIDOf(const std::string& deviceIdentifier);

}  // namespace model
