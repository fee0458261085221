// driver client: the whole client without screens, against the local
// service. The managers run over the real account and room kernels and the
// real media engine, made and connected by the application's composition
// root (app/shell) as in the application; a recording stand-in for the
// screens prints every delegate call and notification as one line. The run:
// first launch, automatic guest login, the hall lists, entry to the local
// room, the three mics' pictures (PNG) and sound (OpenAL Soft's wave back
// end into a file), a purchase with the scriptable store, a lost room
// connection and the way back in, leaving and logging out. The last line
// says whether the whole run held.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/LRAppComposition.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRRoomItem.h"
#include "model/items/LRRoomThemeItem.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/store/FakeStore.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/media/LRMediaWebclientManger.h"
#include "services/purchase/LRInAppPurchaseManager.h"
#include "services/room/LRRoomWebClientManager.h"
#include "services/web/LRWebClientManager.h"
#include "services/web/UrlText.h"
#include "tools/driver/ClientResources.h"
#include "tools/driver/ClientRoomGlue.h"
#include "tools/driver/ClientScreens.h"
#include "tools/driver/Command.h"
#include "tools/driver/Print.h"

namespace {

using driver::clientLine;
using services::room::LRRoomWebClientManager;
using services::web::LRWebClientManager;

constexpr int64_t kLocalRoom = 10001;
constexpr int64_t kAlice = 777;  // a resident of the local room
constexpr const char* kChatText = "hello from the client";
constexpr const char* kChatBack = "你好 client";
constexpr int64_t kStepMs = 15000;
// Seconds of mic 1's sound rendered into the file.
constexpr int kAudioSeconds = 3;
constexpr const char* kProduct = "com.LumoraIpad.InAppPurchase.oneExt";
// Notifications the screens observe.
const char* const kObserved[] = {"RoomLostReConnection", "BalanceChange", "newPrivateMessage",
                                 "OnUserSequeezeLogOut", "userNumChange"};

using driver::N;

// OpenAL Soft renders into a file: its wave back end, named before the first
// device opens.
bool useWaveBackEnd(const std::string& dir, const std::string& wave) {
    const std::string conf = dir + "/alsoft.conf";
    std::ofstream out(conf);
    out << "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\nsample-type = int16\n"
        << "[wave]\nfile = " << wave << "\n";
    out.close();
    if (!out) return false;
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "wave", 1);
    return true;
}

std::string makeTemporaryHome() {
    char pattern[] = "/tmp/rc-client-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return made ? std::string(made) : std::string();
}

class Run {
  public:
    explicit Run(platform::RunLoop& loop) : loop_(loop) {}

    // Waits for done on the main loop; a step that does not come is noted.
    bool step(const std::string& what, const std::function<bool()>& done, int64_t ms = kStepMs) {
        if (loop_.runUntil(done, ms)) {
            clientLine("step held: " + what);
            return true;
        }
        clientLine("step failed: " + what);
        broken_.push_back(what);
        return false;
    }
    void notAvailable(const std::string& what) {
        clientLine("step not yet available: " + what);
        missing_.push_back(what);
    }
    // Runs the loop for that long (the sound being rendered, threads ending).
    void runFor(int64_t ms) {
        loop_.runUntil([] { return false; }, ms);
    }
    int finish() const {
        std::string why;
        for (const auto& b : broken_) why += (why.empty() ? "" : ", ") + b;
        if (!broken_.empty()) {
            clientLine("client broken: " + why);
            return 1;
        }
        std::string absent;
        for (const auto& m : missing_) absent += (absent.empty() ? "" : ", ") + m;
        clientLine(missing_.empty()
                       ? "client held"
                       : "client held, without the steps not yet available: " + absent);
        return 0;
    }

  private:
    platform::RunLoop& loop_;
    std::vector<std::string> broken_;
    std::vector<std::string> missing_;
};

int RunClient(const driver::Args& args) {
    auto& settings = platform::Settings::instance();
    std::string home = args.text("--home");
    if (home.empty()) home = makeTemporaryHome();
    const std::string out = args.has("--out") ? args.text("--out") : home + "/out";
    const std::string accountName = args.text("--user");
    const std::string accountPassword = args.secret("--password-file").value_or("client-pw");
    const int cycles = int(args.number("--cycles"));
    if (home.empty() || !platform::ensureDirectory(home) || !platform::ensureDirectory(out)) {
        std::fprintf(stderr, "driver client: cannot make the home and output folders\n");
        return 2;
    }
    const std::string wave = out + "/sound.wav";
    if (!useWaveBackEnd(out, wave)) {
        std::fprintf(stderr, "driver client: cannot write the OpenAL configuration\n");
        return 2;
    }
    // The application's home: every process store opens inside it.
    settings.set("/utility/home", home);
    clientLine("client home=" + home + " out=" + out);

    auto& loop = platform::RunLoop::main();
    auto& centre = platform::NotificationCenter::defaultCenter();
    Run run(loop);
    auto screens = std::make_shared<driver::ClientScreens>(out);
    for (const char* name : kObserved)
        centre.addObserver(screens.get(), name, [name](const platform::Notification&) {
            clientLine(std::string("notification ") + name);
        });

    // ---- launch: the store of the run, then the application's managers and
    // their hooks, made and connected by the application's composition root,
    // with the printing glue between the room kernel and the room bridge.
    auto& utility = LRUitily::defaultUitily();
    const bool firstLaunch = !utility.getAppIsFirstLanuch();
    auto store = std::make_shared<platform::store::FakeStore>(loop);
    {
        std::vector<platform::store::Product> products;
        const struct {
            const char* suffix;
            const char* price;
            const char* points;
        } prices[] = {{"oneExt", "12", "8820"},     {"twoExt", "40", "28280"},
                      {"threeExt", "68", "68000"},  {"fourExt", "148", "148000"},
                      {"fiveExt", "248", "182280"}, {"sixExt", "648", "498960"}};
        for (const auto& p : prices)
            products.push_back({std::string("com.LumoraIpad.InAppPurchase.") + p.suffix,
                                std::string("礼包 ") + p.suffix,
                                std::string("J点礼包==") + p.points + "J点", p.price, "zh_CN"});
        store->setProducts(products);
        store->setNextTransactionNumber(1000000000000000000ull +
                                        static_cast<uint64_t>(loop.clock().wallMs()));
    }
    LRAppComposition* app = nullptr;
    auto glue = std::make_shared<driver::ClientRoomGlue>(
        [&app]() -> LRRoomWebClientManager& { return app->room(); });
    {
        LRAppCompositionOptions options;
        options.loop = &loop;
        options.center = &centre;
        options.utility = &utility;
        options.store = store;
        options.roomHandler = glue.get();
        // The sound goes to a wave file, which keeps the silences.
        options.pauseSilentPlayer = false;
        app = &LRAppComposition::makeProcessComposition(std::move(options));
    }
    LRWebClientManager& hub = app->hub();
    LRRoomWebClientManager& room = app->room();
    auto media = app->media();
    auto account = app->accountPtr();
    auto& purchase = app->purchase();
    hub.setDelegate(screens);
    media->setDelegate(
        std::static_pointer_cast<services::media::LRMediaWebclientMangerDelegate>(screens));
    purchase.setDelegate(
        std::static_pointer_cast<services::purchase::LRInAppPurchaseWebClientDelegate>(screens));
    account->setDelegate(std::static_pointer_cast<LROMGWebClientDelegate>(screens));
    hub.didFinishLaunching();
    clientLine(std::string("launch first=") + (firstLaunch ? "YES" : "NO"));

    const driver::ClientResources before = driver::ClientResources::now();
    clientLine("resources before-login " + before.text());
    clientLine("resources threads " + driver::ClientResources::threadNames());
    clientLine("resources fds " + driver::ClientResources::descriptorTargets());

    // ---- the automatic login at launch: no saved account, so a guest.
    clientLine("account loginWithSaveUser -> " + N(account->loginWithSaveUser()));
    if (!run.step("guest login", [&] {
            auto u = hub.currentUserItem();
            return screens->loginType == 1 && u && u->isGuest.get();
        })) {
        clientLine("client broken: guest login");
        return 1;
    }
    clientLine("resources after-login " + driver::ClientResources::now().text() + " threads " +
               driver::ClientResources::threadNames());
    auto user = hub.currentUserItem();
    clientLine("account user id=" + N(user->ID.get()) +
               " guest=" + (user->isGuest.get() ? "YES" : "NO"));

    // ---- the hall's lists.
    auto webIdle = [&] { return hub.requestCount() == 0; };
    hub.getRoomThemeList();
    if (run.step("hall categories", [&] { return user->hasThemeDic() && webIdle(); })) {
        for (const auto& id : user->roomThemeIDList()) {
            hub.getRoomListWithTID(id);
            loop.runUntil([&] { return webIdle() && !loop.runUntilIdle(); }, 5000);
        }
        size_t rooms = 0;
        bool localListed = false;
        for (const auto& id : user->roomThemeIDList()) {
            auto theme = user->themeDic()[id];
            if (!theme) continue;
            clientLine("hall " + id + " \"" + theme->nodeName.value_or("") +
                       "\" rooms=" + N(int64_t(theme->roomList.size())));
            for (const auto& r : theme->roomList) {
                clientLine("hall room " + N(r->ID.get()) + " \"" + r->name.get().value_or("") +
                           "\" online=" + N(r->curUser.get()));
                localListed = localListed || r->ID.get() == kLocalRoom;
                ++rooms;
            }
        }
        run.step(
            "hall rooms", [&] { return rooms > 0 && localListed; }, 0);
    }

    auto listenToMicOne = [&] {
        media->closeAudioMicOfIndex(2);
        media->closeAudioMicOfIndex(3);
        clientLine("media mics 2 and 3 muted");
    };

    // Entering the local room from the hall: the room screen opens and is
    // the bridge's delegate while it is open (the entry clears the one
    // before); the media joins, and mics 2 and 3 are muted as soon as the
    // join opens them, so the rendered file holds mic 1's stream.
    auto enterLocalRoom = [&](const std::string& as) {
        const int loginsBefore = screens->roomLogins;
        screens->mediaResult = -1;
        auto local = std::make_shared<LRRoomItem>();
        local->initWithRoomID(kLocalRoom, std::string("local room"));
        clientLine(std::string("room loginRoom -> ") + (room.loginRoom(local) ? "YES" : "NO"));
        room.setDelegate(
            std::static_pointer_cast<services::room::LRRoomWebClientDelegate>(screens));
        if (!run.step("room entry" + as, [&] { return screens->roomLogins > loginsBefore; }))
            return false;
        clientLine("resources in-room " + driver::ClientResources::now().text() + " threads " +
                   driver::ClientResources::threadNames());
        if (!run.step("media join" + as, [&] { return screens->mediaResult == 1; })) return false;
        listenToMicOne();
        return true;
    };
    auto leaveRoom = [&](const std::string& as) {
        room.LogOutRoom();
        run.step("room left" + as, [&] { return !room.isSuc() && !loop.runUntilIdle(); });
    };

    // ---- the guest watches the local room: the three mics' pictures and
    // mic 1's sound.
    media->openPlayer();
    bool mediaHeld = false;
    if (enterLocalRoom(" as guest")) {
        run.step("three mics' pictures", [&] { return screens->picturesWritten() == 3; });
        const uint64_t from = screens->framesOf(1);
        mediaHeld = run.step(
            "mic 1 sound", [&] { return screens->framesOf(1) >= from + 15 * kAudioSeconds; },
            kStepMs + 1000 * kAudioSeconds);
    }
    leaveRoom(" as guest");

    // ---- the guest signs in with an account (chat, flowers, gifts and
    // purchases are for registered users).
    screens->loginType = -1;
    clientLine("account loginWithUserName -> " +
               N(account->loginWithUserName(accountName, accountPassword)));
    if (!run.step("account login", [&] {
            auto u = hub.currentUserItem();
            return screens->loginType == 1 && u && !u->isGuest.get();
        })) {
        clientLine("client broken: account login");
        return 1;
    }
    user = hub.currentUserItem();
    clientLine("account user id=" + N(user->ID.get()) +
               " guest=" + (user->isGuest.get() ? "YES" : "NO"));

    // ---- the room, cycles times.
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        if (cycles > 1) clientLine("cycle " + N(cycle));
        const bool joined = enterLocalRoom("");
        if (!joined && !room.isSuc()) break;
        if (joined) {
            const uint64_t from = screens->framesOf(1);
            run.step("pictures again", [&] { return screens->framesOf(1) > from; });
        }

        if (cycle == 1) {
            // Chat out: my line is shown at once; the room relays it to the
            // others only.
            const int64_t me = user->ID.get();
            clientLine("room SendChat -> " + N(room.SendChat(0, 0, kChatText, false)));
            const bool out = run.step("chat out", [&] {
                return screens->sendChatResult == -1 && screens->publicLinesFrom(me, 0) >= 1;
            });
            // Chat in: alice, in the room, says a line to me.
            services::web::HttpRequest say;
            say.url = hub.hosts().base(services::web::WebRole::List) +
                      "/localservice/residentSays?to=" + N(me) +
                      "&text=" + services::web::escapeUrl(kChatBack);
            say.timeoutMs = 5000;
            hub.httpClient().start(say, [](services::web::HttpResponse) {});
            const bool in =
                run.step("chat in", [&] { return screens->privateLinesFrom(kAlice) > 0; });
            run.step(
                "chat both ways", [&] { return out && in; }, 0);
            // A flower for alice: my line.
            clientLine("room SendFlowerWithToID -> " + N(room.SendFlowerWithToID(kAlice, 2)));
            run.step("flower", [&] { return screens->publicLinesFrom(me, 6) >= 1; });
            // A gift for alice: the answer, the new balance and the pack's line.
            const int balances = screens->balanceNotices;
            clientLine("room SendGift -> " + N(room.SendGift(kAlice, 12, "rose", 1)));
            run.step("gift", [&] {
                return screens->sendGiftResult == 1 && screens->balanceNotices > balances &&
                       screens->publicLinesFrom(me, 8) >= 1;
            });
            clientLine("account balance=" + N(user->userBalance.get()));
            // Round trips later, my own line and flower are still shown once.
            run.step(
                "own lines shown once",
                [&] {
                    return screens->publicLinesFrom(me, 0) == 1 &&
                           screens->publicLinesFrom(me, 6) == 1;
                },
                0);
            run.step("push message", [&] { return glue->pushes.load() > 0; });

            // A purchase with the scriptable store, confirmed by the pay server.
            clientLine("purchase getProductListInfo -> " + N(purchase.getProductListInfo()));
            run.step("purchase products", [&] { return screens->productsListed; });
            clientLine("purchase getCanRechargeWithProductID -> " +
                       N(purchase.getCanRechargeWithProductID(kProduct)));
            if (run.step("purchase allowed", [&] { return screens->mayBuy >= 0; }) &&
                screens->mayBuy == 1) {
                clientLine("purchase addOnePurchase -> " + N(purchase.addOnePurchase(kProduct)));
                run.step("purchase bought",
                         [&] { return screens->bought || screens->purchaseFailed; });
                run.step("purchase confirmed", [&] {
                    return screens->bought && purchase.transactionSaveList().empty() &&
                           !purchase.islLoading();
                });
            }

            // The room connection lost: the stand-in closes it; the bridge
            // gets back in after 5 s and the media with it.
            const int logins = screens->roomLogins;
            const int exceptions = screens->exceptions;
            services::web::HttpRequest drop;
            drop.url =
                hub.hosts().base(services::web::WebRole::List) + "/localservice/dropRoomSession";
            drop.timeoutMs = 5000;
            auto dropped = std::make_shared<bool>(false);
            hub.httpClient().start(drop, [dropped](services::web::HttpResponse r) {
                *dropped = r.ok() && r.body == "closed";
            });
            if (run.step("room connection lost",
                         [&] { return *dropped && screens->exceptions > exceptions; })) {
                screens->mediaResult = -1;
                run.step(
                    "room reconnection", [&] { return screens->roomLogins > logins; },
                    kStepMs + 5000);
                if (run.step("media after reconnection", [&] { return screens->mediaResult == 1; }))
                    listenToMicOne();
            }
        }

        leaveRoom("");
        if (cycles > 1)
            clientLine("resources cycle=" + N(cycle) + " " + driver::ClientResources::now().text());
    }
    clientLine(std::string("media ") + (mediaHeld ? "pictures and sound" : "none") +
               " wave=" + wave);
    for (const auto& p : screens->pictureLines()) clientLine("result " + p);

    media->closePlayer();  // the sound file is complete

    // ---- log-out, as the settings screen does it.
    hub.logOutCurrentUser();
    run.step("logged out", [&] { return !account->isLogin && !hub.currentUserItem(); });
    // What the session started ends on its own threads: give it a moment.
    loop.runUntil(
        [&] {
            const auto now = driver::ClientResources::now();
            return now.threads <= before.threads && now.fds <= before.fds;
        },
        3000);
    const driver::ClientResources after = driver::ClientResources::now();
    clientLine("resources after-logout " + after.text());
    clientLine("resources threads " + driver::ClientResources::threadNames());
    clientLine("resources fds " + driver::ClientResources::descriptorTargets());
    centre.removeObserver(screens.get());
    app->shutdown();
    return run.finish();
}

// How many times the room may be entered and left in one run.
constexpr int64_t kMaxCycles = 1000;

driver::DriverCommandRegistration clientCommandRegistration({
    .name = "client",
    .summary = "the whole client without screens against the local service",
    .about = "The whole client without screens against the local service: first launch, guest "
             "login, hall lists, the local room as guest with the three mics' pictures "
             "(OUT/mic1..3.png) and sound (OUT/sound.wav, OpenAL Soft's wave back end), the "
             "sign-in with an account, the room again with a purchase with the scriptable store, "
             "a lost room connection and the way back in, leaving and logging out. One line per "
             "delegate call and notification; resources before login and after log-out; the "
             "last line says whether the run held.",
    .options = driver::Options()
                   .text("--home", "DIR", "the application home (default: a new folder in /tmp)")
                   .nonEmpty()
                   .text("--out", "DIR", "the pictures and the sound (default: HOME/out)")
                   .nonEmpty()
                   .text("--user", "NAME", "the account signed in with")
                   .byDefault("client")
                   .nonEmpty()
                   .secretFile("--password-file", "its password (default: the stand-in's)")
                   .nonEmpty()
                   .number("--cycles", "N", 1, kMaxCycles, "enters and leaves the room N times")
                   .byDefault("1"),
    .run = RunClient,
});

}  // namespace
