/*
 * Turns result codes and form input into tips, using lookup tables and checks that keep no state.
 * Each login table maps a code to nothing, the reason that came with it or a table text, and
 * LRLoginFailure::tip then yields the string to show. The same code can give different answers on
 * different pages, so a change to one table does not reach the others.
 */
#include "app/hall/login/LRLoginRules.h"

#include "model/text/StringCategory.h"
#include "platform/foundation/StringsTable.h"
#include "platform/foundation/TextCodec.h"

namespace login {

namespace {

constexpr LRTipText kRuPasswordError{"ERROR_LogInUser_Password_error",
                                     "您的用户名或密码输入错误，请重试！"};
constexpr LRTipText kRuLoginFail{"ERROR_LogInUser_fail", "用户登录失败，请您重新尝试！"};
constexpr LRTipText kRuLoginTimeOut{"ERROR_LogInUser_LogOut_Time", "登录超时，请您重新尝试！"};

LRLoginFailure nothing() {
    return {};
}
LRLoginFailure reason() {
    return {LRLoginFailure::Show::Reason, {}, false};
}
// Only the default case of loginHomeFailure passes true for thenLoginPage.
LRLoginFailure shown(LRTipText t, bool thenLoginPage = false) {
    return {LRLoginFailure::Show::Text, t, thenLoginPage};
}

}  // namespace

std::string LRTipText::text() const {
    // Without a key the text is empty and no lookup is made.
    if (!key) return {};
    return platform::localizedString(key, defaultText ? defaultText : "");
}

std::string LRLoginFailure::tip(const std::string& reasonText) const {
    switch (show) {
        case Show::Nothing:
            return {};
        case Show::Reason:
            return reasonText;
        case Show::Text:
            return text.text();
    }
    return {};
}

LRLoginFailure loginHomeFailure(int32_t code) {
    switch (code) {
        case kWrongPassword:
            return shown(kRuPasswordError);
        case kRefusedWithReason:
        case kRefusedWithReasonToo:
            return reason();
        case kQuietResult:
        case kMicroblogCancelled:
            return nothing();
        // These codes share the default's text but leave thenLoginPage false: 105 gives the tip
        // alone, while an unlisted 106 also brings the login page.
        case 105:
        case -1:
        case -96:
        case -98:
        case -99:
            return shown(kRuLoginFail);
        case kTimedOut:
            return shown(kRuLoginTimeOut);
        default:
            // Unlisted: the tip, and the login page 2.0 s later.
            return shown(kRuLoginFail, true);
    }
}

LRLoginFailure loginPageFailure(int32_t code) {
    switch (code) {
        case kWrongPassword:
            return shown(kRuPasswordError);
        case kRefusedWithReason:
        case kRefusedWithReasonToo:
            return reason();
        case kQuietResult:
        case kMicroblogCancelled:
            return nothing();
        case kTimedOut:
            return shown(kRuLoginTimeOut);
        // Covers 105 and -1 too, which need no case of their own here because this table never
        // sets thenLoginPage.
        default:
            return shown(kRuLoginFail);
    }
}

// Narrower than the other two tables: -97, 50 and 104 have no case here and get the general
// failure text.
LRLoginFailure registerLoginFailure(int32_t code) {
    switch (code) {
        case kWrongPassword:
            return shown(kRuPasswordError);
        case kRefusedWithReason:
            return reason();
        case kTimedOut:
            return shown(kRuLoginTimeOut);
        default:
            return shown(kRuLoginFail);
    }
}

// Codes 1 and 2 show nothing, and only kBadCaptcha asks for a new picture. A code without a case,
// such as 8, gets the general text.
LRRegisterFailure registerFailure(int64_t code) {
    switch (code) {
        case 1:
        case 2:
            return {};
        case 3:
            return {LRTipText{"ERROR_REGISTER_FAIL20", "用户名被占用！"}, false};
        case 4:
            return {LRTipText{"ERROR_REGISTER_FAIL21", "昵称为空！"}, false};
        case 5:
            return {LRTipText{"ERROR_REGISTER_FAIL22", "密码为空！"}, false};
        case 6:
            return {LRTipText{"ERROR_REGISTER_FAIL23", "昵称中含有保留词语！"}, false};
        case 7:
            return {LRTipText{"ERROR_REGISTER_FAIL24", "注册过于频繁！"}, false};
        case kBadCaptcha:
            return {LRTipText{"ERROR_REGISTER_FAIL27", "验证码无效，请重新输入"}, true};
        default:
            return {LRTipText{"ERROR_REGISTER_FAIL25", "注册失败，请您重新尝试！"}, false};
    }
}

std::optional<LRTipText> registerFormCheck(const LRRegisterForm& form) {
    if (!form.isRead)
        return LRTipText{"TIP_REGISTER_USER_READ", "请确认阅读了Lumora用户服务条款后再注册！"};
    if (!model::onlyLetterAndNum(form.name))
        return LRTipText{"ERROR_USERNAME_NOT_STANDARD",
                         "用户名仅支持6-16字母或数字，以字母开头，请您重新输入！"};
    // Counted in UTF-16 units, as in acceptsTyping, so both limits measure alike. Lengths 6 and 16
    // pass; 5 and 17 fail.
    const size_t password = platform::utf16Length(form.password);
    if (password < kPasswordMin || password > kPasswordMax)
        return LRTipText{"ERROR_PASSWORD_NOT_STANDARD", "密码输入不符合规则，请您重新输入！"};
    if (!model::onlyLetterAndNumAndHanZi(form.nickName))
        return LRTipText{"ERROR_NICK_NOT_STANDARD",
                         "昵称仅支持1－20个字符，由汉字，字母，数字组成，请您重新输入！"};
    if (form.vcode.empty()) return LRTipText{"ERROR_REGISTER_FAIL26", "请输入验证码"};
    return std::nullopt;
}

bool acceptsTyping(const std::string& current, const std::string& replacement, size_t limit) {
    if (replacement.empty()) return true;
    // With 14 units in the field and a limit of 16, a paste of 2 is accepted and one of 3 is
    // refused whole, not cut.
    return platform::utf16Length(current) + platform::utf16Length(replacement) <= limit;
}

LRTwitterToken twitterTokenParts(const std::optional<std::string>& answer) {
    LRTwitterToken token;
    if (!answer) return token;
    const auto values = model::getURLParameters(*answer);
    // The two parts are looked up independently, so one can be filled while the other stays empty.
    if (auto it = values.find("oauth_token"); it != values.end()) token.key = it->second;
    if (auto it = values.find("oauth_token_secret"); it != values.end()) token.secret = it->second;
    return token;
}

}  // namespace login
