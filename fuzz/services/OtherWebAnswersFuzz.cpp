// The other web services' answers (LROtherWebClientDispatch,
// LRRoseServices): one answer body, as GB 18030 bytes from the wire, handed
// to the service that the first byte picks out of the dispatch table, with a
// delegate that takes every callback. The hub has no network, so nothing is
// sent on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "services/web/LRWebClientManager.h"
#include "services/webservices/LROtherWebClientManager.h"

namespace {

using services::web::WebRole;

struct Service {
    WebRole role;
    const char* path;
};

// Every service the dispatch knows, by its role and path.
const Service kServices[] = {
    {WebRole::Game, "/eggmobile/get_useregg.php?uid=1"},
    {WebRole::Game, "/eggmobile/egg_check.php?uid=1"},
    {WebRole::Game, "/eggmobile/egg_end.php?uid=1"},
    {WebRole::Game, "/ios/list/1_1.json"},
    {WebRole::Client, "/chat/paychecks_v_3_xml.php?uid=1"},
    {WebRole::Site, "/html/urlMessage.json"},
    {WebRole::Site, "/html/rankingMessage.json"},
    {WebRole::Rose, "/fcgi-bin/QueryRoseRankingList.fcgi?u=1"},
    {WebRole::Rose, "/fcgi-bin/GiveRose.fcgi"},
    {WebRole::Rose, "/fcgi-bin/GrabTopRoseRank.fcgi"},
    {WebRole::Space, "/m/Controller/user/show.php"},
    {WebRole::Space, "/m/Controller/photo/photos.php"},
    {WebRole::Space, "/m/Controller/space/dynamics.php"},
    {WebRole::Space, "/m/Controller/space/visitors.php"},
    {WebRole::Space, "/m/Controller/user/create.php"},
    {WebRole::Space, "/m/Controller/user/follows.php"},
    {WebRole::Space, "/m/Controller/space/messages.php"},
    {WebRole::Space, "/m/Controller/photo/comments.php"},
    {WebRole::Space, "/m/Controller/blog/comments.php"},
    {WebRole::Space, "/m/Controller/photo/photosofalbum.php"},
    {WebRole::Space, "/m/Controller/blog/detail.php"},
};

constexpr const char* kNowhere = "http://127.0.0.1:1";

struct World {
    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    platform::NotificationCenter center;
    std::unique_ptr<services::web::LRWebClientManager> hub;
    std::shared_ptr<services::webservices::LROtherWebClientManager> manager;
    std::shared_ptr<services::webservices::LROtherWebClientDelegate> delegate =
        std::make_shared<services::webservices::LROtherWebClientDelegate>();
    std::string documents;

    World() {
        // A site-picture answer names a picture address that is fetched at
        // once: every fetch goes to a closed port on this machine, so no input
        // reaches a name server or another host.
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY"})
            setenv(name, kNowhere, 1);
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
        services::web::LRWebClientConfig config;
        config.hosts = services::web::WebHosts::allOn(kNowhere);
        services::web::LRWebClientCollaborators c;
        c.networkUsable = [] { return false; };
        hub = std::make_unique<services::web::LRWebClientManager>(loop, config, nullptr, c, nullptr,
                                                                  &center);
        services::webservices::OtherWebEnvironment env;
        env.hub = hub.get();
        env.clock = &clock;
        env.gameKey = "fuzz-game-key";
        env.rsaKeyPath = RC_SOURCE_DIR "/resources/pubkeynew.cer";
        env.passwordRsa = [] { return std::string("cGFzcw=="); };
        env.documentsDir = "/nonexistent/rc_fuzz_documents";
        env.pictureTimeoutMs = 1;
        manager = std::make_shared<services::webservices::LROtherWebClientManager>(env);
        manager->setDelegate(delegate);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 256 * 1024) return 0;
    static World* world = new World();
    const Service& s = kServices[data[0] % (sizeof kServices / sizeof kServices[0])];
    auto request = std::make_shared<services::web::LRWebRequest>();
    request->callerUrl = world->hub->hosts().url(s.role, s.path);
    request->url = request->callerUrl;
    request->response.status = 200;
    request->response.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    services::web::LRWebNotification n;
    n.name = request->callerUrl;
    n.request = request;
    world->manager->receiveData(n);
    world->loop.runUntilIdle();
    return 0;
}
