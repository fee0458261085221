// The account web services of the bridge: registration, phone code,
// feedback, push token, head photo, password change, card recharge, purchase
// records and the QR-code login, and the dispatch of the hub's answers.
#include <cairo.h>

#include <algorithm>
#include <cctype>

#include "crypto/MD5.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/JsonValues.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/TextCodec.h"
#include "platform/foundation/Value.h"
#include "platform/gfx/Image.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/web/LRWebClientManager.h"
#include "services/web/UrlText.h"

using services::web::WebRole;

namespace {

constexpr int kPhotoSide = 80;

// Turns text that doesn't parse into a JSON null, so callers need only test the type they want
// (is_object, is_array) and never meet the parser's "discarded" value.
nlohmann::json readJson(const std::string& text) {
    auto j = platform::parseJsonText(text);
    return j.is_discarded() ? nlohmann::json() : j;
}

int32_t intOfText(const std::string& text) {
    // The leading integer, as the service's answers are read (0 when none),
    // saturated to the range of the code.
    return int32_t(model::json::intValue(text));
}

// The "code" of a registration answer, from a number or a text, saturated:
// the answer's number may be anything, a double past the range included.
int64_t registrationCodeOf(const nlohmann::json& answer) {
    if (!answer.is_object()) return 0;
    const auto it = answer.find("code");
    // A missing code, or one that is neither number nor text (true, null, a list), counts as 0,
    // the same as an answer that is no object at all.
    if (it == answer.end() || !(it->is_number() || it->is_string())) return 0;
    return model::json::int64Value(*it);
}

std::string lower(std::string s) {
    // The cast matters: std::tolower is undefined for negative values, and a plain char holding a
    // UTF-8 byte can be negative.
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The host of an http(s) URL; empty when the URL is not one, names a user
// or password, or its port is not a number.
std::string urlHost(const std::string& url) {
    // Lowering keeps the length, so offsets found in l also hold for url, and the host comes back
    // in lower case, ready for comparison. As an example, an authority of "HOST:8080" gives
    // "host".
    const std::string l = lower(url);
    size_t start = 0;
    if (l.rfind("http://", 0) == 0)
        start = 7;
    else if (l.rfind("https://", 0) == 0)
        start = 8;
    else
        return {};
    // Spaces, control characters and backslashes refuse the whole URL, because another URL reader
    // might drop them or take a backslash for a slash and so arrive at a different host. The cast
    // keeps bytes of 0x80 and above from looking negative and being refused here.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') return {};
    // The authority ends at the first slash, question mark or hash, or at the end of the text when
    // there is none.
    const size_t end = l.find_first_of("/?#", start);
    std::string authority =
        l.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An "@" would mean that the text before it is a login and not the host. A "[" starts an IPv6
    // literal, whose own colons would upset the port split below.
    if (authority.find('@') != std::string::npos || authority.find('[') != std::string::npos)
        return {};
    const size_t colon = authority.find(':');
    // The split is at the first colon, so a second colon lands in the port and fails the digit
    // test. A port needs one to five digits and is then dropped: it plays no part in the host
    // comparison.
    if (colon != std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return {};
        authority.resize(colon);
    }
    return authority;
}

// The photo: the picture scaled to 80 x 80 pixels, as PNG bytes.
std::string scaledPng(const std::string& bytes) {
    auto source = gfx::Image::fromData(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // An empty result is how the caller learns that the bytes were no usable picture. The size
    // test also keeps a zero out of the divisions below.
    if (!source || source->pixelWidth() <= 0 || source->pixelHeight() <= 0) return {};
    auto target = gfx::Image::create(kPhotoSide, kPhotoSide);
    cairo_t* cr = cairo_create(target->surface());
    // Each axis has its own factor, so the picture fills the square and its proportions are not
    // kept: 160 x 40 pixels give factors of 0.5 and 2. The scale must be set before the source,
    // since cairo fixes the pattern's position with the matrix in force at that moment.
    cairo_scale(cr, double(kPhotoSide) / source->pixelWidth(),
                double(kPhotoSide) / source->pixelHeight());
    cairo_set_source_surface(cr, source->surface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo may hold back drawing; the flush completes it before the pixels are read for the PNG.
    cairo_surface_flush(target->surface());
    const auto png = target->pngBytes();
    return std::string(png.begin(), png.end());
}

// Passes the hub's answers on to the bridge. The bridge owns this object through http_, so the
// link back is weak: a strong one would form a cycle and neither would be freed. Answers that come
// after the bridge is gone are dropped.
class BridgeHttpReceiver : public services::web::LRWebClientHTTPDelegate {
  public:
    explicit BridgeHttpReceiver(std::weak_ptr<LROMGWebClientManager> bridge)
        : bridge_(std::move(bridge)) {}
    void receiveData(const services::web::LRWebNotification& n) override {
        if (auto b = bridge_.lock()) b->receiveData(n);
    }
    void receiveErro(const services::web::LRWebNotification& n) override {
        if (auto b = bridge_.lock()) b->receiveErro(n);
    }

  private:
    std::weak_ptr<LROMGWebClientManager> bridge_;
};

}  // namespace

// Creates the receiver on first use and registers the signing secrets with the logger at the same
// moment. Methods that sign something therefore call it early and ignore the result. The bridge
// must be owned by a shared_ptr, or weak_from_this() is empty and every answer is dropped.
std::shared_ptr<services::web::LRWebClientHTTPDelegate> LROMGWebClientManager::httpReceiver() {
    if (!http_) {
        env_.web.registerSecrets();
        http_ = std::make_shared<BridgeHttpReceiver>(weak_from_this());
    }
    return http_;
}

bool LROMGWebClientManager::sendAccountRequest(
    const std::string& url,
    const std::optional<std::vector<std::pair<std::string, std::string>>>& form) {
    // False means that there is no hub or that the hub returned 0 for the request; true says
    // nothing yet about the service's answer.
    if (!env_.hub) return false;
    return env_.hub->request(url, form, httpReceiver()) != 0;
}

// ---- registration and phone code ---------------------------------------------

int32_t LROMGWebClientManager::userRegisterWithName(const std::string& name,
                                                    const std::string& password,
                                                    const std::string& nickName,
                                                    const std::string& vcode,
                                                    const std::string& phonenumber) {
    RC_CHECK_MAIN_THREAD();
    if (!networkUsable()) return kNoNetwork;
    // The word check is optional and looks at the nickname only; a hit ends the call before
    // anything is sent.
    if (env_.hasBannedWord && env_.hasBannedWord(nickName)) return kBannedWord;
    // Each value escaped as a whole: an "&" or "=" in a password must not
    // end it or add a parameter.
    const std::string url = env_.hub->hosts().url(WebRole::Passport, "/ios_reg_v3.php?") +
                            services::web::formBody({{"account", name},
                                                     {"nick_nm", nickName},
                                                     {"password", password},
                                                     {"pid", std::to_string(kProductId)},
                                                     {"vcode", vcode},
                                                     {"mobile", phonenumber}});
    services::web::LRWebClientManager::RequestOptions options;
    // Set because formBody has already escaped the values; a second pass would turn each "%" into
    // "%25".
    options.escaped = true;
    env_.hub->request(url, std::nullopt, httpReceiver(), options);
    return kSent;
}

int32_t LROMGWebClientManager::userRegisterWithName(
    const std::string& name, const std::string& password, const std::string& nickName,
    const std::string& vcode, const std::string& cookieName, const std::string& cookieValue) {
    RC_CHECK_MAIN_THREAD();
    if (!networkUsable()) return kNoNetwork;
    if (env_.hasBannedWord && env_.hasBannedWord(nickName)) return kBannedWord;
    // The captcha page's form: no phone number, the captcha's cookie instead.
    const std::string url = env_.hub->hosts().url(WebRole::Passport, "/ios_reg_v3.php?") +
                            services::web::formBody({{"account", name},
                                                     {"nick_nm", nickName},
                                                     {"password", password},
                                                     {"pid", std::to_string(kProductId)},
                                                     {"vcode", vcode},
                                                     {"mobile", ""}});
    services::web::LRWebClientManager::RequestOptions options;
    // The cookie goes with this one request, next to the code the user typed, and is passed on
    // exactly as given.
    options.cookie = cookieName + "=" + cookieValue;
    options.escaped = true;
    env_.hub->request(url, std::nullopt, httpReceiver(), options);
    return kSent;
}

void LROMGWebClientManager::registerResult(const std::string& answer) {
    RC_CHECK_MAIN_THREAD();
    const auto j = readJson(answer);
    // An answer that can't be read still reaches the delegate, as code 0 with an empty message, so
    // a waiting screen is always told something.
    const int64_t code = registrationCodeOf(j);
    std::string message;
    if (j.is_object() && j.contains("message") && j["message"].is_string()) message = j["message"];
    tellDelegate([&](LROMGWebClientDelegate& d) { d.OnRegisterResult(code, message); });
}

void LROMGWebClientManager::registerPhoneResult(const std::string& answer) {
    RC_CHECK_MAIN_THREAD();
    const auto j = readJson(answer);
    const int64_t code = registrationCodeOf(j);
    std::string message;
    // The type test comes before the conversion because assigning a JSON value that is not text to
    // a std::string throws.
    if (j.is_object() && j.contains("message") && j["message"].is_string()) message = j["message"];
    tellDelegate([&](LROMGWebClientDelegate& d) { d.OnRegisterPhoneResult(code, message); });
}

void LROMGWebClientManager::userRegisterPhone(const std::string& phone) {
    RC_CHECK_MAIN_THREAD();
    if (!env_.hub) return;
    // The bridge makes its own queue only when the environment supplies none. The photo upload
    // uses the same member, so whichever runs first creates the queue for both.
    if (!ownPhotoQueue_ && !env_.photoQueue)
        ownPhotoQueue_ = std::make_shared<platform::OperationQueue>("account.web");
    platform::OperationQueue* queue = env_.photoQueue ? env_.photoQueue : ownPhotoQueue_.get();
    services::web::HttpRequest request;
    request.url = env_.hub->hosts().url(WebRole::Passport, "/ios_mobile_code.php?") +
                  "mobile=" + phone + "&step=x000x001";
    request.timeoutMs = env_.phoneCodeTimeoutMs;
    request.useCookieJar = false;
    // What the operation needs is collected here on the main thread, so that the worker doesn't
    // touch the bridge. The client and the loop are plain pointers and must outlive the queued
    // work.
    services::web::HttpClient* client = &env_.hub->httpClient();
    platform::RunLoop* loop = env_.mainLoop;
    auto done = guarded([](LROMGWebClientManager&) {});
    std::weak_ptr<LROMGWebClientManager> self = weak_from_this();
    queue->addOperation([client, request, loop, self] {
        // sendSync blocks until the answer or the timeout, which is why it runs on the queue and
        // not on the main thread.
        auto response = client->sendSync(request);
        if (!response.ok() || response.status == 0) return;  // no answer: nothing reported
        // Back to the main loop, because registerPhoneResult checks for the main thread. The weak
        // pointer is locked only there, so a bridge destroyed in the meantime is skipped.
        loop->post([self, body = std::move(response.body)] {
            if (auto bridge = self.lock()) bridge->registerPhoneResult(body);
        });
    });
}

// ---- feedback and push token ------------------------------------------------

bool LROMGWebClientManager::sendFeedBackContent(const std::string& text,
                                                const std::string& modelName) {
    RC_CHECK_MAIN_THREAD();
    // The device model is added to the user's text itself: "Hi" from model X is sent as "Hi
    // [来自X]".
    return sendReportContent(text + " [来自" + modelName + "]");
}

bool LROMGWebClientManager::sendReportContent(const std::string& text) {
    RC_CHECK_MAIN_THREAD();
    if (!networkUsable() || !env_.hub) return false;
    // A report needs no login: without a user it goes out under the id "0".
    auto user = currentUser();
    // The text is the user's: escaped as one value, so an "&" in it stays text.
    const std::string url =
        env_.hub->hosts().url(WebRole::Client, "/show/response.api.php") + "?" +
        services::web::formBody({{"uid", user ? user->idString() : std::string("0")},
                                 {"content", text},
                                 {"ver", kClientVersion},
                                 {"ac", "response"}});
    services::web::LRWebClientManager::RequestOptions options;
    options.escaped = true;
    env_.hub->request(url, std::nullopt, httpReceiver(), options);
    return true;
}

void LROMGWebClientManager::feedBackResult(const std::optional<std::string>& answer, bool isSuc) {
    RC_CHECK_MAIN_THREAD();
    bool ok = false;
    if (isSuc && answer) {
        const auto j = readJson(*answer);
        if (j.is_object() && j.contains("type")) {
            const auto& t = j["type"];
            // The service may send the type as a number or as text, and each type is tested before
            // its get(), which would throw on the other. Both 1 and "1" mean success; a failed
            // request, an unreadable answer or any other value gives false.
            ok = (t.is_number() && t.get<double>() == 1) ||
                 (t.is_string() && t.get<std::string>() == "1");
        }
    }
    tellDelegate([&](LROMGWebClientDelegate& d) { d.OnFeedBackResult(ok); });
}

bool LROMGWebClientManager::submitPushDeviceToken() {
    RC_CHECK_MAIN_THREAD();
    if (!networkUsable() || !env_.hub) return false;
    const auto token = env_.hub->getDeviceToken();
    auto user = currentUser();
    // A guest has no account to tie the token to and is refused like a missing user. The order
    // counts: token and user are tested before they are dereferenced.
    if (!token || token->empty() || !user || user->isGuest.get()) return false;
    const std::string url =
        env_.hub->hosts().url(WebRole::Client, "/sendjpoint/www/interface/token.api.php") +
        "?ac=token&user_id=" + user->idString() + "&pid=" + std::to_string(kProductId) +
        "&token=" + *token;
    sendAccountRequest(url, std::nullopt);
    return true;
}

// ---- head photo --------------------------------------------------------------

int32_t LROMGWebClientManager::nextPhotoNumber(int32_t phoneNum) {
    RC_CHECK_MAIN_THREAD();
    // Steps through 32000 to 32769 and starts over: 0 gives 32000, 32000 gives 32001, 32768 gives
    // 32769, and 32769 gives 32000 again. The number is part of the uploaded file's name, so a new
    // photo gets a different name from the stored one.
    return phoneNum >= 32000 && phoneNum <= 32768 ? phoneNum + 1 : 32000;
}

std::string LROMGWebClientManager::photoNumberOfAnswer(const std::string& answer) {
    RC_CHECK_MAIN_THREAD();
    const size_t png = answer.find(".png");
    const size_t underscore = answer.find('_');
    if (png == std::string::npos || underscore == std::string::npos || underscore > png) return {};
    // The text between the first underscore and the first ".png". For "7_32001.png" these are at 1
    // and 7, so five characters from 2 give "32001". The limit of nine digits below keeps the
    // value within 32 bits for finishPhoto.
    std::string number = answer.substr(underscore + 1, png - underscore - 1);
    // Only a number is a photo number.
    if (number.empty() || number.size() > 9 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    return number;
}

void LROMGWebClientManager::uploadPhotoImageWithData(const std::string& imageBytes) {
    RC_CHECK_MAIN_THREAD();
    auto user = currentUser();
    if (!user || !env_.hub) {
        RC_LOGW("%s", "photo upload without a logged-in user: dropped");
        // Result 0 is also what a failed upload reports, so the caller handles both in one place.
        tellDelegate([](LROMGWebClientDelegate& d) { d.OnChgUserPhoto(0); });
        return;
    }
    if (!ownPhotoQueue_ && !env_.photoQueue)
        ownPhotoQueue_ = std::make_shared<platform::OperationQueue>("account.web");
    platform::OperationQueue* queue = env_.photoQueue ? env_.photoQueue : ownPhotoQueue_.get();
    httpReceiver();  // the salt is a registered secret before anything is logged
    // The user's values are read now, on the main thread; the operation works on copies even if
    // the user logs out while it waits.
    const int64_t userId = user->ID.get();
    const int32_t number = nextPhotoNumber(user->storedPhoneNum());
    const std::string base =
        env_.hub->hosts().url(WebRole::Client, "/FlashImageCropper/upload.php");
    const std::string salt = env_.web.photoSalt;
    const int64_t timeoutMs = env_.photoTimeoutMs;
    // A replacement scaler may be supplied. Whichever is chosen runs on the queue's thread, so it
    // must not need the main thread.
    auto scale = env_.scalePhoto ? env_.scalePhoto : scaledPng;
    services::web::HttpClient* client = &env_.hub->httpClient();
    platform::RunLoop* loop = env_.mainLoop;
    std::weak_ptr<LROMGWebClientManager> self = weak_from_this();
    // The copy capture takes the locals only: the body names no member, so "this" is not captured
    // and the bridge may be destroyed while the upload runs.
    queue->addOperation([=] {
        const std::string png = scale(imageBytes);
        std::string answer;
        // Without a picture nothing is sent, and the answer stays empty, which finishPhoto reports
        // as 0.
        if (png.empty()) {
            RC_LOGW("%s", "photo upload: not a picture");
        } else {
            const std::string name = std::to_string(userId) + "_" + std::to_string(number) + ".png";
            const std::string size = std::to_string(png.size());
            services::web::HttpRequest request;
            request.method = "POST";
            // The code is the MD5 of id, size, name and salt joined without separators. For user
            // 7, number 32001 and 5000 bytes that is "7", "5000", "7_32001.png" and the salt.
            // These must be the very strings sent in the query, so a change to one needs the same
            // change in the other.
            request.url = base + "?uid=" + std::to_string(userId) + "&size=" + size +
                          "&name=" + name +
                          "&code=" + crypto::md5Hex(std::to_string(userId) + size + name + salt);
            request.body = png;
            request.headers.push_back(
                {"Content-Type", "Content-Type:application/x-www-form-urlencoded"});
            request.timeoutMs = timeoutMs;
            auto response = client->sendSync(request);
            if (response.ok()) answer = response.body;
        }
        loop->post([self, answer] {
            if (auto bridge = self.lock()) bridge->finishPhoto(answer);
        });
    });
}

void LROMGWebClientManager::finishPhoto(const std::string& answer) {
    int32_t result = 0;
    const std::string number = photoNumberOfAnswer(answer);
    // The user is fetched again because the upload took time and there may be none by now; then
    // the number is not stored.
    auto user = currentUser();
    if (!number.empty() && user) {
        // The number kept is the one in the service's answer, not the one sent, and the next
        // upload counts on from it.
        user->setPhoneNum(int(std::stol(number)));
        result = 1;
    } else if (answer == "num=5") {
        // This one refusal has its own result; every other answer, the empty one included, stays
        // 0.
        result = 5;
    }
    tellDelegate([&](LROMGWebClientDelegate& d) { d.OnChgUserPhoto(result); });
}

// ---- password change and card recharge ------------------------------------------

void LROMGWebClientManager::changePassword(const std::string& newPassword,
                                           const std::string& oldPassword) {
    RC_CHECK_MAIN_THREAD();
    // When there is no network or no user the method just returns, and the delegate hears nothing.
    if (!networkUsable()) return;
    auto user = currentUser();
    if (!user) return;
    httpReceiver();
    // Both passwords must be known to the logger before the request that carries them is made.
    platform::registerSecret(newPassword);
    platform::registerSecret(oldPassword);
    // The new password is only parked here; OnChangePassword calls changePasswordSuc() once the
    // service has agreed.
    user->nnewPassword.set(newPassword);
    const std::string id = user->idString();
    const std::string ip = user->hostIP.get();
    // The signature covers id, old password and address in this order, then the key. The form
    // sends the same three values, so they are read once and used for both.
    const std::string m = crypto::md5Hex(id + oldPassword + ip + env_.web.passwordKey);
    sendAccountRequest(env_.hub->hosts().url(WebRole::Login, "/api/chkpwd.php"),
                       services::web::FormValues{{"user", id},
                                                 {"pw", oldPassword},
                                                 {"npw", newPassword},
                                                 {"entry", "lumora"},
                                                 {"m", m},
                                                 {"umd", "1"},
                                                 {"pcp", "1"},
                                                 {"ip", ip}});
}

void LROMGWebClientManager::OnChangePassword(const std::string& answer) {
    RC_CHECK_MAIN_THREAD();
    const int32_t code = intOfText(answer);
    // Code 2 is the success. The user and the stored user information are brought up to date
    // before the delegate is told, so it already sees the new state.
    if (code == 2) {
        if (auto user = currentUser()) user->changePasswordSuc();
        if (env_.hooks.setUserInfo) env_.hooks.setUserInfo();
    }
    tellDelegate([&](LROMGWebClientDelegate& d) { d.OnChangePassword(code); });
}

void LROMGWebClientManager::rechargeCardNum(const std::string& cardNum,
                                            const std::string& cardPassword, int64_t amount) {
    RC_CHECK_MAIN_THREAD();
    if (!networkUsable()) return;
    auto user = currentUser();
    if (!user) return;
    httpReceiver();
    platform::registerSecret(cardPassword);
    // "u" is a tenth of the amount in whole numbers, with the rest cut off: 100 gives 10, and 105
    // gives 10 as well, while "paymoney" carries the full amount.
    sendAccountRequest(env_.hub->hosts().url(WebRole::Pay, "/phonepay.php"),
                       services::web::FormValues{{"userid", user->idString()},
                                                 {"u", std::to_string(amount / 10)},
                                                 {"paymoney", std::to_string(amount)},
                                                 {"paytype", "card"},
                                                 {"cardnum", cardNum},
                                                 {"cardpwd", cardPassword}});
}

void LROMGWebClientManager::OnRecharge(const std::string& answer) {
    RC_CHECK_MAIN_THREAD();
    const int32_t code = intOfText(answer);
    tellDelegate([&](LROMGWebClientDelegate& d) { d.OnRecharge(code); });
}

// ---- purchase records ---------------------------------------------------------

bool LROMGWebClientManager::getPurchaseRecordList(bool fromStart) {
    RC_CHECK_MAIN_THREAD();
    if (!networkUsable()) return false;
    auto user = currentUser();
    if (!user) return false;
    // Starting over must clear the month and pay time before the form below reads them, as they
    // tell the service where to go on. Clearing the list keeps old records from showing up twice.
    if (fromStart) {
        user->rechargeListMonth.set("");
        user->rechargePay_time.set("");
        user->clearPurchaseList();
    }
    const std::string id = user->idString();
    const std::string name = user->name().value_or("");
    // The key stands between id and name here, not at the end as in the other signatures.
    const std::string sign = crypto::md5Hex(id + env_.web.purchaseKey + name);
    sendAccountRequest(env_.hub->hosts().url(WebRole::Pay, "/wireRegList.php"),
                       services::web::FormValues{{"username", name},
                                                 {"userid", id},
                                                 {"sign", sign},
                                                 {"pid", std::to_string(kProductId)},
                                                 {"month", user->rechargeListMonth.get()},
                                                 {"pay_time", user->rechargePay_time.get()}});
    return true;
}

void LROMGWebClientManager::OnGetPurchaseList(const std::optional<std::string>& answer) {
    RC_CHECK_MAIN_THREAD();
    bool lastPage = false;
    if (answer) {
        const auto j = readJson(*answer);
        // An answer that is not a list counts as no records, and so as the last page.
        const size_t count = j.is_array() ? j.size() : 0;
        auto user = currentUser();
        if (count > 0 && user) {
            user->addPurchaseValueWithList(j);
            if (env_.utility) {
                // The archive is written from the user's whole list, not just from this page, so
                // earlier pages are still in it.
                nlohmann::json all = nlohmann::json::array();
                for (const auto& r : user->purchaseList()) all.push_back(r);
                env_.utility->recodeListAtDocuments(platform::Value::fromJson(all),
                                                    kRechargeListArchive);
            }
        }
        // A page with fewer records than a full one is the last. When the records exactly fill
        // their pages, it takes one more, empty answer to find the end. A missing answer leaves
        // lastPage false, so the caller may ask again.
        lastPage = count < kPurchasePage;
    }
    tellDelegate([&](LROMGWebClientDelegate& d) { d.OnGetPurchaseList(lastPage); });
}

// ---- QR-code login ----------------------------------------------------------------

bool LROMGWebClientManager::isServiceHostUrl(const std::string& url) const {
    RC_CHECK_MAIN_THREAD();
    const std::string host = urlHost(url);
    // Refused before the loop, so that an empty entry in the list could not match a URL without a
    // usable host.
    if (host.empty()) return false;
    // The whole host must be equal, letter case aside; a subdomain of a listed host is not
    // accepted.
    for (const auto& allowed : env_.web.qrHosts)
        if (lower(allowed) == host) return true;
    return false;
}

int32_t LROMGWebClientManager::submitQRLogin(const std::string& url) {
    RC_CHECK_MAIN_THREAD();
    if (!networkUsable()) return kNoNetwork;
    auto user = currentUser();
    // The host is checked before the password is read, because the URL built below carries the
    // user's id and password to that host. A missing user gives the same 0.
    if (!isServiceHostUrl(url) || !user) {
        RC_LOGW("%s", "QR-code login refused: not one of the service's hosts");
        return 0;
    }
    const std::string password = user->password.get().value_or("");
    platform::registerSecret(password);
    // The parameters are joined with "&", so the scanned URL must already have a query. The full
    // URL stays in the member after this call.
    QRLoginUrl = url + "&user_id=" + std::to_string(user->ID.get()) + "&password=" + password;
    sendAccountRequest(*QRLoginUrl, std::nullopt);
    return kSent;
}

void LROMGWebClientManager::OnSubmitQRLoginResult(const std::string& answer) {
    RC_CHECK_MAIN_THREAD();
    const auto j = readJson(answer);
    // The delegate gets the parsed answer itself, which is a JSON null when the text could not be
    // read.
    tellDelegate([&](LROMGWebClientDelegate& d) { d.OnSubmitQRLoginResult(j); });
}
