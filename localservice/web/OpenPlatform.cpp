/*
 * Plays the authorize, token and posting steps of an OAuth 2 service for one configured
 * application and one test user. authorize() puts a fresh code into codes_ and sends it out in a
 * redirect, accessToken() removes that code and counts a token, and postStatus() takes a status
 * once the count is above zero and the request carries the configured token. Config, codes, count
 * and posts share one mutex, which the public methods take themselves, so the private helpers must
 * not lock it again.
 */
#include "localservice/web/OpenPlatform.h"

#include <cstdio>

#include "localservice/web/WebPages.h"

namespace ls::web {

namespace {

// The first match wins when a key is repeated. A missing key reads as empty, so a required
// parameter that is absent fails its comparison just as a wrong one does.
std::string queryValue(const LoggedRequest& request, const std::string& key) {
    for (const auto& [k, v] : request.params)
        if (k == key) return v;
    return {};
}

// Returns the text with its surrounding quotes, so callers add none. Quotes and backslashes get a
// backslash: a"b becomes "a\"b". Other bytes are copied as they are, which keeps multi-byte UTF-8
// intact.
std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

}  // namespace

void OpenPlatform::install(WebStandin& standin) {
    standin.respond(kAuthorizePath, [this](const LoggedRequest& r) { return authorize(r); });
    standin.respond(kTokenPath, [this](const LoggedRequest& r) { return accessToken(r); });
    standin.respond(kUpdatePath, [this](const LoggedRequest& r) { return postStatus(r, false); });
    standin.respond(kUploadPath, [this](const LoggedRequest& r) { return postStatus(r, true); });
}

void OpenPlatform::setSignInPage(bool page) {
    platform::MutexLock lock(mutex_);
    config_.signInPage = page;
}

void OpenPlatform::setConsent(bool consent) {
    platform::MutexLock lock(mutex_);
    config_.consent = consent;
}

size_t OpenPlatform::openCodes() const {
    platform::MutexLock lock(mutex_);
    return codes_.size();
}

// Returns a copy made under the lock, so the caller can walk it while further posts arrive.
std::vector<PostedStatus> OpenPlatform::posted() const {
    platform::MutexLock lock(mutex_);
    return posted_;
}

size_t OpenPlatform::tokensIssued() const {
    platform::MutexLock lock(mutex_);
    return tokensIssued_;
}

Answer OpenPlatform::error(int status, const std::string& error, int code,
                           const std::string& path) {
    Answer a;
    a.status = status;
    a.contentType = "application/json";
    a.body = "{\"error\":" + jsonText(error) + ",\"error_code\":" + std::to_string(code) +
             ",\"request\":" + jsonText(path) + "}";
    return a;
}

Answer OpenPlatform::authorize(const LoggedRequest& r) {
    platform::MutexLock lock(mutex_);
    // The first failing check decides the answer: a wrong client_id together with a wrong
    // redirect_uri gives 21324. These refusals are answered directly, never by redirect, since the
    // redirect address is used only once it matches the registered one.
    if (r.method != "GET")
        return error(405, "HTTP method is not suported for this request", 10021, r.path);
    if (queryValue(r, "client_id") != config_.appKey)
        return error(400, "invalid_client", 21324, r.path);
    if (queryValue(r, "response_type") != "code")
        return error(400, "unsupported_response_type", 21329, r.path);
    if (queryValue(r, "redirect_uri") != config_.redirectURI)
        return error(400, "redirect_uri_mismatch", 21322, r.path);
    // On the first visit action is empty and the sign-in page is shown. Its buttons send
    // "authorize" or "cancel" to this same path, so the second request gets past this line.
    const std::string action = queryValue(r, "action");
    if (config_.signInPage && action.empty()) return signInPage(r);
    // Either the config or the cancel button refuses; any other action value counts as agreement.
    const bool consent = config_.consent && action != "cancel";
    const std::string& uri = config_.redirectURI;
    // A registered URI that already has a query is extended with '&': "/cb" becomes
    // "/cb?code=...", while "/cb?x=1" becomes "/cb?x=1&code=...".
    const char separator = uri.find('?') == std::string::npos ? '?' : '&';
    Answer a;
    a.status = 302;
    a.body = "redirecting";
    if (!consent) {
        a.headers.emplace_back("Location", uri + separator +
                                               "error_uri=%2F2%2Foauth2%2Fauthorize&error=access_"
                                               "denied&error_description=user%20denied%20the%"
                                               "20request&error_code=21330");
        return a;
    }
    char code[40];
    // The counter makes every code of this object different; the first is "c0de000000000001". Even
    // a full 64-bit value needs 4 + 16 characters and the terminator, well within the 40 bytes.
    std::snprintf(code, sizeof code, "c0de%012llx", static_cast<unsigned long long>(nextCode_++));
    codes_.insert(code);
    a.headers.emplace_back("Location", uri + separator + "code=" + code);
    return a;
}

Answer OpenPlatform::signInPage(const LoggedRequest& r) {
    std::string hidden;
    // Submitting a GET form replaces the query of its target address, so the parameters
    // authorize() checks again must travel as hidden fields. They come from the request and are
    // escaped before they go into the attribute values.
    for (const char* key : {"client_id", "response_type", "redirect_uri", "display"})
        hidden += "<input type=\"hidden\" name=\"" + std::string(key) + "\" value=\"" +
                  WebPages::escapeHTML(queryValue(r, key)) + "\">";
    Answer a;
    a.contentType = "text/html; charset=utf-8";
    a.body =
        "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width\"><title>授权登录</title><style>"
        "body{margin:0;font-family:\"WenQuanYi Micro Hei\",sans-serif;background:#fff;color:#333}"
        "header{background:#f6f6f6;border-bottom:1px solid #ddd;padding:12px 16px;font-size:17px}"
        "main{padding:16px}label{display:block;margin:10px 0}"
        "input[type=text],input[type=password]{width:70%;font-size:15px;padding:6px;"
        "border:1px solid #ccc;border-radius:4px}"
        "button{font-size:16px;padding:8px 22px;border:0;border-radius:4px;margin-right:12px}"
        "#authorize{background:#e6162d;color:#fff}#cancel{background:#eee;color:#333}"
        "p.note{color:#888;font-size:13px}</style></head><body>"
        "<header>KarvoTolvi · 授权登录</header><main>"
        "<p>应用 <b>Lumora</b> 将获得以下权限：获得你的个人信息、好友关系，分享内容到你的主页。</p>"
        "<form id=\"signin\" action=\"" +
        std::string(kAuthorizePath) + "\" method=\"get\">" + hidden +
        "<label>账号 <input type=\"text\" name=\"userid\" value=\"test@example.com\"></label>"
        "<label>密码 <input type=\"password\" name=\"passwd\" value=\"password\"></label>"
        "<button id=\"authorize\" type=\"submit\" name=\"action\" value=\"authorize\">"
        "登录并授权</button><button id=\"cancel\" type=\"submit\" name=\"action\" "
        "value=\"cancel\">取消</button></form>"
        "<p class=\"note\">授权后表明你已同意服务使用协议。</p></main></body></html>";
    return a;
}

Answer OpenPlatform::accessToken(const LoggedRequest& r) {
    platform::MutexLock lock(mutex_);
    if (r.method != "POST")
        return error(405, "HTTP method is not suported for this request", 10021, r.path);
    if (queryValue(r, "client_id") != config_.appKey ||
        queryValue(r, "client_secret") != config_.appSecret)
        return error(400, "invalid_client", 21324, r.path);
    if (queryValue(r, "grant_type") != "authorization_code")
        return error(400, "unsupported_grant_type", 21328, r.path);
    if (queryValue(r, "redirect_uri") != config_.redirectURI)
        return error(400, "redirect_uri_mismatch", 21322, r.path);
    // The code is looked up last, so a request refused by an earlier check leaves it open for
    // another try.
    const auto it = codes_.find(queryValue(r, "code"));
    if (it == codes_.end()) return error(400, "invalid_grant", 21325, r.path);
    // Erasing the code makes it one-use: a second exchange with it gets 21325.
    codes_.erase(it);
    ++tokensIssued_;
    Answer a;
    a.contentType = "application/json";
    // The same lifetime is sent twice in different types: remind_in as a string, expires_in as a
    // bare number.
    a.body = "{\"access_token\":" + jsonText(config_.accessToken) +
             ",\"remind_in\":" + jsonText(std::to_string(config_.remindIn)) +
             ",\"expires_in\":" + std::to_string(config_.remindIn) +
             ",\"refresh_token\":" + jsonText(config_.refreshToken) +
             ",\"uid\":" + jsonText(config_.uid) + "}";
    return a;
}

}  // namespace ls::web

namespace ls::web {

namespace {
// A text field of a multipart body, else of the query.
std::string fieldOf(const LoggedRequest& r, const std::string& name) {
    // Parts with a file name are passed over, so an uploaded file that happens to be called
    // "status" is not taken for the text.
    for (const auto& part : r.parts)
        if (part.name == name && part.filename.empty()) return part.body;
    return queryValue(r, name);
}
}  // namespace

Answer OpenPlatform::postStatus(const LoggedRequest& r, bool upload) {
    constexpr int kInvalidToken = 21332;
    platform::MutexLock lock(mutex_);
    if (r.method != "POST")
        return error(405, "HTTP method is not suported for this request", 10021, r.path);
    // The configured token is a fixed value, so the count is tested as well: a client that knows
    // the token but has not exchanged a code is still refused.
    if (tokensIssued_ == 0 || fieldOf(r, "access_token") != config_.accessToken)
        return error(401, "invalid_access_token", kInvalidToken, r.path);
    PostedStatus status;
    status.text = fieldOf(r, "status");
    if (status.text.empty()) return error(400, "content is null!", 20008, r.path);
    status.inReplyToStatusId = fieldOf(r, "in_reply_to_status_id");
    if (upload) {
        // The loop does not stop at a match, so with several "pic" files the last one counts. An
        // empty file is refused below like a missing one.
        for (const auto& part : r.parts)
            if (part.name == "pic" && !part.filename.empty()) {
                status.picture = part.body;
                status.pictureType = part.contentType;
            }
        if (status.picture.empty()) return error(400, "pic is null!", 20006, r.path);
    }
    // Stored after all checks have passed, so a refused post leaves no trace. The id in the answer
    // is the new size: the first status gets 1, and ids follow the order of posted().
    posted_.push_back(status);
    Answer a;
    a.contentType = "application/json";
    a.body = "{\"id\":" + std::to_string(posted_.size()) + ",\"text\":" + jsonText(status.text) +
             ",\"user\":{\"id\":" + jsonText(config_.uid) + "}}";
    return a;
}

}  // namespace ls::web
