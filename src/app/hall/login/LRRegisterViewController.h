// The register page: account name, password, nickname and the text of a
// captcha picture, the terms check box, and the registration sent to the
// passport service with the captcha's cookie. The page fetches the captcha
// itself (off the main thread, 3.0 s at most) and keeps the cookie that
// answer set; after a successful registration it logs the new account in
// and closes. Opened by the router only: pushed from the login home, or
// presented over the hall.
//
// A login after the registration that fails shows its tip and stops: the
// user logs in again with the register button's road or the login page
// (no endless tries against the account server).
//
// Thread: the main thread (the captcha comes back on it).
#pragma once

#include <memory>
#include <optional>

#include "app/hall/login/LRLoginPageBase.h"
#include "platform/app/CookieStore.h"
#include "platform/ui/TextField.h"

namespace ui {
class Button;
class ImageView;
}  // namespace ui

class LRRegisterViewController : public LRLoginPageBase, public ui::TextFieldDelegate {
  public:
    static constexpr int kCaptchaPictureTag = 1100;
    // Tags of the page's own views (for tests and the journey).
    static constexpr int kNameFieldTag = 62201;
    static constexpr int kPasswordFieldTag = 62202;
    static constexpr int kNickNameFieldTag = 62203;
    static constexpr int kCaptchaFieldTag = 62204;
    static constexpr int kRegisterButtonTag = 62205;
    static constexpr int kTermsBoxTag = 62206;
    static constexpr int kShowPasswordBoxTag = 62207;
    static constexpr int kTermsButtonTag = 62208;
    static constexpr int kCaptchaButtonTag = 62209;
    static constexpr const char* kCheckedPicture = "Btn_selected_orange";

    explicit LRRegisterViewController(std::shared_ptr<LRLoginEnvironment> env = nullptr,
                                      std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    const char* className() const override { return "LRRegisterViewController"; }

    const std::shared_ptr<ui::TextField>& nameTextField() const { return nameTextField_; }
    const std::shared_ptr<ui::TextField>& passwordTextField() const { return passwordTextField_; }
    const std::shared_ptr<ui::TextField>& nickNameTextField() const { return nickNameTextField_; }
    const std::shared_ptr<ui::TextField>& vcodeTextField() const { return vcodeTextField_; }
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<ui::Button>& isReadButton() const { return isReadButton_; }
    const std::shared_ptr<ui::Button>& registerButton() const { return registerButton_; }
    bool isRead() const { return isRead_; }
    const std::optional<platform::HttpCookie>& httpCookie() const { return httpCookie_; }
    const std::shared_ptr<ui::ImageView>& vcodeImageView() const { return vcodeImageView_; }
    // Captcha fetches still out.
    int captchaFetchesOut() const { return fetchesOut_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void backAction();
    void secureAction(ui::Button& box);
    void selectedAction(ui::Button& box);
    void readAction();
    void updateVcodeImage();
    void registerAction();
    void loginAction();

    void OnRegisterResult(int64_t code, const std::string& message) override;
    void OnLoginWithType(int32_t type, int64_t userId, const std::string& failReason) override;

    bool textFieldShouldChangeCharactersInRange(ui::TextField& field, ui::TextRange range,
                                                const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

  private:
    void takeCaptcha(const LRCaptchaAnswer& answer);

    std::shared_ptr<ui::TextField> nameTextField_;
    std::shared_ptr<ui::TextField> passwordTextField_;
    std::shared_ptr<ui::TextField> nickNameTextField_;
    std::shared_ptr<ui::TextField> vcodeTextField_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::Button> isReadButton_;
    std::shared_ptr<ui::Button> registerButton_;
    std::shared_ptr<ui::Button> showPasswordButton_;
    bool isRead_ = false;
    std::optional<platform::HttpCookie> httpCookie_;
    std::shared_ptr<ui::ImageView> vcodeImageView_;
    std::weak_ptr<ui::View> passwordBox_;
    int fetchesOut_ = 0;
    bool focusNameOnAppear_ = false;
};
