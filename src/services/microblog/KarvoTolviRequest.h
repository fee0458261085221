// One HTTP request of the micro-blog client: a base URL, a method and
// parameters turned into a query or a multipart form body, run on the HTTP
// client, its JSON answer parsed and reported to the delegate. Answers whose
// "error_code" is one of the token codes go to the issuing client instead.
//
// Main thread (the loop the HTTP client delivers completions on). A running
// request keeps itself alive until its completion has been handled; the HTTP
// client must outlive the requests it runs.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "services/microblog/KarvoTolviError.h"
#include "services/web/HttpClient.h"

namespace services::microblog {

class KarvoTolvi;
class KarvoTolviRequest;

inline constexpr const char* kMultipartBoundary = "293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw";
inline constexpr int64_t kRequestTimeoutMs = 180000;

// An upload: a picture already encoded as PNG, or plain bytes.
struct KarvoTolviPicture {
    std::string png;
};
struct KarvoTolviBytes {
    std::string bytes;
};
using KarvoTolviParamValue = std::variant<std::string, KarvoTolviPicture, KarvoTolviBytes>;
// Parameters in the caller's order (the order of the query and of the body).
using KarvoTolviParams = std::vector<std::pair<std::string, KarvoTolviParamValue>>;

// Sets name to value, in place when the name is there, else at the end.
void setParam(KarvoTolviParams& params, const std::string& name, KarvoTolviParamValue value);
const std::string* textParam(const KarvoTolviParams& params, std::string_view name);

class KarvoTolviRequestDelegate {
  public:
    virtual ~KarvoTolviRequestDelegate() = default;
    virtual void didReceiveResponse(KarvoTolviRequest& request,
                                    const services::web::HttpResponse& response) {}
    virtual void didReceiveRawData(KarvoTolviRequest& request, const std::string& body) {}
    // The parsed answer (the raw body as a JSON text when it is empty).
    virtual void didFinishLoadingWithResult(KarvoTolviRequest& request,
                                            const nlohmann::json& result) {}
    // request is null when no request was made (an expired token).
    virtual void didFailWithError(KarvoTolviRequest* request, const KarvoTolviError& error) {}
};

class KarvoTolviRequest : public std::enable_shared_from_this<KarvoTolviRequest> {
  public:
    static std::shared_ptr<KarvoTolviRequest> requestWithURL(
        std::string url, std::string httpMethod, KarvoTolviParams params,
        std::weak_ptr<KarvoTolviRequestDelegate> delegate);
    // The same with "access_token" = token added to the parameters.
    static std::shared_ptr<KarvoTolviRequest> requestWithAccessToken(
        const std::string& accessToken, std::string url, std::string httpMethod,
        KarvoTolviParams params, std::weak_ptr<KarvoTolviRequestDelegate> delegate);

    // The base URL followed by "?" (or "&" when it has a query already) and
    // the text parameters, escaped; uploads never go in the URL.
    static std::string serializeURL(const std::string& baseURL, const KarvoTolviParams& params,
                                    const std::string& httpMethod);
    // The value of a parameter of a URL text, its escapes undone; none when
    // the first occurrence of the name is not a parameter of its own.
    static std::optional<std::string> getParamValueFromUrl(std::string_view url, std::string name);
    // The multipart body of a POST; *hasRawData tells whether it carries
    // uploads (and so needs the multipart Content-Type).
    static std::string postBody(const KarvoTolviParams& params, bool* hasRawData);

    KarvoTolviRequest() = default;
    ~KarvoTolviRequest();
    KarvoTolviRequest(const KarvoTolviRequest&) = delete;
    KarvoTolviRequest& operator=(const KarvoTolviRequest&) = delete;

    // Starts the exchange on the client (its completions run on the main loop).
    void connect(services::web::HttpClient& http);
    // Ends it without any callback.
    void disconnect();
    bool isConnected() const { return transfer_ != 0; }

    std::shared_ptr<KarvoTolvi> karvotolvi() const { return karvotolvi_.lock(); }
    void setKarvotolvi(std::weak_ptr<KarvoTolvi> client) { karvotolvi_ = std::move(client); }
    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    const std::string& httpMethod() const { return httpMethod_; }
    void setHttpMethod(std::string method) { httpMethod_ = std::move(method); }
    const KarvoTolviParams& params() const { return params_; }
    void setParams(KarvoTolviParams params) { params_ = std::move(params); }
    std::shared_ptr<KarvoTolviRequestDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KarvoTolviRequestDelegate> d) { delegate_ = std::move(d); }

    // The token codes of the service: the issuing client hears of them.
    static bool isTokenErrorCode(int64_t code);

  private:
    void finished(services::web::HttpResponse response);
    void handleResponseData(const std::string& body);
    void failWithError(const KarvoTolviError& error);
    void cleanUp();

    std::weak_ptr<KarvoTolvi> karvotolvi_;
    std::string url_;
    std::string httpMethod_;
    KarvoTolviParams params_;
    services::web::HttpClient* http_ = nullptr;
    services::web::HttpClient::RequestId transfer_ = 0;
    std::string responseData_;
    std::weak_ptr<KarvoTolviRequestDelegate> delegate_;
};

}  // namespace services::microblog
