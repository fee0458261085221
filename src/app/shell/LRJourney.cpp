#include "app/shell/LRJourney.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "app/hall/screen/LRHallLayout.h"

namespace {

using Act = LRJourneyAct;

std::string tagged(int tag) {
    return "tag:" + std::to_string(tag);
}

// The hall's views by their tags, and the local room's name in the
// service's lists.
const std::string kPreviewTile = tagged(hall::layout::kPreviewTileTag);
const std::string kDetailBar = tagged(hall::layout::kDetailBarTag);
const std::string kSearchCover = tagged(hall::layout::kSearchCoverTag);
const std::string kListSwitch = tagged(hall::layout::kListSwitchTag);
const std::string kEnterButton = tagged(hall::layout::kEnterButtonTag);
const std::string kThemesPage = tagged(hall::layout::kThemesPageTag);
const std::string kMyRoomsButton = tagged(hall::layout::kActionButtonTag);
const std::string kLocalRoomName = "本地房间 local room";
const std::string kLocalRoomId = "10001";
// The hot anchor on the local room's first mic (the strip shows anchors).
const std::string kLocalRoomAnchor = "小白";

LRJourneyStep step(std::string name, Act act, std::string arg, std::string screen) {
    LRJourneyStep s;
    s.name = std::move(name);
    s.act = act;
    s.arg = std::move(arg);
    s.screen = std::move(screen);
    return s;
}

// A step that only brings the screen before back; no picture of its own.
LRJourneyStep back(std::string name, std::string road, std::string screen) {
    LRJourneyStep s = step(std::move(name), Act::Road, std::move(road), std::move(screen));
    s.picture = false;
    return s;
}

std::vector<LRJourneyStep> makeSteps() {
    std::vector<LRJourneyStep> steps;
    // A fresh home: the hall shows the login home over it at the launch.
    steps.push_back(step("login-home", Act::Nothing, "", "LoginHome"));
    steps.push_back(back("hall-after-login-home", "dismiss-modal", "Hall"));
    // The hall's start-up logs in the saved user, else a guest: without a
    // saved user the road does it, as the login home's guest entry would.
    {
        LRJourneyStep s = step("hall", Act::Road, "automatic-login", "Hall");
        s.loggedIn = true;
        steps.push_back(s);
    }
    // The hot anchors fill the grid and the strip; the preview of the first
    // one plays in the grid's tile.
    {
        LRJourneyStep s = step("hall-preview", Act::Nothing, "", "Hall");
        s.targets = {kPreviewTile};
        s.moving = "LRShowVideoView";
        steps.push_back(s);
    }
    // A tap on the preview brings its detail bar (the title, pause, enter).
    {
        LRJourneyStep s = step("hall-detail-bar", Act::Tap, kPreviewTile, "Hall");
        s.targets = {kDetailBar, kEnterButton};
        steps.push_back(s);
    }
    // The list switch: the hot rooms, then the hot anchors again.
    {
        LRJourneyStep s = step("hall-hot-rooms", Act::Tap, kListSwitch, "Hall");
        s.texts = {kLocalRoomName};
        steps.push_back(s);
    }
    {
        // The preview starts again: its load view covers the hall until the
        // session is up, and a tap meanwhile would go to it.
        LRJourneyStep s = step("hall-hot-anchors-again", Act::Tap, kListSwitch, "Hall");
        s.targets = {kPreviewTile};
        s.moving = "LRShowVideoView";
        s.picture = false;
        steps.push_back(s);
    }
    // The search: a tap on the field, the text with the search key shows
    // the popover of what was found; a tap outside closes it.
    {
        LRJourneyStep s = step("hall-search-field", Act::Tap, "class:TextField", "Hall");
        s.focused = "class:TextField";
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("hall-search-text", Act::Type, kLocalRoomId, "Hall");
        s.texts = {kLocalRoomId};
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("hall-search", Act::Key, "Return", "Hall");
        s.targets = {"class:PopoverPanel"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("hall-search-closed", Act::Tap, "人气主播", "Hall");
        s.gone = {"class:PopoverPanel"};
        s.picture = false;
        steps.push_back(s);
    }
    // The themes page over the hall ("分类"): the hall tree's columns with
    // their rooms; "首页" takes it away.
    {
        LRJourneyStep s = step("hall-themes", Act::Tap, "分类", "Hall");
        s.targets = {kThemesPage};
        s.texts = {"热门大厅", "音乐大厅", kLocalRoomName};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("hall-themes-closed", Act::Tap, "首页", "Hall");
        s.gone = {kThemesPage};
        s.picture = false;
        steps.push_back(s);
    }
    // The user's rooms in a popover from the action column, with its switch
    // between the recent and the favourite rooms; a tap outside closes it.
    {
        LRJourneyStep s = step("hall-my-rooms", Act::Tap, kMyRoomsButton, "Hall");
        s.targets = {"class:PopoverPanel", "class:SegmentedControl"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("hall-my-rooms-closed", Act::Tap, "人气主播", "Hall");
        s.gone = {"class:PopoverPanel"};
        s.picture = false;
        steps.push_back(s);
    }
    // The local room: its anchor's tile in the strip brings its preview, whose
    // detail bar's enter button enters it (the load view, then the room).
    {
        LRJourneyStep s = step("hall-local-room-previewed", Act::Tap, kLocalRoomAnchor, "Hall");
        s.targets = {kPreviewTile};
        s.moving = "LRShowVideoView";
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("hall-local-room-detail-bar", Act::Tap, kPreviewTile, "Hall");
        s.targets = {kEnterButton};
        s.picture = false;
        steps.push_back(s);
    }
    // The room screen with its three mics' video moving.
    {
        LRJourneyStep s = step("room", Act::Tap, kEnterButton, "Room");
        s.inRoom = true;
        s.moving = "LRShowVideoView";
        s.movingCount = 3;
        steps.push_back(s);
    }
    // Room screen: a chat line typed and sent with Return, the gift picker
    // and a gift, a flower go here.
    {
        LRJourneyStep s = step("room-balance-alert", Act::Road, "balance-alert", "Room");
        s.texts = {"去充值"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-recharge-popover", Act::Tap, "去充值", "Room");
        s.texts = {"充值中心"};
        s.targets = {"class:PopoverPanel"};
        s.gone = {"去充值"};
        steps.push_back(s);
    }
    {
        // The room's own page 3 names its recharge button "充值中心" too: the
        // popover's panel is what goes.
        LRJourneyStep s = back("room-popover-closed", "close-popover", "Room");
        s.gone = {"class:PopoverPanel"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-register-alert", Act::Road, "register-alert", "Room");
        s.texts = {"注册", "稍后注册"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("register", Act::Tap, "注册", "Register");
        s.texts = {"Lumora用户服务条款", "显示密码"};
        s.gone = {"稍后注册"};
        steps.push_back(s);
    }
    steps.push_back(back("room-after-register", "dismiss-modal", "Room"));
    {
        LRJourneyStep s = step("web-page", Act::Road, "web-page", "WebPage");
        s.texts = {"活动中心"};
        steps.push_back(s);
    }
    steps.push_back(back("room-after-web-page", "back", "Room"));
    // Leaving: the room screen's own way back replaces the road.
    {
        LRJourneyStep s = step("hall-again", Act::Road, "leave-room", "Hall");
        s.inRoom = false;
        steps.push_back(s);
    }
    // Hall pages (tool bar, popovers) go here.
    // Logging out: the user's page offers it; until then the road logs out
    // and opens the login page as the log-out does.
    {
        LRJourneyStep s = step("login", Act::Road, "log-out", "Login");
        s.texts = {"使用其他帐号登录"};
        s.loggedIn = false;
        steps.push_back(s);
    }
    steps.push_back(back("hall-after-login", "dismiss-modal", "Hall"));
    // The end through the guest time-out alert's "退出" (the exit path).
    {
        LRJourneyStep s = step("guest-timeout-alert", Act::Road, "guest-timeout-alert", "");
        s.texts = {"退出", "重试"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("exit", Act::Tap, "退出", "");
        s.exits = true;
        s.picture = false;
        steps.push_back(s);
    }
    return steps;
}

bool visible(const nlohmann::json& v) {
    return v.value("visible", false);
}

constexpr std::string_view kTagTarget = "tag:";
constexpr std::string_view kClassTarget = "class:";

// Does the view answer to the target (its text, "tag:N", "class:NAME")?
bool names(const nlohmann::json& v, const std::string& target) {
    const std::string_view t = target;
    if (t.starts_with(kTagTarget))
        return v.contains("tag") &&
               std::to_string(v["tag"].get<int64_t>()) == t.substr(kTagTarget.size());
    if (t.starts_with(kClassTarget)) return v.value("class", "") == t.substr(kClassTarget.size());
    return v.value("text", "") == target;
}

// The first responder is a visible view the target names.
bool focusedOn(const nlohmann::json& dump, const std::string& target) {
    for (const auto& v : dump.value("views", nlohmann::json::array()))
        if (v.value("focused", false) && visible(v) && names(v, target)) return true;
    return false;
}

std::string yesNo(bool b) {
    return b ? "yes" : "no";
}

}  // namespace

const std::vector<LRJourneyStep>& journeySteps() {
    static const std::vector<LRJourneyStep> steps = makeSteps();
    return steps;
}

std::string describeAct(const LRJourneyStep& s) {
    switch (s.act) {
        case Act::Nothing:
            return "wait";
        case Act::Road:
            return "road " + s.arg;
        case Act::Tap:
            return "tap " + s.arg;
        case Act::Type:
            return "type " + s.arg;
        case Act::Key:
            return "key " + s.arg;
    }
    return "?";
}

std::vector<std::string> journeyMisses(const LRJourneyStep& s, const nlohmann::json& dump) {
    std::vector<std::string> misses;
    if (!dump.is_object()) return {"no view tree"};
    const std::string front = dump.value("front", "");
    if (!s.screen.empty() && front != s.screen)
        misses.push_back("screen " + s.screen + " in front (it is " +
                         (front.empty() ? dump.value("frontClass", "nothing") : front) + ")");
    for (const std::string& t : s.texts)
        if (!journeyTarget(dump, t)) misses.push_back("\"" + t + "\" shown");
    for (const std::string& t : s.gone)
        if (journeyTarget(dump, t)) misses.push_back("\"" + t + "\" gone");
    for (const std::string& t : s.targets)
        if (!journeyTarget(dump, t)) misses.push_back(t + " on screen");
    if (!s.focused.empty() && !focusedOn(dump, s.focused))
        misses.push_back(s.focused + " taking the keys");
    if (s.loggedIn && dump.value("loggedIn", false) != *s.loggedIn)
        misses.push_back("logged in: " + yesNo(*s.loggedIn));
    if (s.inRoom && dump.value("inRoom", false) != *s.inRoom)
        misses.push_back("in the room: " + yesNo(*s.inRoom));
    if (!s.moving.empty() && int(journeyFramesOf(dump, s.moving).size()) < s.movingCount)
        misses.push_back(std::to_string(s.movingCount) + " " + s.moving + " playing on screen");
    return misses;
}

std::optional<std::vector<double>> journeyTarget(const nlohmann::json& dump,
                                                 const std::string& target) {
    std::optional<std::vector<double>> found;
    // The dump is in drawing order: the last match is the one on top.
    for (const auto& v : dump.value("views", nlohmann::json::array()))
        if (visible(v) && names(v, target) && v.contains("frame"))
            found = v["frame"].get<std::vector<double>>();
    return found;
}

std::vector<std::vector<double>> journeyFramesOf(const nlohmann::json& dump,
                                                 const std::string& viewClass) {
    std::vector<std::vector<double>> frames;
    for (const auto& v : dump.value("views", nlohmann::json::array()))
        if (visible(v) && v.value("class", "") == viewClass && v.value("playing", true) &&
            v.contains("frame")) {
            auto f = v["frame"].get<std::vector<double>>();
            if (f.size() == 4 && f[2] > 0 && f[3] > 0) frames.push_back(std::move(f));
        }
    return frames;
}

bool journeyPixelsMoved(const gfx::Image& before, const gfx::Image& after,
                        const std::vector<std::vector<double>>& frames) {
    const int w = std::min(before.pixelWidth(), after.pixelWidth());
    const int h = std::min(before.pixelHeight(), after.pixelHeight());
    cairo_surface_t* a = before.surface();
    cairo_surface_t* b = after.surface();
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const unsigned char* da = cairo_image_surface_get_data(a);
    const unsigned char* db = cairo_image_surface_get_data(b);
    const int sa = cairo_image_surface_get_stride(a);
    const int sb = cairo_image_surface_get_stride(b);
    auto changedIn = [&](const std::vector<double>& f) {
        if (f.size() != 4) return false;
        const double x = f[0] + f[2] / 4, y = f[1] + f[3] / 4;
        const int x0 = std::clamp(int(x), 0, w), x1 = std::clamp(int(x + f[2] / 2), 0, w);
        const int y0 = std::clamp(int(y), 0, h), y1 = std::clamp(int(y + f[3] / 2), 0, h);
        for (int row = y0; row < y1; ++row)
            if (std::memcmp(da + row * sa + x0 * 4, db + row * sb + x0 * 4, size_t(x1 - x0) * 4) !=
                0)
                return true;
        return false;
    };
    return !frames.empty() && std::all_of(frames.begin(), frames.end(), changedIn);
}
