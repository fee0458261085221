// The passport service's registration on the web stand-in: the captcha
// picture (/vcode.php: a PNG of a short code, with a session cookie that
// names it) and the registration (/ios_reg_v3.php: the account, nickname,
// password and captcha text in the query, the session in the Cookie
// header), answered {"code": N, "message": "..."} with the service's codes:
// a new account's number (10001 and above) on success; 3 the name is
// taken, 4 no nickname, 5 no password, 6 a reserved word in the nickname,
// 10 the captcha does not match its session. A captcha is used up by the
// registration it let through.
//
// Any thread (the stand-in answers on its own threads; the state is under
// one mutex).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "localservice/web/WebStandin.h"
#include "platform/foundation/Mutex.h"

namespace ls::web {

struct PassportConfig {
    int64_t firstUserId = 20001;
    // Names that are registered already.
    std::vector<std::string> takenNames = {"alice", "tester"};
    // Words a nickname may not hold.
    std::vector<std::string> reservedWords = {"管理员", "admin"};
};

class PassportService {
  public:
    static inline constexpr const char* kCaptchaPath = "/vcode.php";
    static inline constexpr const char* kRegisterPath = "/ios_reg_v3.php";
    static inline constexpr const char* kSessionCookie = "PHPSESSID";
    static constexpr int kCaptchaWidth = 122;
    static constexpr int kCaptchaHeight = 50;
    static constexpr size_t kCodeLength = 4;

    struct Account {
        std::string name;
        std::string password;
        std::string nickName;
        int64_t userId = 0;
    };

    explicit PassportService(PassportConfig config = {});
    // Installs the two responders (scripts still take precedence).
    void install(WebStandin& standin);

    // The code of the captcha a session names (what its picture shows).
    std::optional<std::string> codeOf(const std::string& session) const;
    // The last captcha handed out: its session and its code.
    std::string lastSession() const;
    std::string lastCode() const;
    std::vector<Account> accounts() const;

    // The PNG of a code, as /vcode.php sends it.
    static std::string captchaPng(const std::string& code);

  private:
    Answer captcha();
    Answer registration(const LoggedRequest& request);

    PassportConfig config_;
    mutable platform::Mutex mutex_;
    std::mt19937 random_ GUARDED_BY(mutex_);
    std::map<std::string, std::string> codes_ GUARDED_BY(mutex_);
    std::string lastSession_ GUARDED_BY(mutex_);
    std::vector<Account> accounts_ GUARDED_BY(mutex_);
    uint32_t sessions_ GUARDED_BY(mutex_) = 0;
};

}  // namespace ls::web
