// driver http: one request through the request hub, printing the status, the
// headers of note and the body (GB 18030 bodies shown as UTF-8 with --gb).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TextCodec.h"
#include "services/web/LRWebClientManager.h"
#include "services/web/UrlText.h"
#include "tools/driver/Command.h"

namespace {

using namespace services::web;

// Sends one HTTP request through a hub built for this run and waits on the main run loop for the
// answer. runHttp checks the command line, turns the k=v pairs into a query or a form, and hands
// the hub a shared HttpPrinter. The printer's callbacks print the outcome and then set done and
// exitCode: done ends the wait, and exitCode becomes the command's status.
class HttpPrinter : public LRWebClientHTTPDelegate {
  public:
    bool gb = false;
    bool done = false;
    int exitCode = 1;
    void receiveData(const LRWebNotification& n) override {
        const auto& r = n.request->response;
        std::printf("status %ld\n", r.status);
        for (const char* name : {"Content-Type", "Content-Length", "Set-Cookie", "Location"})
            if (auto v = r.header(name)) std::printf("%s: %s\n", name, v->c_str());
        std::printf("\n%s\n", gb ? platform::gbToUtf8(r.body).c_str() : r.body.c_str());
        done = true;
        // The HTTP status is not looked at: whatever response is delivered here counts as success.
        exitCode = 0;
    }
    void receiveErro(const LRWebNotification& n) override {
        std::printf("failed: %s (%s)\n", errorName(n.error->code), n.error->text.c_str());
        done = true;
        exitCode = 1;
    }
};

int runHttp(const driver::Args& args) {
    const auto& rest = args.arguments();
    std::optional<std::string> cookie;
    if (args.has("--cookie")) cookie = args.text("--cookie");
    const bool gb = args.has("--gb");
    if (rest[0] != "GET" && rest[0] != "POST")
        return args.usageError("METHOD: '" + rest[0] + "' is not GET or POST");
    std::string url = rest[1];
    FormValues values;
    for (size_t i = 2; i < rest.size(); ++i) {
        // Splits at the first '=' only, so "a=b=c" gives key "a" and value "b=c", and "a=" gives
        // an empty value.
        const size_t eq = rest[i].find('=');
        if (eq == std::string::npos) return args.usageError("\"" + rest[i] + "\" is not k=v");
        values.emplace_back(rest[i].substr(0, eq), rest[i].substr(eq + 1));
    }
    // Stays unset for GET. A POST without pairs still passes a form, an empty one.
    std::optional<FormValues> form;
    if (rest[0] == "POST") {
        form = values;
    } else {
        // Pairs are joined as typed: "/x" with a=1 and b=2 becomes "/x?a=1&b=2", while a URL that
        // already has a '?' gets "&a=1&b=2".
        for (const auto& [k, v] : values)
            url += std::string(url.find('?') == std::string::npos ? "?" : "&") + k + "=" + v;
    }

    auto& loop = platform::RunLoop::main();
    auto config = LRWebClientConfig::fromSettings(platform::Settings::instance());
    LRWebClientManager hub(loop, config, std::make_shared<MemoryWebDefaults>());
    auto printer = std::make_shared<HttpPrinter>();
    printer->gb = gb;
    LRWebClientManager::RequestOptions options;
    options.method = rest[0];
    options.cookie = cookie;
    std::printf("%s %s\n", rest[0].c_str(), redactUrl(escapeUrl(url)).c_str());
    // Zero means no request is under way, so running the loop would only wait for the time-out.
    if (hub.request(url, form, printer, options) == 0) {
        std::printf("not sent\n");
        return 1;
    }
    // Waits 2 s longer than the configured request time-out, so a time-out reported by the hub can
    // still reach receiveErro before this gives up.
    if (!loop.runUntil([&] { return printer->done; }, config.requestTimeoutMs + 2000)) {
        std::printf("no answer\n");
        return 1;
    }
    return printer->exitCode;
}

// Constructed before main runs, so the command is registered by the time main dispatches.
driver::DriverCommandRegistration httpCommandRegistration({
    .name = "http",
    .summary = "one request through the request hub",
    .about = "One request through the request hub (hosts and time-out from the web settings). "
             "GET appends k=v to the query, POST sends them as form values in order. Prints the "
             "status, the headers of note and the body.",
    .options = driver::Options()
                   .argument("METHOD", "GET or POST")
                   .argument("URL", "the address")
                   .moreArguments("k=v", "a query or form value")
                   .text("--cookie", "NAME=VALUE", "a cookie to send")
                   .flag("--gb", "shows a GB 18030 body as UTF-8")
                   .synopsis("GET|POST URL [k=v ...] [--cookie NAME=VALUE] [--gb]"),
    .run = runHttp,
});

}  // namespace
