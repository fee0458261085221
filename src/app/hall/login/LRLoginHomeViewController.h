// The login home page: what a user without a saved account sees first. A
// live preview of the popular anchors in a paging carousel (at most 6, one
// anchor at a time: his mic's video and the room's audio), and five ways
// in: the login page, the register page, QQ, the micro-blog service,
// Twitter and Facebook. It has no close control: it goes when a login
// succeeds.
//
// One media connection at a time: every preview start closes the previous
// one, and after a page change the new anchor's media opens only 0.5 s
// after the last swipe. Only the previewed mic's video is received.
//
// Thread: the main thread; frames arrive at the video sink on the engine's
// video thread (the sink keeps the current tile under its lock, set here on
// the main thread whenever the current index changes or the carousel
// reloads).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/hall/login/LRLoginPageBase.h"
#include "app/widgets/IAInfiniteGridView.h"

class LRLoginHomeVideoSink;
class LRShowVideoView;

class LRLoginHomeViewController : public LRLoginPageBase,
                                  public IAInfiniteGridDataSource,
                                  public IAInfiniteGridDelegate {
  public:
    static constexpr uint32_t kMaxCells = 6;
    static constexpr int kDetailBarTag = 80001;
    static constexpr int kTileTag = 80002;
    static constexpr int64_t kPreviewStartDelayMs = 500;
    static constexpr int64_t kDetailBarLifeMs = 3000;
    static constexpr int64_t kLoginPageDelayMs = 2000;
    static constexpr double kDetailBarFadeSeconds = 0.3;
    static constexpr int kFirstMic = 1;
    static constexpr int kLastMic = 3;
    // Tags of the page's own buttons (for tests and the journey).
    static constexpr int kLoginButtonTag = 62001;
    static constexpr int kRegisterButtonTag = 62002;
    static constexpr int kPauseButtonTag = 62003;

    explicit LRLoginHomeViewController(std::shared_ptr<LRLoginEnvironment> env = nullptr,
                                       std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    ~LRLoginHomeViewController() override;
    const char* className() const override { return "LRLoginHomeViewController"; }

    // ---- state
    int currentMicIndex() const { return currentMicIndex_; }
    int currentIndex() const { return currentIndex_; }
    const std::shared_ptr<IAInfiniteGridView>& videoListView() const { return videoListView_; }
    bool shouldShowVideo() const { return shouldShowVideo_; }
    bool isSuspend() const { return isSuspend_; }
    const std::shared_ptr<LRLoginHomeVideoSink>& videoSink() const { return videoSink_; }
    // The tile of the current cell, when it is an LRShowVideoView.
    std::shared_ptr<LRShowVideoView> currentTile() const;
    ui::ViewPtr currentCell() const;

    // ---- life
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- buttons
    void loginAction();
    void registerAction();
    void qqLoginAction();
    void tolviLoginAction();
    void ttLoginAction() { startTwitterLogin(); }
    void fbLoginAction() { startFacebookLogin(); }
    void suspendedAction();

    // ---- the carousel
    uint32_t numberOfInfiniteGrids(IAInfiniteGridView& gridView) override;
    ui::ViewPtr infiniteGridView(IAInfiniteGridView& gridView, int32_t index) override;
    void didSelectGridAtIndex(IAInfiniteGridView& gridView, int32_t index) override;
    void didShowGridAtIndex(IAInfiniteGridView& gridView, int32_t index) override;

    // ---- scheduled steps
    void enterCurrenIndexRoom();
    void setupVideoDetailToolView();
    void removeVideoDetailToolView();

    // ---- the managers
    void OnPopularityAnchorList(const nlohmann::json& anchors) override;
    void OnNetWorkStatus(int kind) override;
    void OnGetRoomInfo(const std::vector<std::pair<std::string, std::string>>&) override {}
    void OnLoginWithType(int32_t type, int64_t userId, const std::string& failReason) override;
    void OnConnectionMediaResult(int result);
    void OnMediaMessageStart(int micIndex);

  private:
    // The buttons of the first four ways in close the preview and clear the
    // current user item first.
    void leavePreview();
    void setShouldShowVideo(bool on);
    void setCurrentMicIndex(int mic);
    void refreshTile();
    void tileLoading();
    std::optional<nlohmann::json> entryAt(int index) const;
    bool userInRoom() const;
    void scheduleBarRemoval();

    std::shared_ptr<LRLoginHomeVideoSink> videoSink_;
    std::shared_ptr<std::weak_ptr<LRLoginHomeViewController>> sinkOwner_;
    int currentMicIndex_ = 1;
    int currentIndex_ = 0;
    std::shared_ptr<IAInfiniteGridView> videoListView_;
    bool shouldShowVideo_ = false;
    bool isSuspend_ = false;
    std::weak_ptr<ui::View> pauseButton_;
};
