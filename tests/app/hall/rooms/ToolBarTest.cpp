// The hall's tool bar and action column: the four popovers and their
// dismissal, the page switch with the themes page, the my page's slides, the
// info sheet and its form sheets, and the activity answer handed to the
// activities popover.
#include "app/router/LRStubScreens.h"
#include "app/widgets/LRCoverView.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ScrollView.h"
#include "tests/app/hall/rooms/RoomsFixture.h"

namespace roomstest {
namespace {

namespace L = hall::layout;

// Fixture with the hall already launched. The hall creates its popovers and pages on demand, so a
// test can still replace a screen's factory after SetUp, as long as it does so before opening that
// screen.
class HallToolBar : public RoomsFixture {
  protected:
    // The base SetUp must come first: it prepares the environments and registers the room screens
    // that the launched hall relies on.
    void SetUp() override {
        RoomsFixture::SetUp();
        launch();
    }
    // An action button, the column scrolled so that it shows (the last one
    // lies below the column's fold).
    std::shared_ptr<ui::Button> actionButton(int i) {
        // The buttons carry consecutive tags, so the index is simply added to the first one.
        auto b = std::dynamic_pointer_cast<ui::Button>(
            hall->actionColumn()->viewWithTag(L::kActionButtonTag + i));
        const auto& column = hall->actionColumn();
        // The furthest offset the column can scroll to. With a column 300 high and 400 of content
        // it is 100, which brings a button ending at 380 up to 280; a button that ends within the
        // first 300 resets the offset to 0.
        const double fold = column->contentSize().height - column->bounds().height();
        column->setContentOffset({0, b->frame().maxY() > column->bounds().height() ? fold : 0});
        return b;
    }
    // The root screen of a popover's navigation stack.
    static ui::ViewControllerPtr rootOf(const ui::PopoverControllerPtr& popover) {
        // A null popover, content that is not a navigation stack and an empty stack all end in a
        // null result, so callers need only one check.
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
            popover ? popover->contentViewController() : nullptr);
        return nav && !nav->viewControllers().empty() ? nav->viewControllers().front() : nullptr;
    }
    // True only if the hall is in both the web and the room delegate slot. Each side is compared
    // as the slot's own interface type, because a base of a class with several bases can lie at
    // another address than the object. An expired slot locks to null and counts as not held.
    bool hallHoldsTheDelegates() {
        return baseEnv->hubDelegate.lock().get() ==
                   static_cast<services::web::LRWebClientDelegate*>(hall.get()) &&
               hallEnv->roomDelegate.lock().get() ==
                   static_cast<services::room::LRRoomWebClientDelegate*>(hall.get());
    }
    // Searched by tag in the view tree at each call, so it turns null as soon as the page's view
    // is removed, whatever the hall's own variable says.
    ui::ViewPtr themesPage() const { return hall->view()->viewWithTag(L::kThemesPageTag); }
    // Where the view is drawn now (its running slide included).
    static ui::Point shownCentre(const ui::View& v) {
        const ui::Rect f = v.presentationFrame();
        return {f.x() + f.width() / 2, f.y() + f.height() / 2};
    }
};

// ---- the action popovers ------------------------------------------------------------------

struct PopoverCase {
    const char* name;
    int button;
    // The hall getter for this popover, as a member pointer, so that one test body can read any of
    // the four variables.
    const ui::PopoverControllerPtr& (LRHallViewController::*variable)() const;
    LRScreenId content;
    // Size of the whole popover, with the navigation bar included.
    ui::Size size;
};

class HallPopovers : public HallToolBar, public ::testing::WithParamInterface<PopoverCase> {};

TEST_P(HallPopovers, EachButtonOpensItsPopoverAndItsDismissalGivesTheDelegatesBack) {
    const PopoverCase& c = GetParam();
    tapView(*actionButton(c.button));
    // A copy, not the reference the getter returns: the hall's variable becomes null on dismissal,
    // and the copy keeps the controller alive so that its visibility can be asked afterwards.
    const ui::PopoverControllerPtr popover = (hall.get()->*c.variable)();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isPopoverVisible());
    auto root = rootOf(popover);
    ASSERT_TRUE(root);
    EXPECT_TRUE(registry.isScreen(root.get(), c.content));
    EXPECT_EQ(popover->popoverContentSize(), c.size);
    // The page follows the popover's size under the stack's bar.
    EXPECT_EQ(root->view()->frame().width(), c.size.width);
    // The bottom edge is compared instead of the height because the view starts below the bar. For
    // the 460 high popovers that is a bar of 44 and a page of 416.
    EXPECT_EQ(root->view()->frame().maxY(), c.size.height);
    EXPECT_EQ(popover->popoverArrowDirection(), ui::PopoverArrowDirectionRight);
    // Its navigation stack has no bar picture of its own.
    auto nav = std::dynamic_pointer_cast<LRNavigationController>(popover->contentViewController());
    ASSERT_TRUE(nav);
    EXPECT_FALSE(nav->backImageString());
    // The popover's page is in front; the other variables stay empty.
    EXPECT_FALSE(hallHoldsTheDelegates());
    int open = 0;
    // The case's own variable is known to be set, so a sum of 1 proves that the other three are
    // null.
    for (auto v : {hall->roomListPopoverController(), hall->activityCenterPopoverController(),
                   hall->recharegPopoverController(), hall->recommentAppPopoverController()})
        open += v != nullptr;
    EXPECT_EQ(open, 1);

    // A tap outside dismisses it: the hall forgets it and takes the
    // delegates back.
    app.tap({20, 740});
    app.runUntilIdle();
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_FALSE((hall.get()->*c.variable)());
    EXPECT_TRUE(hallHoldsTheDelegates());
}

// Each case ties a button index to the one hall variable it may fill. A wrong getter would fail at
// the first check after the tap.
INSTANTIATE_TEST_SUITE_P(
    Buttons, HallPopovers,
    ::testing::Values(PopoverCase{"MyRooms",
                                  0,
                                  &LRHallViewController::roomListPopoverController,
                                  LRScreenId::RoomList,
                                  {290, 460}},
                      PopoverCase{"Activities",
                                  1,
                                  &LRHallViewController::activityCenterPopoverController,
                                  LRScreenId::ActivityCenter,
                                  {320, 460}},
                      PopoverCase{"Recharge",
                                  2,
                                  &LRHallViewController::recharegPopoverController,
                                  LRScreenId::Recharge,
                                  {320, 460}},
                      PopoverCase{"RecommendedApps",
                                  3,
                                  &LRHallViewController::recommentAppPopoverController,
                                  LRScreenId::RecommendedApps,
                                  {320, 460}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HallToolBar, TheMyRoomsPopoverHoldsTheRecentRoomListOfTheHall) {
    tapView(*actionButton(0));
    // The cast succeeds only for the real list screen, which RoomsFixture registers over the stub.
    auto list = std::dynamic_pointer_cast<LRRoomListViewController>(
        rootOf(hall->roomListPopoverController()));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->roomListType(), LRRoomListViewController::kMyRoomsList);
    EXPECT_EQ(list->hallViewController(), hall);
    // The list took the room manager's delegate when it came on screen.
    EXPECT_EQ(hallEnv->roomDelegate.lock().get(),
              static_cast<services::room::LRRoomWebClientDelegate*>(list.get()));
}

TEST_F(HallToolBar, TheRecommendedAppsPageGetsItsFrameAndTheActivitiesPageTheHall) {
    LRScreenRequest activities;
    // Replaces the registered factory and keeps a copy of the request, so the test can see what
    // the hall handed over. The page it returns is still the plain stub.
    registry.registerFactory(LRScreenId::ActivityCenter, [&](const LRScreenRequest& r) {
        activities = r;
        return std::make_shared<LRStubScreen>(LRScreenId::ActivityCenter, r);
    });
    tapView(*actionButton(1));
    EXPECT_EQ(activities.hallViewController.lock(), hall);
    // The open popover has to go first, because a tap outside it dismisses it.
    app.tap({20, 740});
    tapView(*actionButton(3));
    auto apps = rootOf(hall->recommentAppPopoverController());
    ASSERT_TRUE(apps);
    // Its stack places it under its bar, as wide as the popover and 416 high.
    EXPECT_EQ(apps->view()->frame().size, (ui::Size{320, 416}));
}

TEST_F(HallToolBar, AnActivityAnswerReachesTheActivitiesPageOnlyWhileItsPopoverIsOpen) {
    // A stub page that records the answers in the order they arrive, the failed ones included.
    struct ActivityPage : LRStubScreen {
        using LRStubScreen::LRStubScreen;
        void OnActivityList(bool arrived) override { answers.push_back(arrived); }
        std::vector<bool> answers;
    };
    std::shared_ptr<ActivityPage> page;
    registry.registerFactory(LRScreenId::ActivityCenter, [&](const LRScreenRequest& r) {
        // The test shares ownership of the page, so it outlives the popover. The last answer below
        // could still reach it, which makes its absence from the log meaningful.
        page = std::make_shared<ActivityPage>(LRScreenId::ActivityCenter, r);
        return page;
    });
    hall->OnActivityList(true);  // no popover: dropped
    tapView(*actionButton(1));
    ASSERT_TRUE(page);
    hall->OnActivityList(true);
    hall->OnActivityList(false);
    app.tap({20, 740});
    app.runUntilIdle();
    hall->OnActivityList(true);
    // Four answers were sent, but only the two given while the popover was open are recorded; the
    // first and last, both true, are dropped.
    EXPECT_EQ(page->answers, (std::vector<bool>{true, false}));
}

// ---- the page switch ------------------------------------------------------------------------

TEST_F(HallToolBar, TheThemesPageComesOnceAndGoesOnce) {
    EXPECT_FALSE(themesPage());
    hall->selectedSegmentIndex(1);
    auto page = hall->roomClassViewController();
    ASSERT_TRUE(page);
    EXPECT_TRUE(registry.isScreen(page.get(), LRScreenId::RoomThemes));
    EXPECT_EQ(themesPage(), page->view());
    EXPECT_FALSE(hall->shouldShowVideo());
    // The preview under the page is hidden: nothing of it (its spinner) is
    // drawn meanwhile.
    ASSERT_TRUE(hall->videoListView());
    EXPECT_TRUE(hall->videoListView()->isHidden());
    // The page was told it appeared: it holds the delegates.
    EXPECT_EQ(hallEnv->roomDelegate.lock().get(),
              dynamic_cast<services::room::LRRoomWebClientDelegate*>(page.get()));
    // An upcast is enough here, since the base controller is itself a web client delegate. The
    // room delegate above is not visible from the base type, hence the dynamic_cast there.
    EXPECT_EQ(baseEnv->hubDelegate.lock().get(),
              static_cast<services::web::LRWebClientDelegate*>(page.get()));

    // Selecting the current page again must keep the same object and add no second view; the loop
    // counts the tagged subviews to prove it.
    hall->selectedSegmentIndex(1);
    EXPECT_EQ(hall->roomClassViewController(), page);
    size_t pages = 0;
    for (const auto& v : hall->view()->subviews()) pages += v->tag() == L::kThemesPageTag;
    EXPECT_EQ(pages, 1u);

    std::weak_ptr<LRBaseViewController> gone = page;
    // The test's own reference has to go before the switch, otherwise the page would live on and
    // the check that it expired would fail. That check shows that nothing else keeps the page.
    page.reset();
    hall->selectedSegmentIndex(0);
    EXPECT_FALSE(themesPage());
    EXPECT_FALSE(hall->roomClassViewController());
    EXPECT_TRUE(hall->shouldShowVideo());
    EXPECT_FALSE(hall->videoListView()->isHidden());
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(hallHoldsTheDelegates());
    // Going back when no page is there must be harmless too.
    hall->selectedSegmentIndex(0);
    EXPECT_FALSE(themesPage());
    // Another index changes nothing.
    hall->selectedSegmentIndex(2);
    EXPECT_FALSE(themesPage());
    EXPECT_TRUE(hall->shouldShowVideo());
}

TEST_F(HallToolBar, SwitchingToTheThemesPageByTouchShowsIt) {
    const auto& bar = hall->pageSwitch();
    const ui::Rect b = bar->bounds();
    // Three quarters of the width is the middle of the right half, where the second of the two
    // segments lies.
    app.tap(bar->convertPointToView({b.width() * 0.75, b.height() / 2}, nullptr));
    app.runUntilIdle();
    EXPECT_TRUE(themesPage());
}

// ---- the my page ----------------------------------------------------------------------------

TEST_F(HallToolBar, TheMyPageSlidesUpInHalfASecondAndDownInAThirdBeforeItIsReleased) {
    // A page that closes itself (not a stand-in).
    registry.registerFactory(LRScreenId::MyPage, [this](const LRScreenRequest&) {
        // Built on the same base environment as the hall, so it takes the web delegate slot that
        // the hall has to win back when the page closes.
        auto page = std::make_shared<LRBaseViewController>(baseEnv);
        page->view()->setFrame({0, 0, 628, 630});
        return page;
    });
    const ui::Rect hallBounds = hall->view()->bounds();
    hall->myAction();
    auto page = hall->myViewController();
    ASSERT_TRUE(page);
    EXPECT_TRUE(registry.isScreen(page.get(), LRScreenId::MyPage));
    auto cover =
        std::dynamic_pointer_cast<LRCoverView>(hall->view()->viewWithTag(L::kMyPageCoverTag));
    ASSERT_TRUE(cover);
    EXPECT_DOUBLE_EQ(cover->alpha(), 0.5);
    EXPECT_EQ(cover->frame(), hallBounds);
    const ui::Point middle{hallBounds.width() / 2, hallBounds.height() / 2};
    // Half of the slide's half second: the drawn position is still on its way, although the view's
    // own centre may already be the final one.
    app.advance(0.25);
    EXPECT_NE(shownCentre(*page->view()), middle);
    // 0.55 seconds in total, just past the end of the slide. Both the view's centre and its drawn
    // position must now agree.
    app.advance(0.3);
    EXPECT_EQ(page->view()->center(), middle);
    EXPECT_EQ(shownCentre(*page->view()), middle);
    // A tap on the cover does nothing.
    tapView(*cover);
    EXPECT_EQ(hall->myViewController(), page);

    std::weak_ptr<LRBaseViewController> closing = page;
    // Leaves the hall as the page's owner, so that the weak pointer shows exactly when the hall
    // lets go.
    page.reset();
    hall->removeMyView();
    // The cover goes at once, without waiting for the slide.
    EXPECT_FALSE(hall->view()->viewWithTag(L::kMyPageCoverTag));
    app.advance(0.2);
    EXPECT_FALSE(closing.expired());  // still sliding down
    // 0.2 + 0.15 = 0.35 seconds, just over the third of a second that the slide takes. The page is
    // released at its end and not before.
    app.advance(0.15);
    EXPECT_TRUE(closing.expired());
    EXPECT_FALSE(hall->myViewController());
    EXPECT_TRUE(hallHoldsTheDelegates());

    // Opening again makes a new page that slides up again.
    hall->myAction();
    auto again = hall->myViewController();
    ASSERT_TRUE(again);
    // Y grows downwards, so a larger value means that the new page starts below the middle and has
    // yet to slide up.
    EXPECT_GT(shownCentre(*again->view()).y, middle.y);
    app.advance(0.55);
    EXPECT_EQ(shownCentre(*again->view()), middle);
}

TEST_F(HallToolBar, AMyPageOpenedAgainWhileSlidingAwayStays) {
    hall->myAction();
    app.advance(0.6);
    auto page = hall->myViewController();
    ASSERT_TRUE(page);
    // Starts the slide down, which would release the page after a third of a second. Reopening at
    // 0.1 seconds must cancel that release: the 0.6 seconds that follow run well past it, and the
    // page has to be the same object, still in the view tree and with its cover.
    hall->removeMyView();
    app.advance(0.1);
    hall->myAction();
    app.advance(0.6);
    EXPECT_EQ(hall->myViewController(), page);
    EXPECT_TRUE(page->view()->superview());
    EXPECT_TRUE(hall->view()->viewWithTag(L::kMyPageCoverTag));
}

TEST_F(HallToolBar, TheMyPagesStandInHasThePanelsSizeAndClosesOnATapBesideIt) {
    hall->myAction();
    app.advance(0.6);
    auto page = hall->myViewController();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->view()->bounds().size, (ui::Size{628, 630}));
    app.tap({20, 740});
    app.advance(0.4);
    EXPECT_FALSE(hall->myViewController());
    EXPECT_FALSE(hall->view()->viewWithTag(L::kMyPageCoverTag));
}

// ---- the info sheet -------------------------------------------------------------------------

struct InfoCase {
    const char* name;
    int index;
    // Screen expected in the form sheet; empty if the button must present nothing.
    std::optional<LRScreenId> formSheet;
    // Times the app store rating page is expected to be opened.
    int rated;
    int homePages;
};

class InfoSheet : public HallToolBar, public ::testing::WithParamInterface<InfoCase> {};

// Opens the sheet, checks its fixed titles, presses one button and then checks every possible
// effect, so a button that also did another's work would fail.
TEST_P(InfoSheet, EachButtonDoesItsOwnThing) {
    const InfoCase& c = GetParam();
    tapView(*hall->infoButton());
    auto sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1u);
    auto sheet = sheets.front();
    EXPECT_FALSE(sheet->title());
    // Five with the cancel button, which comes last at index 4 and has no title checked here.
    ASSERT_EQ(sheet->numberOfButtons(), 5);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "给Lumora评分");
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "访问官方网站");
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "意见反馈");
    EXPECT_EQ(sheet->buttonTitleAtIndex(3), "关于我们");
    EXPECT_EQ(sheet->cancelButtonIndex(), 4);
    // Index 4 is the cancel button. If the sheet has no view for it, the index is past the end of
    // buttons() and a tap outside stands for it.
    if (c.index < int(sheet->buttons().size()))
        tapView(*sheet->buttons()[size_t(c.index)]);
    else
        app.tap({20, 740});  // outside: the cancel button
    app.runUntilIdle();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(hallEnv->count("openAppStoreScoreURL"), size_t(c.rated));
    EXPECT_EQ(hallEnv->count("openHomePage"), size_t(c.homePages));
    // Without a form sheet the hall must present nothing, and the checks of the navigation stack
    // don't apply.
    if (!c.formSheet) {
        EXPECT_FALSE(hall->presentedViewController());
        return;
    }
    auto nav = std::dynamic_pointer_cast<LRNavigationController>(hall->presentedViewController());
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
    EXPECT_EQ(nav->modalTransitionStyle(), ui::ModalTransitionStyle::CoverVertical);
    // Unlike the popovers' stacks, which have no bar picture, the form sheet's stack is given one.
    EXPECT_EQ(nav->backImageString(), std::optional<std::string>("BG_NavitionBar"));
    EXPECT_EQ(presentedId(), c.formSheet);
    // With no extended edges the page's content starts below the bar instead of running under it.
    EXPECT_EQ(presented()->edgesForExtendedLayout(), unsigned(ui::RectEdgeNone));
}

// Each case expects one effect at most: a rating, a home page or a form sheet. Outside expects
// none, so cancelling must only close the sheet.
INSTANTIATE_TEST_SUITE_P(Buttons, InfoSheet,
                         ::testing::Values(InfoCase{"Rate", 0, std::nullopt, 1, 0},
                                           InfoCase{"HomePage", 1, std::nullopt, 0, 1},
                                           InfoCase{"Feedback", 2, LRScreenId::Feedback, 0, 0},
                                           InfoCase{"About", 3, LRScreenId::About, 0, 0},
                                           InfoCase{"Outside", 4, std::nullopt, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace roomstest
