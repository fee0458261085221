// The share page's Twitter client on this platform: the micro-blog service.
// Its login is the micro-blog client's sign-in (the authorize sheet and the
// code exchange) on a client object of its own, so a share never logs the
// account in; the token goes to the page, which keeps it in the credential
// store. A post goes to the open platform's "statuses/update.json" (text
// alone) or "statuses/upload.json" (text, picture and the status it replies
// to) through the micro-blog client's requests, with the kept token.
//
// Thread: the main thread (completions on the main loop).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/hall/side/LRSidePagesEnvironment.h"
#include "services/microblog/KarvoTolvi.h"

class LRAppComposition;

namespace services::microblog {
class KarvoTolviAuthorizeSheet;
}

class LRMicroblogShareClient : public LRShareTwitterClient,
                               public services::microblog::KarvoTolviDelegate,
                               public std::enable_shared_from_this<LRMicroblogShareClient> {
  public:
    static inline constexpr const char* kUpdatePath = "/2/statuses/update.json";
    static inline constexpr const char* kUploadPath = "/2/statuses/upload.json";

    // The composition outlives this object unless detach()ed first.
    explicit LRMicroblogShareClient(LRAppComposition& composition);
    ~LRMicroblogShareClient() override;
    void detach();

    void setTokenDelegate(std::weak_ptr<LRShareTokenDelegate> d) override {
        tokenDelegate_ = std::move(d);
    }
    void showLogin(const std::shared_ptr<ui::ViewController>& over,
                   std::function<void(bool ok)> done) override;
    void post(const std::string& text, const std::optional<std::string>& png,
              const std::optional<std::string>& inReplyToStatusId,
              std::function<void(bool ok)> done) override;

    // The micro-blog client's report of the sign-in.
    void karvotolviDidLogIn(services::microblog::KarvoTolvi& client) override;
    void karvotolviLogInDidCancel(services::microblog::KarvoTolvi& client) override;
    void logInDidFailWithError(services::microblog::KarvoTolvi& client,
                               const services::microblog::KarvoTolviError& error) override;
    void accessTokenInvalidOrExpired(services::microblog::KarvoTolvi& client,
                                     const services::microblog::KarvoTolviError& error) override;

  private:
    class Post;
    std::shared_ptr<services::microblog::KarvoTolvi> blog();
    void endLogin(bool ok);
    void endPost(Post* post, bool ok);

    LRAppComposition* c_;
    std::weak_ptr<LRShareTokenDelegate> tokenDelegate_;
    std::shared_ptr<services::microblog::KarvoTolvi> blog_;
    // The sheet on screen while a login runs.
    struct ShownSheet {
        std::shared_ptr<services::microblog::KarvoTolviAuthorizeSheet> sheet;
    };
    std::shared_ptr<ShownSheet> sheet_ = std::make_shared<ShownSheet>();
    std::function<void(bool)> loginDone_;
    std::map<Post*, std::shared_ptr<Post>> posts_;
};
