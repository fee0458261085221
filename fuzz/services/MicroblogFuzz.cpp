// The micro-blog client's outside input: the callback URL of its single
// sign-on (a login that the input answers), parameters read out of URLs,
// and a request's URL and body built from parameters the input names.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/app/URLOpener.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "services/microblog/KarvoTolvi.h"
#include "services/microblog/KarvoTolviRequest.h"

using namespace services::microblog;

namespace {

// The micro-blog app is there: it takes every sign-on request.
class TakesAll : public platform::URLOpener {
  public:
    bool openURL(const std::string&) override { return true; }
};

struct World {
    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    TakesAll opener;
    std::shared_ptr<KarvoTolviDelegate> delegate = std::make_shared<KarvoTolviDelegate>();
    std::shared_ptr<KarvoTolvi> client;
    World() {
        KarvoTolviEnvironment env;
        env.loop = &loop;
        env.urlOpener = &opener;
        env.openPlatformBase = "http://127.0.0.1:1";
        client = KarvoTolvi::initWithAppKey("3172850046", "fuzz-app-secret",
                                            "http://127.0.0.1:1/cb", delegate, env);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16 * 1024) return 0;
    static World* world = new World();
    const std::string input(reinterpret_cast<const char*>(data), size);
    // A sign-on answered with the input as the callback's query.
    world->client->removeAuthData();
    world->client->logIn();
    world->client->handleOpenURL("karvotolvisso.3172850046://?" + input);
    world->loop.runUntilIdle();
    for (const char* name : {"access_token", "uid", "code", "error_code", "expires_in", ""})
        (void)KarvoTolviRequest::getParamValueFromUrl(input, name);
    // Parameters "name=value" split at "&", as a caller would hand them.
    KarvoTolviParams params;
    size_t at = 0;
    while (at <= input.size() && params.size() < 64) {
        size_t end = input.find('&', at);
        if (end == std::string::npos) end = input.size();
        const std::string pair = input.substr(at, end - at);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            if (pair.rfind("pic", 0) == 0)
                setParam(params, pair.substr(0, eq), KarvoTolviPicture{pair.substr(eq + 1)});
            else
                setParam(params, pair.substr(0, eq), pair.substr(eq + 1));
        }
        at = end + 1;
    }
    (void)KarvoTolviRequest::serializeURL("http://127.0.0.1:1/2/statuses/update.json", params,
                                          "GET");
    bool raw = false;
    (void)KarvoTolviRequest::postBody(params, &raw);
    return 0;
}
