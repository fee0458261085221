#include "app/shell/LRHeadlessRun.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/base/LRBaseViewController.h"
#include "app/room/screen/LRRoomViewController.h"
#include "app/hall/screen/LRHallLayout.h"
#include "app/hall/screen/LRHallVideoSink.h"
#include "app/hall/screen/LRHallViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/shell/LRAppComposition.h"
#include "app/shell/LRApplicationShell.h"
#include "app/widgets/LRShowVideoView.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/foundation/FileUtil.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/web/LRWebClientManager.h"

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The screen in front of a controller: its modal chain, and a navigation
// stack's top screen (which may present one itself).
const ui::ViewController* frontOf(const ui::ViewController* vc) {
    if (!vc) return nullptr;
    if (auto presented = vc->presentedViewController()) return frontOf(presented.get());
    if (auto* nav = dynamic_cast<const ui::NavigationController*>(vc))
        if (auto top = nav->topViewController()) return frontOf(top.get());
    return vc;
}

// The room screen's mic tiles, by mic number - 1; empty off the room.
std::vector<std::shared_ptr<LRShowVideoView>> roomTiles(
    const std::shared_ptr<ui::ViewController>& vc) {
    std::vector<std::shared_ptr<LRShowVideoView>> tiles;
    auto room = std::dynamic_pointer_cast<LRRoomViewController>(vc);
    if (!room || !room->videoListView()) return tiles;
    for (const auto& cell : room->videoListView()->circle_cell_array())
        if (auto tile = std::dynamic_pointer_cast<LRShowVideoView>(
                cell ? cell->viewWithTag(LRRoomViewController::kVideoTileTag) : nullptr))
            tiles.push_back(tile);
    return tiles;
}

}  // namespace

LRScreenShots::LRScreenShots(std::shared_ptr<ui::Window> window, std::string folder)
    : window_(std::move(window)), folder_(std::move(folder)) {}

std::string LRScreenShots::frontSignature() const {
    std::string s;
    if (const ui::ViewController* front = frontOf(window_->rootViewController().get())) {
        char address[32];
        std::snprintf(address, sizeof address, "@%p", static_cast<const void*>(front));
        s += front->className();
        s += address;
    }
    // Alerts and popovers lie on the window over the root's view.
    for (const ui::ViewPtr& v : window_->subviews()) s += std::string("|") + v->className();
    return s;
}

bool LRScreenShots::shoot(const std::string& label) {
    char number[8];
    std::snprintf(number, sizeof number, "%02zu", written_.size() + 1);
    const std::string name = std::string(number) + "-" + label + ".png";
    lastSignature_ = frontSignature();
    if (!window_->renderPng(folder_ + "/" + name)) {
        say("screen not written: " + name);
        return false;
    }
    written_.push_back(name);
    say("screen " + folder_ + "/" + name);
    return true;
}

bool LRScreenShots::shootIfChanged(const std::string& label) {
    if (frontSignature() == lastSignature_) return true;
    return shoot(label);
}

namespace {

class Tour {
  public:
    Tour(LRApplicationShell& shell, testkit::HeadlessApp& app, const LRHeadlessOptions& options,
         LRScreenShots& shots)
        : shell_(shell), app_(app), options_(options), shots_(shots) {}

    int run();

  private:
    LRViewUitily& router() { return shell_.router(); }
    void settle() { app_.advance(double(options_.settleMs) / 1000.0); }
    bool step(const std::string& what, const std::function<bool()>& done) {
        const bool held = app_.loop().runUntil(done, options_.stepTimeoutMs);
        say(std::string(held ? "step held: " : "step failed: ") + what);
        if (!held) broken_ = true;
        return held;
    }
    // The alert on top answers with that button, as a tap on it does.
    bool answerTopAlert(int buttonIndex) {
        auto shown = ui::AlertView::visibleStack();
        if (shown.empty()) return false;
        shown.back()->dismissWithClickedButtonIndex(buttonIndex, true);
        app_.runUntilIdle();
        return true;
    }
    void dismissModal(const std::shared_ptr<LRBaseViewController>& presenter) {
        if (presenter && presenter->presentedViewController())
            presenter->dismissViewController(false);
        settle();
    }

    // The room with its mics' video: two pictures a second apart, once
    // every tile shows video, and where each tile's middle is on them.
    void shootMicsMoving(const std::shared_ptr<ui::ViewController>& room) {
        step("room mics shown", [&] {
            auto tiles = roomTiles(room);
            if (tiles.empty()) return false;
            for (const auto& t : tiles)
                if (t->showVideoType() != LRShowVideoView::kVideo) return false;
            return true;
        });
        shots_.shoot("room");
        app_.advance(kMicsPictureGapSeconds);
        shots_.shoot("room-a-second-later");
        // The middle half of each tile as it is drawn (the side tiles are
        // drawn smaller).
        int mic = 0;
        for (const auto& tile : roomTiles(room)) {
            const ui::Rect r = tile->convertRectToView(tile->bounds(), nullptr);
            char line[96];
            std::snprintf(line, sizeof line, "mic %d tile centre %d,%d half side %d", ++mic,
                          int(r.midX()), int(r.midY()), int(std::min(r.width(), r.height()) / 4));
            say(line);
        }
    }
    static constexpr double kMicsPictureGapSeconds = 1.0;
    // The hall's own road: its preview of the local tree (two pictures to
    // show it moving), the detail bar, the hot-room list, the search popover,
    // and the local room entered by tapping its strip tile and the bar's
    // enter button. False when the room entry did not start.
    bool hallTour(LRHallViewController& hall);
    // A tap in the middle of a view, as a finger gives it.
    void tapView(const ui::ViewPtr& v);

    LRApplicationShell& shell_;
    testkit::HeadlessApp& app_;
    const LRHeadlessOptions& options_;
    LRScreenShots& shots_;
    bool broken_ = false;
};

int Tour::run() {
    LRAppComposition& c = shell_.composition();
    settle();
    auto theHall =
        std::dynamic_pointer_cast<LRHallViewController>(router().mainHallViewController());
    // A fresh home shows the login home over the hall: the tour logs in itself.
    if (theHall && theHall->presentedViewController()) {
        shots_.shoot("login-home");
        dismissModal(theHall);
    }
    shots_.shoot("hall");

    // The hall's start-up: the saved user, else a guest.
    say(std::string("router loginWithSaveUser -> ") +
        (router().loginWithSaveUser() ? "YES" : "NO"));
    if (!step("automatic login", [&] { return c.account().isLogin && c.hub().currentUserItem(); }))
        return 1;

    // Into the local room from the hall.
    auto hall = router().mainHallViewController();
    bool started = false;
    if (theHall) {
        started = hallTour(*theHall);
        say(std::string("hall enter room -> ") + (started ? "YES" : "NO"));
    } else {
        started = router().loginRoomWithRoomItem(options_.roomId, "local room", hall, 1);
        say(std::string("router loginRoomWithRoomItem -> ") + (started ? "YES" : "NO"));
    }
    shots_.shoot("hall-entering-room");
    if (started &&
        step("room entry", [&] { return router().mainRoomViewController() != nullptr; })) {
        settle();
        auto user = c.hub().currentUserItem();
        auto current = user ? user->currentRoomItem.get() : nullptr;
        say("room " + std::to_string(options_.roomId) +
            " users=" + std::to_string(current ? current->userList().size() : 0));
        auto room = router().mainRoomViewController();
        shootMicsMoving(room);
        router().balanceNoEnoughAlert();
        settle();
        shots_.shoot("room-balance-alert");
        answerTopAlert(1);  // "去充值"
        settle();
        shots_.shoot("room-recharge-popover");
        if (auto popover = router().recharegPopoverController())
            popover->dismissPopoverAnimated(false);
        settle();

        router().tipUserResgisterAlert();
        settle();
        shots_.shoot("room-register-alert");
        answerTopAlert(1);  // "注册"
        settle();
        shots_.shoot("register");
        dismissModal(room);

        router().enterWebView(room, LRViewUitily::kShowPushed,
                              c.hub().hosts().base(services::web::WebRole::Content) + "/",
                              "活动中心");
        settle();
        shots_.shoot("web-page");
        if (auto nav = room->navigationController()) nav->popViewControllerAnimated(false);
        settle();

        router().popToHallViewController(true);
        settle();
        shots_.shootIfChanged("hall-again");
    }

    hall = router().mainHallViewController();
    router().enterLoginView(hall, LRViewUitily::kShowModal, true);
    settle();
    shots_.shoot("login");
    dismissModal(hall);

    // The guest time-out alert's "退出" ends the application in order.
    router().guestLoginOutTimeAlertView();
    settle();
    shots_.shoot("guest-timeout-alert");
    answerTopAlert(0);
    step("exit asked", [&] { return shell_.exitRequested(); });
    say(broken_ ? "tour broken" : "tour held");
    return broken_ ? 1 : shell_.exitStatus();
}

void Tour::tapView(const ui::ViewPtr& v) {
    if (!v) return;
    const ui::Rect r = v->convertRectToView(v->bounds(), app_.window().get());
    app_.tap({r.x() + r.width() / 2, r.y() + r.height() / 2});
    app_.runUntilIdle();
}

bool Tour::hallTour(LRHallViewController& hall) {
    auto framesShown = [&] { return hall.videoSink()->framesShown(); };
    // The hot anchors fill the grid and the strip; 0.7 s later the preview's
    // session opens and the first frames are drawn.
    if (!step("hall preview", [&] { return !hall.shownEntries().empty() && framesShown() > 0; }))
        return false;
    settle();
    shots_.shoot("hall-preview");
    const uint64_t before = framesShown();
    app_.advance(1.0);
    say("hall preview frames in 1 s: " + std::to_string(framesShown() - before));
    shots_.shoot("hall-preview-moving");

    tapView(hall.videoListView());
    settle();
    shots_.shoot("hall-detail-bar");

    tapView(hall.listSwitchButton());
    if (step("hall hot rooms", [&] { return !hall.recommentRoomList().empty(); })) {
        settle();
        shots_.shoot("hall-hot-rooms");
    }
    tapView(hall.listSwitchButton());
    step("hall hot anchors again", [&] { return !hall.shownEntries().empty(); });
    settle();

    // The search: editing begins (the cover), the text, the search key.
    if (auto field = hall.searchTextField()) {
        hall.textFieldShouldBeginEditing(*field);
        field->becomeFirstResponder();
        app_.typeText("音乐");
        app_.typeText("\n");
        settle();
        shots_.shoot("hall-search");
        hall.endSearchEditing();
        settle();
    }

    // The local room's tile in the strip, then the preview's enter button.
    const auto& entries = hall.shownEntries();
    int index = -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].roomId == options_.roomId) {
            index = int(i);
            break;
        }
    if (index < 0) {
        say("hall: the local room is not in the strip");
        return false;
    }
    const uint64_t mark = framesShown();
    tapView(hall.anthorListView()->viewWithIndexAndVisible(index));
    step("hall local room previewed",
         [&] { return hall.currentRoomID() == options_.roomId && framesShown() > mark; });
    auto detailBar = [&]() -> ui::ViewPtr {
        auto grid = hall.videoListView()->viewWithIndexAndVisible(hall.currentIndex());
        auto bar = grid ? grid->viewWithTag(hall::layout::kDetailBarTag) : nullptr;
        return bar == grid ? nullptr : bar;
    };
    // A tap while the grid still moves only stops it: tap again then.
    for (int tries = 0; tries < 3 && !detailBar(); ++tries) {
        tapView(hall.videoListView());
        app_.advance(0.1);
    }
    auto bar = detailBar();
    if (!bar || bar->subviews().empty()) {
        say("hall: no detail bar");
        return false;
    }
    tapView(bar->subviews().back());  // the enter button
    return hall.isEnterRoomViewing() || router().mainRoomViewController() != nullptr;
}

}  // namespace

int runHeadless(LRApplicationShell& shell, testkit::HeadlessApp& app,
                const LRHeadlessOptions& options) {
    if (!platform::ensureDirectory(options.outDir)) {
        std::fprintf(stderr, "roomclient: cannot make %s\n", options.outDir.c_str());
        return 2;
    }
    LRScreenShots shots(app.window(), options.outDir);
    if (options.tour) return Tour(shell, app, options, shots).run();
    // Without the tour: each screen the application shows, until the time is
    // up or it asks to end.
    const int64_t stepMs = 100;
    for (int64_t ran = 0; ran < options.runMs && !shell.exitRequested(); ran += stepMs) {
        app.advance(double(stepMs) / 1000.0);
        shots.shootIfChanged("screen");
    }
    return shell.exitStatus();
}
