// The rules the login home, login and register pages share or keep apart,
// as pure functions: the tip each page shows for a login result, the
// register page's result table, form checks and typing limits, and the key
// and secret of the kept Twitter access-token answer.
//
// Any thread (no state).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace login {

// A text of the strings table, by key, with its built-in default.
struct LRTipText {
    const char* key = nullptr;
    const char* defaultText = nullptr;
    std::string text() const;
};

// Login results the pages tell apart.
constexpr int32_t kLoggedIn = 1;
constexpr int32_t kWrongPassword = 2;
constexpr int32_t kRefusedWithReason = 5;
constexpr int32_t kRefusedWithReasonToo = -97;
constexpr int32_t kQuietResult = 50;
constexpr int32_t kMicroblogCancelled = 104;
constexpr int32_t kTimedOut = 1000;

// What a page shows for a login result other than 1: no tip, the reason
// text that came with it, or a text of the table; and (the login home only)
// whether the login page follows 2.0 s later.
struct LRLoginFailure {
    enum class Show { Nothing, Reason, Text };
    Show show = Show::Nothing;
    LRTipText text;
    bool thenLoginPage = false;
    // The text to show (empty for Nothing).
    std::string tip(const std::string& reason) const;
};
LRLoginFailure loginHomeFailure(int32_t code);
LRLoginFailure loginPageFailure(int32_t code);
// The register page's login after a registration.
LRLoginFailure registerLoginFailure(int32_t code);

// The register page's result table, below the first new account's number.
constexpr int64_t kFirstNewAccount = 10001;
constexpr int64_t kBadCaptcha = 10;
struct LRRegisterFailure {
    std::optional<LRTipText> text;  // none: nothing is shown
    bool refetchCaptcha = false;
};
LRRegisterFailure registerFailure(int64_t code);

// The register form's checks in their order; the tip of the first that
// fails, none when all pass.
struct LRRegisterForm {
    bool isRead = false;
    std::string name;
    std::string password;
    std::string nickName;
    std::string vcode;
};
std::optional<LRTipText> registerFormCheck(const LRRegisterForm& form);
constexpr size_t kPasswordMin = 6;
constexpr size_t kPasswordMax = 16;

// Typing limits (UTF-16 units): the name and password fields 16, the
// nickname and captcha fields 20. A deletion is always accepted; otherwise
// the current length plus the replacement's must stay within the limit
// (the replaced range is not subtracted).
constexpr size_t kNameLimit = 16;
constexpr size_t kPasswordLimit = 16;
constexpr size_t kNickNameLimit = 20;
constexpr size_t kCaptchaLimit = 20;
bool acceptsTyping(const std::string& current, const std::string& replacement, size_t limit);

// The token key and secret of a kept Twitter access-token answer (an
// "oauth_token=...&oauth_token_secret=..." body); empty texts for a part
// that is missing.
struct LRTwitterToken {
    std::string key;
    std::string secret;
};
LRTwitterToken twitterTokenParts(const std::optional<std::string>& answer);

}  // namespace login
