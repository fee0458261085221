/*
 * Builds the login form in code and turns its taps into calls on the login environment. A password
 * login answers twice: loginWithUserName returns at once with a code saying whether the attempt
 * started, and the outcome arrives later in OnLoginWithType. Between the two, a load view covers
 * the page and the back button is disabled, and OnLoginWithType undoes both before it looks at the
 * result. Views are created in loadView, so code that can run earlier checks the stored pointers
 * for null.
 */
#include "app/hall/login/LRLogInViewController.h"

#include "app/hall/login/LRLoginRules.h"
#include "app/hall/login/LRLoginViews.h"
#include "app/widgets/LRFontCategory.h"
#include "app/widgets/LRImageCategory.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

const ui::Rect kLpView{0, 0, 1024, 748};
const ui::Rect kLpTopPicture{0, 0, 1024, 370};
const ui::Rect kLpBackButton{0, 0, 127.5, 127.5};
const ui::Rect kLpNameBox{310, 115, 400, 60};
const ui::Rect kLpPasswordBox{310, 179, 400, 60};
// Relative to the input box, not the page: the icon ends at x 40, the text field starts at 50 and
// ends at 390, inside a box 400 wide.
const ui::Rect kLpIconInBox{20, 20, 20, 20};
const ui::Rect kLpFieldInBox{50, 15, 340, 30};
const ui::Rect kLpLoginButton{310, 269, 400, 60};
const ui::Rect kLpOtherPicture{310, 349, 401, 166};
const ui::Rect kLpOtherLabel{310, 349, 400, 60};
// The buttons step by 87.5 points. Their y of 419 lies 10 points below the bottom edge of
// kLpOtherLabel (349 + 60), so moving the label means moving them too.
constexpr double kLpOutsideX[4] = {345, 432.5, 520, 607.5};
constexpr double kLpOutsideY = 419;
constexpr double kLpLoginTitleSize = 30;
constexpr int kLpLoginCaps = 20;

}  // namespace

LRLogInViewController::LRLogInViewController(std::shared_ptr<LRLoginEnvironment> env,
                                             std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRLoginPageBase(std::move(env), std::move(baseEnv)) {
    // The page's own colour shows, not the base screens' picture.
    setShouldShowBaseImageView(false);
}

void LRLogInViewController::loadView() {
    auto v = std::make_shared<ui::View>(kLpView);
    v->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    v->setBackgroundColor(login::kFormBackground);
    setView(v);
    auto top = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_Login"));
    top->setFrame(kLpTopPicture);
    v->addSubview(top);

    // Weak, because the page owns the views and the views keep these closures; a strong pointer
    // would form a cycle and the page would never be freed. shared_from_this() also requires that
    // a shared_ptr already owns the page when its view loads.
    std::weak_ptr<LRLogInViewController> self =
        std::static_pointer_cast<LRLogInViewController>(shared_from_this());
    // Wraps a member function as a plain callback. The lock keeps the page alive while the step
    // runs, which matters when the step closes the page, and a tap after the page has gone does
    // nothing.
    auto act = [self](void (LRLogInViewController::*step)()) {
        return [self, step] {
            if (auto page = self.lock()) (page.get()->*step)();
        };
    };
    // The flag is read only here, so setShowBackButton() has to be called before the view loads.
    // When it is false, backButton_ stays null.
    if (showBackButton_) {
        backButton_ = login::pictureButton(kLpBackButton, "Btn_login_back",
                                           act(&LRLogInViewController::backAction));
        backButton_->setBackgroundColor(gfx::Color::clear());
        backButton_->setTag(kBackButtonTag);
        v->addSubview(backButton_);
    }

    auto delegate = std::static_pointer_cast<LRLogInViewController>(shared_from_this());
    // Builds one input row, the box with its icon and text field, adds it to the page and returns
    // the field so the caller can keep it.
    auto field = [&](const ui::Rect& boxFrame, const char* icon, const char* key,
                     const char* placeholder, int tag) {
        auto box = login::inputBox(boxFrame);
        auto iconView = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName(icon));
        iconView->setFrame(kLpIconInBox);
        box->addSubview(iconView);
        auto f = login::inputField(kLpFieldInBox);
        f->setDelegate(delegate);
        f->setKeyboardType(ui::KeyboardType::ASCIICapable);
        f->setPlaceholder(text(key, placeholder));
        f->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
        f->setTag(tag);
        box->addSubview(f);
        v->addSubview(box);
        return f;
    };
    nameTextField_ = field(kLpNameBox, "Icon_login_name", "LRLoginViewController5",
                           "Lumora帐号/用户名", kNameFieldTag);
    passwordTextField_ = field(kLpPasswordBox, "Icon_login_password", "LRLoginViewController6",
                               "密码", kPasswordFieldTag);
    passwordTextField_->setSecureTextEntry(true);

    auto loginButton = std::make_shared<ui::Button>(kLpLoginButton);
    loginButton->setTag(kLoginButtonTag);
    loginButton->titleLabel()->setFont(gfx::Font::systemFont(kLpLoginTitleSize));
    loginButton->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
    loginButton->setTitle(text("USER_LOGIN_TEXT", "登录"), ui::ControlStateNormal);
    // Without the picture the button still works, showing just its title.
    if (auto picture = LRImageCategory::imageWithName("Btn_login"))
        loginButton->setBackgroundImage(picture->stretchable(kLpLoginCaps, kLpLoginCaps),
                                        ui::ControlStateNormal);
    loginButton->addAction(
        [run = act(&LRLogInViewController::loginAction)](ui::Control&, const ui::Event*) { run(); },
        ui::ControlEventTouchUpInside);
    v->addSubview(loginButton);

    auto other =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_Login_home_other"));
    other->setFrame(kLpOtherPicture);
    v->addSubview(other);
    auto otherLabel =
        login::label(kLpOtherLabel, LRFontCategory::maxBoldFont(), gfx::Color::whiteColor(),
                     text("LRLoginViewController2", "使用其他帐号登录"));
    // The label shares its origin with the picture below it in the stack and covers the top 60 of
    // its 166 points, so it is added after the picture.
    otherLabel->setTextAlignment(gfx::TextAlignment::Center);
    v->addSubview(otherLabel);
    login::addOutsideButtons(
        *v, kLpOutsideX, kLpOutsideY,
        {act(&LRLogInViewController::qqLoginAction), act(&LRLogInViewController::tolviLoginAction),
         act(&LRLogInViewController::ttLoginAction), act(&LRLogInViewController::fbLoginAction)});
}

void LRLogInViewController::viewDidLoad() {
    LRLoginPageBase::viewDidLoad();
    // Set again after the base class's step, so the form colour from loadView holds whatever that
    // step does to the background.
    view()->setBackgroundColor(login::kFormBackground);
}

void LRLogInViewController::viewWillAppear(bool animated) {
    LRLoginPageBase::viewWillAppear(animated);
    ui::Application::shared().setStatusBarHidden(false);
}

void LRLogInViewController::resignFields() {
    if (nameTextField_) nameTextField_->resignFirstResponder();
    if (passwordTextField_) passwordTextField_->resignFirstResponder();
}

// Reads both fields as typed and leaves the checking to the environment; if the view has not
// loaded, both strings are empty. The returned code reports only whether the attempt began, not
// whether the user is logged in.
void LRLogInViewController::loginAction() {
    const std::string name = nameTextField_ ? nameTextField_->text() : std::string();
    const std::string password = passwordTextField_ ? passwordTextField_->text() : std::string();
    const int32_t result = loginEnv_->loginWithUserName(name, password);
    switch (result) {
        case LRLoginEnvironment::kStarted:
            // From here the page waits for OnLoginWithType, which removes the cover and enables
            // the back button again. Any new path that ends a started login has to do the same, or
            // the user stays locked on the page.
            addFullLoadView(text("TIP_LOG_IN_STATU", "正在登录..."), kLoadViewAlpha);
            if (backButton_) backButton_->setEnabled(false);
            resignFields();
            break;
        case LRLoginEnvironment::kEmptyField:
            addTipView(text("ERROR_LogInUser_fail", "用户登录失败，请您重新尝试！"), kTipY);
            break;
        case LRLoginEnvironment::kNoNetwork:
            addTipView(text("ERROR_NETWORK_SET_NETWORK", "无法连接网络，请配置您的网络重新尝试！"),
                       "Icon_not_work", kTipY);
            break;
        // Other codes, such as kBannedWord (1002), leave the page as it was, without a tip.
        default:
            break;
    }
}

// Unlike loginAction, this puts up no cover and leaves the back button enabled while the other
// login runs.
void LRLogInViewController::qqLoginAction() {
    resignFields();
    loginEnv_->qqLogin();
}

void LRLogInViewController::tolviLoginAction() {
    resignFields();
    loginEnv_->karvotolviLogin();
}

// Leaves by one of two routes. With a parent page, that page's viewWillAppear is called by hand
// before the navigation controller is dismissed; otherwise the page is popped from its stack.
void LRLogInViewController::backAction() {
    if (auto parent = parentBaseViewController()) {
        parent->viewWillAppear(false);
        if (auto nav = navigationController()) nav->dismissViewController(true);
        return;
    }
    pop(true);
}

void LRLogInViewController::OnLoginWithType(int32_t type, int64_t userId,
                                            const std::string& failReason) {
    // The base class handles the answer first. The clean-up that follows comes before the type is
    // tested, so success and failure both get it.
    LRLoginPageBase::OnLoginWithType(type, userId, failReason);
    removeFullLoadView();
    loginEnv_->LogOutRoom();
    if (backButton_) backButton_->setEnabled(true);
    if (type == login::kLoggedIn) {
        dismissAction();
        return;
    }
    // Some types map to Show::Nothing and end silently. For the others the failure builds the tip,
    // with failReason passed in for its text, and the form stays open for another try.
    const login::LRLoginFailure failure = login::loginPageFailure(type);
    if (failure.show != login::LRLoginFailure::Show::Nothing) addTipView(failure.tip(failReason));
}
