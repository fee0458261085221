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

void applyHallAnswers(LRCurrentUserItem& user, const model::XmlElement& root) {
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
        user.setThemeRoomListWithArray({{dyn}, rooms, pics});
    }
    for (auto& counts : root.elementsNamed("node_users", true))
        for (auto& node : counts->elementsNamed("node"))
            user.setThemeRoomListAnyamicInfoWithArray({{node}, node->elementsNamed("room_node")});
    for (auto& peak : root.elementsNamed("peak", true))
        for (auto& node : peak->elementsNamed("node"))
            user.setThemeRoomRecommendListWithArray(node->elementsNamed("hall"),
                                                    node->attributeText("id"));
}

std::string roomLine(const LRRoomItem& r) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%" PRId64 " \"%s\" users=%d/%d lock=%d", r.ID.get(),
                  model::textOrEmpty(r.name.get()).c_str(), r.curUser.get(), r.maxUser.get(),
                  r.isLock.get() ? 1 : 0);
    return buf;
}

void printEntries(const char* title, const LRCurrentUserItem::RoomEntryList& list) {
    std::printf("%s:", title);
    if (list.empty()) std::printf(" (none)");
    for (auto& e : list)
        for (auto& [id, name] : e)
            std::printf(" %s=\"%s\"", id.c_str(), utilValueText(name).c_str());
    std::printf("\n");
}

int runHall(const std::vector<std::string>& argsIn) {
    auto args = argsIn;
    auto home = openUtilHome(args);
    if (!home) return 1;
    std::string file;
    std::vector<std::pair<std::string, int>> searches;
    std::vector<int64_t> stores, enters;
    bool loaded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--search" && hasValue)
            searches.push_back({args[++i], 0});
        else if (a == "--search-names" && hasValue)
            searches.push_back({args[++i], 1});
        else if (a == "--store" && hasValue)
            stores.push_back(std::strtoll(args[++i].c_str(), nullptr, 10));
        else if (a == "--enter" && hasValue)
            enters.push_back(std::strtoll(args[++i].c_str(), nullptr, 10));
        else if (a == "--loaded")
            loaded = true;
        else if (file.empty() && a.rfind("--", 0) != 0)
            file = a;
        else {
            std::fprintf(stderr, "driver util hall: unexpected argument %s\n", a.c_str());
            return 2;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "driver util hall: no hall answer file\n");
        return 2;
    }
    auto bytes = platform::readFileText(file);
    auto root = bytes ? model::parseXmlDocument(*bytes) : nullptr;
    if (!root) {
        std::fprintf(stderr, "driver util hall: %s is not a readable XML document\n", file.c_str());
        return 1;
    }

    platform::RunLoop loop;
    platform::NotificationCenter centre;
    LRCurrentUserServices services;
    services.utility = &home->utility;
    services.deviceIdentifier = [&home] { return home->device.uniqueGlobalDeviceIdentifier(); };
    services.mainLoop = &loop;
    services.notifications = &centre;
    int refreshes = 0;
    services.OnRefreshThemeList = [&refreshes] { ++refreshes; };
    auto user = std::make_shared<LRCurrentUserItem>(services);
    applyHallAnswers(*user, *root);
    loop.runUntilIdle();
    user->roomListLoaded.set(loaded);

    std::printf("tree: %zu nodes, refreshes=%d, hidden nodes=%d\n", user->themeDic().size(),
                refreshes, user->isHasHidden.get() ? 1 : 0);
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
    for (auto& [key, type] : searches) {
        auto found = user->searchMatchRoomListWith(key, type);
        std::printf("search \"%s\" type %d: %zu rooms\n", key.c_str(), type, found.size());
        for (auto& r : found) std::printf("  %s\n", roomLine(*r).c_str());
    }
    for (int64_t id : stores) {
        auto room = user->roomItemWithRoomID(id);
        user->addStoreRoom(id, room ? room->name.get() : model::OptionalText());
    }
    printEntries("stored", user->saveRoomList());
    for (int64_t id : enters) {
        auto room = user->roomItemWithRoomID(id);
        user->addRecentRoom(id, room ? room->name.get() : model::OptionalText());
    }
    printEntries("recent", user->recentEnterRoomList());
    return 0;
}

UtilCommandRegistration reg(
    {"hall",
     "[--home DIR] FILE [--search KEY] [--search-names KEY] [--loaded] [--store ID]... "
     "[--enter ID]...",
     "Builds the hall tree from a file of hall answers and prints its nodes (in display order) "
     "with their rooms; then the searches (names and ids, or names only), the stored rooms "
     "(--loaded: only rooms the hall knows can be stored) and the recent rooms, which are kept "
     "in the home across runs.",
     runHall});

}  // namespace
}  // namespace driver
