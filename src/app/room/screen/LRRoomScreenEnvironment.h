// What the room screen asks of the world around it: the delegate roles of
// the room and media managers, the room manager's leaving, the media
// manager's per-mic switches, the hub's logged-in user (and so the current
// room), the utility object and the router. The application shell installs
// the one over its composition root; tests install a fake. Every method has
// a body that answers as with nothing there.
//
// The screen's regions add what they call here, each in its own section.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/room/screen/LRRoomShareSheet.h"

class LRCurrentRoomItem;
class LRCurrentUserItem;
class LRUitily;
class LRViewUitily;

namespace services::media {
class LRMediaWebclientMangerDelegate;
}
namespace services::room {
class LRRoomWebClientDelegate;
}

class LRRoomScreenEnvironment {
  public:
    virtual ~LRRoomScreenEnvironment() = default;

    // ---- delegate roles (the managers hold them weakly; null clears)
    virtual void setRoomDelegate(
        const std::shared_ptr<services::room::LRRoomWebClientDelegate>& screen) {}
    virtual void setMediaDelegate(
        const std::shared_ptr<services::media::LRMediaWebclientMangerDelegate>& screen) {}

    // ---- the room manager
    // Leaves the room and resets the manager; harmless outside a room.
    virtual void LogOutRoom() {}

    // ---- chat (the room manager's send command)
    // Hands a line to the room manager: chat type 0 (everybody, id 0) or 2
    // (to the user id), the typed text and whether it is shown in public.
    // The answer is the manager's code at once (5: queued); the outcome
    // follows as OnSendChatResult. With nothing there: 0, nothing sent.
    virtual int SendChat(int chatType, int64_t ID, const std::string& content, bool isPublic) {
        return 0;
    }

    // ---- the media manager (mic numbers 1 to 3)
    virtual void openVideoMicOfIndex(int micIndex) {}
    virtual void closeVideoMicOfIndex(int micIndex) {}
    virtual void openAudioMicOfIndex(int micIndex) {}

    // ---- the account manager (the user list page)
    // Asks for a user's profile; OnUserInfo follows when it arrives.
    virtual void GetUserInfo(int64_t userId) {}
    // Sends a report text; false without network. OnFeedBackResult follows.
    virtual bool sendFeedBackContent(const std::string& text) { return false; }
    // ---- gifts, flowers, hermit mode, mic audio, favourites, sharing (the
    // actions, the gift picker, the flower list, the room settings)
    // The room manager's commands, answered at once; with nothing there, as
    // without network (1001).
    virtual int SendGift(int64_t toID, int64_t giftID, const std::string& giftName, int useCount) {
        return 1001;
    }
    virtual int SendFlowerWithToID(int64_t toID, int index) { return 1001; }
    virtual void changeHermitState(bool hermit) {}
    virtual void closeAudioMicOfIndex(int micIndex) {}
    // The account manager's favourite switch: 1 sent (the result follows as
    // OnStoreRoom), 2 favourites full, 1001 no network.
    virtual int32_t switchSaveRoom(bool add, int64_t roomID,
                                   const std::optional<std::string>& roomName) {
        return 1001;
    }
    // The service's backpack page; "" when none is configured.
    virtual std::string backpackPageURL() const { return ""; }
    // Presents the social-sharing component's icon sheet; nothing without one.
    virtual void presentShareSheet(const LRRoomShareSheet& sheet) {}

    // ---- the model
    // The hub's logged-in user; null when nobody is.
    virtual std::shared_ptr<LRCurrentUserItem> currentUserItem() const { return nullptr; }
    // His current room; null outside a room.
    std::shared_ptr<LRCurrentRoomItem> currentRoomItem() const;
    // The utility object (real users, settings).
    virtual LRUitily& utility() const;

    // ---- the router
    virtual LRViewUitily& router() const;

    // The environment room screens are made with.
    static std::shared_ptr<LRRoomScreenEnvironment> shared();
    // null: back to one with nothing there.
    static void setShared(std::shared_ptr<LRRoomScreenEnvironment> env);
};
