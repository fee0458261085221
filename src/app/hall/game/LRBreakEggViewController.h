// The break-egg game ("凿金蛋"): the server keeps the user's egg; each strike
// costs J点 and the server decides whether the egg rises a grade or falls
// back (a fall to grade 0 breaks it); the egg may be cashed in for the J点
// reward the server names. The page keeps only what the last answer said,
// swings the hammer before a manual strike, plays the strike's frame set,
// and in auto mode strikes again after a 3-2-1 countdown until the grade
// chosen in the picker (or the game's highest) is reached. One of five state
// views sits over the egg: begin, manual, auto, broken and maximum.
//
// Shown by the room screen in a popover (LRScreenId::BreakEgg, the popover
// in LRScreenRequest::popoverController); it closes itself by dismissing it.
//
// Thread: the main thread (actions, answers, timers, the animation notice).
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/base/LRBaseViewController.h"
#include "app/hall/game/LRGameEnvironment.h"
#include "app/widgets/KF_ToolbarView.h"
#include "app/widgets/SCGIFImageView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/PopoverController.h"
#include "services/webservices/LROtherWebClientDelegate.h"

class LRBreakEggViewController : public LRHallBaseViewController,
                                 public services::webservices::LROtherWebClientDelegate,
                                 public ui::PickerViewDataSource,
                                 public ui::PickerViewDelegate,
                                 public KF_ToolbarViewDelegate {
  public:
    // Tags.
    static constexpr int kLoadingCoverTag = 1317;
    static constexpr int kPickerBarTag = 9090;
    static constexpr int kCashInAlertTag = 1000;
    static constexpr int kManualTitleBandTag = 8, kManualValueBandTag = 9;
    static constexpr int kAutoTitleBandTag = 10, kAutoValueBandTag = 11;
    static constexpr int kBrokenTitleBandTag = 12;
    // Animation states (the frame view's notice carries them back).
    static constexpr int kUpManual = 0, kDownManual = 1, kOverManual = 2, kUpMaximum = 3;
    static constexpr int kAutoNext = 4, kOverAuto = 5;
    // Game rules of the page.
    static constexpr int kHighestGrade = 10;
    static constexpr int kCountdownStart = 3;
    static constexpr int kDefaultTarget = 5;
    static constexpr int kFirstPickerGrade = 4;
    static constexpr int kPickerRowOfDefault = 1;
    static constexpr int64_t kCountdownTickMs = 500;
    static constexpr double kHammerSwingSeconds = 0.5;
    static constexpr double kCloseAfterFailureSeconds = 2.5;
    static constexpr double kPickerSlideSeconds = 0.5;
    static constexpr const char* kRulesPath = "/1/2013/0529/665.html";
    // Sizes: the page, and the popover's content while it is in front
    // (the page's size and its navigation bar) and while the rules are.
    static inline const ui::Rect kPageFrame{0, 0, 320, 423};
    static constexpr double kNavigationBarHeight = 44;
    static constexpr ui::Size kPopoverSize{320, 426 + kNavigationBarHeight};
    static constexpr ui::Size kRulesPopoverSize{320, 416 + kNavigationBarHeight};

    explicit LRBreakEggViewController(std::shared_ptr<LRGameEnvironment> env,
                                      std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    ~LRBreakEggViewController() override;
    const char* className() const override { return "LRBreakEggViewController"; }

    // Reads the logged-in user and the room it is in.
    void init();
    ui::PopoverControllerPtr popoverController() const { return popoverController_.lock(); }
    void setPopoverController(const ui::PopoverControllerPtr& p) { popoverController_ = p; }

    // The grade's name ("白蛋" ... "金鸡"); empty outside 0 to 10.
    static std::string eggName(int64_t grade);

    // ---- fields
    bool isLodingHttp() const { return isLodingHttp_; }
    bool isAutoBreakEgg() const { return isAutoBreakEgg_; }
    int64_t theUserID() const { return theUserID_; }
    const std::string& eggRoomId() const { return eggRoomId_; }
    int32_t maxeggCount() const { return maxeggCount_; }
    int32_t currentEggid() const { return currentEggid_; }
    int32_t currentTimerTag() const { return currentTimerTag_; }
    int32_t oldNumber() const { return oldNumber_; }
    bool isCountingDown() const { return showTimer_ != 0; }
    const std::shared_ptr<ui::Label>& useLabel() const { return useLabel_; }
    const std::shared_ptr<ui::Label>& balancePointLabel() const { return balancePointLabel_; }
    const std::shared_ptr<ui::Label>& noAutoBreaktitleLabel() const { return noAutoTitle_; }
    const std::shared_ptr<ui::Label>& noAutoBreakPaycashLabel() const { return noAutoValue_; }
    const std::shared_ptr<ui::Label>& autoBreaktitleLabel() const { return autoTitle_; }
    const std::shared_ptr<ui::Label>& autoBreakPaycashLabel() const { return autoValue_; }
    const std::shared_ptr<ui::Label>& maxBreaktitleLabel() const { return maxTitle_; }
    const std::shared_ptr<ui::Label>& maxBreakPaycashLabel() const { return maxValue_; }
    const std::shared_ptr<ui::Label>& afterTimeLabel() const { return afterTimeLabel_; }
    const ui::ViewPtr& beginView() const { return beginView_; }
    const ui::ViewPtr& noAutoBreakView() const { return noAutoBreakView_; }
    const ui::ViewPtr& autoBreakView() const { return autoBreakView_; }
    const ui::ViewPtr& againOrOverView() const { return againOrOverView_; }
    const ui::ViewPtr& maxView() const { return maxView_; }
    const std::shared_ptr<SCGIFImageView>& gifImageView() const { return gifImageView_; }
    const std::shared_ptr<ui::ImageView>& eggBackgroundImageView() const { return eggPicture_; }
    const std::shared_ptr<ui::ImageView>& hammerImageView() const { return hammer_; }
    const std::shared_ptr<ui::Button>& numberButon() const { return numberButon_; }
    const std::shared_ptr<ui::PickerView>& pickView() const { return pickView_; }
    // The state view now shown (null when none is).
    ui::ViewPtr shownStateView() const;

    // ---- life
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- actions
    void beginButtonClick();
    void autoButtonClick();
    void autoStopButtonClick();
    void paycashButtonClick();
    void selectNumberButton();
    void appInfoButton();
    void againButtonClick();
    void endButtonClick();

    // ---- answers
    void OnUserEggState(const std::optional<std::string>& text) override;
    void OnBeginEggCheck(const std::optional<std::string>& text) override;
    void OnEndEggCheck(const std::optional<std::string>& text) override;
    void OnOMGUserBalance() override;
    void gifAnimationFinish(int32_t state);
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // ---- the countdown
    void startTimer();
    void updateTimeAfterLabel();

    // ---- the picker
    int numberOfComponentsInPickerView(ui::PickerView&) override { return 1; }
    int pickerViewNumberOfRowsInComponent(ui::PickerView&, int component) override;
    std::optional<std::string> pickerViewTitleForRow(ui::PickerView&, int row,
                                                     int component) override;
    void pickerViewDidSelectRow(ui::PickerView&, int row, int component) override;
    void didFinashed(KF_ToolbarView& view) override;
    void didCanceled(KF_ToolbarView& view) override;

    // ---- the state views
    void creatBeginView();
    void creatNoAutoBreakView();
    void creatAutoBreakView();
    void creatAgainOrOverView();
    void creatMaxEggView();
    void removeAllEggSubView();

  private:
    std::weak_ptr<LRBreakEggViewController> weakPage();
    void getUserEggOldState();
    void sendStrike();
    void askBalance();
    void closeLater();
    void setEggPicture(const std::optional<std::string>& name);
    void setUseLabel(const nlohmann::json& answer);
    void updateBalanceLabel();
    int target() const;
    void showStateView(const ui::ViewPtr& view);
    void removePickerBar();
    void tip(const char* key, const char* text);
    std::shared_ptr<ui::Button> addButton(const ui::ViewPtr& to, double x, const char* image,
                                          void (LRBreakEggViewController::*action)());
    // A band picture and its label (made when null) added to a state view.
    void addTitleBand(const ui::ViewPtr& to, int tag, std::shared_ptr<ui::Label>& label);
    void addValueBand(const ui::ViewPtr& to, int tag, bool red, std::shared_ptr<ui::Label>& label);
    ui::ViewPtr makeStateView();

    std::shared_ptr<LRGameEnvironment> game_;
    std::shared_ptr<ui::Label> useLabel_;
    std::shared_ptr<ui::Label> balancePointLabel_;
    ui::ViewPtr beginView_;
    ui::ViewPtr noAutoBreakView_;
    std::shared_ptr<ui::Label> noAutoTitle_;
    std::shared_ptr<ui::Label> noAutoValue_;
    ui::ViewPtr againOrOverView_;
    ui::ViewPtr autoBreakView_;
    std::shared_ptr<ui::Label> autoTitle_;
    std::shared_ptr<ui::Label> autoValue_;
    std::shared_ptr<ui::Label> afterTimeLabel_;
    platform::RunLoop::TimerId showTimer_ = 0;
    int32_t currentTimerTag_ = kCountdownStart;
    ui::ViewPtr maxView_;
    std::shared_ptr<ui::Label> maxTitle_;
    std::shared_ptr<ui::Label> maxValue_;
    std::shared_ptr<SCGIFImageView> gifImageView_;
    std::shared_ptr<ui::ImageView> eggPicture_;
    bool isLodingHttp_ = false;
    int64_t theUserID_ = 0;
    bool isAutoBreakEgg_ = false;
    std::shared_ptr<ui::PickerView> pickView_;
    std::shared_ptr<ui::Button> numberButon_;
    std::shared_ptr<ui::ImageView> hammer_;
    int32_t maxeggCount_ = 0;
    int32_t currentEggid_ = 0;
    ui::Rect titleViewFrame_{25, 11, 270, 37};
    int32_t oldNumber_ = kDefaultTarget;
    std::string eggRoomId_;
    std::weak_ptr<ui::PopoverController> popoverController_;
    bool observing_ = false;
};
