// The micro-blog service's open-platform paths on the web stand-in: the
// OAuth 2 authorize page, which signs a test user in at once and redirects to
// the app's redirect URI with a one-use code (or with the user's refusal) or,
// with signInPage set, first shows a sign-in page whose form does that,
// and the token endpoint, which exchanges such a code for the test user's
// token, and the two posting paths, which take a status from that token's
// holder (any other token is refused with the service's token error). It
// reads the requests with the stand-in's own readers.
//
// Any thread (the stand-in answers on its own threads).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "localservice/web/WebStandin.h"
#include "platform/foundation/Mutex.h"

namespace ls::web {

struct OpenPlatformConfig {
    // The application as registered (config/microblog.json).
    std::string appKey = "3172850046";
    std::string appSecret = "5b7e2c91d04a6f38e1c9a0b4d7f26e53";
    std::string redirectURI = "http://127.0.0.1:8080/microblog/callback";
    // The test user and the token the endpoint hands out.
    std::string uid = "1900000001";
    std::string accessToken = "2.00aLocalTestToken0000000000001";
    std::string refreshToken = "2.00aLocalRefresh00000000000001";
    int64_t remindIn = 157679999;
    // False: the user refuses on the authorize page (error_code 21330).
    bool consent = true;
    // True: the authorize page is a page with a sign-in form (account and
    // password filled in, "登录并授权" and "取消"); its submission redirects
    // (cancel as a refusal).
    bool signInPage = false;
};

// A status posted with the token handed out.
struct PostedStatus {
    std::string text;
    std::string inReplyToStatusId;  // empty: none
    std::string picture;            // the uploaded picture's bytes; empty: none
    std::string pictureType;
};

class OpenPlatform {
  public:
    static inline constexpr const char* kAuthorizePath = "/2/oauth2/authorize";
    static inline constexpr const char* kTokenPath = "/2/oauth2/access_token";
    // Posting: a text alone, or a text with a picture ("pic", multipart).
    static inline constexpr const char* kUpdatePath = "/2/statuses/update.json";
    static inline constexpr const char* kUploadPath = "/2/statuses/upload.json";

    explicit OpenPlatform(OpenPlatformConfig config) : config_(std::move(config)) {}
    // Installs the two paths' responders (scripts still take precedence).
    void install(WebStandin& standin);

    void setConsent(bool consent);
    void setSignInPage(bool page);
    // Codes handed out and not yet exchanged; tokens handed out.
    size_t openCodes() const;
    size_t tokensIssued() const;

    // The statuses posted so far, in order.
    std::vector<PostedStatus> posted() const;

    Answer authorize(const LoggedRequest& request);
    Answer accessToken(const LoggedRequest& request);
    Answer postStatus(const LoggedRequest& request, bool upload);

  private:
    static Answer signInPage(const LoggedRequest& request);
    static Answer error(int status, const std::string& error, int code, const std::string& path);

    mutable platform::Mutex mutex_;
    OpenPlatformConfig config_ GUARDED_BY(mutex_);
    std::set<std::string> codes_ GUARDED_BY(mutex_);
    uint64_t nextCode_ GUARDED_BY(mutex_) = 1;
    size_t tokensIssued_ GUARDED_BY(mutex_) = 0;
    std::vector<PostedStatus> posted_ GUARDED_BY(mutex_);
};

}  // namespace ls::web
