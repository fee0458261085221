/*
 * Builds the hall's view and carries it through first load, login, appearing, leaving and the
 * trips to the background. The delegate roles are taken when the view loads and again on each
 * viewWillAppear, since a page shown over the hall may have held them in between. Whether video is
 * drawn and which mic is previewed are kept both here and in the video sink, so they are changed
 * through their two setters. Pages wanted before the hall is in a window wait in a list that
 * viewDidAppear empties.
 */
#include "app/hall/screen/LRHallViewController.h"

#include "app/base/LRNavigationController.h"
#include "app/hall/screen/LRHallLayout.h"
#include "app/hall/screen/LRHallVideoSink.h"
#include "app/router/LRScreenRegistry.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRShowVideoView.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/text/LocaleTexts.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/NavigationController.h"

namespace L = hall::layout;

namespace {

// Replaces a null environment with the default one, so the rest of the class can use hallEnv_
// without checking it.
std::shared_ptr<LRHallEnvironment> orNothing(std::shared_ptr<LRHallEnvironment> env) {
    return env ? std::move(env) : std::make_shared<LRHallEnvironment>();
}

}  // namespace

// ---- the environment's defaults -----------------------------------------------------------

LRViewUitily& LRHallEnvironment::router() {
    return LRViewUitily::defaultUitily();
}

void LRHallEnvironment::exitProcess(int status) {
    ui::Application::shared().exitProcess(status);
}

// ---- life ------------------------------------------------------------------------------------

LRHallViewController::LRHallViewController(std::shared_ptr<LRHallEnvironment> hallEnv,
                                           std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRHallBaseViewController(std::move(baseEnv)), hallEnv_(orNothing(std::move(hallEnv))) {
    // The connect result reaches the hall through the sink, on the main loop;
    // a hall that is gone hears nothing. The sink is made before the hall is
    // owned by a shared pointer, so it names the hall through a cell filled
    // on first use.
    auto cell = std::make_shared<std::weak_ptr<LRHallViewController>>();
    // Until loadView fills the cell, lock() gives null and a connect result is dropped.
    videoSink_ = std::make_shared<LRHallVideoSink>([cell](int result) {
        if (auto hall = cell->lock()) hall->OnConnectionMediaResult(result);
    });
    // The hall and the sink's callback share this one cell, so filling it through sinkOwner_ is
    // seen by the callback. Holding a weak pointer, it does not keep the hall alive.
    sinkOwner_ = std::move(cell);
}

LRHallViewController::~LRHallViewController() {
    // Delayed steps are filed under the hall's address, which another object may be given later,
    // so none may stay behind.
    ui::mainLoop().cancelAllPerforms(this);
    // The tile is let go here, on the main thread.
    videoSink_->setTile(nullptr);
    if (roomListPopoverController_) roomListPopoverController_->setDelegate(nullptr);
}

// Works only while a shared pointer owns the hall; in the constructor shared_from_this() would
// throw. That is why the delegates are handed out from loadView on.
std::weak_ptr<LRHallViewController> LRHallViewController::weakHall() {
    return std::static_pointer_cast<LRHallViewController>(shared_from_this());
}

std::shared_ptr<LRHallViewController> LRHallViewController::sharedHall() {
    return std::static_pointer_cast<LRHallViewController>(shared_from_this());
}

LRViewUitily& LRHallViewController::router() const {
    return hallEnv_->router();
}

std::shared_ptr<LRCurrentUserItem> LRHallViewController::currentUser() const {
    return hallEnv_->currentUserItem();
}

// Gives 0 both without a user and without a room. Use userInRoom to ask whether there is a room,
// as it tests for the room item and not its ID.
int64_t LRHallViewController::userRoomId() const {
    auto user = currentUser();
    auto room = user ? user->currentRoomItem.get() : nullptr;
    return room ? room->ID.get() : 0;
}

bool LRHallViewController::userInRoom() const {
    auto user = currentUser();
    return user && user->currentRoomItem.get() != nullptr;
}

bool LRHallViewController::isLogin() const {
    return env_->isLogin();
}

std::string LRHallViewController::text(const char* key, const char* defaultText) {
    return platform::localizedString(key, defaultText);
}

std::string LRHallViewController::displayText(const std::string& serverText) {
    return model::LocaleTexts::shared().currentAppLocatiString(serverText);
}

// Schedules a step, replacing one still waiting under the same key. With a delay of 300 ms, calls
// at 0 and at 100 run the step once, at 400. The weak pointer turns the step into nothing if the
// hall is gone by then.
void LRHallViewController::performAfter(const char* key, int64_t delayMs,
                                        void (LRHallViewController::*step)()) {
    ui::mainLoop().cancelPerform(this, key);
    std::weak_ptr<LRHallViewController> self = weakHall();
    ui::mainLoop().performAfter(this, key, delayMs, [self, step] {
        if (auto hall = self.lock()) (hall.get()->*step)();
    });
}

void LRHallViewController::cancelPerform(const char* key) {
    ui::mainLoop().cancelPerform(this, key);
}

// Sets the hall's copy and the sink's together. The frame path reads the sink's copy under its
// lock; writing shouldShowVideo_ alone would change nothing about which frames are drawn.
void LRHallViewController::setShouldShowVideo(bool on) {
    shouldShowVideo_ = on;
    videoSink_->setShouldShowVideo(on);
}

// Both copies must agree: the sink drops frames of other mics, while the hall's copy chooses the
// mic to close and open around the background.
void LRHallViewController::setCurrentMicIndex(int mic) {
    currentMicIndex_ = mic;
    videoSink_->setCurrentMicIndex(mic);
}

// ---- the view --------------------------------------------------------------------------------

void LRHallViewController::loadView() {
    // The view has to be set first, as the setup methods below add to view().
    setView(std::make_shared<ui::View>(L::kView));
    if (!sinkOwner_->lock()) *sinkOwner_ = weakHall();
    setupContentView();
    setUpToolBarView();
    setupActionView();
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
    // Comes last because it can shift only the subviews already added; one added later has to
    // allow for the status bar itself.
    ShiftSubviewsBelowStatusBar(*view());
}

void LRHallViewController::setupContentView() {
    const ui::ViewPtr& v = view();
    // Added before everything else, so it lies behind the rest of the hall.
    auto background = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_hall"));
    background->setFrame(L::kBackground);
    v->addSubview(background);

    std::weak_ptr<LRHallViewController> self = weakHall();
    auto button = [&](const ui::Rect& frame, const char* picture,
                      void (LRHallViewController::*act)()) {
        auto b = std::make_shared<ui::Button>(frame);
        b->setBackgroundImage(LRImageCategory::imageWithName(picture), ui::ControlStateNormal);
        b->addAction(
            [self, act](ui::Control&, const ui::Event*) {
                if (auto hall = self.lock()) (hall.get()->*act)();
            },
            ui::ControlEventTouchUpInside);
        v->addSubview(b);
        return b;
    };
    leftButton_ = button(L::kPreviousButton, "Btn_left1", &LRHallViewController::leftAction);
    rightButton_ = button(L::kNextButton, "Btn_right1", &LRHallViewController::rightAction);

    videoListView_ = std::make_shared<IAInfiniteGridView>(L::kPreviewGrid);
    videoListView_->setGridSize(L::kPreviewGridSize);
    videoListView_->setCornerRadius(L::kPreviewCornerRadius);
    videoListView_->setClipsToBounds(true);
    videoListView_->setCircular(true);
    videoListView_->setPaging(true);
    videoListView_->setIsCanDecelerating(false);
    // Both grids use the hall as data source and delegate, so its grid callbacks have to tell the
    // two apart.
    videoListView_->setDataSource(sharedHall());
    videoListView_->setGridDelegate(sharedHall());
    v->addSubview(videoListView_);

    roomListTitleLabel_ = std::make_shared<ui::Label>(L::kStripTitle);
    roomListTitleLabel_->setFont(gfx::Font::boldSystemFont(L::kStripTitleSize));
    roomListTitleLabel_->setTextColor(L::kStripTitleColour);
    roomListTitleLabel_->setTextAlignment(gfx::TextAlignment::Left);
    // As with UIKit labels, 0 means no limit on the number of lines.
    roomListTitleLabel_->setNumberOfLines(0);
    roomListTitleLabel_->setBackgroundColor(gfx::Color::clear());
    roomListTitleLabel_->setText(text("LRLiveBroadCastViewController2", "人气主播"));
    v->addSubview(roomListTitleLabel_);

    anthorListView_ = std::make_shared<IAInfiniteGridView>(L::kStrip);
    anthorListView_->setGridSize(L::kStripGridSize);
    anthorListView_->setCircular(true);
    anthorListView_->setPaging(true);
    anthorListView_->setIsShowSelected(true);
    anthorListView_->setSelectedShowX(L::kStripSelectedX);
    anthorListView_->setBackgroundColor(gfx::Color::clear());
    anthorListView_->setDataSource(sharedHall());
    anthorListView_->setGridDelegate(sharedHall());
    v->addSubview(anthorListView_);

    listSwitchButton_ =
        button(L::kListSwitch, "Btn_hall_switch_room", &LRHallViewController::roomListSwitch);
    listSwitchButton_->setTag(L::kListSwitchTag);
    // The button helper sets just the normal picture; this adds the highlighted one.
    setSwitchPictures("Btn_hall_switch_room");
}

// Changes both pictures from one base name: Btn_hall_switch_room also loads
// Btn_hall_switch_room_selected for the pressed state. Does nothing until the button has been
// built.
void LRHallViewController::setSwitchPictures(const char* picture) {
    if (!listSwitchButton_) return;
    listSwitchButton_->setBackgroundImage(LRImageCategory::imageWithName(picture),
                                          ui::ControlStateNormal);
    listSwitchButton_->setBackgroundImage(
        LRImageCategory::imageWithName(std::string(picture) + "_selected"),
        ui::ControlStateHighlighted);
}

// ---- first load and the automatic login ------------------------------------------------------

void LRHallViewController::viewDidLoad() {
    LRHallBaseViewController::viewDidLoad();
    view()->setBackgroundColor(L::kBackgroundColour);
    // The roles are taken before any request below goes out, so the hall is in place when the
    // answers come.
    env_->takeDelegateRoles(sharedHall());
    hallEnv_->takeMediaDelegate(videoSink_);
    // What follows runs on the first load only; a view that is loaded again just takes the roles
    // back.
    if (!isFirstLoad()) return;
    hallEnv_->detectionReachabilityChanged();
    hallEnv_->moveIllegalWordRxw();
    // A status of 0 means no network: the user is told and the two requests are left out. The
    // login below is tried either way.
    if (env_->examineNetWorkStatus() == 0) {
        router().noNetWorkAlert();
    } else {
        hallEnv_->getLumoraVersionIsCheckNetWork(false);
        hallEnv_->getIllegalWordRXW();
    }
    logInAction();
    setIsFirstLoad(false);
}

void LRHallViewController::logInAction() {
    // The saved user's name, and "isLogOut": the user logged out by hand.
    const std::string savedName = env_->defaults().getString(LRUitily::kUDID).value_or("");
    // Tested before the saved name, so a user who logged out by hand is not logged in again just
    // because the name is still stored.
    if (env_->getUserIsLogOut()) {
        enterLogInView();
        return;
    }
    if (!savedName.empty()) {
        router().loginWithSaveUser();
        return;
    }
    // Neither logged out nor saved: the login page is wanted. This runs from viewDidLoad, when the
    // hall may not be in a window yet, so the presentation may have to wait.
    presentWhenShown([self = weakHall()] {
        if (auto hall = self.lock()) hall->presentLoginHome();
    });
}

void LRHallViewController::presentLoginHome() {
    auto home = router().registry().make(LRScreenId::LoginHome);
    if (!home) return;
    home->setParentBaseViewController(sharedHall());
    auto nav = LRNavigationController::initWithRootViewController(home);
    nav->setNavigationBarHidden(true, false);
    nav->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    // Cover vertical: the platform's presentation comes up from the bottom.
    presentViewController(nav, !router().isAdvanceSixVersion());
}

void LRHallViewController::presentWhenShown(std::function<void()> present) {
    // isViewLoaded() is asked first because, as in UIKit, asking for a view that is not loaded can
    // build it.
    if (isViewLoaded() && view()->window()) {
        present();
        return;
    }
    // The hall's view loads before the window holds it (its navigation stack
    // builds it first): the page comes up as soon as the hall is on screen.
    pendingPresentations_.push_back(std::move(present));
}

// ---- appearing -------------------------------------------------------------------------------

void LRHallViewController::viewWillAppear(bool animated) {
    // Also called directly when a page laid over the hall closes, with no viewDidAppear after it,
    // so what stands here must bear being repeated and must not count on a second half.
    LRHallBaseViewController::viewWillAppear(animated);
    env_->takeDelegateRoles(sharedHall());
    hallEnv_->takeMediaDelegate(videoSink_);
    hallEnv_->takeRoomDelegate(sharedHall());
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
}

void LRHallViewController::viewDidAppear(bool animated) {
    LRHallBaseViewController::viewDidAppear(animated);
    currentViewDidLoad_ = true;
    // Not while the themes page covers the preview.
    if (!roomClassViewController_) setPreviewVideoHidden(false);
    // The list is moved out before it is run: a presentation that queues another one then adds to
    // the fresh list instead of changing the one being walked.
    auto pending = std::move(pendingPresentations_);
    pendingPresentations_.clear();
    for (auto& present : pending) present();
    startPreviewTileActivity();
    // With the popular hosts in the strip, their list is fetched again. Otherwise a logged-in user
    // who is in no room gets the preview started; a user already in a room is left there.
    if (isLogin() && showAnthorRoomList_) {
        hallEnv_->getPopularityAnchorList();
    } else if (!userInRoom() && isLogin() && !showAnthorRoomList_) {
        // Frames that still arrive are dropped from here until the flag is set again, so the old
        // picture is not drawn while the next room is entered.
        setShouldShowVideo(false);
        enterCurrenIndexRoom();
    }
}

// A preview start still pending when another screen comes in front would
// clear the room that screen entered: it goes with the hall.
void LRHallViewController::viewWillDisappear(bool animated) {
    LRHallBaseViewController::viewWillDisappear(animated);
    cancelPerform(L::kPreviewStartKey);
}

void LRHallViewController::viewDidDisappear(bool animated) {
    LRHallBaseViewController::viewDidDisappear(animated);
    currentViewDidLoad_ = false;
    // A screen over the hall: the preview's pictures are not seen.
    setPreviewVideoHidden(true);
}

// ---- background and foreground -------------------------------------------------------------

void LRHallViewController::OnApplicationDidEnterBackground() {
    // Drawing is stopped before the mic's video is closed, so a frame that arrives in between is
    // dropped by the sink.
    LRHallBaseViewController::OnApplicationDidEnterBackground();
    if (auto tile = visiblePreviewTile()) tile->setShouldPlay(false);
    setShouldShowVideo(false);
    hallEnv_->closeVideoMicOfIndex(currentMicIndex_);
}

void LRHallViewController::OnApplicationWillEnterForeground() {
    LRHallBaseViewController::OnApplicationWillEnterForeground();
    if (auto tile = visiblePreviewTile()) tile->setShouldPlay(true);
    setShouldShowVideo(true);
    // Opens the mic that was closed on the way to the background, unless setCurrentMicIndex has
    // changed it since.
    hallEnv_->openVideoMicOfIndex(currentMicIndex_);
}

void LRHallViewController::OnApplicationWillResignActive() {
    LRHallBaseViewController::OnApplicationWillResignActive();
}
