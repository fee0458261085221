/*
 * Shows the preview carousel and the login buttons, and keeps one anchor's media matched to the
 * cell in front. currentIndex_ picks an entry of the environment's list; enterCurrenIndexRoom
 * reads its room and mic and opens the connection. The page holds its own copy of the mic and the
 * show flag, and the sink holds another, so both change through the setters here, and refreshTile
 * must follow any change of index or cells. Connection results and media starts return from the
 * sink through a weak pointer that loadView fills. Login results, good or bad, end in
 * OnLoginWithType.
 */
#include "app/hall/login/LRLoginHomeViewController.h"

#include <algorithm>

#include "app/hall/login/LRLoginHomeVideoSink.h"
#include "app/hall/login/LRLoginRules.h"
#include "app/hall/login/LRLoginViews.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRShowVideoView.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/JsonValues.h"
#include "model/text/LocaleTexts.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

const ui::Rect kHmView{0, 0, 1024, 748};
// Starts 20 above the page and is 768 high, so it ends at -20 + 768 = 748, the page's lower edge.
const ui::Rect kHmBackground{0, -20, 1024, 768};
// Centred across the page: 264 + 496 / 2 = 512, half of 1024. The cell has the same size, so one
// cell fills the carousel.
const ui::Rect kHmCarousel{264, 82, 496, 406};
const ui::Size kHmCellSize{496, 406};
constexpr double kHmCornerRadius = 5;
const ui::Rect kHmTitle{417, 590, 190, 20};
constexpr double kHmTitleSize = 18;
const ui::Rect kHmLoginButton{36, 666, 180, 67.5};
const ui::Rect kHmRegisterButton{246, 666, 180, 67.5};
constexpr double kHmWayTitleSize = 30;
const ui::Rect kHmOtherLabel{490, 666, 165, 67.5};
// Left edges of the outside logins, in the order loadView passes their actions: QQ, tolvi,
// Twitter, Facebook. The first, 655, is where the label before them ends (490 + 165).
constexpr double kHmOutsideX[4] = {655, 747.5, 835, 922.5};
constexpr double kHmOutsideY = 666;
// The detail bar, in the cell.
constexpr double kHmBarHeight = 55;
// Distance from the cell's lower edge up to the bar's top: 406 - 53 = 353. With its height of 55
// the bar ends at 408, and the carousel clips the last 2.
constexpr double kHmBarRise = 53;
const ui::Rect kHmBarName{45, 0, 200, 55};
constexpr double kHmBarNameSize = 16;
const ui::Rect kHmPauseButton{223, 3, 50, 50};
constexpr const char* kHmPlayPicture = "Btn_play_video";
constexpr const char* kHmPausePicture = "Btn_suspend_video";
// Names of the delayed steps. One step at most is pending under a name, because performAfter
// cancels the earlier one.
constexpr const char* kHmPreviewStartKey = "enterCurrenIndexRoom";
constexpr const char* kHmBarRemovalKey = "removeVideoDetailToolView";
constexpr const char* kHmLoginPageKey = "loginAction";

const gfx::Color& titleColour() {
    static const gfx::Color c = login::rgb(228, 226, 233);
    return c;
}

// Takes a number or a numeric string and gives 0 for anything else, so callers cannot tell a
// missing key from a real 0. Text is read by stoll: "12ab" gives 12, while "ab" or a value beyond
// 64 bits throws and becomes 0.
int64_t int64Of(const nlohmann::json& entry, const char* key) {
    if (!entry.is_object() || !entry.contains(key)) return 0;
    const auto& v = entry[key];
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number()) return model::json::int64Value(v);  // saturated: any double
    if (v.is_string()) {
        try {
            return std::stoll(v.get<std::string>());
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

// A value that is not a string, such as a numeric nickname, gives an empty text and is not
// converted.
std::string textOf(const nlohmann::json& entry, const char* key) {
    if (!entry.is_object() || !entry.contains(key) || !entry[key].is_string()) return {};
    return entry[key].get<std::string>();
}

}  // namespace

LRLoginHomeViewController::LRLoginHomeViewController(std::shared_ptr<LRLoginEnvironment> env,
                                                     std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRLoginPageBase(std::move(env), std::move(baseEnv)) {
    // The sink names the page through a cell filled when the view loads (the
    // page is not yet owned by a shared pointer here).
    auto cell = std::make_shared<std::weak_ptr<LRLoginHomeViewController>>();
    // Both callbacks share the one cell, so a single write in loadView reaches both. Until then,
    // and once the page is gone, lock() gives null and the call is dropped.
    videoSink_ = std::make_shared<LRLoginHomeVideoSink>(
        [cell](int result) {
            if (auto page = cell->lock()) page->OnConnectionMediaResult(result);
        },
        [cell](int mic) {
            if (auto page = cell->lock()) page->OnMediaMessageStart(mic);
        });
    sinkOwner_ = std::move(cell);
}

// The sink is shared with the environment and can outlive the page, so its hold on the view cannot
// be left to the sink's own destruction.
LRLoginHomeViewController::~LRLoginHomeViewController() {
    // The tile is let go here, on the main thread.
    videoSink_->setTile(nullptr);
}

// ---- state ---------------------------------------------------------------------------------

void LRLoginHomeViewController::setShouldShowVideo(bool on) {
    // The member serves the page's getter; the sink's copy decides whether frames are drawn.
    // Writing only one of them would let the two drift apart.
    shouldShowVideo_ = on;
    videoSink_->setShouldShowVideo(on);
}

void LRLoginHomeViewController::setCurrentMicIndex(int mic) {
    currentMicIndex_ = mic;
    videoSink_->setCurrentMicIndex(mic);
}

// Null before loadView has built the carousel, and whenever the carousel gives no view for the
// index, so each caller checks it.
ui::ViewPtr LRLoginHomeViewController::currentCell() const {
    return videoListView_ ? videoListView_->viewWithIndexAndVisible(currentIndex_) : nullptr;
}

// Looks at the cell's direct subviews only. The first one with the tile's tag decides: if it is of
// another type, the result is null.
std::shared_ptr<LRShowVideoView> LRLoginHomeViewController::currentTile() const {
    auto cell = currentCell();
    if (!cell) return nullptr;
    for (const ui::ViewPtr& v : cell->subviews())
        if (v->tag() == kTileTag) return std::dynamic_pointer_cast<LRShowVideoView>(v);
    return nullptr;
}

// Hands the sink null when there is no current tile, which also takes away the tile it held
// before.
void LRLoginHomeViewController::refreshTile() {
    videoSink_->setTile(currentTile());
}

void LRLoginHomeViewController::tileLoading() {
    if (auto tile = currentTile()) tile->setShowVideoType(LRShowVideoView::kLoading);
}

// Fetches the list afresh and returns a copy of the entry, so a later change of the list cannot
// touch it. An index left over from a longer list gives nullopt.
std::optional<nlohmann::json> LRLoginHomeViewController::entryAt(int index) const {
    const nlohmann::json list = loginEnv_->popularityAntorList();
    if (!list.is_array() || index < 0 || size_t(index) >= list.size()) return std::nullopt;
    return list[size_t(index)];
}

bool LRLoginHomeViewController::userInRoom() const {
    auto user = loginEnv_->currentUserItem();
    return user && user->currentRoomItem.get() != nullptr;
}

// ---- the view ------------------------------------------------------------------------------

void LRLoginHomeViewController::loadView() {
    auto v = std::make_shared<ui::View>(kHmView);
    setView(v);
    // shared_from_this works by now, unlike in the constructor. A cell that already names a living
    // page is left as it is.
    if (!sinkOwner_->lock())
        *sinkOwner_ = std::static_pointer_cast<LRLoginHomeViewController>(shared_from_this());
    auto background =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_Login_home"));
    background->setFrame(kHmBackground);
    v->addSubview(background);

    auto self = std::static_pointer_cast<LRLoginHomeViewController>(shared_from_this());
    videoListView_ = std::make_shared<IAInfiniteGridView>(kHmCarousel);
    videoListView_->setBackgroundColor(gfx::Color::clear());
    videoListView_->setCircular(true);
    videoListView_->setPaging(true);
    videoListView_->setIsCanDecelerating(false);
    videoListView_->setCornerRadius(kHmCornerRadius);
    videoListView_->setClipsToBounds(true);
    videoListView_->setGridSize(kHmCellSize);
    videoListView_->setDataSource(self);
    videoListView_->setGridDelegate(self);
    v->addSubview(videoListView_);

    auto title = login::label(kHmTitle, gfx::Font::systemFont(kHmTitleSize), titleColour(),
                              text("LOGIN_VIEW_TITLE", "登录观看更多精彩直播"));
    title->setTextAlignment(gfx::TextAlignment::Center);
    v->addSubview(title);

    // The buttons belong to the page's own view; a strong pointer in their actions would tie page,
    // view and button in a cycle that keeps the page alive.
    std::weak_ptr<LRLoginHomeViewController> weak = self;
    auto act = [weak](void (LRLoginHomeViewController::*step)()) {
        return [weak, step] {
            if (auto page = weak.lock()) (page.get()->*step)();
        };
    };
    auto way = [&](const ui::Rect& frame, const char* picture, const char* key,
                   const char* defaultText, void (LRLoginHomeViewController::*step)(), int tag) {
        auto b = login::pictureButton(frame, picture, act(step));
        b->titleLabel()->setFont(gfx::Font::boldSystemFont(kHmWayTitleSize));
        b->setTitle(text(key, defaultText), ui::ControlStateNormal);
        b->setTag(tag);
        v->addSubview(b);
    };
    way(kHmLoginButton, "Btn_loginhome_login", "USER_LOGIN_TEXT", "登录",
        &LRLoginHomeViewController::loginAction, kLoginButtonTag);
    way(kHmRegisterButton, "Btn_loginhome_register", "USER_REGISTER_TEXT", "注册",
        &LRLoginHomeViewController::registerAction, kRegisterButtonTag);

    auto other = login::label(kHmOtherLabel, gfx::Font::boldSystemFont(kHmTitleSize), titleColour(),
                              text("LRLoginViewController2", "使用其他帐号登录"));
    v->addSubview(other);
    // Positions and actions are paired by order, so a change to one list needs the same change to
    // the other.
    login::addOutsideButtons(*v, kHmOutsideX, kHmOutsideY,
                             {act(&LRLoginHomeViewController::qqLoginAction),
                              act(&LRLoginHomeViewController::tolviLoginAction),
                              act(&LRLoginHomeViewController::ttLoginAction),
                              act(&LRLoginHomeViewController::fbLoginAction)});
    // Comes last, when all the subviews it works on have been added.
    ShiftSubviewsBelowStatusBar(*v);
}

void LRLoginHomeViewController::viewDidLoad() {
    LRLoginPageBase::viewDidLoad();
    loginEnv_->getPopularityAnchorList();
}

void LRLoginHomeViewController::viewWillAppear(bool animated) {
    LRLoginPageBase::viewWillAppear(animated);
    // Taken before any preview is opened, so that the connection's result and media starts reach
    // this page. It is repeated at each appearance because viewWillDisappear gives the delegate
    // back.
    loginEnv_->takeMediaDelegate(videoSink_);
    tileLoading();
    // A user who is in a room gets no preview here, since starting one closes the media that is
    // open.
    if (!userInRoom()) enterCurrenIndexRoom();
}

void LRLoginHomeViewController::viewWillDisappear(bool animated) {
    LRLoginPageBase::viewWillDisappear(animated);
    loginEnv_->closeAvsMedia();
    loginEnv_->releaseMediaDelegate();
}

// ---- the preview -----------------------------------------------------------------------------

void LRLoginHomeViewController::enterCurrenIndexRoom() {
    // With no entry at the index, for example before the list has arrived, nothing is closed,
    // opened or changed.
    auto entry = entryAt(currentIndex_);
    if (!entry) return;
    const int64_t roomId = int64Of(*entry, "hid");
    // Mic and tile are set before the early return below, so the sink follows the current index
    // even when the room's media stays as it is.
    setCurrentMicIndex(int(int64Of(*entry, "mic")));
    refreshTile();
    // That room's media is open already.
    if (roomId == loginEnv_->mediaCurrentRoomID()) return;
    loginEnv_->closeAvsMedia();
    // leavePreview clears the user item, so a preview started after it finds none. An empty item
    // is put in place before the room is opened.
    if (!loginEnv_->currentUserItem()) loginEnv_->setEmptyCurrentUserItem();
    // Set before opening, because frames come on another thread and may arrive as soon as the
    // connection is up.
    setShouldShowVideo(true);
    // True means the attempt has begun: the load view then stays until OnConnectionMediaResult
    // removes it. On false the tip comes at once and no load view is put up.
    if (loginEnv_->openAvsMediaWithOurRoom(roomId, currentMicIndex_))
        addFullLoadView(text("NETWORK_LOADING_NOW", "正在加载..."), kLoadViewAlpha);
    else
        addTipView(text("CONNECTION_AVS_FAIL", "音视频连接失败"));
}

// The reload may replace the cells, so the sink's tile is fetched again even for an empty list. An
// empty or non-array list stops there, with index and mic unchanged; otherwise the preview starts
// over at the first entry.
void LRLoginHomeViewController::OnPopularityAnchorList(const nlohmann::json& anchors) {
    videoListView_->reloadData();
    refreshTile();
    if (!anchors.is_array() || anchors.empty()) return;
    currentIndex_ = 0;
    setCurrentMicIndex(int(int64Of(anchors[0], "mic")));
    refreshTile();
    enterCurrenIndexRoom();
}

// Does the same for each kind of status. Without a list the last call finds no entry and does
// nothing, and the preview starts when the requested list arrives; with one, a room whose media is
// still open is not opened again.
void LRLoginHomeViewController::OnNetWorkStatus(int kind) {
    LRBaseViewController::OnNetWorkStatus(kind);
    const nlohmann::json list = loginEnv_->popularityAntorList();
    if (!list.is_array() || list.empty()) loginEnv_->getPopularityAnchorList();
    enterCurrenIndexRoom();
}

// Only 1 counts as connected. The load view goes in both cases, so a failure does not leave the
// page covered.
void LRLoginHomeViewController::OnConnectionMediaResult(int result) {
    removeFullLoadView();
    if (result != 1) addTipView(text("CONNECTION_AVS_FAIL", "音视频连接失败"));
}

void LRLoginHomeViewController::OnMediaMessageStart(int micIndex) {
    // Only the previewed mic's video is received.
    if (micIndex != currentMicIndex_) {
        // With mic 2 previewed, a start on mic 3 closes the video of 3 and leaves the show flag
        // alone.
        loginEnv_->closeVideoMicOfIndex(micIndex);
        return;
    }
    // Turns drawing on again after a page change has switched it off.
    setShouldShowVideo(true);
}

// ---- the carousel ----------------------------------------------------------------------------

uint32_t LRLoginHomeViewController::numberOfInfiniteGrids(IAInfiniteGridView&) {
    const nlohmann::json list = loginEnv_->popularityAntorList();
    // 9 anchors give 6 cells and 4 give 4; a list that is not an array gives none.
    return list.is_array() ? std::min<uint32_t>(uint32_t(list.size()), kMaxCells) : 0;
}

// The index is not used: each cell leaves here black and loading, whatever anchor it stands for.
// What it shows later depends on which tile refreshTile gives to the sink.
ui::ViewPtr LRLoginHomeViewController::infiniteGridView(IAInfiniteGridView& grid, int32_t) {
    ui::ViewPtr cell = grid.dequeueReusableGrid();
    std::shared_ptr<LRShowVideoView> tile;
    if (!cell) {
        cell = std::make_shared<ui::View>(ui::Rect{{0, 0}, kHmCellSize});
        cell->setBackgroundColor(gfx::Color::clear());
        cell->setCornerRadius(kHmCornerRadius);
        tile = LRShowVideoView::initWithFrame(ui::Rect{{0, 0}, kHmCellSize}, nullptr);
        tile->setTag(kTileTag);
        tile->setShowBgImageView(false);
        cell->addSubview(tile);
    } else {
        // A cell handed out again no longer shows the preview, nor its bar.
        if (auto bar = cell->viewWithTag(kDetailBarTag); bar && bar != cell)
            bar->removeFromSuperview();
        if (auto found = cell->viewWithTag(kTileTag))
            tile = std::dynamic_pointer_cast<LRShowVideoView>(found);
        // The sink may still hold this tile from when its cell was in front. Without this, frames
        // of the previewed mic could be drawn in a cell that now serves another index.
        if (tile) videoSink_->forgetTile(tile.get());
    }
    if (tile) {
        tile->setHasVideoData(false);
        tile->setShowVideoType(LRShowVideoView::kLoading);
        tile->setBackgroundColor(gfx::Color::blackColor());
    }
    return cell;
}

void LRLoginHomeViewController::didShowGridAtIndex(IAInfiniteGridView&, int32_t index) {
    // A report of the same index, as when a drag falls back, must not interrupt the running
    // preview.
    if (index == currentIndex_) return;
    // Drawing stops first, so that late frames of the old mic are not shown while the page
    // changes.
    setShouldShowVideo(false);
    isSuspend_ = false;
    // Stops only the old anchor's video; the connection stays open until enterCurrenIndexRoom
    // replaces it.
    loginEnv_->closeVideoMicOfIndex(currentMicIndex_);
    // Must run before currentIndex_ changes, since it finds the bar through the current cell;
    // afterwards it would search the new cell and leave the old bar standing.
    removeVideoDetailToolView();
    currentIndex_ = index;
    // A quick series of swipes opens only the anchor the user stops on.
    std::weak_ptr<LRLoginHomeViewController> self =
        std::static_pointer_cast<LRLoginHomeViewController>(shared_from_this());
    // Swipes at 0, 300 and 600 ms each cancel the step before them, so one preview starts, at 600
    // + 500 = 1100 ms.
    performAfter(kHmPreviewStartKey, kPreviewStartDelayMs, [self] {
        if (auto page = self.lock()) page->enterCurrenIndexRoom();
    });
    refreshTile();
    tileLoading();
}

void LRLoginHomeViewController::didSelectGridAtIndex(IAInfiniteGridView& grid, int32_t) {
    if (grid.totalGrids() != 0) setupVideoDetailToolView();
}

// ---- the detail bar and pausing --------------------------------------------------------------

void LRLoginHomeViewController::scheduleBarRemoval() {
    std::weak_ptr<LRLoginHomeViewController> self =
        std::static_pointer_cast<LRLoginHomeViewController>(shared_from_this());
    // Arming again restarts the full 3 s, so an older timer cannot cut short the life of a newer
    // bar.
    performAfter(kHmBarRemovalKey, kDetailBarLifeMs, [self] {
        if (auto page = self.lock()) page->removeVideoDetailToolView();
    });
}

// Works as a toggle: a tap while the bar is up removes it, the next tap builds a new one. The
// pending removal is cancelled first in either case.
void LRLoginHomeViewController::setupVideoDetailToolView() {
    cancelPerform(kHmBarRemovalKey);
    ui::ViewPtr cell = currentCell();
    if (!cell) return;
    // viewWithTag may return the view it is called on, hence the comparison: the cell itself must
    // not be taken for its bar.
    if (auto bar = cell->viewWithTag(kDetailBarTag); bar && bar != cell) {
        bar->removeFromSuperview();
        return;
    }
    auto entry = entryAt(currentIndex_);
    auto bar =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_video_detail_tool"));
    bar->setFrame({0, kHmCarousel.height() - kHmBarRise, kHmCarousel.width(), kHmBarHeight});
    // Lets touches through to the pause button inside the bar.
    bar->setUserInteractionEnabled(true);
    bar->setTag(kDetailBarTag);
    auto name =
        login::label(kHmBarName, gfx::Font::systemFont(kHmBarNameSize), gfx::Color::whiteColor(),
                     model::LocaleTexts::shared().currentAppLocatiString(
                         entry ? textOf(*entry, "nickname") : std::string()));
    name->setTextAlignment(gfx::TextAlignment::Left);
    bar->addSubview(name);
    std::weak_ptr<LRLoginHomeViewController> self =
        std::static_pointer_cast<LRLoginHomeViewController>(shared_from_this());
    // The picture shows what a tap will do. It is chosen from isSuspend_, so a bar built while
    // paused starts with the play picture.
    auto pause =
        login::pictureButton(kHmPauseButton, isSuspend_ ? kHmPlayPicture : kHmPausePicture, [self] {
            if (auto page = self.lock()) page->suspendedAction();
        });
    pause->setTag(kPauseButtonTag);
    bar->addSubview(pause);
    // Held weakly: the button belongs to the bar and goes with it, and suspendedAction then finds
    // null.
    pauseButton_ = pause;
    cell->addSubview(bar);
    scheduleBarRemoval();
}

void LRLoginHomeViewController::removeVideoDetailToolView() {
    ui::ViewPtr cell = currentCell();
    if (!cell) return;
    // The fade is started before the bar is taken out, and also when the cell has no bar.
    loginEnv_->router().fadeAnimationWithView(cell, kDetailBarFadeSeconds, nullptr);
    if (auto bar = cell->viewWithTag(kDetailBarTag); bar && bar != cell) bar->removeFromSuperview();
}

// Pausing keeps the connection open and closes only the mics, so resuming needs no new connection
// and no load view.
void LRLoginHomeViewController::suspendedAction() {
    auto pause = std::dynamic_pointer_cast<ui::Button>(pauseButton_.lock());
    auto tile = currentTile();
    if (!isSuspend_) {
        isSuspend_ = true;
        loginEnv_->closeVideoMicOfIndex(currentMicIndex_);
        if (tile) tile->stopActivity();
        // The preview plays the sound of the whole room, so audio mics 1 to 3 are all closed, not
        // just the previewed one.
        for (int mic = kFirstMic; mic <= kLastMic; ++mic) loginEnv_->closeAudioMicOfIndex(mic);
        // Paused, the bar stays.
        cancelPerform(kHmBarRemovalKey);
        if (pause)
            pause->setBackgroundImage(LRImageCategory::imageWithName(kHmPlayPicture),
                                      ui::ControlStateNormal);
        return;
    }
    isSuspend_ = false;
    if (tile) tile->startActivity();
    if (pause)
        pause->setBackgroundImage(LRImageCategory::imageWithName(kHmPausePicture),
                                  ui::ControlStateNormal);
    loginEnv_->openVideoMicOfIndex(currentMicIndex_);
    for (int mic = kFirstMic; mic <= kLastMic; ++mic) loginEnv_->openAudioMicOfIndex(mic);
    // The removal was cancelled on pausing; from here the bar has its 3 s again.
    scheduleBarRemoval();
}

// ---- the ways in -----------------------------------------------------------------------------

void LRLoginHomeViewController::leavePreview() {
    // The connection and the user item go together, so that the login that follows does not start
    // with the preview's item.
    loginEnv_->closeAvsMedia();
    loginEnv_->clearCurrentUserItem();
}

void LRLoginHomeViewController::loginAction() {
    leavePreview();
    loginEnv_->router().enterLoginView(
        std::static_pointer_cast<LRBaseViewController>(shared_from_this()),
        LRViewUitily::kShowPushed, /*showBack=*/true);
}

void LRLoginHomeViewController::registerAction() {
    leavePreview();
    loginEnv_->router().enterRegisterView(
        std::static_pointer_cast<LRBaseViewController>(shared_from_this()),
        LRViewUitily::kShowPushed);
}

void LRLoginHomeViewController::qqLoginAction() {
    leavePreview();
    loginEnv_->qqLogin();
}

void LRLoginHomeViewController::tolviLoginAction() {
    leavePreview();
    loginEnv_->karvotolviLogin();
}

void LRLoginHomeViewController::OnLoginWithType(int32_t type, int64_t userId,
                                                const std::string& failReason) {
    LRLoginPageBase::OnLoginWithType(type, userId, failReason);
    // Comes before the preview is restarted below, which may put up a load view of its own; in the
    // other order that one would be removed.
    removeFullLoadView();
    if (type == login::kLoggedIn) {
        dismissAction();
        return;
    }
    // The login, register, QQ and tolvi buttons closed the preview, so a failed login starts it
    // again. If the room's media is still open, enterCurrenIndexRoom returns early.
    tileLoading();
    if (!userInRoom()) enterCurrenIndexRoom();
    const login::LRLoginFailure failure = login::loginHomeFailure(type);
    if (failure.show != login::LRLoginFailure::Show::Nothing) addTipView(failure.tip(failReason));
    if (failure.thenLoginPage) {
        std::weak_ptr<LRLoginHomeViewController> self =
            std::static_pointer_cast<LRLoginHomeViewController>(shared_from_this());
        // The tip is already up when the 2 s begin. loginAction then closes the preview that was
        // restarted above.
        performAfter(kHmLoginPageKey, kLoginPageDelayMs, [self] {
            if (auto page = self.lock()) page->loginAction();
        });
    }
}
