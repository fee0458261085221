/*
 * Makes screens from factories kept by id and remembers the id each one was made under. make looks
 * up the factory, runs it and records the result in made_, which screenIdOf and isScreen search
 * later. made_ holds weak pointers, so the registry keeps no screen alive, and prune drops the
 * entries of destroyed screens before each addition or search.
 */
#include "app/router/LRScreenRegistry.h"

#include <algorithm>

#include "app/base/LRBaseViewController.h"
#include "platform/foundation/Log.h"

LRScreenRegistry& LRScreenRegistry::shared() {
    // The object is never deleted, so code that runs during process exit can still reach it.
    static LRScreenRegistry* registry = new LRScreenRegistry();  // lives as long as the process
    return *registry;
}

void LRScreenRegistry::registerFactory(LRScreenId id, LRScreenFactory factory) {
    if (!factory) {
        removeFactory(id);
        return;
    }
    factories_[id] = Entry{std::move(factory), false};
}

// The mark is set after registerFactory, which writes false. The entry is looked up again because
// an empty factory leaves none.
void LRScreenRegistry::registerStandIn(LRScreenId id, LRScreenFactory factory) {
    registerFactory(id, std::move(factory));
    if (auto it = factories_.find(id); it != factories_.end()) it->second.standIn = true;
}

void LRScreenRegistry::removeFactory(LRScreenId id) {
    factories_.erase(id);
}

bool LRScreenRegistry::hasFactory(LRScreenId id) const {
    return factories_.count(id) != 0;
}

bool LRScreenRegistry::isStandIn(LRScreenId id) const {
    auto it = factories_.find(id);
    return it != factories_.end() && it->second.standIn;
}

std::shared_ptr<LRBaseViewController> LRScreenRegistry::make(LRScreenId id,
                                                             const LRScreenRequest& request) {
    auto it = factories_.find(id);
    if (it == factories_.end()) {
        RC_LOGW("LRScreenRegistry: no screen is registered as %s", name(id));
        return nullptr;
    }
    // A copy: the factory may register another one while it runs.
    const LRScreenFactory factory = it->second.factory;
    // The screen is recorded only once the factory has returned, so screenIdOf answers nullopt for
    // it while the factory runs.
    std::shared_ptr<LRBaseViewController> screen = factory(request);
    if (!screen) {
        RC_LOGW("LRScreenRegistry: the factory of %s made nothing", name(id));
        return nullptr;
    }
    prune();
    made_.push_back({screen, id});
    return screen;
}

// Const, with made_ mutable, so that the const lookup screenIdOf can tidy the list too. Living
// entries keep their order.
void LRScreenRegistry::prune() const {
    made_.erase(std::remove_if(made_.begin(), made_.end(),
                               [](const Made& m) { return m.screen.expired(); }),
                made_.end());
}

// Screens are matched by address, and only against living entries, so a destroyed screen's id
// can't pass to a new screen.
std::optional<LRScreenId> LRScreenRegistry::screenIdOf(const ui::ViewController* screen) const {
    if (!screen) return std::nullopt;
    prune();
    for (const Made& m : made_)
        if (m.screen.lock().get() == screen) return m.id;
    return std::nullopt;
}

bool LRScreenRegistry::isScreen(const ui::ViewController* screen, LRScreenId id) const {
    auto made = screenIdOf(screen);
    return made && *made == id;
}

// The switch has no default, which lets a compiler warn when a new id lacks a name. A value
// outside the enum gives "?". The results are literals, so callers may keep the pointer.
const char* LRScreenRegistry::name(LRScreenId id) {
    switch (id) {
        case LRScreenId::Hall:
            return "Hall";
        case LRScreenId::Room:
            return "Room";
        case LRScreenId::LoginHome:
            return "LoginHome";
        case LRScreenId::Login:
            return "Login";
        case LRScreenId::Register:
            return "Register";
        case LRScreenId::Recharge:
            return "Recharge";
        case LRScreenId::WebPage:
            return "WebPage";
        case LRScreenId::MyPage:
            return "MyPage";
        case LRScreenId::RoomList:
            return "RoomList";
        case LRScreenId::Feedback:
            return "Feedback";
        case LRScreenId::About:
            return "About";
        case LRScreenId::HallSettings:
            return "HallSettings";
        case LRScreenId::ActivityCenter:
            return "ActivityCenter";
        case LRScreenId::RecommendedApps:
            return "RecommendedApps";
        case LRScreenId::RoomSalary:
            return "RoomSalary";
        case LRScreenId::Share:
            return "Share";
        case LRScreenId::BreakEgg:
            return "BreakEgg";
        case LRScreenId::AppInfo:
            return "AppInfo";
        case LRScreenId::RoomThemes:
            return "RoomThemes";
    }
    return "?";
}
