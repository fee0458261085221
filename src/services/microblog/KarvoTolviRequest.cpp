/*
 * Builds, runs and reports one HTTP exchange. The factories fill in a request, connect turns its
 * parameters into a URL and, for POST, a body, and finished takes the completion on to the
 * delegate or, for token errors, to the issuing client. A nonzero transfer_ marks a running
 * exchange; disconnect and cleanUp both reset it, and a completion that finds it zero is dropped.
 * The delegate and the client are held weakly and locked at each use, so either may go away while
 * the exchange runs.
 */
#include "services/microblog/KarvoTolviRequest.h"

#include <algorithm>

#include "model/items/JsonValues.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextCodec.h"
#include "services/microblog/KarvoTolvi.h"
#include "services/web/UrlText.h"

namespace services::microblog {

namespace {

// Whatever is not the string alternative counts as an upload. The callers take the string with
// std::get only after this has said no, so that access cannot throw.
bool isUpload(const KarvoTolviParamValue& value) {
    return !std::holds_alternative<std::string>(value);
}

// Integer value of a JSON member, as a number or as the digits of a text.
int64_t integerOf(const nlohmann::json& value) {
    // Saturated: an unsigned number past the signed range, or any double.
    if (value.is_number()) return model::json::int64Value(value);
    // Text without leading digits gives 0, which handleResponseData takes as no error; "21315"
    // gives 21315. Digits beyond the 64-bit range are clamped by strtoll.
    if (value.is_string())
        return std::strtoll(value.get_ref<const std::string&>().c_str(), nullptr, 10);
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    return 0;
}

}  // namespace

// Only the first entry of that name is replaced, and it keeps its place, so the order of the query
// and the body does not change.
void setParam(KarvoTolviParams& params, const std::string& name, KarvoTolviParamValue value) {
    for (auto& [k, v] : params) {
        if (k == name) {
            v = std::move(value);
            return;
        }
    }
    params.emplace_back(name, std::move(value));
}

// Null means either that the name is absent or that its first entry is an upload. The pointer
// leads into params and holds only until that list changes.
const std::string* textParam(const KarvoTolviParams& params, std::string_view name) {
    for (const auto& [k, v] : params)
        if (k == name) return std::get_if<std::string>(&v);
    return nullptr;
}

std::shared_ptr<KarvoTolviRequest> KarvoTolviRequest::requestWithURL(
    std::string url, std::string httpMethod, KarvoTolviParams params,
    std::weak_ptr<KarvoTolviRequestDelegate> delegate) {
    auto request = std::make_shared<KarvoTolviRequest>();
    request->url_ = std::move(url);
    request->httpMethod_ = std::move(httpMethod);
    request->params_ = std::move(params);
    request->delegate_ = std::move(delegate);
    return request;
}

// The list is taken by value, so the token goes into this request's own copy. An "access_token"
// the caller put there is overwritten rather than sent twice.
std::shared_ptr<KarvoTolviRequest> KarvoTolviRequest::requestWithAccessToken(
    const std::string& accessToken, std::string url, std::string httpMethod,
    KarvoTolviParams params, std::weak_ptr<KarvoTolviRequestDelegate> delegate) {
    setParam(params, "access_token", accessToken);
    return requestWithURL(std::move(url), std::move(httpMethod), std::move(params),
                          std::move(delegate));
}

std::string KarvoTolviRequest::serializeURL(const std::string& baseURL,
                                            const KarvoTolviParams& params,
                                            const std::string& httpMethod) {
    // A base that has a query already, such as "/a?x=1", goes on with "&"; "/a" gets "?". The
    // separator is added even when no text parameter follows.
    const char separator = baseURL.find('?') != std::string::npos ? '&' : '?';
    std::string query;
    for (const auto& [name, value] : params) {
        if (isUpload(value)) {
            if (httpMethod == "GET") RC_LOGW("can not use GET to upload a file");
            continue;
        }
        if (!query.empty()) query.push_back('&');
        query += name;
        query.push_back('=');
        // Every character but letters, digits and "-._~" is escaped, which
        // takes in "!*'();:@&=+$,/?%#[]" and all that may never stand in a URL.
        query += services::web::escapeFormValue(std::get<std::string>(value));
    }
    return baseURL + separator + query;
}

std::optional<std::string> KarvoTolviRequest::getParamValueFromUrl(std::string_view url,
                                                                   std::string name) {
    // The "=" becomes part of the search, so "code" does not match the start of "codec=1". A name
    // passed with its "=" is left as it is.
    if (name.empty() || name.back() != '=') name.push_back('=');
    const size_t at = url.find(name);
    if (at == std::string_view::npos) return std::nullopt;
    // For "code", "/cb?code=a%20b&state=1" gives "a b", while "/cb?xcode=1&code=2" gives none,
    // because only the first match is looked at. Accepting "#" lets a parameter at the start of a
    // fragment be found too.
    if (at > 0) {
        const char before = url[at - 1];
        if (before != '?' && before != '&' && before != '#') return std::nullopt;
    }
    const size_t start = at + name.size();
    size_t end = url.find('&', start);
    if (end == std::string_view::npos) end = url.size();
    // The value is cut out before its escapes are undone, so an escaped "&" (%26) inside it does
    // not end it early.
    std::string value = services::web::unescapeUrl(url.substr(start, end - start));
    // Escapes that do not make UTF-8 give nothing, as the platform's reader does.
    if (!platform::toUtf8Strict(value, "UTF-8")) return std::nullopt;
    return value;
}

// Text parts are written first and uploads after them, each group in the caller's order. The
// collected pointers lead into params, which stays unchanged during the call.
std::string KarvoTolviRequest::postBody(const KarvoTolviParams& params, bool* hasRawData) {
    const std::string boundary = kMultipartBoundary;
    const std::string crlf = "\r\n";
    // The opening delimiter is written once here; after that, each text part ends by writing the
    // delimiter for whatever comes next.
    std::string body = "--" + boundary + crlf;
    std::vector<const std::pair<std::string, KarvoTolviParamValue>*> uploads;
    for (const auto& param : params) {
        if (isUpload(param.second)) {
            uploads.push_back(&param);
            continue;
        }
        body += "Content-Disposition: form-data; name=\"" + param.first + "\"" + crlf + crlf;
        body += std::get<std::string>(param.second) + crlf;
        body += "--" + boundary + crlf;
    }
    if (hasRawData) *hasRawData = !uploads.empty();
    for (const auto* upload : uploads) {
        body += "Content-Disposition: form-data; name=\"" + upload->first +
                "\"; filename=\"file\"" + crlf;
        if (const auto* picture = std::get_if<KarvoTolviPicture>(&upload->second)) {
            body += "Content-Type: image/png" + crlf + "Content-Transfer-Encoding: binary" + crlf +
                    crlf;
            body += picture->png;
        } else {
            body += "Content-Type: content/unknown" + crlf + "Content-Transfer-Encoding: binary" +
                    crlf + crlf;
            body += std::get<KarvoTolviBytes>(upload->second).bytes;
        }
        body += crlf + "--" + boundary + "--" + crlf;
    }
    return body;
}

bool KarvoTolviRequest::isTokenErrorCode(int64_t code) {
    return (code >= 21314 && code <= 21317) || code == 21327 || code == 21332;
}

KarvoTolviRequest::~KarvoTolviRequest() {
    disconnect();
}

// A repeated call cancels the exchange still running, so a request has at most one at a time. The
// request must be owned by a shared_ptr, as the factories make it, or shared_from_this throws.
void KarvoTolviRequest::connect(services::web::HttpClient& http) {
    disconnect();
    services::web::HttpRequest request;
    request.method = httpMethod_;
    // The text parameters go into the URL for every method, so a POST carries them both in its
    // query and in its body.
    request.url = serializeURL(url_, params_, httpMethod_);
    request.timeoutMs = kRequestTimeoutMs;
    if (httpMethod_ == "POST") {
        bool hasRawData = false;
        request.body = postBody(params_, &hasRawData);
        if (hasRawData)
            request.headers.emplace_back(
                "Content-Type", std::string("multipart/form-data; boundary=") + kMultipartBoundary);
    }
    http_ = &http;
    // The running exchange keeps the request alive until it has been handled.
    std::shared_ptr<KarvoTolviRequest> self = shared_from_this();
    // The completion has to arrive after start has returned: until transfer_ is set, finished
    // would take it for a disconnected request and drop it.
    transfer_ = http.start(std::move(request), [self](services::web::HttpResponse response) {
        self->finished(std::move(response));
    });
}

void KarvoTolviRequest::disconnect() {
    responseData_.clear();
    // Cancelling needs both the id and the client, so a call on an idle request, as from the
    // destructor, only resets fields.
    if (transfer_ != 0 && http_ != nullptr) http_->cancel(transfer_);
    transfer_ = 0;
    http_ = nullptr;
}

void KarvoTolviRequest::finished(services::web::HttpResponse response) {
    if (transfer_ == 0) return;  // disconnected meanwhile
    // This branch covers a failed exchange only and reports under the HTTP domain. Errors the
    // service describes in its answer are found later, in handleResponseData.
    if (!response.ok()) {
        KarvoTolviError error;
        error.domain = kHttpErrorDomain;
        error.code = int64_t(response.error);
        error.localizedDescription = response.errorText.empty()
                                         ? services::web::errorName(response.error)
                                         : response.errorText;
        // The log line is built from url_, the base without the parameters, so the access token
        // added as a parameter is not part of it.
        RC_LOGW("KarvoTolviRequest: %s failed: %s", services::web::redactUrl(url_).c_str(),
                error.localizedDescription.c_str());
        if (auto d = delegate()) d->didFailWithError(this, error);
    } else {
        responseData_.clear();
        // The delegate sees the response while its body is still in place; the body is moved out
        // on the next line.
        if (auto d = delegate()) d->didReceiveResponse(*this, response);
        responseData_ = std::move(response.body);
        handleResponseData(responseData_);
    }
    cleanUp();
}

// Runs after the delegate calls on success and failure alike. The state is reset before the client
// is told, so isConnected is already false in requestDidFinish.
void KarvoTolviRequest::cleanUp() {
    responseData_.clear();
    transfer_ = 0;
    http_ = nullptr;
    if (auto client = karvotolvi()) client->requestDidFinish(*this);
}

void KarvoTolviRequest::handleResponseData(const std::string& body) {
    // The raw body is handed over before any parsing, so the delegate gets it even when the answer
    // turns out to be malformed.
    if (auto d = delegate()) d->didReceiveRawData(*this, body);
    nlohmann::json result;
    if (body.empty()) {
        // An empty body becomes an empty JSON string, has no "error_code" and so ends as a
        // success.
        result = body;
    } else if (platform::jsonNestingDepth(body) > platform::kMaxJsonDepth) {
        KarvoTolviError error;
        error.code = kErrorDataParse;
        error.localizedDescription = "Data parse error";
        error.userInfo["error"] = "nested deeper than " + std::to_string(platform::kMaxJsonDepth);
        failWithError(error);
        return;
    } else {
        try {
            result = nlohmann::json::parse(body);
        } catch (const nlohmann::json::exception& e) {
            KarvoTolviError error;
            error.code = kErrorDataParse;
            error.localizedDescription = "Data parse error";
            error.userInfo["error"] = e.what();
            failWithError(error);
            return;
        }
    }
    // A missing "error_code", an explicit 0 and an answer that is not an object all count as
    // success.
    int64_t code = 0;
    if (result.is_object())
        if (auto it = result.find("error_code"); it != result.end()) code = integerOf(*it);
    if (code == 0) {
        if (auto d = delegate()) d->didFinishLoadingWithResult(*this, result);
        return;
    }
    KarvoTolviError error;
    error.code = code;
    error.userInfo["error"] = result;
    // A nonzero code can only come from an object, so looking up a member here is valid. Without a
    // text in "error" the description stays empty; the whole answer is in userInfo either way.
    if (auto it = result.find("error"); it != result.end() && it->is_string())
        error.localizedDescription = it->get<std::string>();
    if (isTokenErrorCode(code)) {
        if (auto client = karvotolvi()) {
            // The client takes over the failure here, so the delegate's didFailWithError is not
            // called from this request.
            client->requestDidFailWithInvalidToken(*this, error);
            return;
        }
        // A request no client issued (the access-token request) would tell
        // nobody, and a sign-in waiting on it would never end: its delegate
        // hears of the failure instead.
    }
    failWithError(error);
}

void KarvoTolviRequest::failWithError(const KarvoTolviError& error) {
    if (auto d = delegate()) d->didFailWithError(this, error);
}

}  // namespace services::microblog
