#include "tests/services/webservices/OtherWebFixture.h"

#include "localservice/web/SmallWebService.h"
#include "model/device/PasswordCipher.h"
#include "services/web/WebSettingKeys.h"

namespace othertest {

void OtherWeb::SetUp() {
    // Comes first because the hosts and picture addresses below are built from base().
    ASSERT_TRUE(standin.start());
    ls::web::SigningKeys keys;
    keys.game = services::web::keys::kGameKeyDefault;
    standin.setSigningKeys(keys);
    ls::web::SmallServiceConfig small;
    small.pictureBase = standin.base();
    ls::web::installSmallService(standin, small);
    ls::web::OtherServicesConfig other;
    other.pictureBase = standin.base();
    other.userPassword = kPassword;
    ls::web::installOtherServices(standin, other);

    services::web::LRWebClientConfig config;
    config.hosts = services::web::WebHosts::allOn(standin.base());
    hub = std::make_unique<services::web::LRWebClientManager>(
        loop, config, nullptr, services::web::LRWebClientCollaborators{}, nullptr, &center);
    user = std::make_shared<LRCurrentUserItem>();
    user->ID.set(80001);
    user->password.set(std::string(kPassword));
    user->setName(std::string("小明 bob"));
    hub->setCurrentUserItem(user);

    OtherWebEnvironment env;
    env.hub = hub.get();
    env.clock = &clock;
    env.gameKey = services::web::keys::kGameKeyDefault;
    env.rsaKeyPath = keyPath();
    env.documentsDir = scratch.path() + "/Documents";
    services::web::LRWebClientManager* h = hub.get();
    // Reads the user at each call, so a test can change the password or log the user out without a
    // new manager. The raw hub pointer requires the hub to outlive the manager.
    env.passwordRsa = [h] {
        auto u = h->currentUserItem();
        return model::getRSApass(model::textOrEmpty(u ? u->password.get() : std::nullopt),
                                 keyPath());
    };
    manager = std::make_shared<LROtherWebClientManager>(env);
    recorder = std::make_shared<Recorder>();
    manager->setDelegate(recorder);
}

// The manager goes before the hub, to which its environment holds a plain pointer.
void OtherWeb::TearDown() {
    standin.release();
    manager.reset();
    hub.reset();
    standin.stop();
}

bool OtherWeb::hear(size_t n) {
    return loop.runUntil(
        [&] { return recorder->calls.size() >= n && hub->httpClient().running() == 0; });
}

bool OtherWeb::served(size_t n) {
    return loop.runUntil(
        [&] { return standin.requestCount() >= n && hub->httpClient().running() == 0; });
}

std::vector<std::string> OtherWeb::methods() const {
    std::vector<std::string> out;
    for (const auto& c : recorder->calls) out.push_back(c.method);
    return out;
}

}  // namespace othertest
