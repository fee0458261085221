// The break-egg game in its popover over a room-coloured screen, played
// against the web stand-in's prize game (its answers, its script of
// outcomes, the service's account behind the balance line): "game" the
// begin view, "game-rose" two strikes up (the manual view), "game-auto" the
// automatic mode's countdown, "game-broken" a fall to grade 0 (the broken
// egg), "game-max" the highest grade (the golden rooster, the maximum view),
// "game-picker" the target-grade picker.
#include <functional>
#include <memory>
#include <string>

#include "app/base/LRBaseViewController.h"
#include "app/base/LRNavigationController.h"
#include "app/hall/game/LRBreakEggViewController.h"
#include "app/hall/game/LRGameEnvironment.h"
#include "localservice/common/Ledger.h"
#include "localservice/web/PrizeGame.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/PopoverController.h"
#include "services/account/LROMGWebClientDelegate.h"
#include "services/webservices/LROtherWebClientDelegate.h"
#include "tools/gallery/PageRegistry.h"

namespace {

constexpr int64_t kGameUser = 10001;
constexpr int64_t kGameRoom = 10001;
// Long enough for a hammer swing and the answer's animation.
constexpr double kStrikeSeconds = 3.5;

// The managers as the stand-in answers them: every request goes to the
// prize game of the web stand-in and its answer comes back on the main
// loop, as the manager delivers it.
class StandinGameEnvironment : public LRGameEnvironment {
  public:
    StandinGameEnvironment(ls::web::PrizeGameConfig config, std::shared_ptr<ls::Ledger> ledger)
        : ledger_(std::move(ledger)) {
        config.ledger = ledger_;
        game_ = std::make_shared<ls::web::PrizeGame>(config);
        user_ = std::make_shared<LRCurrentUserItem>();
        user_->ID.set(kGameUser);
        user_->userBalance.set(ledger_->balance(kGameUser));
        auto room = std::make_shared<LRCurrentRoomItem>();
        room->initWithId(kGameRoom);
        user_->currentRoomItem.set(room);
    }
    ls::web::PrizeGame& game() { return *game_; }

    void takeGameDelegate(
        const std::shared_ptr<services::webservices::LROtherWebClientDelegate>& d) override {
        game_delegate_ = d;
    }
    void getUserEggState(const std::string& user, const std::string& room) override {
        answer(game_->state(request(user, room)).body,
               &services::webservices::LROtherWebClientDelegate::OnUserEggState);
    }
    void beginEggCheck(const std::string& user, const std::string& room) override {
        answer(game_->strike(request(user, room)).body,
               &services::webservices::LROtherWebClientDelegate::OnBeginEggCheck);
    }
    void endEggCheck(const std::string& user, const std::string& room) override {
        answer(game_->cashIn(request(user, room)).body,
               &services::webservices::LROtherWebClientDelegate::OnEndEggCheck);
    }
    void takeAccountDelegate(const std::shared_ptr<LROMGWebClientDelegate>& d) override {
        account_delegate_ = d;
    }
    void GetUserValue() override {
        user_->userBalance.set(ledger_->balance(kGameUser));
        std::weak_ptr<LROMGWebClientDelegate> d = account_delegate_;
        ui::mainLoop().post([d] {
            if (auto s = d.lock()) s->OnOMGUserBalance();
        });
    }
    std::shared_ptr<LRCurrentUserItem> currentUserItem() const override { return user_; }

    // A request as the stand-in logs it, its signature good.
    static ls::web::LoggedRequest request(const std::string& user, const std::string& room) {
        ls::web::LoggedRequest r;
        r.form = {{"user_id", user}, {"roomid", room}, {"md", "gallery"}};
        r.signatureOk = true;
        return r;
    }

  private:
    using Callback = void (services::webservices::LROtherWebClientDelegate::*)(
        const std::optional<std::string>&);
    void answer(std::string body, Callback callback) {
        std::weak_ptr<services::webservices::LROtherWebClientDelegate> d = game_delegate_;
        ui::mainLoop().post([d, body = std::move(body), callback] {
            if (auto s = d.lock()) (s.get()->*callback)(body);
        });
    }

    std::shared_ptr<ls::Ledger> ledger_;
    std::shared_ptr<ls::web::PrizeGame> game_;
    std::shared_ptr<LRCurrentUserItem> user_;
    std::weak_ptr<services::webservices::LROtherWebClientDelegate> game_delegate_;
    std::weak_ptr<LROMGWebClientDelegate> account_delegate_;
};

// The screen under the popover: the room's page colour.
class GameBackdrop : public LRBaseViewController {
  public:
    const char* className() const override { return "LRRoomViewController"; }
    void viewDidLoad() override {
        LRBaseViewController::viewDidLoad();
        view()->setBackgroundColor(gfx::Color::rgba(0.16, 0.09, 0.1, 1));
    }
};

struct GameVariant {
    std::string outcomes = "++-++++-+0";
    int strikesBefore = 0;  // strikes the user made before the page opened
    std::function<void(LRBreakEggViewController&, testkit::HeadlessApp&)> play;
};

gfx::ImagePtr renderGame(const GameVariant& v) {
    testkit::HeadlessApp app;
    auto ledger = std::make_shared<ls::Ledger>(1000);
    ls::web::PrizeGameConfig config;
    config.outcomes = v.outcomes;
    auto env = std::make_shared<StandinGameEnvironment>(config, ledger);
    for (int i = 0; i < v.strikesBefore; ++i)
        env->game().strike(StandinGameEnvironment::request(std::to_string(kGameUser), "10001"));
    env->GetUserValue();  // the balance as the account tells it after those strikes
    auto base = std::make_shared<GameBackdrop>();
    base->setShouldShowBaseImageView(false);
    app.showController(base);
    app.runUntilIdle();
    // As the room opens it from its page of other apps: the page in a
    // navigation stack in a popover, told the popover.
    auto nav = LRNavigationController::initWithRootViewController(nullptr);
    nav->setBackImageString(std::nullopt);
    auto popover = std::make_shared<ui::PopoverController>(nav);
    popover->setPopoverContentSize(LRBreakEggViewController::kPopoverSize);
    auto page = std::make_shared<LRBreakEggViewController>(env);
    page->init();
    page->setPopoverController(popover);
    DisableExtendedLayoutEdges(*page);
    nav->pushViewController(page, false);
    // The stack sizes the page, and the page follows it.
    page->view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                      ui::AutoresizingFlexibleHeight);
    popover->presentPopoverFromRect({205, 480, 50, 50}, *base->view(),
                                    ui::PopoverArrowDirectionLeft, false);
    app.runUntilIdle();
    app.advance(0.5);
    if (v.play) v.play(*page, app);
    app.runUntilIdle();
    // A picker's bar joins at its first draw; the picture is the frame after.
    app.render();
    app.runUntilIdle();
    auto picture = app.render();
    popover->dismissPopoverAnimated(false);
    app.runUntilIdle();
    return picture;
}

void strike(LRBreakEggViewController& page, testkit::HeadlessApp& app) {
    page.beginButtonClick();
    app.advance(kStrikeSeconds);
}

}  // namespace

RC_GALLERY_PAGE("game", "the break-egg game's begin view, against the stand-in's game",
                [] { return renderGame({}); });
RC_GALLERY_PAGE("game-rose", "the game after two strikes up: the manual view, grade 2", [] {
    GameVariant v;
    v.play = [](LRBreakEggViewController& p, testkit::HeadlessApp& a) {
        strike(p, a);
        strike(p, a);
    };
    return renderGame(v);
});
RC_GALLERY_PAGE("game-auto", "the game's automatic mode counting down to its next strike", [] {
    GameVariant v;
    v.strikesBefore = 1;
    v.play = [](LRBreakEggViewController& p, testkit::HeadlessApp& a) {
        p.autoButtonClick();
        a.advance(0.6);
    };
    return renderGame(v);
});
RC_GALLERY_PAGE("game-broken", "the game after a fall to grade 0: the broken egg", [] {
    GameVariant v;
    v.outcomes = "+0";
    v.play = [](LRBreakEggViewController& p, testkit::HeadlessApp& a) {
        strike(p, a);
        strike(p, a);
    };
    return renderGame(v);
});
RC_GALLERY_PAGE("game-max", "the game at its highest grade: the golden rooster", [] {
    GameVariant v;
    v.outcomes = "+";
    v.strikesBefore = 9;
    v.play = [](LRBreakEggViewController& p, testkit::HeadlessApp& a) { strike(p, a); };
    return renderGame(v);
});
RC_GALLERY_PAGE("game-picker", "the game's target-grade picker under its bar", [] {
    GameVariant v;
    v.play = [](LRBreakEggViewController& p, testkit::HeadlessApp& a) {
        p.selectNumberButton();
        a.advance(1);
    };
    return renderGame(v);
});
