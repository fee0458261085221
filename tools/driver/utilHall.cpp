// driver util hall FILE: builds the hall tree from a file of hall answers
// (the category tree, "dynamic_node" room lists, "node_users" online counts,
// "peak" recommended rooms, in one document) and prints it; then searches,
// stores and enters rooms as asked. Recent rooms are kept in the home, so a
// second run shows what the first entered.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "model/current/LRCurrentUserItem.h"
#include "model/items/XmlElement.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "tools/driver/UtilCommand.h"
#include "tools/driver/UtilHome.h"

namespace driver {
namespace {

using model::XmlElementList;

// The sections go in by kind: the category tree, then room lists, online counts and recommended
// rooms. Their order inside the document therefore does not matter.
void applyHallAnswers(LRCurrentUserItem& user, const model::XmlElement& root) {
    // Nodes of all the services are gathered into one list and handed over in a single call, not
    // one call per service.
    XmlElementList nodes;
    for (auto& index : root.elementsNamed("table_list_index", true))
        for (auto& service : index->elementsNamed("service", true))
            for (auto& node : service->elementsNamed("node", true)) nodes.push_back(node);
    user.setThemeDicWithArray(nodes);
    for (auto& dyn : root.elementsNamed("dynamic_node", true)) {
        XmlElementList rooms = dyn->elementsNamed("room_node", true);
        XmlElementList pics;
        for (auto& room : rooms)
            for (auto& pic : room->elementsNamed("pic", true)) pics.push_back(pic);
        // Three lists in a fixed order: the dynamic_node itself, its rooms, and the pictures of
        // those rooms as one flat list. A dynamic_node without rooms is still passed on, with the
        // last two lists empty.
        user.setThemeRoomListWithArray({{dyn}, rooms, pics});
    }
    // One call per node, so that the room counts of one node are never mixed with those of
    // another.
    for (auto& counts : root.elementsNamed("node_users", true))
        for (auto& node : counts->elementsNamed("node"))
            user.setThemeRoomListAnyamicInfoWithArray({{node}, node->elementsNamed("room_node")});
    // The hall elements are passed without their node element, so its id attribute goes along to
    // say where they belong.
    for (auto& peak : root.elementsNamed("peak", true))
        for (auto& node : peak->elementsNamed("node"))
            user.setThemeRoomRecommendListWithArray(node->elementsNamed("hall"),
                                                    node->attributeText("id"));
}

// snprintf bounds the line to 255 bytes and the terminator, so a very long name shortens the end
// of the line and does not overrun buf.
std::string roomLine(const LRRoomItem& r) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%" PRId64 " \"%s\" users=%d/%d lock=%d", r.ID.get(),
                  model::textOrEmpty(r.name.get()).c_str(), r.curUser.get(), r.maxUser.get(),
                  r.isLock.get() ? 1 : 0);
    return buf;
}

// Each entry is itself a map from id to name, hence the two loops; everything lands on one line
// after the title.
void printEntries(const char* title, const LRCurrentUserItem::RoomEntryList& list) {
    std::printf("%s:", title);
    if (list.empty()) std::printf(" (none)");
    for (auto& e : list)
        for (auto& [id, name] : e)
            std::printf(" %s=\"%s\"", id.c_str(), utilValueText(name).c_str());
    std::printf("\n");
}

int runHall(const Args& args) {
    auto home = openUtilHome(args);
    if (!home) return 1;
    const std::string file = args.argument(0);
    // Searches in the order given: names and ids (type 0) or names only (type 1).
    std::vector<std::pair<std::string, int>> searches;
    std::vector<int64_t> stores, enters;
    // Walking the options as given keeps --search and --search-names in the order they were typed,
    // which asking for each option's values separately would lose.
    for (const auto& [name, value] : args.given()) {
        int64_t id = 0;
        std::string why;
        if (name == "--search") searches.push_back({value, 0});
        if (name == "--search-names") searches.push_back({value, 1});
        // These are the bounds the option table declares for --store. A value that readNumber
        // refuses is left out, and the text in why is not shown.
        if (name == "--store" && readNumber(value, 1, kMaxId, &id, &why)) stores.push_back(id);
        if (name == "--enter" && readNumber(value, 1, kMaxId, &id, &why)) enters.push_back(id);
    }
    const bool loaded = args.has("--loaded");
    auto bytes = platform::readFileText(file);
    // An unreadable file and one that does not parse both end as a null root, so they share one
    // message.
    auto root = bytes ? model::parseXmlDocument(*bytes) : nullptr;
    if (!root) return args.failure(file + " is not a readable XML document");

    platform::RunLoop loop;
    platform::NotificationCenter centre;
    LRCurrentUserServices services;
    // The services hold plain pointers and reference captures to locals of this function. Those
    // locals are all declared before user, so they are destroyed after this function's hold on it
    // is gone; keep that order when adding another.
    services.utility = &home->utility;
    services.deviceIdentifier = [&home] { return home->device.uniqueGlobalDeviceIdentifier(); };
    services.mainLoop = &loop;
    services.notifications = &centre;
    int refreshes = 0;
    services.OnRefreshThemeList = [&refreshes] { ++refreshes; };
    auto user = std::make_shared<LRCurrentUserItem>(services);
    applyHallAnswers(*user, *root);
    // Work queued on the loop has to run before anything is printed, because refreshes is counted
    // in a callback and read just below.
    loop.runUntilIdle();
    // Set only once the tree is built, and before the --store ids are handled, since those depend
    // on it.
    user->roomListLoaded.set(loaded);

    std::printf("tree: %zu nodes, refreshes=%d, hidden nodes=%d\n", user->themeDic().size(),
                refreshes, user->isHasHidden.get() ? 1 : 0);
    // The id list supplies the display order and the dictionary supplies the node for each id.
    for (const std::string& id : user->roomThemeIDList()) {
        auto dic = user->themeDic();
        auto node = dic.at(id);
        std::printf("node %s \"%s\" order=%d online=%" PRId64 " rooms=%zu recommended=%zu\n",
                    id.c_str(), model::textOrEmpty(node->nodeName).c_str(), node->dispOrder,
                    node->onlinePeopleNum, node->roomList.size(),
                    node->roomListRecommentArray.size());
        for (auto& r : node->roomList) std::printf("  room %s\n", roomLine(*r).c_str());
        for (auto& r : node->roomListRecommentArray)
            std::printf("  recommended %s\n", roomLine(*r).c_str());
    }
    // Searches run before any room is stored or entered, whatever the order on the command line.
    for (auto& [key, type] : searches) {
        auto found = user->searchMatchRoomListWith(key, type);
        std::printf("search \"%s\" type %d: %zu rooms\n", key.c_str(), type, found.size());
        for (auto& r : found) std::printf("  %s\n", roomLine(*r).c_str());
    }
    for (int64_t id : stores) {
        // An id that the tree does not hold is still passed on, with a nil name. Whether it is
        // kept is up to addStoreRoom, which is where --loaded makes a difference.
        auto room = user->roomItemWithRoomID(id);
        user->addStoreRoom(id, room ? room->name.get() : model::OptionalText());
    }
    printEntries("stored", user->saveRoomList());
    for (int64_t id : enters) {
        auto room = user->roomItemWithRoomID(id);
        // As with stores, an unknown room is entered with a nil name, and ids are taken in the
        // order given.
        user->addRecentRoom(id, room ? room->name.get() : model::OptionalText());
    }
    // Read back from the user item and not from enters, so rooms kept from earlier runs show up
    // too.
    printEntries("recent", user->recentEnterRoomList());
    return 0;
}

UtilCommandRegistration utilHallRegistration({
    .name = "hall",
    .summary = "the hall tree built from a file of hall answers",
    .about = "Builds the hall tree from a file of hall answers and prints its nodes (in display "
             "order) with their rooms; then the searches, the stored rooms and the recent rooms, "
             "which are kept in the home across runs.",
    .options = Options()
                   .argument("FILE", "the hall answers, in one XML document")
                   .text("--home", "DIR", kHomeHelp)
                   .text("--search", "KEY", "looks rooms up by name and id")
                   .repeatable()
                   .text("--search-names", "KEY", "looks rooms up by name only")
                   .repeatable()
                   .flag("--loaded", "the hall is loaded: only rooms it knows can be stored")
                   .number("--store", "ID", 1, kMaxId, "stores the room")
                   .repeatable()
                   .number("--enter", "ID", 1, kMaxId, "enters the room (a recent room)")
                   .repeatable(),
    .run = runHall,
});

}  // namespace
}  // namespace driver
