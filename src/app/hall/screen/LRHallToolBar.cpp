// The tool bar along the top (logo, page switch, search field, my-page and
// info buttons) and the column of four action buttons on the right, and the
// actions of their buttons: the themes page over the hall, the my page slid
// up over a dimmed hall, the info sheet with its two form sheets (feedback,
// about), and the four action popovers (the user's rooms, activities,
// recharge, recommended apps). Every page is made through the screen
// registry; whoever is shown over the hall holds the managers' delegates,
// and every way of closing one ends with the hall taking them back
// (viewWillAppear(false)).
#include "app/base/LRNavigationController.h"
#include "app/hall/screen/LRHallLayout.h"
#include "app/hall/screen/LRHallViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRCoverView.h"
#include "app/widgets/LRImageCategory.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"

namespace L = hall::layout;

namespace {

// A caption as a lookup key and the text that goes with it to text() as the default.
struct ActionItem {
    const char* key;
    const char* text;
};
// The index is shared by the row, the button's tag, the number in its picture names and the case
// in actionMethod, so a change of order here has to be made there too. The array has a fixed size:
// a missing entry would leave null pointers to be passed to text().
const ActionItem kActionItems[L::kActionButtons] = {
    {"LRLiveBroadCastViewController3", "我的房间"},
    {"ACIVITY_CENTER_TITLE", "活动"},
    {"LRMyPurseViewController1", "充值"},
    {"LRSquareViewController9", "应用推荐"},
};

// The info sheet's buttons, in order.
const ActionItem kInfoItems[] = {
    {"GO_APPSTROE", "给Lumora评分"},
    {"GO_MAIN_WEB", "访问官方网站"},
    {"LRSettingsViewController8", "意见反馈"},
    {"LRSettingsViewController10", "关于我们"},
};
// The values are positions in kInfoItems, because the sheet reports the pressed button by its
// index: 2 is the third title, feedback. Reorder both together.
enum InfoButton { kRateApp = 0, kHomePage = 1, kFeedback = 2, kAbout = 3 };

// The room list's kind for the user's recent and favourite rooms.
constexpr int kMyRoomsListType = 2;
// Segment numbers follow the order of the two titles given to the page switch in setUpToolBarView.
constexpr int kHomePageSegment = 0;
constexpr int kThemesSegment = 1;
constexpr double kMyPageOpenSeconds = 0.5;
constexpr double kMyPageCloseSeconds = 0.3;
constexpr double kMyPageCoverAlpha = 0.5;
constexpr ui::Size kMyRoomsPopoverSize{290, 460};
constexpr ui::Size kSidePopoverSize{320, 460};
const ui::Rect kRecommendedAppsFrame{0, 50, 320, 416};
const char* const kFormSheetBar = "BG_NavitionBar";
constexpr ui::Size kMyPageSize{628, 630};

// Where the my page waits: horizontally centred, its top at the hall's foot.
ui::Point myPageStart(const ui::Rect& hall, const ui::Rect& page) {
    // The result is a centre, hence the half heights. For a hall of 1024 by 768 and a page 630
    // high it is (512, 1083), and 1083 - 315 puts the page's top edge at 768.
    return {hall.width() / 2, hall.height() + page.height() / 2};
}

}  // namespace

// Needs the hall's view to be set and the hall to be owned by a shared pointer, as it adds to
// view() and hands out sharedHall(). Everything after the bar is added to the bar, so those frames
// are in the bar's coordinates.
void LRHallViewController::setUpToolBarView() {
    auto bar = std::make_shared<ui::ImageView>(
        LRImageCategory::imageWithName("BG_hall_tool", "png", L::kToolBarCap, L::kToolBarCap));
    bar->setFrame(L::kToolBar);
    // The page switch, the search field and the buttons are subviews of this image view, so it
    // must accept touches for them to be reached.
    bar->setUserInteractionEnabled(true);
    view()->addSubview(bar);

    auto logo = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("IM_hall_logo"));
    logo->setFrame(L::kLogo);
    bar->addSubview(logo);

    pageSwitch_ = std::make_shared<LRCustomSegmentedView>(
        L::kPageSwitch,
        std::vector<std::string>{text("HALLVIEW_TYPE1", "首页"), text("HALLVIEW_TYPE2", "分类")},
        L::kPageSwitchStyle);
    pageSwitch_->setDelegate(sharedHall());
    bar->addSubview(pageSwitch_);

    auto searchBackground =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_hall_search"));
    searchBackground->setFrame(L::kSearchBackground);
    bar->addSubview(searchBackground);

    searchTextField_ = std::make_shared<ui::TextField>(L::kSearchField);
    searchTextField_->setFont(gfx::Font::systemFont(L::kSearchFontSize));
    searchTextField_->setBackgroundColor(gfx::Color::clear());
    searchTextField_->setTextColor(gfx::Color::whiteColor());
    searchTextField_->setReturnKeyType(ui::ReturnKeyType::Search);
    searchTextField_->setPlaceholder(text("LRSquareViewController1", "搜索房间名或ID"));
    searchTextField_->setDelegate(sharedHall());
    bar->addSubview(searchTextField_);

    // The hall owns its view and through it the buttons; a strong pointer in their actions would
    // close a cycle and keep the hall alive.
    std::weak_ptr<LRHallViewController> self = weakHall();
    // Makes one button in the bar whose touch calls the given member function. The locked pointer
    // holds the hall for the length of the call, even if the action lets go of other references to
    // it.
    auto barButton = [&](const ui::Rect& frame, const char* picture,
                         void (LRHallViewController::*act)()) -> std::shared_ptr<ui::Button> {
        auto b = std::make_shared<ui::Button>(frame);
        b->setBackgroundImage(LRImageCategory::imageWithName(picture), ui::ControlStateNormal);
        b->addAction(
            [self, act](ui::Control&, const ui::Event*) {
                if (auto hall = self.lock()) (hall.get()->*act)();
            },
            ui::ControlEventTouchUpInside);
        bar->addSubview(b);
        return b;
    };
    barButton(L::kMyButton, "Icon_hall_my", &LRHallViewController::myAction);
    // This button is kept, unlike the my-page one, because settingAction anchors the info sheet to
    // it.
    infoButton_ = barButton(L::kInfoButton, "Icon_hall_info", &LRHallViewController::settingAction);
}

// Builds one row per entry of kActionItems, a button with its caption below, inside a scroll view.
// The rows share one handler, which tells them apart by tag.
void LRHallViewController::setupActionView() {
    actionColumn_ = std::make_shared<ui::ScrollView>(L::kActionColumn);
    actionColumn_->setContentSize(L::kActionColumnContent);
    actionColumn_->setBackgroundColor(gfx::Color::clear());
    std::weak_ptr<LRHallViewController> self = weakHall();
    for (int i = 0; i < L::kActionButtons; ++i) {
        // Rows are placed in the scroll view's content: row 0 starts at 0 and row 2 at twice the
        // row height. The caption hangs from the same value, so button and caption move together.
        const double top = L::kActionRowHeight * i;
        auto b = std::make_shared<ui::Button>(
            ui::Rect{L::kActionButtonX, top, L::kActionButtonSide, L::kActionButtonSide});
        // actionMethod subtracts the same base to get the row back: the third button has base + 2
        // and gives action 2, the recharge page.
        b->setTag(L::kActionButtonTag + i);
        // The row number completes the picture name: row 0 uses IM_hall_action0 and, while
        // pressed, IM_hall_action_selected0.
        b->setBackgroundImage(LRImageCategory::imageWithName("IM_hall_action" + std::to_string(i)),
                              ui::ControlStateNormal);
        b->setBackgroundImage(
            LRImageCategory::imageWithName("IM_hall_action_selected" + std::to_string(i)),
            ui::ControlStateHighlighted);
        b->setBackgroundColor(gfx::Color::clear());
        b->addAction(
            [self](ui::Control& sender, const ui::Event*) {
                // The cast holds because this action is added to a ui::Button and to no other kind
                // of control.
                if (auto hall = self.lock()) hall->actionMethod(static_cast<ui::Button&>(sender));
            },
            ui::ControlEventTouchUpInside);
        actionColumn_->addSubview(b);

        auto label = std::make_shared<ui::Label>(ui::Rect{
            0, top + L::kActionLabelDrop, L::kActionColumn.width(), L::kActionLabelHeight});
        label->setBackgroundColor(gfx::Color::clear());
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setTextColor(gfx::Color::whiteColor());
        label->setFont(gfx::Font::boldSystemFont(L::kActionLabelSize));
        label->setText(text(kActionItems[i].key, kActionItems[i].text));
        actionColumn_->addSubview(label);
    }
    view()->addSubview(actionColumn_);

    auto cover =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("IM_hall_action_cover"));
    cover->setFrame(L::kActionCover);
    // Added to the hall's view after the column, so the picture lies over the buttons and does not
    // scroll with them.
    view()->addSubview(cover);
}

// ---- the page switch: the themes page -------------------------------------------------------

void LRHallViewController::deliverAppearance(LRBaseViewController& page, bool appearing) {
    // Sends both halves of an appearance change at once, without animation. The callers here send
    // true after the page's view is added and false before it is removed, so the page is in the
    // hall's view at both moments.
    page.beginAppearance(appearing, false);
    page.endAppearance();
}

// Choosing the same segment twice does no harm: showing returns early when the page is there and
// removing returns early when it is not. An index other than these two just ends the search
// editing.
void LRHallViewController::selectedSegmentIndex(int32_t index) {
    endSearchEditing();
    if (index == kThemesSegment) {
        // The preview stops drawing; its session stays open, without the
        // video nobody sees.
        setShouldShowVideo(false);
        setPreviewVideoHidden(true);
        showRoomThemeView();
    } else if (index == kHomePageSegment) {
        // Video is switched back here and not in removeRoomThemeView, which returns early without
        // a page; so the preview also comes back when the registry had made none.
        setShouldShowVideo(true);
        setPreviewVideoHidden(false);
        removeRoomThemeView();
    }
}

// Keeps at most one themes page. The member is also what viewDidAppear tests to leave the
// preview's video hidden while the page covers it.
void LRHallViewController::showRoomThemeView() {
    if (roomClassViewController_) return;
    auto page = router().registry().make(LRScreenId::RoomThemes);
    if (!page) return;
    roomClassViewController_ = page;
    page->view()->setTag(L::kThemesPageTag);
    view()->addSubview(page->view());
    // The page covers the preview, whose spinner would go on stepping (and
    // the window redrawing it) under it.
    if (videoListView_) videoListView_->setHidden(true);
    // Added as a plain view: the page hears of its appearance from here, and
    // takes the managers' delegates then.
    deliverAppearance(*page, true);
}

// The member is emptied first, so a call made while the page is closing finds nothing to remove.
// The page then hears that it disappears while its view is still in place, and the hall takes its
// delegates back last.
void LRHallViewController::removeRoomThemeView() {
    auto page = std::move(roomClassViewController_);
    if (!page) return;
    deliverAppearance(*page, false);
    if (videoListView_) videoListView_->setHidden(false);
    page->view()->removeFromSuperview();
    // Lets go of the page before viewWillAppear, so if this was the last reference its destructor
    // has run by the time the hall takes the delegates, and cannot undo that.
    page.reset();
    viewWillAppear(false);
}

// ---- the my page ----------------------------------------------------------------------------

void LRHallViewController::myAction() {
    endSearchEditing();
    showMyView();
}

// Opens the page, or brings back one that is still sliding out: myViewController_ stays set until
// removeMyViewPart, so a quick second opening reuses it and starts again from the foot of the
// hall.
void LRHallViewController::showMyView() {
    if (!myViewController_) {
        LRScreenRequest request;
        request.hallViewController = sharedHall();
        myViewController_ = router().registry().make(LRScreenId::MyPage, request);
        if (!myViewController_) return;
        // The stand-in of a page not built yet takes the page's panel size.
        if (router().registry().isStandIn(LRScreenId::MyPage)) {
            myViewController_->view()->setFrame({{0, 0}, kMyPageSize});
            myViewController_->view()->setClipsToBounds(true);
        }
    }
    const ui::ViewPtr& page = myViewController_->view();
    const ui::Rect hall = view()->bounds();
    page->setCenter(myPageStart(hall, page->bounds()));
    // Looked up by tag so that a second call while the page is open does not lay another dark
    // layer over the first.
    if (!view()->viewWithTag(L::kMyPageCoverTag)) {
        auto cover = std::make_shared<LRCoverView>(hall);
        cover->setBackgroundColor(gfx::Color::blackColor());
        cover->setAlpha(kMyPageCoverAlpha);
        cover->setTag(L::kMyPageCoverTag);
        cover->setDelegate(sharedHall());
        view()->addSubview(cover);
    }
    // Added after the cover, so the page lies above the dimming.
    view()->addSubview(page);
    deliverAppearance(*myViewController_, true);
    // Makes a close still under way out of date. If closing set the count to 5, this makes it 6,
    // and the closing callback, which remembers 5, leaves the page alone.
    ++myPageSlides_;
    router().moveViewAnimations(kMyPageOpenSeconds, false);
    // The change of centre made between opening and committing the animation is the slide itself:
    // x stays the same and y moves from below the hall to its middle.
    page->setCenter({hall.width() / 2, hall.height() / 2});
    router().commitAnimations();
}

// Closes in two stages: the cover goes at once, which gives the hall back to the user, and the
// page slides down and is taken apart by removeMyViewPart when the animation stops.
void LRHallViewController::removeMyView() {
    // A search by tag can return the view it starts from, so the hall's own view is ruled out
    // before anything is removed. This comes before the page check, so a cover without a page goes
    // too.
    if (auto cover = view()->viewWithTag(L::kMyPageCoverTag); cover && cover != view())
        cover->removeFromSuperview();
    if (!myViewController_) return;
    const ui::ViewPtr& page = myViewController_->view();
    std::weak_ptr<LRHallViewController> self = weakHall();
    // Each close takes a new number. When called twice in a row, the first callback finds its
    // number outdated and the second one does the removal.
    const int slide = ++myPageSlides_;
    router().moveViewAnimations(kMyPageCloseSeconds, false);
    router().addSelectorWhenAnimationsStop([self, slide](const std::string&, bool) {
        auto hall = self.lock();
        // A page opened again while it slid away stays.
        if (hall && hall->myPageSlides_ == slide) hall->removeMyViewPart();
    });
    page->setCenter(myPageStart(view()->bounds(), page->bounds()));
    router().commitAnimations();
}

// Follows the same order as removeRoomThemeView: empty the member, tell the page, remove its view,
// release it, and then let the hall take over. A second call finds no page and does not run
// viewWillAppear again.
void LRHallViewController::removeMyViewPart() {
    auto page = std::move(myViewController_);
    if (!page) return;
    deliverAppearance(*page, false);
    if (videoListView_) videoListView_->setHidden(false);
    page->view()->removeFromSuperview();
    page.reset();
    viewWillAppear(false);
}

// ---- the info sheet and its form sheets -------------------------------------------------------

void LRHallViewController::settingAction() {
    endSearchEditing();
    std::vector<std::string> titles;
    for (const ActionItem& item : kInfoItems) titles.push_back(text(item.key, item.text));
    auto sheet = std::make_shared<ui::ActionSheet>(std::nullopt, sharedHall(), std::string(),
                                                   std::nullopt, titles);
    // The rectangle is the button's own bounds, in the button's coordinates, so the button itself
    // is passed as the view it belongs to.
    if (infoButton_) sheet->showFromRect(infoButton_->bounds(), *infoButton_, true);
}

// The index counts the titles from settingAction, starting at 0. An index outside 0 to 3 does
// nothing.
void LRHallViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet&, int buttonIndex) {
    switch (buttonIndex) {
        case kRateApp:
            hallEnv_->openAppStoreScoreURL();
            break;
        case kHomePage:
            hallEnv_->openHomePage();
            break;
        case kFeedback:
            enterFeedBackView();
            break;
        case kAbout:
            enterAboutView();
            break;
        default:
            break;
    }
}

// Makes a new page on each call and wraps it in its own navigation stack for the form sheet. When
// the registry has no page, nothing is presented.
void LRHallViewController::presentFormSheet(LRScreenId id) {
    auto page = router().registry().make(id);
    if (!page) return;
    DisableExtendedLayoutEdges(*page);
    auto nav = LRNavigationController::initWithRootViewController(page);
    // The picture's name is set first, because setNavigationBarImage is given none of its own.
    nav->setBackImageString(std::string(kFormSheetBar));
    nav->setNavigationBarImage();
    nav->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    nav->setModalTransitionStyle(ui::ModalTransitionStyle::CoverVertical);
    presentViewController(nav, true);
}

void LRHallViewController::enterFeedBackView() {
    presentFormSheet(LRScreenId::Feedback);
}

void LRHallViewController::enterAboutView() {
    presentFormSheet(LRScreenId::About);
}

// ---- the action column's popovers ---------------------------------------------------------------

void LRHallViewController::actionMethod(ui::Button& sender) {
    // The switch only gathers what differs between the four buttons: the screen, the member that
    // holds its popover, the size and the request. The code after it is common to all, so a new
    // action needs a new case and a member for its popover.
    endSearchEditing();
    const int action = sender.tag() - L::kActionButtonTag;
    // Has no starting value: the cases that go on set it together with variable, and the default
    // case returns before either is used.
    LRScreenId id;
    ui::PopoverControllerPtr* variable = nullptr;
    ui::Size size = kSidePopoverSize;
    LRScreenRequest request;
    switch (action) {
        case 0:
            id = LRScreenId::RoomList;
            variable = &roomListPopoverController_;
            size = kMyRoomsPopoverSize;
            request.roomListType = kMyRoomsListType;
            request.hallViewController = sharedHall();
            break;
        case 1:
            id = LRScreenId::ActivityCenter;
            variable = &activityCenterPopoverController_;
            request.hallViewController = sharedHall();
            break;
        case 2:
            id = LRScreenId::Recharge;
            variable = &recharegPopoverController_;
            break;
        case 3:
            id = LRScreenId::RecommendedApps;
            variable = &recommentAppPopoverController_;
            break;
        default:
            return;
    }
    auto page = router().registry().make(id, request);
    // Returns before the earlier popover is touched, so a screen that cannot be made leaves things
    // as they were.
    if (!page) return;
    if (id == LRScreenId::RecommendedApps) page->view()->setFrame(kRecommendedAppsFrame);
    DisableExtendedLayoutEdges(*page);
    // The navigation stack lays its screen out at the screen's size; the
    // popover then sizes the stack, and the screen follows it.
    page->view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                      ui::AutoresizingFlexibleHeight);
    auto nav = LRNavigationController::initWithRootViewController(page);
    nav->setBackImageString(std::nullopt);

    // One popover per variable: an earlier one still up goes quietly.
    if (auto earlier = std::move(*variable)) {
        // The delegate is cleared before the dismissal so that the hall gets no callback about the
        // old popover while it is putting up a new one.
        earlier->setDelegate(nullptr);
        earlier->dismissPopoverAnimated(false);
    }
    auto popover = std::make_shared<ui::PopoverController>(nav);
    popover->setDelegate(sharedHall());
    popover->setPopoverContentSize(size);
    *variable = popover;
    // The arrow points right, at the button, so the popover opens to the left of the column.
    popover->presentPopoverFromRect(sender.bounds(), sender, ui::PopoverArrowDirectionRight, true);
}

// Passes the answer on to the activity page, if it is still being looked at. The page is the root
// of the navigation stack that actionMethod built, hence entry 0 even when other pages lie on top.
// A page that does not implement the delegate is passed over.
void LRHallViewController::OnActivityList(bool arrived) {
    // A copy of the pointer, so the popover lives through the call even if the page's handler
    // leads to the member being replaced.
    auto popover = activityCenterPopoverController_;
    if (!popover || !popover->isPopoverVisible()) return;
    auto nav =
        std::dynamic_pointer_cast<ui::NavigationController>(popover->contentViewController());
    if (!nav || nav->viewControllers().empty()) return;
    if (auto page = std::dynamic_pointer_cast<services::web::LRWebClientDelegate>(
            nav->viewControllers()[0]))
        page->OnActivityList(arrived);
}
