#include "app/shell/LRJourneyDump.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/room/richtext/TQTextStyleLabel.h"
#include "app/router/LRScreenRegistry.h"
#include "app/router/LRViewUitily.h"
#include "app/shell/LRAppComposition.h"
#include "app/shell/LRApplicationShell.h"
#include "app/widgets/LRShowVideoView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/room/LRRoomWebClientManager.h"
#include "services/web/LRWebClientManager.h"

namespace {

// The screen in front of a controller: its modal chain, and a navigation
// stack's top screen (which may present one itself).
const ui::ViewController* frontScreenOf(const ui::ViewController* vc) {
    if (!vc) return nullptr;
    if (auto presented = vc->presentedViewController()) return frontScreenOf(presented.get());
    if (auto* nav = dynamic_cast<const ui::NavigationController*>(vc))
        if (auto top = nav->topViewController()) return frontScreenOf(top.get());
    return vc;
}

std::string textOf(const ui::View& v) {
    if (auto* l = dynamic_cast<const ui::Label*>(&v)) return l->text();
    if (auto* b = dynamic_cast<const ui::Button*>(&v))
        if (auto t = b->titleForState(b->state())) return *t;
    // What the field shows: a password is bullets, never its text.
    if (auto* f = dynamic_cast<const ui::TextField*>(&v)) return f->displayText();
    // The room's lines are rich text.
    if (auto* r = dynamic_cast<const TQTextStyleLabel*>(&v)) return r->text.value_or("");
    return {};
}

// The name of the picture a control without a title shows (a button's
// picture or background, an image view's image).
std::string imageOf(const ui::View& v) {
    gfx::ImagePtr image;
    if (auto* b = dynamic_cast<const ui::Button*>(&v)) {
        image = b->currentImage();
        if (!image) image = b->currentBackgroundImage();
    } else if (auto* i = dynamic_cast<const ui::ImageView*>(&v)) {
        image = i->image();
    }
    return image ? image->name() : std::string();
}

void addViews(const ui::View& v, int depth, bool shown, const ui::Rect& screen,
              nlohmann::json& out) {
    shown = shown && !v.isHidden() && v.alpha() > 0;
    const ui::Rect r = v.convertRectToView(v.bounds(), nullptr);
    // A view wholly outside the window (a screen pushed off to the side)
    // shows nothing, however shown it is.
    const bool onScreen = r.size.width > 0 && r.size.height > 0 && r.intersects(screen);
    nlohmann::json one = {{"class", v.className()},
                          {"depth", depth},
                          {"frame", {r.origin.x, r.origin.y, r.size.width, r.size.height}},
                          {"visible", shown && onScreen}};
    if (v.tag() != 0) one["tag"] = v.tag();
    if (v.isFirstResponder()) one["focused"] = true;
    if (std::string text = textOf(v); !text.empty()) one["text"] = text;
    if (std::string image = imageOf(v); !image.empty()) one["image"] = image;
    // A video tile says whether it shows pictures yet: until then it shows
    // its loading spinner, which moves too.
    if (auto* video = dynamic_cast<const LRShowVideoView*>(&v))
        one["playing"] = video->showVideoType() == LRShowVideoView::kVideo;
    out.push_back(std::move(one));
    for (const ui::ViewPtr& s : v.subviews()) addViews(*s, depth + 1, shown, screen, out);
}

}  // namespace

bool journeyWindowDrawn(const ui::Window& window, const nlohmann::json& views) {
    if (!window.needsRender()) return true;
    // An animation still running, or ended with its last frame still to come.
    if (ui::Animator::needsFrame(window)) return false;
    // Live video marks its tile with every picture: what is left to draw
    // only there is the next picture, not a screen still to come.
    std::vector<ui::Rect> tiles;
    for (const auto& v : views)
        if (v.value("visible", false) && v.value("playing", false) && v.contains("frame")) {
            const auto f = v["frame"].get<std::vector<double>>();
            if (f.size() == 4) tiles.push_back(ui::Rect{f[0], f[1], f[2], f[3]}.inset(-2, -2));
        }
    for (const ui::Rect& dirty : window.dirtyRects())
        if (std::none_of(tiles.begin(), tiles.end(),
                         [&](const ui::Rect& t) { return dirty.intersection(t) == dirty; }))
            return false;
    return true;
}

namespace {

// Walks the tree in journeyViews' order, counting down to the one asked.
const ui::View* viewAt(const ui::View& v, size_t& left) {
    if (left == 0) return &v;
    --left;
    for (const ui::ViewPtr& s : v.subviews())
        if (const ui::View* found = viewAt(*s, left)) return found;
    return nullptr;
}

}  // namespace

const ui::View* journeyViewAt(const ui::View& root, size_t index) {
    return viewAt(root, index);
}

nlohmann::json journeyViews(const ui::View& root) {
    nlohmann::json views = nlohmann::json::array();
    addViews(root, 0, true, root.convertRectToView(root.bounds(), nullptr), views);
    return views;
}

nlohmann::json journeyDump(LRApplicationShell& shell, const LRJourneyDumpInfo& info) {
    LRAppComposition& c = shell.composition();
    nlohmann::json dump = {{"serial", info.serial}, {"window", info.x11Window}};
    std::shared_ptr<ui::Window> window = shell.router().currentWindow();
    if (!window) window = shell.delegate()->window();
    const ui::ViewController* front =
        window ? frontScreenOf(window->rootViewController().get()) : nullptr;
    if (front) {
        dump["frontClass"] = front->className();
        if (auto id = shell.registry().screenIdOf(front))
            dump["front"] = LRScreenRegistry::name(*id);
    }
    dump["loggedIn"] = c.account().isLogin && c.hub().currentUserItem() != nullptr;
    dump["inRoom"] = c.room().isSuc();
    dump["exitAsked"] = shell.exitRequested();
    dump["animating"] = ui::Animator::hasLiveAnimations();
    dump["views"] = window ? journeyViews(*window) : nlohmann::json::array();
    dump["drawn"] = window && journeyWindowDrawn(*window, dump["views"]);
    return dump;
}
