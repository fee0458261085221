// The account bridge's web answers: the outside logins' passport and QQ
// answers (JSON) and the micro-blog login's XML, the password change, card
// recharge, purchase records, QR login and registration answers. The first byte picks the
// answer; the rest is its body. No kernel is there, so a login that the
// answer grants goes no further than the bridge; the hub has no network.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "model/utility/LRUitily.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "services/account/LROMGProcess.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/web/LRWebClientManager.h"

namespace {

// Everything the bridge needs, built once per process. Members are initialised in the order they
// are declared, so root must stay ahead of the folders and stores that take paths from it, and
// clock ahead of loop.
struct World {
    // The process id gives each parallel fuzzing process its own folder, so they don't overwrite
    // each other's defaults and credentials.
    std::string root = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                       "/rc_fuzz_account_" + std::to_string(getpid());
    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    platform::NotificationCenter center;
    platform::AppFolders folders{root, RC_SOURCE_DIR "/resources"};
    platform::UserDefaults defaults{root + "/defaults.json"};
    platform::CredentialStore credentials{root + "/credentials.json"};
    platform::Settings settings{nlohmann::json::object()};
    std::unique_ptr<LRUitily> utility;
    std::unique_ptr<services::web::LRWebClientManager> hub;
    std::shared_ptr<LROMGWebClientManager> bridge;

    World() {
        folders.create();
        LRUitily::Environment u;
        // The environments take plain pointers to World's own members, so a World must stay at one
        // address for as long as the utility and the bridge are used.
        u.defaults = &defaults;
        u.credentials = &credentials;
        u.folders = &folders;
        u.settings = &settings;
        u.clock = &clock;
        utility = std::make_unique<LRUitily>(u);
        services::web::LRWebClientConfig config;
        // All hosts point at the local machine, and networkUsable below answers false as well, so
        // an answer that leads to a further request has no real server to go to.
        config.hosts = services::web::WebHosts::allOn("http://127.0.0.1:1");
        services::web::LRWebClientCollaborators c;
        c.networkUsable = [] { return false; };
        hub = std::make_unique<services::web::LRWebClientManager>(loop, config, nullptr, c, nullptr,
                                                                  &center);
        LROMGEnvironment env;
        env.mainLoop = &loop;
        env.hub = hub.get();
        env.utility = utility.get();
        env.notifications = &center;
        env.userServices.utility = utility.get();
        env.userServices.mainLoop = &loop;
        env.userServices.notifications = &center;
        // Fixed values stand in for those of the machine, so an input takes the same way through
        // the bridge wherever it is replayed.
        env.userServices.deviceIdentifier = [] { return std::string("00:11:22:33:44:55"); };
        env.userServices.userLoginType = [] { return 1; };
        env.userServices.isWWANStatu = [] { return false; };
        env.createKernel = [] { return static_cast<IOMGKernel*>(nullptr); };
        env.receiver = std::make_shared<OPOMGProcess>();
        env.networkUsable = [] { return false; };
        env.deviceIdentifier = [] { return std::string("00:11:22:33:44:55"); };
        // No word counts as banned, and the text hooks below return what they get, so texts from
        // the answer reach the bridge's later steps unchanged.
        env.hasBannedWord = [](const std::optional<std::string>&) { return false; };
        env.displayText = [](std::string_view t) { return std::string(t); };
        env.roomNameText = [](std::string_view t) { return std::string(t); };
        env.simplifiedText = [](std::string_view t) { return std::string(t); };
        env.localized = [](const std::string&, const std::string& fallback) { return fallback; };
        env.showAlert = [](const std::string&, const std::string&, const std::string&) {};
        // Comes last because env carries the raw pointers of the hub and the utility, which have
        // to exist by now.
        bridge = std::make_shared<LROMGWebClientManager>(env);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The selector byte is read without a further check, so at least one byte is required. An
    // input of exactly one byte is valid and gives an empty body.
    if (size < 1 || size > 64 * 1024) return 0;
    // Made on the first accepted input and kept until the process ends, which saves the set-up
    // each time. What an answer changes in the defaults, credentials or bridge therefore stays for
    // later inputs, and a finding may depend on the inputs before it.
    static World* world = new World();
    // Copied with an explicit length, so zero bytes inside the body are kept.
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    LROMGWebClientManager& b = *world->bridge;
    // The seed maker writes these case numbers as the first byte of its account_answers files, so
    // renumbering a case means changing its table too. Larger bytes wrap round: 14 % 11 is 3, the
    // QQ login answer.
    switch (data[0] % 11) {
        case 0:
            b.getFBSSOInfoResult(body);
            break;
        case 1:
            b.getTTLoginInfoResult(body);
            break;
        case 2:
            b.getTolviSSOInfoResult(body);
            break;
        case 3:
            b.getQQLoginInfoResult(body);
            break;
        case 4:
            b.getTolviInfoResult(body);
            break;
        case 5:
            b.OnChangePassword(body);
            break;
        case 6:
            b.OnRecharge(body);
            break;
        case 7:
            b.OnGetPurchaseList(body);
            break;
        case 9:
            b.registerResult(body);
            break;
        case 10:
            b.registerPhoneResult(body);
            break;
        // The remainder runs from 0 to 10 and 8 is the one value without a label, so this is the
        // QR login's number. A new reader needs a larger modulus as well as a new case.
        default:
            b.OnSubmitQRLoginResult(body);
            break;
    }
    // Runs what the reader left on the loop while its input is still the current one; otherwise
    // that work would run during a later input and be blamed on it.
    world->loop.runUntilIdle();
    return 0;
}
