/*
 * Signs in to the micro-blog service for the share page and sends its posts, reporting each
 * outcome through the caller's done function. blog() makes the service client on first use;
 * showLogin() starts its sign-in and the delegate callbacks end it through endLogin(), storing the
 * token with the page's token delegate first. post() loads that token again, builds a request and
 * keeps a Post in posts_ until the request ends. detach() must come before the composition goes,
 * since c_ is a plain pointer.
 */
#include "app/shell/LRMicroblogShareClient.h"

#include "app/shell/LRAppComposition.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "services/microblog/KarvoTolviAuthorizeSheet.h"
#include "services/microblog/KarvoTolviRequest.h"
#include "services/web/LRWebClientManager.h"
#include "services/web/WebHosts.h"

using services::microblog::KarvoTolvi;
using services::microblog::KarvoTolviAuthorizeView;
using services::microblog::KarvoTolviError;
using services::microblog::KarvoTolviRequest;
using services::microblog::KarvoTolviRequestDelegate;

// One post in flight: the request and what to do at its end.
class LRMicroblogShareClient::Post : public KarvoTolviRequestDelegate {
  public:
    // The owner is held weakly because it owns the post through posts_; a strong pointer back
    // would keep both alive for good.
    Post(std::weak_ptr<LRMicroblogShareClient> owner, std::function<void(bool)> done)
        : owner_(std::move(owner)), done_(std::move(done)) {}
    void didFinishLoadingWithResult(KarvoTolviRequest&, const nlohmann::json&) override {
        end(true);
    }
    void didFailWithError(KarvoTolviRequest*, const KarvoTolviError& error) override {
        RC_LOGW("LRMicroblogShareClient: the post failed (%lld)", (long long)error.code);
        end(false);
    }
    void end(bool ok) {
        // Moved out and cleared before anything else runs, so a second end() finds no function and
        // the caller is answered once. The post leaves the owner's map before done runs, so done
        // may start a new post.
        auto done = std::move(done_);
        done_ = nullptr;
        if (auto o = owner_.lock()) o->endPost(this, ok);
        if (done) done(ok);
    }
    // Set after construction, because the request takes the finished post as its delegate.
    std::shared_ptr<KarvoTolviRequest> request;

  private:
    std::weak_ptr<LRMicroblogShareClient> owner_;
    std::function<void(bool)> done_;
};

LRMicroblogShareClient::LRMicroblogShareClient(LRAppComposition& composition) : c_(&composition) {}

LRMicroblogShareClient::~LRMicroblogShareClient() {
    for (auto& [p, post] : posts_)
        if (post->request) post->request->disconnect();
}

void LRMicroblogShareClient::detach() {
    for (auto& [p, post] : posts_)
        if (post->request) post->request->disconnect();
    posts_.clear();
    // blog_ and c_ are dropped together: from here on blog() returns null, and a client from
    // blog() implies that c_ is set.
    blog_.reset();
    sheet_->sheet.reset();
    c_ = nullptr;
}

std::shared_ptr<KarvoTolvi> LRMicroblogShareClient::blog() {
    // Made once and reused. After detach() there is no composition to build from, so the null
    // blog_ is returned.
    if (blog_ || !c_) return blog_;
    services::microblog::KarvoTolviEnvironment env;
    env.loop = &c_->loop();
    env.http = &c_->hub().httpClient();
    // The share signs in on the sheet only: no hand-off to another app.
    env.urlOpener = nullptr;
    env.openPlatformBase = c_->hub().hosts().base(services::web::WebRole::OpenPlatform);
    // The two hooks capture the shared holder, not this object, so they stay usable even if the
    // client object outlives this one.
    auto shown = sheet_;
    env.presentSheet = [shown](const std::shared_ptr<KarvoTolviAuthorizeView>& flow) {
        services::microblog::KarvoTolviSheetOptions o;
        o.window = ui::Application::shared().keyWindow();
        shown->sheet = std::make_shared<services::microblog::KarvoTolviAuthorizeSheet>(o);
        shown->sheet->presentHook()(flow);
    };
    env.sheetRemoved = [shown](KarvoTolviAuthorizeView& flow) {
        // The sheet handles its removal first and is released after, as its hook needs it alive.
        if (shown->sheet) shown->sheet->removedHook()(flow);
        shown->sheet.reset();
    };
    const auto app = services::microblog::KarvoTolviAppConfig::fromSettings(c_->settings());
    // The delegate is passed weakly, so this object must be owned by a shared_ptr for the
    // callbacks to reach it.
    blog_ = KarvoTolvi::initWithAppKey(app.appKey, app.appSecret, app.appRedirectURI,
                                       weak_from_this(), std::move(env));
    return blog_;
}

void LRMicroblogShareClient::showLogin(const std::shared_ptr<ui::ViewController>&,
                                       std::function<void(bool ok)> done) {
    auto client = blog();
    if (!client) {
        if (done) done(false);
        return;
    }
    // A login still running gives way to the new one.
    if (auto earlier = std::move(loginDone_)) earlier(false);
    loginDone_ = std::move(done);
    client->logIn();
}

void LRMicroblogShareClient::endLogin(bool ok) {
    if (auto done = std::move(loginDone_)) {
        // Cleared before the call, since a moved-from function has no defined content and done may
        // start another login that sets it again.
        loginDone_ = nullptr;
        done(ok);
    }
}

void LRMicroblogShareClient::karvotolviDidLogIn(KarvoTolvi& client) {
    const auto token = client.accessToken();
    auto keeper = tokenDelegate_.lock();
    // A sign-in counts only if its token can be kept: with no token, an empty one or no token
    // delegate left it ends as failed.
    if (!token || token->empty() || !keeper) return endLogin(false);
    keeper->storeAccessToken(*token);
    endLogin(true);
}

void LRMicroblogShareClient::karvotolviLogInDidCancel(KarvoTolvi&) {
    endLogin(false);
}

void LRMicroblogShareClient::logInDidFailWithError(KarvoTolvi&, const KarvoTolviError&) {
    endLogin(false);
}

void LRMicroblogShareClient::accessTokenInvalidOrExpired(KarvoTolvi&, const KarvoTolviError&) {
    // The service refused the kept token: every post in flight has failed.
    RC_LOGW("LRMicroblogShareClient: the kept token was refused");
    // The map is taken over first: endPost() then finds nothing to erase, and a done function that
    // posts again adds to the fresh map, not to the one being walked.
    auto posts = std::move(posts_);
    posts_.clear();
    for (auto& [p, post] : posts) post->end(false);
}

void LRMicroblogShareClient::post(const std::string& text, const std::optional<std::string>& png,
                                  const std::optional<std::string>& inReplyToStatusId,
                                  std::function<void(bool ok)> done) {
    auto keeper = tokenDelegate_.lock();
    const auto token = keeper ? keeper->loadAccessToken() : std::nullopt;
    auto client = blog();
    if (!client || !token || token->empty()) {
        // The failure is reported from the loop, so done does not run inside post() itself.
        if (c_)
            c_->loop().post([done = std::move(done)] {
                if (done) done(false);
            });
        return;
    }
    services::microblog::KarvoTolviParams params;
    params.emplace_back("status", text);
    if (png) {
        // The reply id travels only with a picture; a text-only post carries just "status".
        if (inReplyToStatusId) params.emplace_back("in_reply_to_status_id", *inReplyToStatusId);
        params.emplace_back("pic", services::microblog::KarvoTolviPicture{*png});
    }
    const std::string url = c_->hub().hosts().url(services::web::WebRole::OpenPlatform,
                                                  png ? kUploadPath : kUpdatePath);
    auto post = std::make_shared<Post>(weak_from_this(), std::move(done));
    post->request =
        KarvoTolviRequest::requestWithAccessToken(*token, url, "POST", std::move(params), post);
    // Token refusals reach the client object, which tells this one.
    post->request->setKarvotolvi(client);
    // Entered before connecting, so that a request ending early finds its post in the map.
    posts_[post.get()] = post;
    post->request->connect(c_->hub().httpClient());
}

void LRMicroblogShareClient::endPost(Post* post, bool) {
    auto it = posts_.find(post);
    // Already gone when the refused-token path took the map or detach() cleared it.
    if (it == posts_.end()) return;
    // The post is inside its own callback: it goes on the loop's next pass.
    auto keep = std::move(it->second);
    posts_.erase(it);
    if (c_) c_->loop().post([keep] {});
}
