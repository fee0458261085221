// driver hall: the hall as the application loads it, against the local
// service (or the hosts of the settings): the category tree, the rooms of
// every category with their online counts, the recommended rooms, the
// activities, the popular anchors and the ISP, optionally a name search and
// a room's address.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "model/current/LRCurrentUserItem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "services/web/LRWebClientManager.h"
#include "tools/driver/Command.h"
#include "tools/driver/UtilHome.h"

namespace {

using namespace services::web;

// How long the lists, a search or a room's address may take to come.
constexpr int64_t kAnswerWaitMs = 5000;

// Loads the hall through LRWebClientManager and prints it as text. HallScreen and the service
// hooks note each answer in a flag, and runHall sends requests, then turns the main loop until the
// matching flags are set or time runs out. The category tree must come first, since its ids are
// what the room lists are asked with; without it the run ends. Later failures only set the exit
// status, so the remaining parts are still tried.
class HallScreen : public LRWebClientDelegate {
  public:
    int activities = -1;  // -1: no answer yet
    bool anchors = false;
    bool searched = false;
    // An answer that failed gives 0, which ends the wait just as 1 does but makes runHall report a
    // failure.
    void OnActivityList(bool ok) override { activities = ok ? 1 : 0; }
    // The argument is not used; runHall prints the anchors from the hub's own list once the wait
    // is over.
    void OnPopularityAnchorList(const nlohmann::json&) override { anchors = true; }
    // A null list prints (none) and the loop then walks an empty list instead. The flag is set
    // either way, so a search without matches still counts as answered.
    void OnSearchNameResult(const std::shared_ptr<RoomItemList>& rooms) override {
        std::printf("search:\n");
        if (!rooms) std::printf("  (none)\n");
        for (const auto& r : rooms ? *rooms : RoomItemList{})
            std::printf("  %" PRId64 " %s users %d%s\n", r->ID.get(),
                        r->name.get().value_or("").c_str(), r->curUser.get(),
                        r->isLock.get() ? " locked" : "");
        searched = true;
    }
};

// Strings come out without the quotes dump would add; other values are written as JSON, so 12
// gives 12 and a null gives the word null.
std::string text(const nlohmann::json& v) {
    return v.is_string() ? v.get<std::string>() : v.dump();
}

int runHall(const driver::Args& args) {
    auto home = driver::openUtilHome(args);
    if (!home) return 1;
    const std::string search = args.text("--search");
    const int64_t roomID = args.number("--room");

    auto& loop = platform::RunLoop::main();
    // A centre of this run's own, shared by the user item and the hub, instead of the process-wide
    // default one.
    platform::NotificationCenter centre;
    LRCurrentUserServices services;
    services.utility = &home->utility;
    // Holds home by reference, so home has to outlive the user item that may call this.
    services.deviceIdentifier = [&home] { return home->device.uniqueGlobalDeviceIdentifier(); };
    services.mainLoop = &loop;
    services.notifications = &centre;
    auto user = std::make_shared<LRCurrentUserItem>(services);

    auto config = LRWebClientConfig::fromSettings(platform::Settings::instance());
    LRWebClientManager hub(loop, config, std::make_shared<MemoryWebDefaults>(), {}, nullptr,
                           &centre);
    bool entered = false;
    std::string failure;
    LRWebClientServiceHooks hooks;
    hooks.enterRoom = [&] { entered = true; };
    hooks.onGetRoomLoginInfoFailed = [&](const std::string& r) { failure = r; };
    hooks.OnCheckNetWorkType = [](int code) { std::printf("isp: code %d\n", code); };
    hub.setServiceHooks(std::move(hooks));
    hub.setCurrentUserItem(user);
    auto screen = std::make_shared<HallScreen>();
    hub.setDelegate(screen);
    auto idle = [&] { return hub.requestCount() == 0; };

    hub.getRoomThemeList();
    // Having the tree is not enough: the wait also asks that no request is still open before the
    // room lists are requested.
    if (!loop.runUntil([&] { return user->hasThemeDic() && idle(); }, 10000))
        return args.failure("no category tree from " + hub.hosts().base(WebRole::List));
    for (const auto& id : user->roomThemeIDList()) {
        hub.getRoomListWithTID(id);
        // One hall is finished before the next is asked for. The result is not checked, so a list
        // that does not come within 5 s leaves the run going, and the hall is printed with what it
        // has.
        loop.runUntil([&] { return idle() && !loop.runUntilIdle(); }, 5000);
    }
    for (const auto& id : user->roomThemeIDList()) {
        auto theme = user->themeDic()[id];
        // An id from the list may have no theme item behind it; such a hall is left out of the
        // output.
        if (!theme) continue;
        std::printf("hall %s %s (order %d, %" PRId64 " online)\n", id.c_str(),
                    theme->nodeName.value_or("").c_str(), theme->dispOrder, theme->onlinePeopleNum);
        for (const auto& r : theme->roomList)
            std::printf("  room %" PRId64 " %s: %d online%s\n", r->ID.get(),
                        r->name.get().value_or("").c_str(), r->curUser.get(),
                        r->isLock.get() ? ", locked" : "");
        for (const auto& r : theme->roomListRecommentArray)
            std::printf("  recommended %" PRId64 " %s\n", r->ID.get(),
                        r->name.get().value_or("").c_str());
    }

    hub.getActivityList();
    hub.getPopularityAnchorList();
    hub.getNetWorkType();
    // The network type has no flag in this condition, so its answer is not awaited by name; the
    // isp line below prints whatever the hub holds by then.
    const bool listsCame = loop.runUntil(
        [&] { return screen->activities >= 0 && screen->anchors && idle(); }, kAnswerWaitMs);
    std::printf("activities:\n");
    // Anything but an array, such as a null before an answer, is treated as an empty list. The
    // entries must be objects, as value() throws on other types; an entry without a name prints
    // null there.
    for (const auto& a : hub.activityList.is_array() ? hub.activityList : nlohmann::json::array())
        std::printf("  %s %s\n", text(a.value("id", nlohmann::json())).c_str(),
                    text(a.value("name", nlohmann::json())).c_str());
    std::printf("anchors:\n");
    for (const auto& a :
         hub.popularityAntorList.is_array() ? hub.popularityAntorList : nlohmann::json::array())
        std::printf("  %s in room %s on mic %s\n",
                    text(a.value("nickname", nlohmann::json())).c_str(),
                    text(a.value("hid", nlohmann::json())).c_str(),
                    text(a.value("mic", nlohmann::json())).c_str());
    std::printf("isp: %s\n", hub.networkTypeString().c_str());

    int status = 0;
    // Two different failures: the time ran out, or the activities were answered with an error.
    if (!listsCame || screen->activities != 1)
        status = args.failure("the activities or the popular anchors did not come");
    if (!search.empty()) {
        hub.searchRoomListAccordeName(search);
        if (!loop.runUntil([&] { return screen->searched; }, kAnswerWaitMs))
            status = args.failure("no answer to the search");
    }
    // The option takes ids from 1 up, so a value that is not positive means no room was asked for.
    if (roomID > 0) {
        LRRoomItem room;
        room.initWithRoomID(roomID, std::nullopt);
        // The room becomes the user's current one before the login request, and its address is
        // read back from that same current item after the wait.
        user->setUpCurrentRoomItemWithRoomItem(room);
        hub.loginRoomWithID(roomID);
        // The result is not needed: afterwards, entered means success, a text in failure gives the
        // reason, and neither of them is reported as no answer.
        loop.runUntil([&] { return entered || !failure.empty(); }, kAnswerWaitMs);
        auto current = user->currentRoomItem.get();
        if (entered && current)
            std::printf("room %" PRId64 " %s at %s:%d%s\n", roomID,
                        current->name.get().value_or("").c_str(), current->ipString.get().c_str(),
                        current->port.get(), current->isLock.get() ? " locked" : "");
        else
            status = args.failure("room " + std::to_string(roomID) + ": " +
                                  (failure.empty() ? std::string("no answer") : failure));
    }
    return status;
}

driver::DriverCommandRegistration hallCommandRegistration({
    .name = "hall",
    .summary = "the hall as the application loads it from the web services",
    .about = "Loads the hall from the web services (the local service by default): prints the "
             "halls with their rooms and online counts, recommended rooms, activities, popular "
             "anchors and the ISP; --search looks rooms up by name, --room fetches a room's "
             "address. Exit status 1 when the tree, the lists, the search or the room does not "
             "come.",
    .options = driver::Options()
                   .text("--home", "DIR", driver::kHomeHelp)
                   .text("--search", "NAME", "looks rooms up by name")
                   .nonEmpty()
                   .number("--room", "ID", 1, driver::kMaxId, "fetches the room's address"),
    .run = runHall,
});

}  // namespace
