// The screens the router opens, by id, and the registry of the factories
// that make them. The router and every screen open other screens through
// here, so the hall opens the room and the room opens hall pages without
// either including the other: the application shell registers one factory
// per id at start (the stubs of LRStubScreens until a screen's own factory
// replaces them; a later registration replaces an earlier one).
//
//   auto& r = LRScreenRegistry::shared();
//   r.registerFactory(LRScreenId::Room, [](const LRScreenRequest& q) {
//       auto room = std::make_shared<LRRoomViewController>();
//       room->setCurrentMicIndex(q.currentMicIndex);
//       return room;
//   });
//   auto screen = r.make(LRScreenId::Room, {.currentMicIndex = 0});
//
// A factory only makes the screen and applies what the request carries; the
// router decides how it is shown (pushed, modal, popover).
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/ui/Types.h"

class LRBaseViewController;
class LRRoomItem;
class LRUserItem;

namespace ui {
class PopoverController;
class ViewController;
}  // namespace ui

// One id per screen the router or another screen opens by name.
enum class LRScreenId {
    Hall,       // the hall, root of the main navigation stack
    Room,       // the room screen
    LoginHome,  // the login home page (previews and the ways in)
    Login,      // the login page
    Register,   // the registration page
    Recharge,   // the recharge page (shown in the recharge popover)
    WebPage,    // the in-app web page
    MyPage,     // the user's own page
    RoomList,   // a list of rooms: the hall's search results, the user's rooms
    // The hall's side pages, each opened from the tool bar, the info sheet
    // or the action column.
    Feedback,         // the feedback form
    About,            // the about page (version, the new-version action)
    HallSettings,     // the hall's settings
    ActivityCenter,   // the activity list (shown in the activities popover)
    RecommendedApps,  // the recommended apps (shown in their popover)
    RoomSalary,       // a room's salary and its claim
    Share,            // the sharing page (micro-blog posting)
    BreakEgg,         // the break-egg game
    AppInfo,          // a game's rules, in the web view
    RoomThemes,       // the hall's themes page (its second page, "分类")
};

// What the opener hands the factory. Each screen reads the fields it names.
struct LRScreenRequest {
    // WebPage: initWithURLString:title:frame:, and whether the page shows its
    // navigation bar with a back button whenever it comes on screen
    // (setIsShowNavANDBack:).
    std::string urlString;
    std::string title;
    ui::Rect frame;
    bool isShowNavANDBack = false;
    // WebPage: the page's kind (1: the room's backpack page, whose bridge
    // also gives the room's users and id), those users (packageUserArray),
    // and the popover it lives in (resized while the keyboard is up).
    int webViewType = 0;
    std::vector<std::shared_ptr<LRUserItem>> packageUserArray;
    std::weak_ptr<ui::PopoverController> popoverController;
    // Login: whether it offers a back button (setShowBackButton:).
    bool showBackButton = true;
    // Room: the mic slot shown first (setCurrentMicIndex:) and the
    // wants-full-screen-layout flag.
    int currentMicIndex = 0;
    bool wantsFullScreenLayout = false;
    // RoomList: initWithSearchString: (the hall's search), or the list's kind
    // (setRoomListType:) without one.
    std::optional<std::string> searchString;
    int roomListType = 0;
    // RoomList: the hall that opened it (setHallViewController:), and the
    // room screen's selectedRoomItem: for the room screen's list of top rooms
    // (setRoomViewController:; a chosen room goes back through it).
    // WebPage, ActivityCenter: the hall too (its activity popover closes when
    // a room is entered from a page); ActivityCenter without one: the
    // router's main hall.
    std::weak_ptr<LRBaseViewController> hallViewController;
    std::function<void(const std::shared_ptr<LRRoomItem>&)> selectedRoomItem;
    // RoomSalary: setRoomId: and setUserId: (decimal texts).
    std::string roomId;
    std::string userId;
    // Share: setShareType: (1 Facebook, 2 Twitter), setShareText:,
    // setShareImage: (null: none).
    int shareType = 0;
    std::string shareText;
    gfx::ImagePtr shareImage;
};

using LRScreenFactory =
    std::function<std::shared_ptr<LRBaseViewController>(const LRScreenRequest& request)>;

class LRScreenRegistry {
  public:
    // The process's registry, made on first use.
    static LRScreenRegistry& shared();

    // Installs the factory of id, replacing the one before.
    void registerFactory(LRScreenId id, LRScreenFactory factory);
    // Installs a stand-in's factory for a screen not built yet; the screen's
    // own factory replaces it.
    void registerStandIn(LRScreenId id, LRScreenFactory factory);
    void removeFactory(LRScreenId id);
    bool hasFactory(LRScreenId id) const;
    // Whether the screens of that id are stand-ins (which cannot lay
    // themselves out or close themselves as the real screen does).
    bool isStandIn(LRScreenId id) const;

    // A new screen of that id; null (with a log line) when no factory is
    // registered or the factory made nothing.
    std::shared_ptr<LRBaseViewController> make(LRScreenId id, const LRScreenRequest& request = {});

    // The id a screen was made under here, while it lives; nullopt for a
    // screen made elsewhere.
    std::optional<LRScreenId> screenIdOf(const ui::ViewController* screen) const;
    bool isScreen(const ui::ViewController* screen, LRScreenId id) const;

    static const char* name(LRScreenId id);

  private:
    struct Made {
        std::weak_ptr<ui::ViewController> screen;
        LRScreenId id;
    };
    void prune() const;

    struct Entry {
        LRScreenFactory factory;
        bool standIn = false;
    };
    std::map<LRScreenId, Entry> factories_;
    mutable std::vector<Made> made_;
};
