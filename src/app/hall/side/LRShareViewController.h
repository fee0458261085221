// The share page: a user in a room edits a short text about the room (at
// most 140 in the page's counting) and posts it, with a snapshot of the mic
// he watches, to Facebook (shareType 1) or Twitter (2). The room presents it
// modally as a form sheet in a navigation stack; made through the screen
// registry (LRScreenId::Share).
//
// Twitter: the page counts as bound while a token is kept (the credential
// store, through the page as the client's token delegate). Facebook: bound
// while the client's session is open; a post tries the Facebook app's
// dialog, then the system's share sheet, then the graph upload to
// "me/photos". Every completed post closes the page 3.0 s later. The page
// leaves the managers' delegate roles to the room under it.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/base/LRBaseViewController.h"
#include "app/hall/side/LRSidePagesEnvironment.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

class LRShareViewController : public LRHallBaseViewController,
                              public ui::TextViewDelegate,
                              public LRShareTokenDelegate {
  public:
    static constexpr int kFacebook = 1;
    static constexpr int kTwitter = 2;
    static inline const ui::Rect kPageFrame{0, 0, 542, 334};
    static constexpr double kTwitterLoginDelaySeconds = 3.0;
    static constexpr double kCloseDelaySeconds = 3.0;
    static constexpr const char* kGraphPath = "me/photos";

    explicit LRShareViewController(std::shared_ptr<LRSidePagesEnvironment> env,
                                   std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    ~LRShareViewController() override;
    const char* className() const override { return "LRShareViewController"; }

    void setShareType(int type) { shareType_ = type; }
    void setShareText(std::string text) { shareText_ = std::move(text); }
    void setShareImage(gfx::ImagePtr image) { shareImage_ = std::move(image); }
    int shareType() const { return shareType_; }
    bool isBand() const { return isBand_; }
    bool isloadHttp() const { return isloadHttp_; }

    const std::shared_ptr<ui::View>& keyHeadView() const { return keyHeadView_; }
    const std::shared_ptr<ui::TextView>& inputTextView() const { return inputTextView_; }
    const std::shared_ptr<ui::Label>& wordCountLabel() const { return wordCountLabel_; }
    const std::shared_ptr<ui::Label>& bangdingLabel() const { return bangdingLabel_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void sendButtonClick();
    void cancelButtonClick();
    void facebookOpenSession();
    void twitterOpenSession();

    bool textViewShouldChangeTextInRange(ui::TextView& view, ui::TextRange range,
                                         const std::string& replacement) override;
    void textViewDidChange(ui::TextView& view) override;

    void storeAccessToken(const std::string& token) override;
    std::optional<std::string> loadAccessToken() override;

  private:
    void calculateTextViewWordCount();
    void setUpBar();
    void setBound(bool bound);
    void postToTwitter();
    void postToFacebook();
    void finishPost(std::optional<bool> posted);
    std::shared_ptr<LRShareViewController> self();

    std::shared_ptr<LRSidePagesEnvironment> side_;
    std::shared_ptr<ui::View> keyHeadView_;
    std::shared_ptr<ui::TextView> inputTextView_;
    std::shared_ptr<ui::Label> wordCountLabel_;
    std::shared_ptr<ui::Label> bangdingLabel_;
    int shareType_ = 0;
    bool isBand_ = false;
    bool isloadHttp_ = false;
    std::string shareText_;
    gfx::ImagePtr shareImage_;
    bool focusOnAppear_ = false;
};
