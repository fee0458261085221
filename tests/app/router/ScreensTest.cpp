// The enter* screens through the registry: show types, presentation, frames,
// the recharge popover, the room screen pushed and the way back to the hall.
#include "tests/app/router/RouterFixture.h"

namespace routertest {
namespace {

using Enter = void (*)(LRViewUitily&, const std::shared_ptr<LRBaseViewController>&, int);

// One row of the table: enter is called with showType from the hall, and way says which of the
// three outcomes the test body then checks.
struct ShowCase {
    const char* name;
    Enter enter;
    // Looked at after a screen has opened; the "none" rows leave the test before it is read.
    LRScreenId id;
    int showType;
    // Compared as text, and whatever is neither "modal" nor "pushed" falls into the last branch,
    // so a misspelt word would be tested as "none".
    const char* way;  // "modal", "pushed" or "none"
};

// The router's enter functions take different arguments. This wrapper and the two below give them
// the one signature Enter, so the table can hold plain function pointers. The address and title
// fixed here are the ones the test body expects back in the request.
void enterWeb(LRViewUitily& r, const std::shared_ptr<LRBaseViewController>& from, int type) {
    r.enterWebView(from, type, "http://127.0.0.1/page", "活动");
}
void enterRegister(LRViewUitily& r, const std::shared_ptr<LRBaseViewController>& from, int type) {
    r.enterRegisterView(from, type);
}
// The false passed here comes back as showBackButton in the request, which the test checks for
// both ways of opening.
void enterLogin(LRViewUitily& r, const std::shared_ptr<LRBaseViewController>& from, int type) {
    r.enterLoginView(from, type, false);
}

// For each of the three screens 1 presents and 0 pushes; the third row of each takes a value
// outside those two (2, -1, 7) and must open nothing.
const ShowCase kShowCases[] = {
    {"WebModal", enterWeb, LRScreenId::WebPage, 1, "modal"},
    {"WebPushed", enterWeb, LRScreenId::WebPage, 0, "pushed"},
    {"WebOtherType", enterWeb, LRScreenId::WebPage, 2, "none"},
    {"RegisterModal", enterRegister, LRScreenId::Register, 1, "modal"},
    {"RegisterPushed", enterRegister, LRScreenId::Register, 0, "pushed"},
    {"RegisterNegativeType", enterRegister, LRScreenId::Register, -1, "none"},
    {"LoginModal", enterLogin, LRScreenId::Login, 1, "modal"},
    {"LoginPushed", enterLogin, LRScreenId::Login, 0, "pushed"},
    {"LoginOtherType", enterLogin, LRScreenId::Login, 7, "none"},
};

// GoogleTest builds a new fixture for each row, so a screen pushed by one row is not in the stack
// sizes counted by the next.
class ShowTypes : public RouterFixture, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShowTypes, OpenTheScreenTheirWay) {
    const ShowCase& c = GetParam();
    c.enter(*router, hall, c.showType);
    app.advance(1.0);
    const std::string way = c.way;
    std::shared_ptr<LRBaseViewController> opened;
    if (way == "modal") {
        // A modal screen does not come bare: it is the top of a navigation controller of its own,
        // whose bar is hidden. Hence the two casts, first to the wrapper and then to the screen.
        auto modal =
            std::dynamic_pointer_cast<LRNavigationController>(hall->presentedViewController());
        ASSERT_TRUE(modal);
        EXPECT_TRUE(modal->isNavigationBarHidden());
        opened = std::dynamic_pointer_cast<LRBaseViewController>(modal->topViewController());
        ASSERT_TRUE(opened);
        // A modal screen keeps the one that presented it as parent; a pushed one has none, as the
        // other branch checks.
        EXPECT_EQ(opened->parentBaseViewController(), hall);
        // The hall's own stack still holds the hall alone, so the screen was not pushed as well.
        EXPECT_EQ(nav->viewControllers().size(), 1u);
    } else if (way == "pushed") {
        EXPECT_FALSE(hall->presentedViewController());
        // An ASSERT, because with a single controller on the stack the top read next would be the
        // hall itself.
        ASSERT_EQ(nav->viewControllers().size(), 2u);
        opened = std::dynamic_pointer_cast<LRBaseViewController>(nav->topViewController());
        ASSERT_TRUE(opened);
        EXPECT_FALSE(opened->parentBaseViewController());
    } else {
        EXPECT_FALSE(hall->presentedViewController());
        EXPECT_EQ(nav->viewControllers().size(), 1u);
        // Nothing opened, so opened is still null and the checks below have no screen to look at.
        return;
    }
    EXPECT_EQ(registry.screenIdOf(opened.get()), c.id);
    // The stub keeps the request it was made with, which lets the test read what the router asked
    // for.
    auto stub = std::dynamic_pointer_cast<LRStubScreen>(opened);
    ASSERT_TRUE(stub);
    if (c.id == LRScreenId::WebPage) {
        EXPECT_EQ(stub->request().urlString, "http://127.0.0.1/page");
        EXPECT_EQ(stub->request().title, "活动");
        // Modal: the fixed page frame; pushed: the presenting screen's size,
        // with the navigation bar and back button.
        const ui::Rect expected =
            c.showType == 1 ? ui::Rect{0, 0, 1024, 704} : ui::Rect{0, 0, 1024, 724};
        EXPECT_EQ(stub->request().frame, expected);
        // The "none" rows have returned by now, so showType is 0 or 1 here and comparing with 0
        // means pushed.
        EXPECT_EQ(stub->request().isShowNavANDBack, c.showType == 0);
        EXPECT_EQ(stub->edgesForExtendedLayout(), unsigned(ui::RectEdgeNone));
    }
    if (c.id == LRScreenId::Login) {
        EXPECT_FALSE(stub->request().showBackButton);
    }
}

// The row's name becomes the end of the test's name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ShowTypes, ::testing::ValuesIn(kShowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RouterFixture, RoomHomeIsPushedAtMicZeroFullScreen) {
    auto room = enterRoomScreen();
    ASSERT_TRUE(room);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    auto stub = std::dynamic_pointer_cast<LRStubScreen>(room);
    ASSERT_TRUE(stub);
    EXPECT_EQ(stub->request().currentMicIndex, 0);
    EXPECT_TRUE(stub->request().wantsFullScreenLayout);
    // Another screen on top is not the room screen.
    router->enterRegisterView(room, 0);
    app.advance(1.0);
    // The room screen is still in the stack beneath the register screen, so the empty answer shows
    // that the stack is not searched for it.
    EXPECT_FALSE(router->mainRoomViewController());
}

// Calls the stub's own handling first and then counts, so the screen behaves as the plain stub
// does.
class DisappearCounter : public LRStubRoadScreen {
  public:
    using LRStubRoadScreen::LRStubRoadScreen;
    void viewWillDisappear(bool animated) override {
        LRStubRoadScreen::viewWillDisappear(animated);
        ++disappears;
    }
    int disappears = 0;
};

TEST_F(RouterFixture, PopToTheHallTellsTheRoomScreenFirst) {
    std::shared_ptr<DisappearCounter> made;
    // Takes the place of the fixture's room factory, so it must be registered before the room is
    // entered. It captures made by reference to hand the test the very object the router receives.
    registry.registerFactory(LRScreenId::Room, [&](const LRScreenRequest& q) {
        made = std::make_shared<DisappearCounter>(LRScreenId::Room, q, router);
        return made;
    });
    auto room = enterRoomScreen();
    ASSERT_EQ(room, made);
    router->popToHallViewController(false);
    app.advance(1.0);
    EXPECT_EQ(nav->topViewController(), hall);
    // Once by the router, once by the navigation stack.
    EXPECT_EQ(made->disappears, 2);
    router->popToHallViewController(false);  // nothing on top: nothing to tell
    // With the hall already on top the second pop adds nothing: the count stays at 2.
    EXPECT_EQ(made->disappears, 2);
}

TEST_F(RouterFixture, RechargePopoverFromAViewPointsRight) {
    // The anchor spans x 900 to 980, leaving 44 points of a 1024 wide screen to its right. The
    // popover is 320 wide, so it has its room on the left, with the arrow pointing right at the
    // anchor.
    auto anchor = std::make_shared<ui::View>(ui::Rect{900, 300, 80, 40});
    hall->view()->addSubview(anchor);
    router->enterRechargeView(anchor);
    app.advance(0.5);
    auto popover = router->recharegPopoverController();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverArrowDirection(), ui::PopoverArrowDirectionRight);
    EXPECT_EQ(popover->popoverContentSize(), (ui::Size{320, 460}));
    auto content =
        std::dynamic_pointer_cast<LRNavigationController>(popover->contentViewController());
    ASSERT_TRUE(content);
    EXPECT_EQ(registry.screenIdOf(content->topViewController().get()), LRScreenId::Recharge);
    // The recharge screen follows the popover's size.
    EXPECT_EQ(content->topViewController()->view()->frame().width(), 320);
    // A second one replaces the first.
    popover->dismissPopoverAnimated(false);
    router->enterRechargeView(anchor);
    // The test still holds the first popover, so its address cannot be reused and unequal pointers
    // do mean a new controller.
    EXPECT_NE(router->recharegPopoverController(), popover);
}

TEST_F(RouterFixture, RechargePopoverWithoutAViewNeedsTheRoomScreen) {
    router->enterRechargeView(nullptr);
    // Without an anchor and without a room screen the controller is made but not shown; once the
    // room is entered the same call shows it.
    ASSERT_TRUE(router->recharegPopoverController());
    EXPECT_FALSE(router->recharegPopoverController()->isPopoverVisible());
    auto room = enterRoomScreen();
    ASSERT_TRUE(room);
    router->enterRechargeView(nullptr);
    app.advance(0.5);
    EXPECT_TRUE(router->recharegPopoverController()->isPopoverVisible());
}

class AppearCounter : public LRStubRoadScreen {
  public:
    using LRStubRoadScreen::LRStubRoadScreen;
    void viewWillAppear(bool animated) override {
        LRStubRoadScreen::viewWillAppear(animated);
        ++appears;
    }
    int appears = 0;
};

// The recharge page takes the managers' roles while it is up; once it is
// tapped away the screen it was opened over takes them back: the screen
// holding the anchor view (a view deep inside it, or its own), or without a
// view the room screen.
TEST_F(RouterFixture, TheScreenUnderTheRechargePopoverAppearsAgainWhenItGoes) {
    std::shared_ptr<AppearCounter> room;
    registry.registerFactory(LRScreenId::Room, [&](const LRScreenRequest& q) {
        room = std::make_shared<AppearCounter>(LRScreenId::Room, q, router);
        return room;
    });
    // Entering the room is what fills room. The macro takes its arguments by reference and
    // compares after both are evaluated, so it sees the pointer the factory stored.
    ASSERT_EQ(enterRoomScreen(), room);
    auto panel = std::make_shared<ui::View>(ui::Rect{600, 100, 300, 300});
    // The button sits two levels below the room's view, so finding its screen takes more than a
    // look at the direct parent.
    auto button = std::make_shared<ui::View>(ui::Rect{10, 10, 80, 40});
    panel->addSubview(button);
    room->view()->addSubview(panel);
    for (const ui::ViewPtr& anchor : {button, room->view(), ui::ViewPtr()}) {
        // Read anew on each pass, because entering the room and the earlier passes have already
        // raised the count; what matters is the rise by exactly one.
        const int before = room->appears;
        router->enterRechargeView(anchor);
        app.advance(0.5);
        auto popover = router->recharegPopoverController();
        ASSERT_TRUE(popover && popover->isPopoverVisible());
        EXPECT_EQ(room->appears, before) << "the popover is over the screen, not in its place";
        popover->tappedOutside();
        // Lets the dismissal finish before the count is read and before the next pass opens
        // another popover.
        app.advance(0.5);
        EXPECT_EQ(room->appears, before + 1);
    }
}

TEST_F(RouterFixture, AScreenWithoutAFactoryOpensNothing) {
    registry.removeFactory(LRScreenId::Register);
    // The table shows that type 1 presents this screen when its factory is registered, so the
    // missing factory is the one difference here.
    router->enterRegisterView(hall, 1);
    EXPECT_FALSE(hall->presentedViewController());
}

}  // namespace
}  // namespace routertest
