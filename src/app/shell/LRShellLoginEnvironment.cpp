/*
 * Answers the login pages by forwarding each request to a manager reached through c_, which is
 * tested for null first, so after detach() a call does nothing or returns a neutral value. Captcha
 * fetching is the one path that leaves the calling thread: fetchCaptcha() prepares the request,
 * the queue sends it, cookieOfAnswer() picks the cookie, and the result is posted back to the main
 * loop. The shared flag alive_ decides there whether the callback still runs. c_ is a plain
 * pointer, so detach() has to come before the composition is destroyed.
 */
#include "app/shell/LRShellLoginEnvironment.h"

#include "app/router/LRViewUitily.h"
#include "app/shell/LRAppComposition.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/media/LRMediaWebclientManger.h"
#include "services/room/LRRoomWebClientManager.h"
#include "services/web/CookieJar.h"
#include "services/web/HttpClient.h"
#include "services/web/LRWebClientManager.h"
#include "services/web/WebHosts.h"

namespace {

constexpr const char* kCaptchaPath = "/vcode.php";
constexpr const char* kTermsPath = "/tk.php";

// The last cookie the answer's Set-Cookie lines set for that address.
std::optional<platform::HttpCookie> cookieOfAnswer(const std::string& url,
                                                   const services::web::HeaderList& headers) {
    // A fresh jar for each answer, so a cookie from an earlier request cannot be picked up by
    // mistake.
    services::web::CookieJar jar;
    std::optional<std::string> lastName;
    for (const auto& [name, value] : headers) {
        // "set-cookie" has 10 characters; the length test spares copying and lowercasing the other
        // headers. Header names are case-insensitive, hence the lowercase comparison.
        if (name.size() != 10) continue;
        std::string lower = name;
        for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (lower != "set-cookie") continue;
        jar.store(url, value);
        // For "sid=ab12; path=/" eq is 3 and lastName becomes "sid". A line with no '=' or with
        // nothing before it leaves the previous name in place.
        const size_t eq = value.find('=');
        if (eq != std::string::npos && eq > 0) lastName = value.substr(0, eq);
    }
    if (!lastName) return std::nullopt;
    // The cookie is read back from the jar, not cut out of the header, so value, host and path are
    // as the jar parsed them. If the jar does not return the last named cookie for this url, the
    // result is empty even when earlier lines set others.
    for (const auto& c : jar.cookiesFor(url)) {
        if (c.name != *lastName) continue;
        platform::HttpCookie cookie;
        cookie.name = c.name;
        cookie.value = c.value;
        cookie.domain = c.host;
        cookie.path = c.path;
        return cookie;
    }
    return std::nullopt;
}

}  // namespace

LRShellLoginEnvironment::LRShellLoginEnvironment(LRAppComposition& composition,
                                                 std::weak_ptr<LRViewUitily> router)
    : c_(&composition),
      router_(std::move(router)),
      captchaQueue_(std::make_unique<platform::OperationQueue>("login.captcha")) {}

// Covers an object destroyed without detach(): a captcha answer still waiting in the main loop
// finds the flag false or already gone, and is dropped.
LRShellLoginEnvironment::~LRShellLoginEnvironment() {
    *alive_ = false;
}

// The flag falls first, so answers already posted but not yet run are dropped too. A second call
// changes nothing.
void LRShellLoginEnvironment::detach() {
    *alive_ = false;
    c_ = nullptr;
    // A download under way uses the composition's HTTP client: it ends (3.0 s
    // at most) before the composition may go.
    captchaQueue_.reset();
}

// ---- the media manager -------------------------------------------------------------------------

void LRShellLoginEnvironment::takeMediaDelegate(
    const std::shared_ptr<services::media::LRMediaWebclientMangerDelegate>& d) {
    if (c_) c_->media()->setDelegate(d);
}

// Clears the role whoever holds it, so a page has to release before the next one takes the
// delegate.
void LRShellLoginEnvironment::releaseMediaDelegate() {
    if (c_) c_->media()->setDelegate({});
}

bool LRShellLoginEnvironment::openAvsMediaWithOurRoom(int64_t roomId, int micIndex) {
    return c_ && c_->media()->openAvsMediaWithOurRoom(roomId, micIndex);
}

void LRShellLoginEnvironment::closeAvsMedia() {
    if (c_) c_->media()->closeAvsMedia();
}

// Gives 0 once detached.
int64_t LRShellLoginEnvironment::mediaCurrentRoomID() const {
    return c_ ? c_->media()->currentRoomID.load() : 0;
}

void LRShellLoginEnvironment::openVideoMicOfIndex(int index) {
    if (c_) c_->media()->openVideoMicOfIndex(index);
}

void LRShellLoginEnvironment::closeVideoMicOfIndex(int index) {
    if (c_) c_->media()->closeVideoMicOfIndex(index);
}

void LRShellLoginEnvironment::openAudioMicOfIndex(int index) {
    if (c_) c_->media()->openAudioMicOfIndex(index);
}

void LRShellLoginEnvironment::closeAudioMicOfIndex(int index) {
    if (c_) c_->media()->closeAudioMicOfIndex(index);
}

// ---- the hub -----------------------------------------------------------------------------------

void LRShellLoginEnvironment::getPopularityAnchorList() {
    if (c_) c_->hub().getPopularityAnchorList();
}

// Returned by value. The detached answer is an empty array, not a JSON null, so callers can
// iterate it either way.
nlohmann::json LRShellLoginEnvironment::popularityAntorList() const {
    return c_ ? c_->hub().popularityAntorList : nlohmann::json::array();
}

// Null once detached and also after clearCurrentUserItem(), so callers have to test it.
std::shared_ptr<LRCurrentUserItem> LRShellLoginEnvironment::currentUserItem() const {
    return c_ ? c_->hub().currentUserItem() : nullptr;
}

void LRShellLoginEnvironment::clearCurrentUserItem() {
    if (c_) c_->hub().setCurrentUserItem(nullptr);
}

// Unlike clearCurrentUserItem(), this leaves the hub with a real but blank item, built on the
// account manager's user services.
void LRShellLoginEnvironment::setEmptyCurrentUserItem() {
    if (c_)
        c_->hub().setCurrentUserItem(
            std::make_shared<LRCurrentUserItem>(c_->account().environment().userServices));
}

// ---- the account manager -----------------------------------------------------------------------

int32_t LRShellLoginEnvironment::loginWithUserName(const std::string& name,
                                                   const std::string& password) {
    // The detached case reports kNoNetwork, so the page sees an ordinary failure code and needs no
    // separate check.
    return c_ ? c_->account().loginWithUserName(name, password) : kNoNetwork;
}

void LRShellLoginEnvironment::qqLogin() {
    if (c_) c_->account().qqLogin();
}

void LRShellLoginEnvironment::karvotolviLogin() {
    if (c_) c_->account().karvotolviLogin();
}

void LRShellLoginEnvironment::fbLogin() {
    if (c_) c_->account().fbLogin();
}

int32_t LRShellLoginEnvironment::logInWithTwitterAccessToken(const std::string& tokenKey,
                                                             const std::string& tokenSecret,
                                                             const std::string& verifier) {
    return c_ ? c_->account().logInWithTwitterAccessToken(tokenKey, tokenSecret, verifier)
              : kNoNetwork;
}

std::optional<std::string> LRShellLoginEnvironment::loadAccessToken() {
    return c_ ? c_->account().loadAccessToken() : std::nullopt;
}

// The token is removed under the same key from both the credential store and the defaults;
// clearing just one would leave a copy behind. Each store may be absent and is tested by itself,
// and synchronize() follows the removal so that it covers it.
void LRShellLoginEnvironment::removeAccessToken() {
    if (!c_) return;
    const auto& env = c_->utility().environment();
    if (env.credentials) env.credentials->remove(LROMGWebClientManager::kSavedAccessHTTPBody);
    if (env.defaults) {
        env.defaults->remove(LROMGWebClientManager::kSavedAccessHTTPBody);
        env.defaults->synchronize();
    }
}

int32_t LRShellLoginEnvironment::userRegisterWithName(
    const std::string& name, const std::string& password, const std::string& nickName,
    const std::string& vcode, const std::optional<platform::HttpCookie>& cookie) {
    if (!c_) return kNoNetwork;
    // Without a captcha cookie the shorter overload is used, with one empty string in place of the
    // name and value pair.
    if (!cookie)
        return c_->account().userRegisterWithName(name, password, nickName, vcode, std::string());
    return c_->account().userRegisterWithName(name, password, nickName, vcode, cookie->name,
                                              cookie->value);
}

// ---- the Twitter client ------------------------------------------------------------------------

void LRShellLoginEnvironment::showTwitterAuthorization(const std::shared_ptr<LRBaseViewController>&,
                                                       std::function<void(bool)> done) {
    // The answer is posted, so done never runs inside this call and the page can finish its own
    // step first. The posted task holds only done and does not depend on this object. Once
    // detached, done is not called at all.
    if (!c_ || !done) return;
    c_->loop().post([done = std::move(done)] { done(false); });
}

// ---- the passport service ----------------------------------------------------------------------

void LRShellLoginEnvironment::fetchCaptcha(std::function<void(LRCaptchaAnswer)> done) {
    // When detached, done is dropped without a call, so a caller must not wait for it.
    if (!c_ || !captchaQueue_ || !done) return;
    services::web::HttpRequest request;
    request.url = c_->hub().hosts().url(services::web::WebRole::Passport, kCaptchaPath);
    request.timeoutMs = kCaptchaTimeoutMs;
    // The cookie travels beside the image in LRCaptchaAnswer instead of through the shared jar;
    // the page can hand it back to userRegisterWithName().
    request.useCookieJar = false;
    // Both pointers are taken here because the queued task must not read c_, which detach() clears
    // on another thread. The task captures no this for the same reason.
    services::web::HttpClient* client = &c_->hub().httpClient();
    platform::RunLoop* loop = &c_->loop();
    std::weak_ptr<bool> alive = alive_;
    captchaQueue_->addOperation([client, request, loop, alive, done = std::move(done)] {
        auto response = client->sendSync(request);
        LRCaptchaAnswer answer;
        // Status 0 leaves both cookie and data unset. A 404 that sets a cookie yields the cookie
        // without data, and so does a 200 with an empty body; data is filled only by a 200 with
        // content.
        if (response.status != 0) {
            answer.cookie = cookieOfAnswer(request.url, response.headers);
            if (response.ok() && response.status == 200 && !response.body.empty())
                answer.data = std::move(response.body);
        }
        // The flag is tested inside the posted task, not on the queue, so it is read on the same
        // thread that detach() writes it and cannot change between the test and the call.
        loop->post([alive, done, answer = std::move(answer)] {
            auto on = alive.lock();
            if (on && *on) done(answer);
        });
    });
}

std::string LRShellLoginEnvironment::termsURL() const {
    return c_ ? c_->hub().hosts().url(services::web::WebRole::Passport, kTermsPath) : std::string();
}

// ---- the room manager and the router -----------------------------------------------------------

void LRShellLoginEnvironment::LogOutRoom() {
    if (c_) c_->room().LogOutRoom();
}

// The local shared_ptr ends on return, so the reference is good only while another owner keeps the
// router. Use it at once and do not store it. With the router gone, the base class answers.
LRViewUitily& LRShellLoginEnvironment::router() {
    if (auto r = router_.lock()) return *r;
    return LRLoginEnvironment::router();
}
