/*
 * Lays out the register form and takes the user from filled fields to a logged-in account.
 * registerAction checks the form and sends it with the latest captcha cookie; OnRegisterResult
 * then either starts loginAction with the same fields or shows a tip, and OnLoginWithType closes
 * the page on success. Captcha answers come in separately through updateVcodeImage and
 * takeCaptcha, which keep the cookie and the picture for the next attempt. Callbacks made here
 * hold the page weakly, so a late answer for a closed page does nothing.
 */
#include "app/hall/login/LRRegisterViewController.h"

#include <vector>

#include "app/hall/login/LRLoginRules.h"
#include "app/hall/login/LRLoginViews.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRImageCategory.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "services/pictures/PictureSettingKeys.h"

namespace {

const ui::Rect kRgView{0, 0, 1024, 748};
const ui::Rect kRgTopPicture{0, 0, 1024, 328.5};
const ui::Rect kRgBackButton{0, 0, 127.5, 127.5};
// The form's rows: label from x 0 to 20 points left of the box.
constexpr double kRgBoxX = 310;
// The boxes run from x 310 to 710, and the register button spans the same width.
constexpr double kRgBoxWidth = 400;
constexpr double kRgRowHeight = 60;
constexpr double kRgLabelGap = 20;
// Rows are 64 apart: 60 of height and a gap of 4. The controls beside a row are centred on it by
// hand, so they must move with it: the captcha picture's middle is 312 + 25 = 337, the same as the
// last row's 307 + 30.
constexpr double kRgRowY[4] = {115, 179, 243, 307};
constexpr double kRgLabelFontSize = 21;
const ui::Rect kRgShowPasswordBox{740, 198, 22.5, 22.5};
const ui::Rect kRgShowPasswordLabel{772.5, 198, 100, 22.5};
const ui::Rect kRgCaptchaPicture{740, 312, 122.5, 50};
const ui::Rect kRgTermsBox{355, 372, 22.5, 22.5};
const ui::Rect kRgTermsLabel{382.5, 370, 105, 22.5};
const ui::Rect kRgTermsButton{492.5, 372, 200, 22.5};
const ui::Rect kRgRegisterButton{310, 404.5, 400, 50};
constexpr double kRgSmallFontSize = 15;
constexpr double kRgRegisterTitleSize = 30;

// Built on the first call and shared by the row labels after that.
const gfx::Color& labelColour() {
    static const gfx::Color c = login::rgb(151, 151, 143);
    return c;
}

}  // namespace

LRRegisterViewController::LRRegisterViewController(std::shared_ptr<LRLoginEnvironment> env,
                                                   std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRLoginPageBase(std::move(env), std::move(baseEnv)) {
    // The page's own colour shows, not the base screens' picture.
    setShouldShowBaseImageView(false);
}

// Builds all the views in code, back to front: the top picture goes in first so that the form rows
// lie over it. The page must already be owned by a shared_ptr, since shared_from_this is used
// here, so this cannot run from the constructor.
void LRRegisterViewController::loadView() {
    auto v = std::make_shared<ui::View>(kRgView);
    v->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    setView(v);
    auto top = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_Login"));
    top->setFrame(kRgTopPicture);
    v->addSubview(top);

    auto self = std::static_pointer_cast<LRRegisterViewController>(shared_from_this());
    std::weak_ptr<LRRegisterViewController> weak = self;
    // Wraps a member function as a plain callback. The page owns the buttons and the buttons own
    // their callbacks, so a strong pointer here would form a cycle and keep the page alive; the
    // weak one is locked at each tap.
    auto act = [weak](void (LRRegisterViewController::*step)()) {
        return [weak, step] {
            if (auto page = weak.lock()) (page.get()->*step)();
        };
    };
    // Like act, but for steps that change the button that was tapped. The sender comes as a
    // Control, so it is cast, and a sender that is no Button is ignored.
    auto actOnButton = [weak](void (LRRegisterViewController::*step)(ui::Button&)) {
        return [weak, step](ui::Control& sender, const ui::Event*) {
            auto page = weak.lock();
            auto* button = dynamic_cast<ui::Button*>(&sender);
            if (page && button) (page.get()->*step)(*button);
        };
    };

    backButton_ = login::pictureButton(kRgBackButton, "Btn_login_back",
                                       act(&LRRegisterViewController::backAction));
    v->addSubview(backButton_);

    // Adds one row, a right-aligned label and an input box with its field, and returns the field
    // with the label's text. The label's width is 310 - 20 = 290. It captures locals by reference,
    // so it must not be kept beyond loadView.
    auto row = [&](int index, const char* key, const char* defaultText, int tag) {
        const double y = kRgRowY[index];
        auto l = login::label({0, y, kRgBoxX - kRgLabelGap, kRgRowHeight},
                              gfx::Font::systemFont(kRgLabelFontSize), labelColour(),
                              text(key, defaultText));
        l->setTextAlignment(gfx::TextAlignment::Right);
        v->addSubview(l);
        auto box = login::inputBox({kRgBoxX, y, kRgBoxWidth, kRgRowHeight});
        auto field = login::inputField(login::kFieldInBox);
        // The page is the delegate of all four fields, which brings the typing limits and the
        // return key to it.
        field->setDelegate(self);
        field->setTag(tag);
        box->addSubview(field);
        v->addSubview(box);
        return std::make_pair(field, l->text());
    };
    auto [name, nameLabel] = row(0, "LRRegisterViewController6", "用户名:", kNameFieldTag);
    nameTextField_ = name;
    nameTextField_->setKeyboardType(ui::KeyboardType::ASCIICapable);
    nameTextField_->setAutocorrectionType(ui::AutocorrectionType::No);
    nameTextField_->setReturnKeyType(ui::ReturnKeyType::Next);
    // The name field repeats its row label as placeholder, the only use made of the second value
    // that row returns.
    nameTextField_->setPlaceholder(nameLabel);

    passwordTextField_ = row(1, "LRRegisterViewController8", "密码：", kPasswordFieldTag).first;
    passwordTextField_->setSecureTextEntry(true);
    passwordTextField_->setReturnKeyType(ui::ReturnKeyType::Next);
    passwordTextField_->setPlaceholder(text("LRRegisterViewController7", "6－16位字符"));
    // Remembered so that secureAction can put the field back into the same box.
    passwordBox_ = passwordTextField_->superview();

    // Made without an action, because secureAction needs the button itself to change its check
    // mark.
    showPasswordButton_ = login::pictureButton(kRgShowPasswordBox, "Btn_login_selected_show", {});
    showPasswordButton_->setTag(kShowPasswordBoxTag);
    showPasswordButton_->addAction(actOnButton(&LRRegisterViewController::secureAction),
                                   ui::ControlEventTouchUpInside);
    v->addSubview(showPasswordButton_);
    // White, as this label lies over the top picture, which reaches down to y 328.5.
    auto showLabel = login::label(kRgShowPasswordLabel, gfx::Font::systemFont(kRgSmallFontSize),
                                  gfx::Color::whiteColor(), text("secureLabel", "显示密码"));
    showLabel->setTextAlignment(gfx::TextAlignment::Left);
    v->addSubview(showLabel);

    nickNameTextField_ = row(2, "LRRegisterViewController11", "昵称：", kNickNameFieldTag).first;
    nickNameTextField_->setReturnKeyType(ui::ReturnKeyType::Next);

    vcodeTextField_ = row(3, "LRRegisterViewController12", "验证码:", kCaptchaFieldTag).first;
    vcodeTextField_->setKeyboardType(ui::KeyboardType::ASCIICapable);
    vcodeTextField_->setAutocorrectionType(ui::AutocorrectionType::No);
    vcodeTextField_->setReturnKeyType(ui::ReturnKeyType::Join);
    vcodeTextField_->setPlaceholder(text("vcodeTextField", "点击图片更换验证码"));

    // If loadView runs again, the captcha view and its picture are reused, while the other views
    // are built anew.
    if (!vcodeImageView_) vcodeImageView_ = std::make_shared<ui::ImageView>(nullptr);
    vcodeImageView_->setFrame(kRgCaptchaPicture);
    vcodeImageView_->setTag(kCaptchaPictureTag);
    v->addSubview(vcodeImageView_);
    // A clear button with the picture's frame, added after it and so on top: a tap on the picture
    // fetches a new captcha.
    auto refresh = std::make_shared<ui::Button>(kRgCaptchaPicture);
    refresh->setTag(kCaptchaButtonTag);
    refresh->setBackgroundColor(gfx::Color::clear());
    refresh->addAction([run = act(&LRRegisterViewController::updateVcodeImage)](
                           ui::Control&, const ui::Event*) { run(); },
                       ui::ControlEventTouchUpInside);
    v->addSubview(refresh);

    // Starts unchecked, in step with isRead_ being false. The mark is the button's image, drawn
    // with the box picture as its background.
    isReadButton_ = login::pictureButton(kRgTermsBox, "Btn_login_selected_show", {});
    isReadButton_->setTag(kTermsBoxTag);
    isReadButton_->addAction(actOnButton(&LRRegisterViewController::selectedAction),
                             ui::ControlEventTouchUpInside);
    v->addSubview(isReadButton_);
    auto termsLabel =
        login::label(kRgTermsLabel, gfx::Font::systemFont(kRgSmallFontSize), login::kFieldText,
                     text("LRRegisterViewController", "我已阅读并接受"));
    termsLabel->setTextAlignment(gfx::TextAlignment::Right);
    termsLabel->setTextShadowColor(gfx::Color::whiteColor());
    termsLabel->setTextShadowOffset({-1, 1});
    v->addSubview(termsLabel);
    auto terms = std::make_shared<ui::Button>(kRgTermsButton);
    terms->setTag(kTermsButtonTag);
    terms->titleLabel()->setFont(gfx::Font::systemFont(kRgSmallFontSize));
    terms->setTitleColor(login::rgb(30, 108, 194), ui::ControlStateNormal);
    terms->setTitle(text("LRRegisterViewController1", "Lumora用户服务条款"),
                    ui::ControlStateNormal);
    terms->addAction([run = act(&LRRegisterViewController::readAction)](
                         ui::Control&, const ui::Event*) { run(); },
                     ui::ControlEventTouchUpInside);
    v->addSubview(terms);

    // The action is registerAction, which the captcha field's return key also runs.
    registerButton_ = login::pictureButton(kRgRegisterButton, "Btn_register",
                                           act(&LRRegisterViewController::registerAction));
    registerButton_->setTag(kRegisterButtonTag);
    registerButton_->titleLabel()->setFont(gfx::Font::systemFont(kRgRegisterTitleSize));
    registerButton_->setTitle(text("USER_REGISTER_TEXT", "注册"), ui::ControlStateNormal);
    v->addSubview(registerButton_);

    // Comes last because the answer is written into vcodeImageView_, which has to exist by then.
    updateVcodeImage();
}

void LRRegisterViewController::viewDidLoad() {
    LRLoginPageBase::viewDidLoad();
    view()->setBackgroundColor(login::kFormBackground);
    // Out of a window the field cannot take the keyboard yet: it does as the
    // page first comes on screen.
    if (!nameTextField_->becomeFirstResponder()) focusNameOnAppear_ = true;
}

void LRRegisterViewController::viewDidAppear(bool animated) {
    LRLoginPageBase::viewDidAppear(animated);
    if (!focusNameOnAppear_) return;
    // Cleared before the attempt, so the keyboard is asked for once. Coming back later, for
    // example from the terms page, does not move the focus to the name field.
    focusNameOnAppear_ = false;
    nameTextField_->becomeFirstResponder();
}

// ---- the form's controls ----------------------------------------------------------------------

void LRRegisterViewController::backAction() {
    // With a parent the page was presented over it: the parent's viewWillAppear is called by hand
    // and the navigation controller is dismissed. Without one the page was pushed and is popped.
    if (auto parent = parentBaseViewController()) {
        parent->viewWillAppear(false);
        if (auto nav = navigationController()) nav->dismissViewController(true);
        return;
    }
    pop(true);
}

void LRRegisterViewController::secureAction(ui::Button& box) {
    // The field's own secure flag is the state of the check box; there is no separate member.
    // Secure means the box is unchecked, so this tap checks it and shows the text.
    if (passwordTextField_->isSecureTextEntry()) {
        box.setImage(LRImageCategory::imageWithName(kCheckedPicture), ui::ControlStateNormal);
        passwordTextField_->setSecureTextEntry(false);
        return;
    }
    // The keyboard is given up before the field leaves its box and taken back at the end, so the
    // user can go on typing.
    passwordTextField_->resignFirstResponder();
    box.setImage(nullptr, ui::ControlStateNormal);
    passwordTextField_->setSecureTextEntry(true);
    // Taken out of its box and put back, so that it draws its text as dots.
    if (auto holder = passwordBox_.lock()) {
        // Removing the field does not destroy it, since passwordTextField_ still owns it.
        passwordTextField_->removeFromSuperview();
        holder->addSubview(passwordTextField_);
    }
    passwordTextField_->becomeFirstResponder();
}

void LRRegisterViewController::selectedAction(ui::Button& box) {
    // Flipped first, as the image below is chosen from the new value. registerAction hands this
    // flag to the form check.
    isRead_ = !isRead_;
    box.setImage(isRead_ ? LRImageCategory::imageWithName(kCheckedPicture) : nullptr,
                 ui::ControlStateNormal);
}

void LRRegisterViewController::readAction() {
    loginEnv_->router().enterWebView(
        std::static_pointer_cast<LRBaseViewController>(shared_from_this()),
        LRViewUitily::kShowPushed, loginEnv_->termsURL(),
        text("LRRegisterViewController1", "Lumora用户服务条款"));
}

bool LRRegisterViewController::textFieldShouldChangeCharactersInRange(
    ui::TextField& field, ui::TextRange, const std::string& replacement) {
    // Fields are told apart by address. The name limit also serves the password field, as both are
    // 16; the nickname and captcha fields get 20. A new field would fall under 20 unless it is
    // added here.
    const size_t limit = (&field == nameTextField_.get() || &field == passwordTextField_.get())
                             ? login::kNameLimit
                             : login::kNickNameLimit;
    return login::acceptsTyping(field.text(), replacement, limit);
}

// The return key walks the form from top to bottom: name, password, nickname, captcha. On the
// captcha field it drops the keyboard and registers, just as the button does.
bool LRRegisterViewController::textFieldShouldReturn(ui::TextField& field) {
    if (&field == nameTextField_.get()) {
        passwordTextField_->becomeFirstResponder();
    } else if (&field == passwordTextField_.get()) {
        nickNameTextField_->becomeFirstResponder();
    } else if (&field == nickNameTextField_.get()) {
        vcodeTextField_->becomeFirstResponder();
    } else if (&field == vcodeTextField_.get()) {
        vcodeTextField_->resignFirstResponder();
        registerAction();
    }
    return true;
}

// ---- the captcha ------------------------------------------------------------------------------

void LRRegisterViewController::updateVcodeImage() {
    // Counted before the request goes out, so that the count is right even if the answer were to
    // come at once. takeCaptcha takes it down again.
    ++fetchesOut_;
    std::weak_ptr<LRRegisterViewController> weak =
        std::static_pointer_cast<LRRegisterViewController>(shared_from_this());
    loginEnv_->fetchCaptcha([weak](LRCaptchaAnswer answer) {
        if (auto page = weak.lock()) page->takeCaptcha(answer);
    });
}

void LRRegisterViewController::takeCaptcha(const LRCaptchaAnswer& answer) {
    if (fetchesOut_ > 0) --fetchesOut_;
    // The cookie is taken before the picture is looked at, and an answer without a cookie keeps
    // the old one. Registration sends this cookie with the typed text, so the two must belong to
    // the same captcha.
    if (answer.cookie) httpCookie_ = answer.cookie;
    if (!answer.data) return;  // no answer: the picture stays
    const std::vector<uint8_t> bytes(answer.data->begin(), answer.data->end());
    // A remote picture: refused from its header over the remote pixel limit.
    gfx::ImagePtr picture =
        gfx::Image::fromData(bytes, services::pictures::keys::kMaxPixelsDefault);
    vcodeImageView_->setImage(picture);
}

// ---- registering ------------------------------------------------------------------------------

void LRRegisterViewController::registerAction() {
    // The fields are copied into a form once, and the same copies are checked and then sent.
    login::LRRegisterForm form;
    form.isRead = isRead_;
    form.name = nameTextField_->text();
    form.password = passwordTextField_->text();
    form.nickName = nickNameTextField_->text();
    form.vcode = vcodeTextField_->text();
    if (auto failed = login::registerFormCheck(form)) {
        addTipView(failed->text(), kTipY);
        return;
    }
    // Disabled while the registration is out, so that a second tap cannot send it twice. The two
    // immediate refusals below enable it again; for other results OnRegisterResult does so, and
    // the button stays disabled until then.
    registerButton_->setEnabled(false);
    const int32_t result = loginEnv_->userRegisterWithName(form.name, form.password, form.nickName,
                                                           form.vcode, httpCookie_);
    if (result == LRLoginEnvironment::kBannedWord) {
        addTipView(
            text("TIP_SEND_CHECK_ILLEGAL_WORD_NICKNAME", "用户昵称中存在非法字符，请重新输入！"),
            kTipY);
        registerButton_->setEnabled(true);
    } else if (result == LRLoginEnvironment::kNoNetwork) {
        addTipView(text("ERROR_NETWORK_SET_NETWORK", "无法连接网络，请配置您的网络重新尝试！"),
                   "Icon_not_work", kTipY);
        registerButton_->setEnabled(true);
    }
}

void LRRegisterViewController::OnRegisterResult(int64_t code, const std::string&) {
    removeLoadViewWithTitle();
    // Enabled before the code is looked at, so each outcome, including one that shows nothing,
    // leaves a usable button.
    registerButton_->setEnabled(true);
    // The code doubles as the new account's number: 10001 and above means success and leads to the
    // login, while a lower value such as 10 is looked up in the failure table.
    if (code >= login::kFirstNewAccount) {
        loginAction();
        return;
    }
    const login::LRRegisterFailure failure = login::registerFailure(code);
    if (failure.text) addTipView(failure.text->text());
    if (failure.refetchCaptcha) updateVcodeImage();
}

// Reads name and password from the fields again, not from the registration. The two refusals known
// at once get their tip here; the result of a login that went out arrives in OnLoginWithType.
void LRRegisterViewController::loginAction() {
    const int32_t result =
        loginEnv_->loginWithUserName(nameTextField_->text(), passwordTextField_->text());
    if (result == LRLoginEnvironment::kEmptyField) {
        addTipView(text("ERROR_LogInUser_fail", "用户登录失败，请您重新尝试！"), kTipY);
    } else if (result == LRLoginEnvironment::kNoNetwork) {
        addTipView(text("ERROR_NETWORK_SET_NETWORK", "无法连接网络，请配置您的网络重新尝试！"),
                   "Icon_not_work", kTipY);
    }
}

// The base class handles the result first, on success and failure alike. Only type 1 closes the
// page; 1000, for example, shows the time-out tip and leaves the form open with its text.
void LRRegisterViewController::OnLoginWithType(int32_t type, int64_t userId,
                                               const std::string& failReason) {
    LRLoginPageBase::OnLoginWithType(type, userId, failReason);
    if (type == login::kLoggedIn) {
        dismissAction();
        return;
    }
    // The tip, and no new try: the user logs in again by hand.
    addTipView(login::registerLoginFailure(type).tip(failReason));
}
