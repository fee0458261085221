// What the hall asks of the managers beyond the base screens' share (the
// hub's and the account's delegate roles, the login state, the network, the
// user defaults: LRBaseEnvironment): the
// media and room managers' delegate roles, the hub's start-up work (the
// reachability watch, the keyword list, the version check), the hall's
// lists (hot anchors, recommended and top rooms), the account's guest flag,
// the media manager's live preview, the router and the end of the process.
// The application installs one over its managers; tests install a recording
// one. Every method answers as with nothing behind it.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

class LRCurrentUserItem;
class LRRoomItem;
class LRViewUitily;

namespace services::media {
class LRMediaWebclientMangerDelegate;
}
namespace services::room {
class LRRoomWebClientDelegate;
}
namespace services::web {
class LRWebClientDelegate;
}

class LRHallEnvironment {
  public:
    using RoomList = std::vector<std::shared_ptr<LRRoomItem>>;
    virtual ~LRHallEnvironment() = default;

    // ---- delegate roles (the hub's and the account's come with the base's)
    virtual void takeMediaDelegate(
        const std::shared_ptr<services::media::LRMediaWebclientMangerDelegate>& delegate) {}
    virtual void takeRoomDelegate(
        const std::shared_ptr<services::room::LRRoomWebClientDelegate>& delegate) {}
    // The hub's delegate alone (the preview start takes it back).
    virtual void takeHubDelegate(const std::shared_ptr<services::web::LRWebClientDelegate>&) {}

    // ---- the start-up
    virtual void detectionReachabilityChanged() {}
    virtual void moveIllegalWordRxw() {}
    virtual void getLumoraVersionIsCheckNetWork(bool checkNetwork) {}
    virtual void getIllegalWordRXW() {}

    // ---- the account
    virtual bool isGuest() const { return false; }

    // ---- the hub's lists
    virtual void getPopularityAnchorList() {}
    // The last hot-anchor answer (an array of anchor objects).
    virtual nlohmann::json popularityAntorList() const { return nlohmann::json::array(); }
    virtual void getRecommentRoomList() {}
    virtual void getRoomTopCountList(int count) {}
    // The logged-in user item (his recommended rooms and the room he is in).
    virtual std::shared_ptr<LRCurrentUserItem> currentUserItem() const { return nullptr; }

    // ---- the media manager's preview
    virtual bool openAvsMediaWithOurRoom(int64_t roomId, int micIndex) { return false; }
    virtual void closeAvsMedia() {}
    // The room the media manager previews or is in (0: none).
    virtual int64_t mediaCurrentRoomID() const { return 0; }
    // The previewed room's mic count plus one.
    virtual int roomMicNum() const { return 0; }
    virtual void openVideoMicOfIndex(int index) {}
    virtual void closeVideoMicOfIndex(int index) {}
    virtual void openAudioMicOfIndex(int index) {}
    virtual void closeAudioMicOfIndex(int index) {}

    // ---- the info sheet's addresses
    // The application's review page in the store.
    virtual bool openAppStoreScoreURL() { return false; }
    // The service's home page (configuration).
    virtual bool openHomePage() { return false; }

    // ---- around the hall
    // The screen router (the process's unless told otherwise).
    virtual LRViewUitily& router();
    // Ends the process with that status (the application's exit path).
    virtual void exitProcess(int status);
};
