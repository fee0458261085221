// The feedback page: the user writes a short message (at most 50 UTF-16
// units, no line breaks) and sends it to the service through the account
// manager; a success closes the page. The hall presents it as a form sheet
// in a navigation stack; made through the screen registry
// (LRScreenId::Feedback). The page hears the outcome as the account
// manager's delegate, a role the base screen takes as it comes on screen.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <string>

#include "app/base/LRBaseViewController.h"
#include "app/hall/side/LRSidePagesEnvironment.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

class LRFeedBackViewController : public LRHallBaseViewController, public ui::TextViewDelegate {
  public:
    static constexpr size_t kMaxLength = 50;
    static inline const ui::Rect kPageFrame{0, 0, 540, 576};
    static inline const ui::Rect kTextViewFrame{35, 30, 470, 193};
    static inline const ui::Rect kSubmitFrame{70, 233, 400, 63};
    static constexpr int kSubmitButtonTag = 1001;

    explicit LRFeedBackViewController(std::shared_ptr<LRSidePagesEnvironment> env,
                                      std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    ~LRFeedBackViewController() override;
    const char* className() const override { return "LRFeedBackViewController"; }

    const std::shared_ptr<ui::TextView>& inputTextView() const { return inputTextView_; }
    const std::shared_ptr<ui::Label>& wordNumLabel() const { return wordNumLabel_; }
    const std::shared_ptr<ui::Button>& submitButton() const { return submitButton_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) const override;
    unsigned supportedInterfaceOrientations() const override { return kLandscapeMask; }

    void submitFeedBack();
    void removeCurrentView();

    bool textViewShouldChangeTextInRange(ui::TextView& view, ui::TextRange range,
                                         const std::string& replacement) override;
    void textViewDidChange(ui::TextView& view) override;
    void OnFeedBackResult(bool isSuc) override;

    // The text without its six-per-em spaces (U+2006).
    static std::string removeSixPerEmSpaces(const std::string& text);

  private:
    static constexpr unsigned kLandscapeMask = 24;
    void setUpBar();

    std::shared_ptr<LRSidePagesEnvironment> side_;
    std::shared_ptr<ui::TextView> inputTextView_;
    std::shared_ptr<ui::Label> wordNumLabel_;
    std::shared_ptr<ui::Button> submitButton_;
    bool focusOnAppear_ = false;
};
