// The login page: an account name and password of the service, or a login
// through QQ, the micro-blog service, Twitter or Facebook. Opened by the
// router only: pushed from the login home with a back button, or presented
// over the hall (with or without one). Whatever the result, the room the
// client was in is left; on success the page's modal stack closes.
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "app/hall/login/LRLoginPageBase.h"
#include "platform/ui/TextField.h"

namespace ui {
class Button;
}

class LRLogInViewController : public LRLoginPageBase, public ui::TextFieldDelegate {
  public:
    // Tags of the page's own views (for tests and the journey).
    static constexpr int kNameFieldTag = 62101;
    static constexpr int kPasswordFieldTag = 62102;
    static constexpr int kLoginButtonTag = 62103;
    static constexpr int kBackButtonTag = 62104;

    explicit LRLogInViewController(std::shared_ptr<LRLoginEnvironment> env = nullptr,
                                   std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    const char* className() const override { return "LRLogInViewController"; }

    bool showBackButton() const { return showBackButton_; }
    void setShowBackButton(bool on) { showBackButton_ = on; }
    const std::shared_ptr<ui::TextField>& nameTextField() const { return nameTextField_; }
    const std::shared_ptr<ui::TextField>& passwordTextField() const { return passwordTextField_; }
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void backAction();
    void loginAction();
    void qqLoginAction();
    void tolviLoginAction();
    void ttLoginAction() { startTwitterLogin(); }
    void fbLoginAction() { startFacebookLogin(); }

    void OnLoginWithType(int32_t type, int64_t userId, const std::string& failReason) override;
    bool textFieldShouldReturn(ui::TextField&) override { return true; }

  private:
    void resignFields();

    std::shared_ptr<ui::TextField> nameTextField_;
    std::shared_ptr<ui::TextField> passwordTextField_;
    std::shared_ptr<ui::Button> backButton_;
    bool showBackButton_ = true;
};
